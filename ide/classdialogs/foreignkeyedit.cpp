#include "ide/classdialogs/foreignkeyedit.h"

#include "core/errors.h"
#include "core/mconnect.h"
#include "core/objectholder.h"
#include "core/prompts.h"
#include "ide/classdialogs/classlookup.h"
#include "ide/classdialogs/classqueryrows.h"
#include "ide/classdialogs/dialogparts.h"
#include "ide/classmodel/cacheclass.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace foreignkeyedit_p {
namespace {

QComboBox *actionBox(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->addItems({QString(), QStringLiteral("cascade"), QStringLiteral("noaction"), QStringLiteral("setdefault"),
                   QStringLiteral("setnull")});
    return box;
}

// Restores the cursor however the load ends.
struct HourGlass {
    HourGlass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourGlass() { QApplication::restoreOverrideCursor(); }
};

} // namespace
} // namespace foreignkeyedit_p

TForeignKeyEdit::TForeignKeyEdit(IClassLookup &lookup, TMConnect *connection, QWidget *parent)
    : QDialog(parent), FLookup(lookup), FConnection(connection)
{
    using namespace foreignkeyedit_p;
    setObjectName(QStringLiteral("ForeignKeyEdit"));
    setWindowTitle(QStringLiteral("Edit Foreign Key"));
    resize(520, 400);

    FPages = new QTabWidget(this);
    auto *basic = new QWidget;
    basic->setObjectName(QStringLiteral("Basic"));
    FName = new QLineEdit(basic);
    FName->setObjectName(QStringLiteral("ForeignKeyNameEdit"));
    FAvailable = new QListWidget(basic);
    FAvailable->setObjectName(QStringLiteral("AvailablePropList"));
    FUsed = new QListWidget(basic);
    FUsed->setObjectName(QStringLiteral("UsedPropList"));
    QToolButton *add = classdialogs::newToolButton(QStringLiteral("BtnAdd"), QStringLiteral(">"), basic);
    QToolButton *del = classdialogs::newToolButton(QStringLiteral("BtnDel"), QStringLiteral("<"), basic);
    QToolButton *up = classdialogs::newToolButton(QStringLiteral("BtnUp"), QStringLiteral("Up"), basic);
    QToolButton *down = classdialogs::newToolButton(QStringLiteral("BtnDown"), QStringLiteral("Down"), basic);
    connect(add, &QToolButton::clicked, this, &TForeignKeyEdit::AddProperty);
    connect(del, &QToolButton::clicked, this, &TForeignKeyEdit::RemoveProperty);
    connect(up, &QToolButton::clicked, this, [this] { MoveUsed(-1); });
    connect(down, &QToolButton::clicked, this, [this] { MoveUsed(1); });
    FClasses = new QComboBox(basic);
    FClasses->setObjectName(QStringLiteral("ClassesList"));
    FClasses->setEditable(true);
    FClasses->setInsertPolicy(QComboBox::NoInsert);
    connect(FClasses, &QComboBox::currentTextChanged, this, [this] {
        if (!FLoading)
            ClassesListChange();
    });
    FKeys = new QComboBox(basic);
    FKeys->setObjectName(QStringLiteral("KeysList"));
    FKeys->setEditable(true);
    FKeys->setInsertPolicy(QComboBox::NoInsert);

    auto *moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(add);
    moves->addWidget(del);
    moves->addSpacing(8);
    moves->addWidget(up);
    moves->addWidget(down);
    moves->addStretch();
    auto *basicLayout = new QGridLayout(basic);
    auto *nameLabel = new QLabel(QStringLiteral("Foreign Key &Name:"), basic);
    nameLabel->setBuddy(FName);
    basicLayout->addWidget(nameLabel, 0, 0);
    basicLayout->addWidget(FName, 0, 1, 1, 2);
    basicLayout->addWidget(new QLabel(QStringLiteral("Reference From:"), basic), 1, 0, 1, 3);
    basicLayout->addWidget(FAvailable, 2, 0);
    basicLayout->addLayout(moves, 2, 1);
    basicLayout->addWidget(FUsed, 2, 2);
    auto *toLabel = new QLabel(QStringLiteral("Reference &To:"), basic);
    toLabel->setBuddy(FClasses);
    basicLayout->addWidget(toLabel, 3, 0, 1, 3);
    basicLayout->addWidget(FClasses, 4, 0);
    basicLayout->addWidget(FKeys, 4, 2);
    basicLayout->setColumnStretch(0, 1);
    basicLayout->setColumnStretch(2, 1);
    FPages->addTab(basic, QStringLiteral("Basic"));

    auto *sql = new QWidget;
    sql->setObjectName(QStringLiteral("SQL"));
    FSqlName = new QLineEdit(sql);
    FSqlName->setObjectName(QStringLiteral("SQLNameEdit"));
    FOnDelete = actionBox(QStringLiteral("OnDeleteBox"), sql);
    FOnUpdate = actionBox(QStringLiteral("OnUpdateBox"), sql);
    auto *sqlLayout = new QGridLayout(sql);
    sqlLayout->addWidget(new QLabel(QStringLiteral("SQL Name (optional):"), sql), 0, 0);
    sqlLayout->addWidget(FSqlName, 0, 1);
    sqlLayout->addWidget(new QLabel(QStringLiteral("On Delete Action (optional):"), sql), 1, 0);
    sqlLayout->addWidget(FOnDelete, 1, 1);
    sqlLayout->addWidget(new QLabel(QStringLiteral("On Update Action (optional):"), sql), 2, 0);
    sqlLayout->addWidget(FOnUpdate, 2, 1);
    sqlLayout->setRowStretch(3, 1);
    FPages->addTab(sql, QStringLiteral("SQL"));

    FDescription = new QPlainTextEdit;
    FDescription->setObjectName(QStringLiteral("DescriptionMemo"));
    FPages->addTab(FDescription, QStringLiteral("Description"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPages, 1);
    const classdialogs::OkCancel buttons = classdialogs::addOkCancel(this, layout);
    connect(buttons.ok, &QPushButton::clicked, this, &TForeignKeyEdit::Button1Click);
}

void TForeignKeyEdit::showEvent(QShowEvent *event)
{
    FPages->setCurrentIndex(0);
    QDialog::showEvent(event);
}

void TForeignKeyEdit::LoadForeignKey(TCacheClass *cls, const TForeignKey &key)
{
    foreignkeyedit_p::HourGlass hourGlass;
    FLoading = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{FLoading};

    FClass = cls;
    FClasses->clear();
    if (FConnection) {
        // Hidden classes (third column "1") are no choice.
        const TClassQueryRows rows =
            RunClassQueryRows(*FConnection, QStringLiteral("%ClassDefinition"), QStringLiteral("ClassInfo"));
        QStringList names;
        for (const QStringList &row : rows.Rows) {
            if (row.value(2) != QLatin1String("1") && !row.value(0).trimmed().isEmpty())
                names << row.value(0).trimmed();
        }
        names.sort();
        names.removeDuplicates();
        FClasses->addItems(names);
    }
    classdialogs::setMemoText(FDescription, key.Description);
    FName->setText(key.Name);
    FLoadedName = key.Name;
    FOnDelete->setCurrentText(key.OnDelete);
    FOnUpdate->setCurrentText(key.OnUpdate);

    FAvailable->clear();
    if (cls) {
        for (const TCacheProperty &property : cls->Properties)
            FAvailable->addItem(property.Name);
        for (const TCacheProperty *property : FLookup.ListClassProperties(cls->ClassName(), false))
            FAvailable->addItem(property->Name);
    }
    FUsed->clear();
    for (const QString &name : SplitCommaText(key.Properties)) {
        FUsed->addItem(name);
        const auto found = FAvailable->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!found.isEmpty())
            delete FAvailable->takeItem(FAvailable->row(found.first()));
    }
    FClasses->setCurrentText(key.ReferencedClass);
    FKeys->clear();
    FKeys->setCurrentText(key.ReferencedKey);
    FSqlName->setText(key.SqlName);
}

void TForeignKeyEdit::ClassesListChange()
{
    const QString keyText = FKeys->currentText();
    QStringList keys;
    if (FConnection) {
        const TClassQueryRows rows = RunClassQueryRows(*FConnection, QStringLiteral("%CompiledClass"),
                                                       QStringLiteral("IndexInfo"), {FClasses->currentText()});
        for (const QStringList &row : rows.Rows) {
            if (row.value(2) != QLatin1String("idkey") && !row.value(0).trimmed().isEmpty())
                keys << row.value(0);
        }
    }
    FKeys->clear();
    FKeys->addItems(keys);
    FKeys->setCurrentText(keys.contains(keyText) ? keyText : QString());
}

void TForeignKeyEdit::AddProperty()
{
    if (QListWidgetItem *item = FAvailable->currentItem())
        FUsed->addItem(FAvailable->takeItem(FAvailable->row(item)));
}

void TForeignKeyEdit::RemoveProperty()
{
    if (QListWidgetItem *item = FUsed->currentItem())
        FAvailable->addItem(FUsed->takeItem(FUsed->row(item)));
}

void TForeignKeyEdit::MoveUsed(int delta)
{
    classdialogs::moveListRow(FUsed, delta);
}

void TForeignKeyEdit::Button1Click()
{
    const QString name = FName->text().trimmed();
    if (FClass && name != FLoadedName && FindForeignKey(FLookup, *FClass, name))
        throw EDravexUserError(QStringLiteral("Foreign Key with the same name already exists!"));
    const char *missing = FUsed->count() == 0                       ? "At least one property is required."
                          : FClasses->currentText().trimmed().isEmpty() ? "Reference class is required."
                          : FKeys->currentText().trimmed().isEmpty()    ? "Reference key is required."
                          : name.isEmpty()                              ? "Foreign Key name field is required."
                                                                        : nullptr;
    if (missing) {
        InfoMessage(QString::fromLatin1(missing));
        return;
    }
    accept();
}

void TForeignKeyEdit::StoreForeignKey(TForeignKey &key) const
{
    key.Name = FName->text().trimmed();
    QStringList used;
    for (int i = 0; i < FUsed->count(); ++i)
        used << FUsed->item(i)->text();
    key.Properties = used.join(QLatin1Char(','));
    key.ReferencedClass = FClasses->currentText().trimmed();
    key.ReferencedKey = FKeys->currentText().trimmed();
    key.SqlName = FSqlName->text().trimmed();
    key.OnDelete = FOnDelete->currentText();
    key.OnUpdate = FOnUpdate->currentText();
    key.Description = classdialogs::memoText(FDescription).trimmed();
}
