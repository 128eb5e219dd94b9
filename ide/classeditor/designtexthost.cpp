#include "ide/classeditor/designtexthost.h"

#include "ide/classmodel/cacheclass.h"
#include "ide/designer/designstream.h"
#include "platform/designer/formbinary.h"
#include "platform/designer/formtext.h"

namespace designtexthost_p {
namespace {

FormObject emptyDesignForm()
{
    FormObject form;
    form.name = QStringLiteral("DesignForm");
    form.className = QStringLiteral("TDesignForm");
    form.setProperty(QStringLiteral("Left"), FormValue::integerValue(200));
    form.setProperty(QStringLiteral("Top"), FormValue::integerValue(120));
    form.setProperty(QStringLiteral("Width"), FormValue::integerValue(400));
    form.setProperty(QStringLiteral("Height"), FormValue::integerValue(300));
    return form;
}

} // namespace
} // namespace designtexthost_p

QByteArray TDesignTextHost::EmptyDesignText()
{
    FormObject form = designtexthost_p::emptyDesignForm();
    NormalizeDesign(form);
    return writeFormText(form);
}

bool TDesignTextHost::PrepareDesignForSave(TCacheClass &cls)
{
    const QByteArray design = cls.DesignBytes();
    if (design.trimmed().isEmpty()) {
        cls.SetDesignBytes(EmptyDesignText());
        return true;
    }
    // Read before anything changes: a design that cannot be read raises and the class keeps it.
    FormObject form = isBinaryForm(design) ? readFormBinary(design) : readFormText(design);
    NormalizeDesign(form);
    cls.SetDesignBytes(writeFormText(form));
    return true;
}
