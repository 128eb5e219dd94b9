#include "ide/classdialogs/indexform.h"

#include "core/errors.h"
#include "core/prompts.h"
#include "ide/classdialogs/classlookup.h"
#include "ide/classdialogs/dialogparts.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/serverversion.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TIndexForm::TIndexForm(IClassLookup &lookup, QWidget *parent) : QDialog(parent), FLookup(lookup)
{
    setObjectName(QStringLiteral("IndexForm"));
    setWindowTitle(QStringLiteral("Index"));
    resize(480, 400);

    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("PageControl1"));

    // Basic
    auto *basic = new QWidget;
    basic->setObjectName(QStringLiteral("Basic"));
    FName = new QLineEdit(basic);
    FName->setObjectName(QStringLiteral("IndexNameEdit"));
    FAttributeRB = new QRadioButton(QStringLiteral("Indexing on &properties:"), basic);
    FAttributeRB->setObjectName(QStringLiteral("AttributeRB"));
    FAttributes = new QLineEdit(basic);
    FAttributes->setObjectName(QStringLiteral("AttributeEdit"));
    FExtentRB = new QRadioButton(QStringLiteral("Maintaining an index of all objects in the subclass"), basic);
    FExtentRB->setObjectName(QStringLiteral("ExtentRB"));
    auto *onGroup = new QButtonGroup(basic);
    onGroup->addButton(FAttributeRB);
    onGroup->addButton(FExtentRB);
    FUnique = new QCheckBox(QStringLiteral("&Unique Index (Key) - only one object per index entry"), basic);
    FUnique->setObjectName(QStringLiteral("UniqueCB"));
    FIdKey = new QCheckBox(QStringLiteral("This is the &IDKEY (implies Uniqueness)"), basic);
    FIdKey->setObjectName(QStringLiteral("IDKeyCB"));
    FPrimaryKey = new QCheckBox(QStringLiteral("This is an SQL Primary &Key (implies Uniqueness)"), basic);
    FPrimaryKey->setObjectName(QStringLiteral("PrimaryKeyCB"));
    auto *dataBox = new QGroupBox(QStringLiteral("Maintain a copy of property data with the index?"), basic);
    FDataYes = new QRadioButton(QStringLiteral("&Yes, properties are:"), dataBox);
    FDataYes->setObjectName(QStringLiteral("DataYesRB"));
    FData = new QLineEdit(dataBox);
    FData->setObjectName(QStringLiteral("DataEdit"));
    FDataNo = new QRadioButton(QStringLiteral("N&o"), dataBox);
    FDataNo->setObjectName(QStringLiteral("DataNoRB"));
    auto *dataLayout = new QGridLayout(dataBox);
    dataLayout->addWidget(FDataYes, 0, 0);
    dataLayout->addWidget(FData, 0, 1);
    dataLayout->addWidget(FDataNo, 1, 0);
    FType = new QComboBox(basic);
    FType->setObjectName(QStringLiteral("cmbIndexType"));
    FType->addItems({QString(), QStringLiteral("bitmap"), QStringLiteral("index"), QStringLiteral("key")});
    FSqlName = new QLineEdit(basic);
    FSqlName->setObjectName(QStringLiteral("edtSQLName"));

    auto *basicLayout = new QGridLayout(basic);
    auto *nameLabel = new QLabel(QStringLiteral("Index &Name:"), basic);
    nameLabel->setBuddy(FName);
    basicLayout->addWidget(nameLabel, 0, 0);
    basicLayout->addWidget(FName, 0, 1);
    basicLayout->addWidget(FAttributeRB, 1, 0);
    basicLayout->addWidget(FAttributes, 1, 1);
    basicLayout->addWidget(FExtentRB, 2, 0, 1, 2);
    basicLayout->addWidget(FUnique, 3, 0, 1, 2);
    basicLayout->addWidget(FIdKey, 4, 0, 1, 2);
    basicLayout->addWidget(FPrimaryKey, 5, 0, 1, 2);
    basicLayout->addWidget(dataBox, 6, 0, 1, 2);
    auto *typeLabel = new QLabel(QStringLiteral("Index &type:"), basic);
    typeLabel->setBuddy(FType);
    FTypeLabel = typeLabel;
    basicLayout->addWidget(typeLabel, 7, 0);
    basicLayout->addWidget(FType, 7, 1);
    auto *sqlLabel = new QLabel(QStringLiteral("&SQL Name:"), basic);
    sqlLabel->setBuddy(FSqlName);
    FSqlNameLabel = sqlLabel;
    basicLayout->addWidget(sqlLabel, 8, 0);
    basicLayout->addWidget(FSqlName, 8, 1);
    basicLayout->setRowStretch(9, 1);
    FPages->addTab(basic, QStringLiteral("Basic"));

    // Parameters
    auto *params = new QWidget;
    params->setObjectName(QStringLiteral("Parameters"));
    FParams = new QTreeWidget(params);
    FParams->setObjectName(QStringLiteral("lvParamsView"));
    FParams->setRootIsDecorated(false);
    FParams->setHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Value")});
    FParams->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    FParams->installEventFilter(this);
    connect(FParams, &QTreeWidget::itemDoubleClicked, this, [this] { EditParameter(); });
    auto *tools = new QHBoxLayout;
    const struct {
        const char *name;
        const char *hint;
        const char *text;
        void (TIndexForm::*slot)();
    } buttons[] = {{"BtnNewParameter", "New Parameter", "New", &TIndexForm::NewParameter},
                   {"BtnEditParameter", "Edit Parameter", "Edit", &TIndexForm::EditParameter},
                   {"BtnDelParameter", "Delete Parameter", "Delete", &TIndexForm::DeleteParameter}};
    for (const auto &b : buttons) {
        auto *button = new QToolButton(params);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(QString::fromLatin1(b.hint));
        button->setText(QString::fromLatin1(b.text));
        connect(button, &QToolButton::clicked, this, b.slot);
        tools->addWidget(button);
    }
    tools->addStretch();
    auto *paramsLayout = new QVBoxLayout(params);
    paramsLayout->addWidget(new QLabel(QStringLiteral("Parameters:"), params));
    paramsLayout->addLayout(tools);
    paramsLayout->addWidget(FParams, 1);
    FPages->addTab(params, QStringLiteral("Parameters"));

    // Description
    FDescription = new QPlainTextEdit;
    FDescription->setObjectName(QStringLiteral("DescriptionMemo"));
    FPages->addTab(FDescription, QStringLiteral("Description"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPages, 1);
    const classdialogs::OkCancel okCancel = classdialogs::addOkCancel(this, layout);
    FOk = okCancel.ok;
    FCancel = okCancel.cancel;
    connect(FOk, &QPushButton::clicked, this, &TIndexForm::Button1Click);
    for (QRadioButton *radio : {FAttributeRB, FExtentRB, FDataYes, FDataNo})
        connect(radio, &QRadioButton::toggled, this, &TIndexForm::updateEnabled);
}

void TIndexForm::updateEnabled()
{
    FAttributes->setEnabled(!FExtentRB->isChecked());
    FData->setEnabled(FDataYes->isChecked());
}

void TIndexForm::LoadIndex(TCacheIndex *index)
{
    FIndex = index;
    setWindowTitle(QStringLiteral("Index '%1'").arg(index->Name));
    FName->setText(index->Name);
    classdialogs::setMemoText(FDescription, index->Description);
    FAttributes->setText(index->Properties);
    FUnique->setChecked(index->Unique);
    FIdKey->setChecked(index->IdKey);
    FPrimaryKey->setChecked(index->PrimaryKey);
    FSqlName->setText(index->SqlName);
    classdialogs::selectItemEqual(FType, index->Type);
    (index->Extent ? FExtentRB : FAttributeRB)->setChecked(true);
    if (!index->Data.isEmpty()) {
        FDataYes->setChecked(true);
        FData->setText(index->Data);
    } else {
        FDataNo->setChecked(true);
        FData->clear();
    }
    updateEnabled();
    FParams->clear();
    for (const QString &entry : index->Parameters)
        new QTreeWidgetItem(FParams, {entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1)});
}

void TIndexForm::showEvent(QShowEvent *event)
{
    const bool newer = FLookup.ServerVersionNumber() >= versionCode(4, 2);
    FPages->setTabVisible(1, newer);
    FTypeLabel->setVisible(newer);
    FType->setVisible(newer);
    FSqlNameLabel->setVisible(newer);
    FSqlName->setVisible(newer);
    FPages->setCurrentIndex(0);
    QDialog::showEvent(event);
}

void TIndexForm::Button1Click()
{
    const QString name = FName->text();
    if (FIndex && FClass && name != FIndex->Name && FindIndex(FLookup, *FClass, name))
        throw EDravexUserError(QStringLiteral("Index with the same name already exists!"));
    if (FIndex) {
        FIndex->Name = name;
        FIndex->Description = classdialogs::memoText(FDescription);
        FIndex->Properties = FAttributes->text();
        FIndex->Unique = FUnique->isChecked();
        FIndex->IdKey = FIdKey->isChecked();
        FIndex->PrimaryKey = FPrimaryKey->isChecked();
        FIndex->Extent = FExtentRB->isChecked();
        FIndex->SqlName = FSqlName->text();
        FIndex->Type = FType->currentText();
        FIndex->Data = FDataYes->isChecked() ? FData->text() : QString();
        FIndex->Parameters.clear();
        for (int i = 0; i < FParams->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = FParams->topLevelItem(i);
            if (!row->text(1).isEmpty())
                FIndex->Parameters << QStringLiteral("%1=%2").arg(row->text(0), row->text(1));
        }
    }
    accept();
}

QString TIndexForm::NewParameterName(const QStringList &taken)
{
    for (int i = 1; i <= 1000; ++i) {
        const QString name = QStringLiteral("Parameter%1").arg(i);
        if (!taken.contains(name, Qt::CaseInsensitive))
            return name;
    }
    return QStringLiteral("DefaultParam");
}

void TIndexForm::NewParameter()
{
    QStringList taken;
    for (int i = 0; i < FParams->topLevelItemCount(); ++i)
        taken << FParams->topLevelItem(i)->text(0);
    auto *row = new QTreeWidgetItem(FParams, {NewParameterName(taken)});
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    FParams->setCurrentItem(row);
    if (FParams->isVisible())
        FParams->editItem(row, 0);
}

void TIndexForm::EditParameter()
{
    QTreeWidgetItem *row = FParams->currentItem();
    if (!row)
        return;
    QString value = row->text(1);
    if (InputQuery(QStringLiteral("Parameter ") + row->text(0), QStringLiteral("New value:"), value))
        row->setText(1, value);
}

void TIndexForm::DeleteParameter()
{
    delete FParams->currentItem();
}

bool TIndexForm::eventFilter(QObject *watched, QEvent *event)
{
    // While a parameter's name is edited in place, Enter belongs to that edit, not to OK.
    if (watched == FParams && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool inList = event->type() == QEvent::FocusIn;
        FOk->setDefault(!inList);
        FOk->setAutoDefault(!inList);
    }
    return QDialog::eventFilter(watched, event);
}
