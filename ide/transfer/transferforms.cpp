// The transfer commands' dialogs.

#include "ide/transfer/transferforms.h"

#include "core/prompts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace transferforms_p {
namespace {

// The item data role under which a row's numeric kind is kept in column 0, so that IsSelected can
// compare kinds without reading back the displayed text.
constexpr int KindRole = Qt::UserRole + 1;

// Unknown values share the default branch with ikClass, so a row of kind 9 reads "Class".
// IsSelected folds stored kinds the same way, and the two have to stay in step when a kind is
// added.
QString kindText(int kind)
{
    switch (kind) {
    case ikRoutine: return QStringLiteral("Routine");
    case ikCSP: return QStringLiteral("CSP");
    case ikProject: return QStringLiteral("Project");
    case ikGlobal: return QStringLiteral("Global");
    default: return QStringLiteral("Class");
    }
}

// Uses the same fallback as kindText, so the icon and the text of a row with an unknown kind
// agree.
QStyle::StandardPixmap kindIcon(int kind)
{
    switch (kind) {
    case ikRoutine: return QStyle::SP_FileIcon;
    case ikCSP: return QStyle::SP_FileLinkIcon;
    case ikProject: return QStyle::SP_DirIcon;
    case ikGlobal: return QStyle::SP_DriveHDIcon;
    default: return QStyle::SP_FileDialogDetailedView;
    }
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // A QPushButton in a dialog is auto-default unless told otherwise, and would then take over
    // the Enter key while it has the focus. With this off, Enter goes to the one button marked by
    // setDefault, whichever of these buttons has the focus.
    b->setAutoDefault(false);
    return b;
}

} // namespace
} // namespace transferforms_p

// ---- The check list ----------------------------------------------------------------------------------

TImportCDLForm::TImportCDLForm(QWidget *parent) : QDialog(parent)
{
    using namespace transferforms_p;
    setObjectName(QStringLiteral("ImportCDLForm"));
    setWindowTitle(QStringLiteral("Import classes"));
    setMinimumSize(340, 270);
    setMaximumSize(800, 600);
    resize(520, 340);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Check items you want to import:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(label);
    lvItems = new QTreeWidget(this);
    lvItems->setObjectName(QStringLiteral("lvItems"));
    // The list is flat, so no space is kept for expand arrows.
    lvItems->setRootIsDecorated(false);
    lvItems->setColumnCount(3);
    lvItems->setHeaderLabels({QStringLiteral("Item"), QStringLiteral("Type"), QStringLiteral("Source")});
    lvItems->header()->setSectionsClickable(false);
    // Without this the last column would grow with the window and override the fixed width it is
    // given below.
    lvItems->header()->setStretchLastSection(false);
    // The item names take what the kind and source columns leave.
    lvItems->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvItems->setColumnWidth(1, 64);
    lvItems->setColumnWidth(2, 180);
    lvItems->setTextElideMode(Qt::ElideMiddle);
    // This blocks editing of the texts only; the check boxes still react to the mouse and the
    // space bar.
    lvItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    label->setBuddy(lvItems);
    layout->addWidget(lvItems, 1);
    auto *row = new QHBoxLayout;
    Button1 = button(this, "Button1", QStringLiteral("&Select All"));
    Button2 = button(this, "Button2", QStringLiteral("&Deselect All"));
    Button3 = button(this, "Button3", QStringLiteral("&OK"));
    Button4 = button(this, "Button4", QStringLiteral("&Cancel"));
    Button3->setDefault(true);
    row->addWidget(Button1);
    row->addWidget(Button2);
    row->addStretch();
    row->addWidget(Button3);
    row->addWidget(Button4);
    layout->addLayout(row);
    connect(Button1, &QPushButton::clicked, this, &TImportCDLForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TImportCDLForm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TImportCDLForm::Button3Click);
    // Cancelling does not touch ClassNames, which still holds every name afterwards. A caller has
    // to look at the dialog's result before it uses the list.
    connect(Button4, &QPushButton::clicked, this, [this] { done(mrCancel); });
    setTabOrder(lvItems, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);
}

void TImportCDLForm::AddItem(const QString &name, int kind, const QString &source)
{
    using namespace transferforms_p;
    // The item is created without a parent; the tree takes ownership when it is inserted below.
    // The order of the texts has to match the header labels, because IsSelected reads column 0 as
    // the name and column 2 as the source.
    auto *item = new QTreeWidgetItem({name, kindText(kind), source});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // A check box is drawn only once an item has a check state, so setting the flag alone would
    // not show one.
    item->setCheckState(0, Qt::Checked);
    item->setData(0, KindRole, kind);
    item->setIcon(0, style()->standardIcon(kindIcon(kind)));
    if (kind == ikProject) {
        lvItems->addTopLevelItem(item);
        ++FProjectCount;
    } else {
        // Other rows go just before the block of projects: with 5 rows of which 2 are projects,
        // the new row gets index 5 - 2 = 3. This works only while FProjectCount equals the number
        // of project rows in the tree.
        lvItems->insertTopLevelItem(lvItems->topLevelItemCount() - FProjectCount, item);
    }
}

// Searches the rows one by one and stops at the first ticked match, so among identical rows one
// ticked row is enough.
bool TImportCDLForm::IsSelected(const QString &name, int kind, const QString &source) const
{
    using namespace transferforms_p;
    for (int i = 0; i < lvItems->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvItems->topLevelItem(i);
        int rowKind = item->data(0, KindRole).toInt();
        // Only the stored kind is folded, not the argument: a row added with kind 9 is found when
        // asked for as kind 0, and not when asked for as 9.
        if (rowKind < 1 || rowKind > 4)
            rowKind = 0;
        if (item->text(0) == name && rowKind == kind && item->text(2) == source && item->checkState(0) == Qt::Checked)
            return true;
    }
    return false;
}

// Empties the rows, the names and the project count together. If the count stayed at 2 while the
// tree was empty, AddItem would compute the insert position 0 - 2 = -2 for the next row that is
// not a project.
void TImportCDLForm::Clear()
{
    lvItems->clear();
    ClassNames.clear();
    FProjectCount = 0;
}

int TImportCDLForm::RowCount() const
{
    return lvItems->topLevelItemCount();
}

// Sets the state on every row regardless of kind, project rows included.
void TImportCDLForm::setAllChecked(bool checked)
{
    for (int i = 0; i < lvItems->topLevelItemCount(); ++i)
        lvItems->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TImportCDLForm::Button1Click()
{
    setAllChecked(true);
}

void TImportCDLForm::Button2Click()
{
    setAllChecked(false);
}

// Narrows ClassNames to the ticked rows before closing. When the list was filled through AddItem
// alone, ClassNames is empty, nothing is removed, and the caller asks IsSelected instead.
void TImportCDLForm::Button3Click()
{
    if (!ClassNames.isEmpty()) {
        for (int i = 0; i < lvItems->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = lvItems->topLevelItem(i);
            if (item->checkState(0) != Qt::Checked)
                ClassNames.removeAll(item->text(0));
        }
    }
    // The result is mrOk even if every row was unticked, so a caller working with ClassNames has
    // to expect an empty list here.
    done(mrOk);
}

// Rebuilds the rows from ClassNames before the base class handles the event. Rows added earlier
// through AddItem are dropped in that case, and all ticks start set again. With ClassNames empty
// the existing rows stay as they are.
void TImportCDLForm::showEvent(QShowEvent *event)
{
    if (!ClassNames.isEmpty()) {
        // The tree and the count are reset by hand because Clear() would also empty ClassNames,
        // which the loop below still needs.
        lvItems->clear();
        FProjectCount = 0;
        for (const QString &name : std::as_const(ClassNames))
            AddItem(name, ikClass, QString());
    }
    QDialog::showEvent(event);
}

// ---- The question --------------------------------------------------------------------------------------

TOverwriteForm::TOverwriteForm(QWidget *parent) : QDialog(parent)
{
    using namespace transferforms_p;
    // No title or message is set here; both belong to the single question and are filled in before
    // the dialog is shown.
    setObjectName(QStringLiteral("OverwriteForm"));
    setFixedSize(420, 150);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    Image1->setAlignment(Qt::AlignCenter);
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    // The dialog has a fixed size, so a long message has to wrap instead of widening the window.
    lblMessage->setWordWrap(true);
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    top->addWidget(Image1);
    top->addWidget(lblMessage, 1);
    layout->addLayout(top, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    Button1 = button(this, "Button1", QStringLiteral("&Yes"));
    Button2 = button(this, "Button2", QStringLiteral("Yes to &All"));
    Button3 = button(this, "Button3", QStringLiteral("&No"));
    Button4 = button(this, "Button4", QStringLiteral("&Cancel"));
    // Pressing Enter answers Yes for the current item only, not for all.
    Button1->setDefault(true);
    for (QPushButton *b : {Button1, Button2, Button3, Button4})
        row->addWidget(b);
    layout->addLayout(row);
    connect(Button1, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(Button3, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(Button4, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Escape and the window's close button end up here. The base class would finish with
// QDialog::Rejected; this gives the same result as the Cancel button, so callers have one value to
// test for.
void TOverwriteForm::reject()
{
    done(mrCancel);
}

// ---- Export options ----------------------------------------------------------------------------------------

TTwoEntryForm::TTwoEntryForm(const QString &objectName, const QString &caption, const QString &groupName,
                             const QString &groupCaption, QWidget *parent)
    : QDialog(parent)
{
    using namespace transferforms_p;
    // Builds everything except the texts of the two entries, which the derived classes supply once
    // this constructor has run.
    setObjectName(objectName);
    setWindowTitle(caption);
    setMinimumWidth(260);
    auto *layout = new QVBoxLayout(this);
    Group = new QGroupBox(groupCaption, this);
    Group->setObjectName(groupName);
    auto *entries = new QVBoxLayout(Group);
    // Both radio buttons have the group box as their parent, which makes them exclude each other
    // without a separate button group.
    Entry0 = new QRadioButton(Group);
    Entry1 = new QRadioButton(Group);
    // One entry is chosen from the start, so ItemIndex has a real choice behind it even if the
    // user only presses OK.
    Entry0->setChecked(true);
    entries->addWidget(Entry0);
    entries->addWidget(Entry1);
    layout->addWidget(Group);
    auto *row = new QHBoxLayout;
    row->addStretch();
    QPushButton *ok = button(this, "Button1", QStringLiteral("OK"));
    QPushButton *cancel = button(this, "Button2", QStringLiteral("Cancel"));
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

int TTwoEntryForm::ItemIndex() const
{
    return Entry1->isChecked() ? 1 : 0;
}

// Any index other than 1, including -1, selects the first entry. Checking one button unchecks the
// other, so no second call is needed.
void TTwoEntryForm::SetItemIndex(int index)
{
    (index == 1 ? Entry1 : Entry0)->setChecked(true);
}

TExportOptionsForm::TExportOptionsForm(QWidget *parent)
    : TTwoEntryForm(QStringLiteral("ExportOptionsForm"), QStringLiteral("Export Options"), QStringLiteral("RadioGroup1"),
                    QStringLiteral("Select Export Options:"), parent)
{
    // Gives the entries their texts at once, so the dialog is usable before a caller picks another
    // kind.
    SetKind(ekClasses);
}

void TExportOptionsForm::SetKind(int kind)
{
    // The rows follow the numbers of the Kind enum: ekGlobals is 2 and picks the third row.
    // Reordering either one alone would show the wrong texts.
    static const char *const entries[4][2] = {
        {"All Routines Into Single File", "Each Routine Into Separate File"},
        {"All Classes Into Single File", "Each Class Into Separate File"},
        {"All Globals Into Single File", "Each Global Into Separate File"},
        {"All CSP Files Into Single File", "Each CSP File Into Separate File"},
    };
    // An unknown kind keeps the current texts rather than reading outside the table.
    if (kind < 0 || kind > 3)
        return;
    Entry0->setText(QString::fromLatin1(entries[kind][0]));
    Entry1->setText(QString::fromLatin1(entries[kind][1]));
    // The texts differ in length from kind to kind, so the window is fitted again after each
    // change. The chosen entry is not changed.
    adjustSize();
}

TExportClassFormatForm::TExportClassFormatForm(QWidget *parent)
    : TTwoEntryForm(QStringLiteral("ExportClassFormatForm"), QStringLiteral("Export Format Options"),
                    QStringLiteral("rgClassFormat"), QStringLiteral("Select Export Format:"), parent)
{
    // The order is tied to Format(), which adds 1 to the index: the first entry answers 1 for CDL,
    // the second 2 for XML.
    Entry0->setText(QStringLiteral("CDL"));
    Entry1->setText(QStringLiteral("XML"));
}
