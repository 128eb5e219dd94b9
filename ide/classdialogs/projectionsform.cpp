#include "ide/classdialogs/projectionsform.h"

#include "core/cachelist.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"
#include "ide/classdialogs/dialogparts.h"
#include "ide/classdialogs/indexform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace projectionsform_p {
namespace {

constexpr int DefinitionRole = Qt::UserRole;
constexpr int NameRole = Qt::UserRole + 1;
const QByteArray kProjection = QByteArrayLiteral("TMPPROJECTIONOREF");
const QByteArray kMember = QByteArrayLiteral("TMPMOREF");

// Drops the server local whatever the reading did.
struct KillOnExit {
    TMConnect &connection;
    ~KillOnExit()
    {
        try {
            connection.KillLocal(kProjection);
        } catch (...) {
        }
    }
};

} // namespace
} // namespace projectionsform_p

std::vector<TCacheParameter> ReadParameterDefinitions(TMConnect &connection, const QString &className)
{
    using namespace projectionsform_p;
    std::vector<TCacheParameter> definitions;
    KillOnExit kill{connection};
    connection.Execute("s " + kProjection + "=##class(%Dictionary.ClassDefinition).%OpenId(\"" + serverQuoted(className) + "\")");
    const int count = fromServer(connection.Eval(kProjection + ".Parameters.Count()")).toInt();
    for (int i = 1; i <= count; ++i) {
        connection.Execute("s " + kMember + '=' + kProjection + ".Parameters.GetAt(" + QByteArray::number(i) + ')');
        const QByteArray m = kMember;
        const TCacheList list(connection.Eval("$lb(" + m + ".Name," + m + ".Description," + m + ".Default," + m +
                                              ".Final," + m + ".Type," + m + ".Flags," + m + ".Constraint)"));
        TCacheParameter definition;
        definition.Name = fromServer(list.GetPiece(1));
        definition.Description = fromServer(list.GetPiece(2));
        definition.Default = fromServer(list.GetPiece(3));
        definition.Final = list.GetPieceInt(4) != 0;
        definition.Type = fromServer(list.GetPiece(5));
        definition.Flags = fromServer(list.GetPiece(6));
        definition.Constraint = fromServer(list.GetPiece(7));
        definitions.push_back(definition);
    }
    return definitions;
}

TProjectionsForm::TProjectionsForm(TMConnect *connection, TCollectDerivedClasses collectDerived, QWidget *parent)
    : QDialog(parent), FConnection(connection), FCollectDerived(std::move(collectDerived))
{
    using namespace projectionsform_p;
    setObjectName(QStringLiteral("ProjectionsForm"));
    setWindowTitle(QStringLiteral("Projections"));
    resize(540, 400);

    FPages = new QTabWidget(this);
    auto *basic = new QWidget;
    basic->setObjectName(QStringLiteral("Basic"));
    FName = new QLineEdit(basic);
    FName->setObjectName(QStringLiteral("edName"));
    FType = new QComboBox(basic);
    FType->setObjectName(QStringLiteral("edTextType"));
    FDescription = new QPlainTextEdit(basic);
    FDescription->setObjectName(QStringLiteral("moDescription"));
    auto *basicForm = new QFormLayout(basic);
    basicForm->addRow(QStringLiteral("Name:"), FName);
    basicForm->addRow(QStringLiteral("Type:"), FType);
    basicForm->addRow(QStringLiteral("Description:"), FDescription);
    FPages->addTab(basic, QStringLiteral("Basic"));
    connect(FName, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (FLoading || !FProjection || text.isEmpty())
            return;
        FProjection->Name = text;
        FModified = true;
    });
    connect(FDescription, &QPlainTextEdit::textChanged, this, [this] {
        if (FLoading || !FProjection)
            return;
        FProjection->Description = classdialogs::memoText(FDescription);
        FModified = true;
    });
    connect(FType, &QComboBox::currentTextChanged, this, &TProjectionsForm::typeChanged);

    auto *params = new QWidget;
    params->setObjectName(QStringLiteral("Parameters"));
    FParams = new QTreeWidget(params);
    FParams->setObjectName(QStringLiteral("lvParamsView"));
    FParams->setRootIsDecorated(false);
    FParams->setHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Value")});
    FParams->setEditTriggers(QAbstractItemView::EditKeyPressed);
    connect(FParams, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *row) { SelectRow(row); });
    connect(FParams, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *row, int column) {
        if (!FLoading && column == 0)
            RenameParameter(row, row->text(0));
    });
    auto tool = [params](const char *name, const char *text) {
        auto *button = new QToolButton(params);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QString::fromLatin1(text));
        return button;
    };
    QToolButton *add = tool("NewIndexSB", "New");
    QToolButton *rename = tool("EditIndexSB", "Rename");
    QToolButton *remove = tool("DelIndexSB", "Delete");
    connect(add, &QToolButton::clicked, this, &TProjectionsForm::NewParameter);
    connect(rename, &QToolButton::clicked, this, [this] {
        if (QTreeWidgetItem *row = FParams->currentItem())
            FParams->editItem(row, 0);
    });
    connect(remove, &QToolButton::clicked, this, &TProjectionsForm::DeleteParameter);

    FEditors = new QStackedWidget(params);
    FEditors->setObjectName(QStringLiteral("nbParamEditor"));
    auto *stringPage = new QWidget;
    stringPage->setObjectName(QStringLiteral("PropertyStringEditor"));
    FValue = new QLineEdit(stringPage);
    FValue->setObjectName(QStringLiteral("edValue"));
    FValue->setToolTip(QStringLiteral("Press Enter to apply"));
    connect(FValue, &QLineEdit::returnPressed, this, [this] { ApplyValue(FValue->text()); });
    auto *stringForm = new QFormLayout(stringPage);
    stringForm->setContentsMargins(0, 0, 0, 0);
    stringForm->addRow(QStringLiteral("Value:"), FValue);
    auto *boolPage = new QWidget;
    boolPage->setObjectName(QStringLiteral("PropertyBoolEditor"));
    FBool = new QCheckBox(QStringLiteral("Value"), boolPage);
    FBool->setObjectName(QStringLiteral("cbValue"));
    connect(FBool, &QCheckBox::clicked, this,
            [this](bool checked) { ApplyValue(checked ? QStringLiteral("1") : QStringLiteral("0")); });
    (new QVBoxLayout(boolPage))->addWidget(FBool);
    auto *emptyPage = new QWidget;
    emptyPage->setObjectName(QStringLiteral("EmptyPage"));
    FEditors->addWidget(stringPage);
    FEditors->addWidget(boolPage);
    FEditors->addWidget(emptyPage);
    auto *descriptionBox = new QGroupBox(QStringLiteral("Description"), params);
    FParamDescription = new QLabel(descriptionBox);
    FParamDescription->setObjectName(QStringLiteral("lbParamDescription"));
    FParamDescription->setWordWrap(true);
    FParamDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    (new QVBoxLayout(descriptionBox))->addWidget(FParamDescription);

    auto *tools = new QHBoxLayout;
    tools->addWidget(add);
    tools->addWidget(rename);
    tools->addWidget(remove);
    tools->addStretch();
    auto *paramsLayout = new QVBoxLayout(params);
    paramsLayout->addLayout(tools);
    paramsLayout->addWidget(FParams, 1);
    paramsLayout->addWidget(FEditors);
    paramsLayout->addWidget(descriptionBox);
    FPages->addTab(params, QStringLiteral("Parameters"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPages, 1);
    const classdialogs::OkCancel buttons = classdialogs::addOkCancel(this, layout);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TProjectionsForm::showEvent(QShowEvent *event)
{
    FPages->setCurrentIndex(0);
    FEditors->setCurrentIndex(2);
    QDialog::showEvent(event);
}

void TProjectionsForm::LoadProjection(TCacheProjection *projection)
{
    FLoading = true;
    FProjection = projection;
    FParams->clear();
    FName->clear();
    FType->clear();
    FDescription->clear();
    QStringList types;
    if (FCollectDerived)
        FCollectDerived(types, QStringLiteral("%Projection.AbstractProjection"));
    types.removeAll(QStringLiteral("%Projection.AbstractProjection"));
    FType->addItems(types);
    FName->setText(projection->Name);
    const int type = FType->findText(projection->Type, Qt::MatchExactly | Qt::MatchCaseSensitive);
    FType->setCurrentIndex(type >= 0 ? type : (FType->count() > 0 ? 0 : -1));
    classdialogs::setMemoText(FDescription, projection->Description);
    FLoading = false;
    loadParameters();
    FModified = false;
}

void TProjectionsForm::loadParameters()
{
    using namespace projectionsform_p;
    FDefinitions.clear();
    if (FConnection && !FType->currentText().isEmpty())
        FDefinitions = ReadParameterDefinitions(*FConnection, FType->currentText());
    FLoading = true;
    FParams->clear();
    auto definitionIndex = [this](const QString &name) {
        for (size_t i = 0; i < FDefinitions.size(); ++i) {
            if (FDefinitions[i].Name == name)
                return int(i);
        }
        return -1;
    };
    QStringList named;
    for (const QString &entry : FProjection->Parameters) {
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        auto *row = new QTreeWidgetItem(FParams, {name, entry.section(QLatin1Char('='), 1)});
        row->setData(0, DefinitionRole, definitionIndex(name));
        row->setData(0, NameRole, name);
        named << name;
    }
    for (size_t i = 0; i < FDefinitions.size(); ++i) {
        if (named.contains(FDefinitions[i].Name))
            continue;
        auto *row = new QTreeWidgetItem(FParams, {FDefinitions[i].Name, FDefinitions[i].Default});
        row->setData(0, DefinitionRole, int(i));
        row->setData(0, NameRole, FDefinitions[i].Name);
    }
    FLoading = false;
}

void TProjectionsForm::typeChanged(const QString &type)
{
    if (FLoading || !FProjection || type == FProjection->Type)
        return;
    FProjection->Type = type;
    FProjection->Parameters.clear();
    loadParameters();
    FModified = true;
}

const TCacheParameter *TProjectionsForm::definitionOf(const QTreeWidgetItem *row) const
{
    const int index = row ? row->data(0, projectionsform_p::DefinitionRole).toInt() : -1;
    return index >= 0 && index < int(FDefinitions.size()) ? &FDefinitions[size_t(index)] : nullptr;
}

QTreeWidgetItem *TProjectionsForm::RowOf(const QString &name) const
{
    for (int i = 0; i < FParams->topLevelItemCount(); ++i) {
        if (FParams->topLevelItem(i)->text(0) == name)
            return FParams->topLevelItem(i);
    }
    return nullptr;
}

void TProjectionsForm::SelectRow(QTreeWidgetItem *row)
{
    if (FParams->currentItem() != row)
        FParams->setCurrentItem(row);
    const TCacheParameter *definition = definitionOf(row);
    if (!row) {
        FEditors->setCurrentIndex(2);
    } else if (definition && definition->Type == QLatin1String("BOOLEAN")) {
        FBool->setChecked(row->text(1) != QLatin1String("0"));
        FEditors->setCurrentIndex(1);
    } else {
        // A parameter the projection class does not define still takes a text value.
        FValue->setText(row->text(1));
        FEditors->setCurrentIndex(0);
    }
    const QString description = definition ? definition->Description : QString();
    FParamDescription->setText(description);
    FParamDescription->setToolTip(description.size() > 160 ? description : QString());
}

void TProjectionsForm::setEntry(const QString &name, const QString &value)
{
    const QString entry = QStringLiteral("%1=%2").arg(name, value);
    for (QString &existing : FProjection->Parameters) {
        if (existing.section(QLatin1Char('='), 0, 0) == name) {
            existing = entry;
            return;
        }
    }
    FProjection->Parameters << entry;
}

void TProjectionsForm::removeEntry(const QString &name)
{
    FProjection->Parameters.erase(std::remove_if(FProjection->Parameters.begin(), FProjection->Parameters.end(),
                                                 [&name](const QString &entry) {
                                                     return entry.section(QLatin1Char('='), 0, 0) == name;
                                                 }),
                                  FProjection->Parameters.end());
}

void TProjectionsForm::ApplyValue(const QString &value)
{
    QTreeWidgetItem *row = FParams->currentItem();
    if (!row || !FProjection)
        return;
    FLoading = true;
    row->setText(1, value);
    FLoading = false;
    const TCacheParameter *definition = definitionOf(row);
    // A value equal to the class's default is no value of the projection's own.
    if (definition && value == definition->Default)
        removeEntry(row->text(0));
    else
        setEntry(row->text(0), value);
    FModified = true;
}

void TProjectionsForm::NewParameter()
{
    if (!FProjection)
        return;
    QStringList taken;
    for (int i = 0; i < FParams->topLevelItemCount(); ++i)
        taken << FParams->topLevelItem(i)->text(0);
    const QString name = TIndexForm::NewParameterName(taken);
    FLoading = true;
    auto *row = new QTreeWidgetItem(FParams, {name, QString()});
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    row->setData(0, projectionsform_p::DefinitionRole, -1);
    row->setData(0, projectionsform_p::NameRole, name);
    FLoading = false;
    setEntry(name, QString());
    FModified = true;
    SelectRow(row);
    if (FParams->isVisible())
        FParams->editItem(row, 0);
}

void TProjectionsForm::RenameParameter(QTreeWidgetItem *row, const QString &name)
{
    if (!row || !FProjection)
        return;
    const QString old = row->data(0, projectionsform_p::NameRole).toString();
    bool taken = false;
    for (int i = 0; i < FParams->topLevelItemCount(); ++i)
        taken = taken || (FParams->topLevelItem(i) != row && FParams->topLevelItem(i)->text(0) == name);
    if (name.isEmpty() || name.contains(QLatin1Char('=')) || taken) {
        // An empty, unusable or taken name is not taken over.
        FLoading = true;
        row->setText(0, old);
        FLoading = false;
        return;
    }
    for (QString &entry : FProjection->Parameters) {
        if (entry.section(QLatin1Char('='), 0, 0) == old)
            entry = QStringLiteral("%1=%2").arg(name, entry.section(QLatin1Char('='), 1));
    }
    FLoading = true;
    row->setText(0, name);
    row->setData(0, projectionsform_p::NameRole, name);
    FLoading = false;
    FModified = true;
}

void TProjectionsForm::DeleteParameter()
{
    QTreeWidgetItem *row = FParams->currentItem();
    if (!row || !FProjection)
        return;
    removeEntry(row->text(0));
    delete row;
    FModified = true;
}
