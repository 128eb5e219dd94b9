// The designer and the engine agree on names: a walk over the designer classes and the engine's
// registered wrappers lists every property the generated code would set that the wrapper does not
// accept. Designer classes whose wrapper is not registered yet are skipped and printed, so the
// walk grows as wrappers are added.

#include "ide/designer/designregistry.h"

#include "runtime/engine/projectsteps.h"
#include "runtime/objects/classinfo.h"
#include "runtime/objects/mcomponent.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// What the generated code sets for a design property, as the generator names it: nothing for the
// properties it handles itself, the stream property for data it reads from the resources.
QString generatedName(const TDesignClass &cls, const TDesignProperty &p, bool isForm)
{
    const QString &n = p.Name();
    if (n == QLatin1String("Static") || n == QLatin1String("ControlClass"))
        return QString(); // how the component is created, not something it is told
    if (n == QLatin1String("Query"))
        return QString(); // kept by the list control's server class, which runs the query itself
    if (isForm && n == QLatin1String("Visible"))
        return QString(); // written as a comment: the form is shown by the engine
    if (n == QLatin1String("Data") && cls.InheritsFrom(u"TfrReport"))
        return QString(); // names the report's resource (a composite report's is not written)
    if (n == QLatin1String("Bitmap") || n == QLatin1String("ReportForm"))
        return QStringLiteral("Stream") + n;
    if (p.IsDefined())
        return n == QLatin1String("ColWidths") ? n : QString();
    return n;
}

struct Walk {
    QStringList mismatches;
    QStringList skipped;
    int checked = 0;

    void properties(const TDesignClass &cls, const TMClassInfo &wrapper, TMComponent *instance, const QString &where,
                    bool isForm, int depth)
    {
        for (const TDesignProperty *p : cls.Properties()) {
            const QString name = generatedName(cls, *p, isForm);
            if (name.isEmpty() || p->IsReadOnly())
                continue;
            const QString path = where + QLatin1Char('.') + p->Name();
            if (p->Kind() == TDesignKind::Method) {
                if (!wrapper.FindProperty(name) && !wrapper.FindEvent(name))
                    mismatches.append(path);
                ++checked;
                continue;
            }
            const TMPropertyInfo *info = wrapper.FindProperty(name);
            if (!info) {
                mismatches.append(path);
                continue;
            }
            ++checked;
            const TDesignClass *type = p->ClassType();
            if (p->Kind() != TDesignKind::Class || !type || type->IsComponent()
                || type->ClassRole() == TDesignClass::Role::Collection || depth > 3)
                continue;
            // A sub-object: the generated code reaches the wrapper's sub-wrapper and sets its
            // properties (a string list's Strings, a picture's StreamData, a font's Color ...).
            TMComponent *sub = instance && info->CanRead() ? info->Read(*instance).object : nullptr;
            if (!sub) {
                skipped.append(path + QStringLiteral(" (no sub-object to look at)"));
                continue;
            }
            if (type->ClassRole() == TDesignClass::Role::Strings) {
                if (!sub->classInfo().FindProperty(u"Strings"))
                    mismatches.append(path + QStringLiteral(".Strings"));
                ++checked;
            } else if (type->ClassRole() == TDesignClass::Role::Graphic) {
                if (!sub->classInfo().FindProperty(u"StreamData"))
                    mismatches.append(path + QStringLiteral(".StreamData"));
                ++checked;
            } else {
                properties(*type, sub->classInfo(), sub, path, false, depth + 1);
            }
        }
    }
};

TEST(WrapperNames, EveryPropertyTheDesignerWritesIsOneTheWrapperAccepts)
{
    registerEngineWrappers();
    Walk walk;
    QStringList compared;
    for (const TDesignClass *cls : TDesignRegistry::instance().Classes()) {
        const bool isForm = cls->Name() == QLatin1String("TDesignForm");
        if (!isForm && (!cls->IsDesignerClass() || !cls->IsComponent()))
            continue;
        const QString wrapperName = isForm ? QStringLiteral("TMForm") : QStringLiteral("TM") + cls->Name().mid(1);
        const TMClassInfo *wrapper = GetClass(wrapperName);
        if (!wrapper) {
            walk.skipped.append(cls->Name() + QStringLiteral(" (no wrapper ") + wrapperName + QLatin1Char(')'));
            continue;
        }
        QWidget owner;
        QPointer<TMComponent> instance = wrapper->IsCreatable() ? wrapper->Create(&owner) : nullptr;
        walk.properties(*cls, *wrapper, instance, cls->Name(), isForm, 0);
        compared.append(cls->Name());
    }
    std::printf("Compared with their wrappers: %s\n", qPrintable(compared.join(QLatin1Char(' '))));
    std::printf("Not compared yet:\n  %s\n", qPrintable(walk.skipped.join(QStringLiteral("\n  "))));
    EXPECT_GE(compared.size(), 6);
    EXPECT_GT(walk.checked, 100);
    EXPECT_EQ(walk.mismatches, QStringList()) << walk.mismatches.join(QLatin1Char('\n')).toStdString();

    // The walk does see a wrapper that lacks what a design sets: a button's design against the
    // edit's wrapper.
    Walk wrong;
    wrong.properties(TDesignRegistry::instance().ClassByName(u"CButton"), *GetClass(u"TMEdit"), nullptr,
                     QStringLiteral("CButton"), false, 0);
    EXPECT_EQ(wrong.mismatches, (QStringList{"CButton.Cancel", "CButton.Default", "CButton.ModalResult"}));
}

} // namespace
