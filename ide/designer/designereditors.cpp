#include "ide/designer/designereditors.h"

#include "core/errors.h"
#include "core/objectholder.h" // SplitCommaText
#include "core/prompts.h"
#include "platform/designer/designdialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

#include <algorithm>

namespace designereditors_p {
namespace {

// The name a component reference property holds ("DataSource1"); empty when unset.
QString referenceName(const FormObject &block, const QString &property)
{
    const FormProperty *p = block.findProperty(property);
    if (!p || p->value.kind != FormValue::Kind::Identifier || p->value.text.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
        return QString();
    // A reference into another form ("Form2.DataSource1") names its component last.
    return p->value.text.section(QLatin1Char('.'), -1);
}

template <typename P>
std::unique_ptr<TDesignPropertyEditor> make(const TDesignEditContext &context)
{
    return std::make_unique<P>(context);
}

} // namespace
} // namespace designereditors_p

TMasterFieldsChoice MasterFieldsChoice(const TDesignDocument &document, const QString &dataSet)
{
    using designereditors_p::referenceName;
    const FormObject *block = document.Find(dataSet);
    const QString sourceName = block ? referenceName(*block, QStringLiteral("MasterSource")) : QString();
    const FormObject *source = sourceName.isEmpty() ? nullptr : document.Find(sourceName);
    if (!source)
        throw EDravexUserError(QStringLiteral("MasterSource property is empty."));
    const QString masterName = referenceName(*source, QStringLiteral("DataSet"));
    const FormObject *master = masterName.isEmpty() ? nullptr : document.Find(masterName);
    if (!master)
        throw EDravexUserError(QStringLiteral("MasterSource property should point to dataset object."));
    TMasterFieldsChoice choice;
    if (const FormProperty *defs = master->findProperty(QStringLiteral("FieldDefs"))) {
        for (const FormCollectionItem &item : defs->value.collection) {
            for (const FormProperty &p : item.properties) {
                if (p.name == QLatin1String("FieldName"))
                    choice.Fields.append(p.value.text);
            }
        }
    }
    const FormProperty *current = block->findProperty(QStringLiteral("MasterFields"));
    const QStringList named = current ? SplitCommaText(current->value.text) : QStringList();
    for (const QString &field : choice.Fields) {
        if (named.contains(field))
            choice.Checked.append(field);
    }
    return choice;
}

QString MasterFieldsText(const QStringList &fields, const QList<bool> &ticked)
{
    QStringList chosen;
    for (int i = 0; i < fields.size(); ++i) {
        if (ticked.value(i))
            chosen.append(fields.at(i));
    }
    return chosen.join(QLatin1Char(','));
}

TMasterFieldsEdit::TMasterFieldsEdit(const TMasterFieldsChoice &choice, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MasterFieldsEdit"));
    setWindowTitle(QStringLiteral("MasterFields editor"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("&Available fields:"), this);
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    label->setBuddy(CheckListBox1);
    for (const QString &field : choice.Fields) {
        auto *item = new QListWidgetItem(field, CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(choice.Checked.contains(field) ? Qt::Checked : Qt::Unchecked);
    }
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(CheckListBox1, 1);
    layout->addWidget(buttons);
    resize(260, 300);
}

QString TMasterFieldsEdit::MasterFields() const
{
    QStringList fields;
    QList<bool> ticked;
    for (int i = 0; i < CheckListBox1->count(); ++i) {
        fields.append(CheckListBox1->item(i)->text());
        ticked.append(CheckListBox1->item(i)->checkState() == Qt::Checked);
    }
    return MasterFieldsText(fields, ticked);
}

void TMasterFieldsProperty::Edit()
{
    if (FContext.Targets.isEmpty())
        return;
    TMasterFieldsChoice choice;
    try {
        choice = MasterFieldsChoice(FContext.Host->Document(), FContext.Targets.first().Component);
    } catch (const EDravexUserError &e) {
        userPrompts()->message(e.message(), mtError, mbOK, QApplication::applicationName());
        return;
    }
    TMasterFieldsEdit dialog(choice, FContext.Host->DialogParent());
    if (TDesignDialogs::Exec(dialog) != QDialog::Accepted)
        return;
    SetFormValue(FormValue::stringValue(dialog.MasterFields()));
}

std::function<QStringList()> TComPortProperty::AvailablePorts = [] {
    QStringList ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append(info.systemLocation());
    return ports;
};

QStringList TComPortProperty::GetValues() const
{
    QStringList ports = AvailablePorts ? AvailablePorts() : QStringList();
    std::sort(ports.begin(), ports.end());
    return ports;
}

void RegisterKorvelDesignerEditors(TPropertyEditorRegistry &registry)
{
    using designereditors_p::make;
    registry.Register(QStringLiteral("String"), QStringLiteral("TFDataSet"), QStringLiteral("MasterFields"), make<TMasterFieldsProperty>);
    registry.Register(QStringLiteral("Integer"), QStringLiteral("TButtonGrid"), QStringLiteral("ColCount"), make<TColCountProperty>);
    registry.Register(QStringLiteral("String"), QStringLiteral("TsComPort"), QStringLiteral("Port"), make<TComPortProperty>);
    registry.Register(QStringLiteral("String"), QStringLiteral("TFDataSet"), QStringLiteral("LogicalName"), make<TLogicalNameProperty>);
}
