/*
 * Edits report objects through property texts, memo text, named expressions and picture bytes. The
 * property grid writes a value into its object soon after a cell is committed, so the options
 * dialog built on it remembers the old texts and puts them back on Cancel. The memo, variables and
 * picture dialogs work the other way round: they edit a copy and store it in the model in their
 * accept, so Cancel has nothing to undo. File prompts and the picture editor's nested dialog go
 * through DesignerDialogs, where a hook can answer in place of the user.
 */
#include "platform/report/designereditors.h"

#include "core/prompts.h"
#include "platform/report/reportdata.h"
#include "platform/report/reportexpr.h"
#include "platform/report/reportobjects.h"
#include "platform/report/selectimage.h"

#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace DesignerDialogs {

// While set, these two stand in for the modal windows: exec and fileName return what the hook
// returns and show nothing themselves.
std::function<int(QDialog &dialog)> ExecHook;
std::function<QString(const QString &caption, const QString &filter, bool save)> FileNameHook;

int exec(QDialog &dialog)
{
    return ExecHook ? ExecHook(dialog) : dialog.exec();
}

// An empty result means that no file was chosen, and callers must test for it. The hook is not
// given the parent or the starting directory.
QString fileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter, bool save)
{
    if (FileNameHook)
        return FileNameHook(caption, filter, save);
    return save ? QFileDialog::getSaveFileName(parent, caption, dir, filter)
                : QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

} // namespace DesignerDialogs

namespace designereditors_p {
namespace {

// A name that is no declared Qt property gives index -1 and so an invalid QMetaProperty. That is
// neither an enumeration nor a Boolean, so the delegate falls back to a plain text editor.
QMetaProperty metaPropertyOf(const QObject *object, const QString &name)
{
    const QMetaObject *meta = object->metaObject();
    return meta->property(meta->indexOfProperty(name.toLatin1().constData()));
}

// Enumerations and Booleans are picked from their names; everything else is typed.
class ValueDelegate : public QStyledItemDelegate {
public:
    // The grid is also the QObject parent, so the delegate is deleted with it and FGrid stays
    // valid for the delegate's whole life.
    ValueDelegate(TfrPropertyGrid *grid) : QStyledItemDelegate(grid), FGrid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStringList choices;
        if (TfrObject *object = FGrid->object()) {
            // The delegate serves column 1, so the property's name is read from column 0 of the
            // same row.
            const QMetaProperty p = metaPropertyOf(object, FGrid->item(index.row(), 0)->text());
            // Flag types count as enumerations too, but their value may combine several keys,
            // which a list with one choice cannot express. They stay typed text.
            if (p.isEnumType() && !p.isFlagType()) {
                const QMetaEnum e = p.enumerator();
                for (int i = 0; i < e.keyCount(); ++i)
                    choices << QString::fromLatin1(e.key(i));
            } else if (p.metaType().id() == QMetaType::Bool) {
                choices << QStringLiteral("True") << QStringLiteral("False");
            }
        }
        if (choices.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *combo = new QComboBox(parent);
        combo->addItems(choices);
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentText(index.data().toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    // Writing to the model makes the table emit itemChanged, and that is how a picked or typed
    // value reaches commit and then the object.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            model->setData(index, combo->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TfrPropertyGrid *FGrid;
};

// The connections name QDialog's accept and reject, but both are virtual, so a click runs the
// override of the dialog passed in. An accept override that returns early therefore keeps its
// dialog open.
QDialogButtonBox *okCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

void showError(const QString &text)
{
    MessageDlgCentered(text, mtError, mbOK);
}

} // namespace
} // namespace designereditors_p

// ---- Property grid --------------------------------------------------------------------------------

TfrPropertyGrid::TfrPropertyGrid(QWidget *parent) : QTableWidget(0, 2, parent)
{
    setObjectName(QStringLiteral("PropertyGrid"));
    setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setAlternatingRowColors(true);
    // Column 0 keeps the default delegate, which is never asked for an editor because reload makes
    // the name cells non-editable.
    setItemDelegateForColumn(1, new designereditors_p::ValueDelegate(this));
    connect(this, &QTableWidget::itemChanged, this, &TfrPropertyGrid::commit);
}

void TfrPropertyGrid::setObject(TfrObject *object, bool readOnly)
{
    FObject = object;
    FReadOnly = readOnly;
    reload();
}

// Rebuilds every row from the object's current texts, which also throws away what the user typed
// if the object refused it. The old items are deleted, so no caller may keep a QTableWidgetItem
// across this call.
void TfrPropertyGrid::reload()
{
    // Filling the cells emits itemChanged just as a user's edit does. Without this flag commit
    // would queue an apply for each value cell, and each apply would reload again.
    FLoading = true;
    // The current row must be read before the table is emptied, as that loses it. With row 3
    // current, an object of ten properties gets row 3 back, while one of two properties is left
    // without a current row.
    const int keepRow = currentRow();
    setRowCount(0);
    if (FObject) {
        const QStringList names = FObject->propertyNames();
        setRowCount(int(names.size()));
        for (int row = 0; row < names.size(); ++row) {
            auto *name = new QTableWidgetItem(names[row]);
            name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            auto *value = new QTableWidgetItem(FObject->propertyText(names[row]));
            value->setFlags(FReadOnly ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable)
                                      : (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable));
            setItem(row, 0, name);
            setItem(row, 1, value);
        }
        if (keepRow >= 0 && keepRow < rowCount())
            setCurrentCell(keepRow, 1);
    }
    FLoading = false;
}

// The comparison is exact, including case; -1 means that the grid shows no such property.
int TfrPropertyGrid::rowOf(const QString &name) const
{
    for (int row = 0; row < rowCount(); ++row)
        if (item(row, 0)->text() == name)
            return row;
    return -1;
}

// Returns true when the object accepted the text, even if the value stayed the same, and false
// when there is no object, the grid is read-only or an error was shown. Both outcomes after the
// first test end in reload, so the cell shows what the object really holds.
bool TfrPropertyGrid::apply(const QString &name, const QString &text)
{
    if (!FObject || FReadOnly)
        return false;
    try {
        if (name == QLatin1String("Name")) {
            // Expressions and the host find objects by name: two of one name would hide one.
            const QString wanted = text.trimmed();
            if (wanted.isEmpty())
                throw EReportError(QStringLiteral("An object needs a name"));
            // Without a report there is nothing to search and the duplicate test is skipped.
            // Finding the object itself is no clash, so confirming its present name passes.
            TfrObject *other = FReport ? FReport->FindObject(wanted) : nullptr;
            if (other && other != FObject)
                throw EReportError(QStringLiteral("An object named \"%1\" already exists").arg(wanted));
        }
        // The texts before and after are both asked from the object, so changed reports a real
        // difference in the model and not merely that a cell was edited.
        const QString before = FObject->propertyText(name);
        FObject->setPropertyText(name, text);
        if (FObject->propertyText(name) != before)
            Q_EMIT changed(FObject, name);
        reload();
        return true;
    } catch (const EReportError &e) {
        designereditors_p::showError(e.message());
        reload();
        return false;
    }
}

// Reacts to edits of the value column and ignores the signals that reload causes while it fills
// the table.
void TfrPropertyGrid::commit(QTableWidgetItem *changedItem)
{
    if (FLoading || !changedItem || changedItem->column() != 1 || !FObject)
        return;
    // Name and text are copied out here because the queued call runs later, when the item may be
    // gone. As the grid is the context object, a call still pending when the grid is destroyed is
    // dropped.
    const QString name = item(changedItem->row(), 0)->text();
    const QString text = changedItem->text();
    // The item is rebuilt by apply: let the view finish with it first.
    QMetaObject::invokeMethod(this, [this, name, text]() { apply(name, text); }, Qt::QueuedConnection);
}

// ---- Options --------------------------------------------------------------------------------------

TfrOptionsDialog::TfrOptionsDialog(TfrObject *object, const QString &caption, QWidget *parent)
    : QDialog(parent), FObject(object)
{
    setObjectName(QStringLiteral("OptionsDialog"));
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    FGrid = new TfrPropertyGrid(this);
    FGrid->setObject(object);
    layout->addWidget(FGrid);
    layout->addWidget(designereditors_p::okCancel(this));
    // FNames and FSaved run in parallel: FSaved[i] is the text that FNames[i] had when the dialog
    // opened. They are filled before the user can edit anything, so they hold the state that
    // Cancel returns to.
    FNames = object->propertyNames();
    for (const QString &name : FNames)
        FSaved << object->propertyText(name);
    connect(FGrid, &TfrPropertyGrid::changed, this, [this]() { FChanged = true; });
    resize(380, 420);
}

// Edits have already reached the object, so Cancel writes each saved text back, changed or not.
// Escape and closing the window come through here as well. The texts go straight to the object
// rather than through the grid, so no changed signal is emitted and FChanged can be cleared for
// good.
void TfrOptionsDialog::reject()
{
    for (qsizetype i = 0; i < FNames.size(); ++i)
        FObject->setPropertyText(FNames[i], FSaved[i]);
    FChanged = false;
    QDialog::reject();
}

// ---- Memo editor ----------------------------------------------------------------------------------

namespace designereditors_p {
namespace {
// The item data role that holds the text to insert. It lies above Qt::UserRole, so it cannot
// collide with the roles the tree uses for display.
enum { ReferenceRole = Qt::UserRole + 1 };
}
} // namespace designereditors_p

TfrMemoEditor::TfrMemoEditor(TfrMemoView *memo, TfrReport *report, QWidget *parent) : QDialog(parent), FMemo(memo)
{
    setObjectName(QStringLiteral("MemoEditor"));
    setWindowTitle(QStringLiteral("Memo: %1").arg(memo->Name()));
    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(this);
    FEdit = new QPlainTextEdit(splitter);
    FEdit->setObjectName(QStringLiteral("MemoText"));
    FEdit->setPlainText(memo->Memo.join(QLatin1Char('\n')));
    FEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *side = new QWidget(splitter);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("&Fields and variables:"), side);
    FFields = new QTreeWidget(side);
    FFields->setObjectName(QStringLiteral("FieldList"));
    FFields->setHeaderHidden(true);
    label->setBuddy(FFields);
    sideLayout->addWidget(label);
    sideLayout->addWidget(FFields);
    splitter->addWidget(FEdit);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);
    auto *hint = new QLabel(
        QStringLiteral("Expressions go between square brackets; double-click a field to insert it."), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addWidget(designereditors_p::okCancel(this));
    // The tree reports double clicks on group nodes too; insertReference ignores these because
    // they carry no reference.
    connect(FFields, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { insertReference(item); });
    fillFields(report);
    resize(620, 380);
    FEdit->setFocus();
}

// Builds one node for each data set that the report's data bands use, with its fields as leaves,
// and then one node for the variables. Only leaves get a ReferenceRole text.
void TfrMemoEditor::fillFields(TfrReport *report)
{
    using designereditors_p::ReferenceRole;
    QStringList names;
    for (TfrPage *page : report->Pages())
        for (TfrBand *band : page->Bands())
            if (band->IsData() && !band->DataSet.isEmpty() && !names.contains(band->DataSet, Qt::CaseInsensitive))
                names << band->DataSet;
    for (const QString &name : names) {
        auto *node = new QTreeWidgetItem(FFields, {name});
        TfrDataSource *source = report->OnFindDataSource ? report->OnFindDataSource(name) : nullptr;
        QString why;
        QStringList fields;
        bool ok = false;
        // From here on, ok tells whether there are fields to list and why holds the tooltip for
        // the opposite case. A missing source, an exception and a refusal by GetFieldNames all end
        // in the same unavailable node.
        if (!source) {
            why = QStringLiteral("The report has no data set named \"%1\"").arg(name);
        } else {
            // Opening a data set may reach a server; whatever goes wrong there leaves the data
            // set listed as unavailable, never the editor broken.
            bool opened = false;
            try {
                source->Init();
                opened = true;
                ok = source->GetFieldNames(fields, &why);
            } catch (const std::exception &e) {
                why = QString::fromUtf8(e.what());
                ok = false;
            }
            // Finish is paired with a successful Init, so it also runs when GetFieldNames threw,
            // but not when Init itself did. An error while closing is dropped, since any fields
            // already read can still be offered.
            if (opened) {
                try {
                    source->Finish();
                } catch (const std::exception &) {
                }
            }
            if (!ok && why.isEmpty())
                why = QStringLiteral("The data set could not list its fields");
        }
        if (!ok) {
            node->setText(0, QStringLiteral("%1 (unavailable)").arg(name));
            node->setToolTip(0, why);
            node->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
            // The node stays without leaves and without a reference, so double-clicking it inserts
            // nothing.
            continue;
        }
        for (const QString &field : fields) {
            auto *leaf = new QTreeWidgetItem(node, {field});
            // Data set Orders with field Id gives [Orders."Id"]. Both values go into one arg call,
            // so a percent sign with a digit inside a name is not taken for a placeholder.
            leaf->setData(0, ReferenceRole, QStringLiteral("[%1.\"%2\"]").arg(name, field));
        }
        node->setExpanded(true);
    }
    if (!report->Variables.isEmpty()) {
        auto *node = new QTreeWidgetItem(FFields, {QStringLiteral("Variables")});
        for (const TfrVariable &v : report->Variables) {
            auto *leaf = new QTreeWidgetItem(node, {v.Name});
            leaf->setData(0, ReferenceRole, QStringLiteral("[%1]").arg(v.Name));
        }
        node->setExpanded(true);
    }
}

// Gives an empty text for a null item and for one without ReferenceRole data, such as a data set's
// node.
QString TfrMemoEditor::referenceOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, designereditors_p::ReferenceRole).toString() : QString();
}

void TfrMemoEditor::insertReference(QTreeWidgetItem *item)
{
    const QString reference = referenceOf(item);
    if (reference.isEmpty())
        return;
    // The text goes in at the cursor and replaces a selection if there is one. Focus then returns
    // to the memo so that typing can go on.
    FEdit->insertPlainText(reference);
    FEdit->setFocus();
}

// The memo is written here and nowhere else in the dialog, so Cancel leaves it as it was.
void TfrMemoEditor::accept()
{
    FMemo->SetMemoText(FEdit->toPlainText());
    QDialog::accept();
}

// ---- Variables ------------------------------------------------------------------------------------

TfrVariablesEditor::TfrVariablesEditor(TfrReport *report, QWidget *parent) : QDialog(parent), FReport(report)
{
    setObjectName(QStringLiteral("VariablesEditor"));
    setWindowTitle(QStringLiteral("Variables"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    FTable = new QTableWidget(0, 2, this);
    FTable->setObjectName(QStringLiteral("VariablesTable"));
    FTable->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Expression")});
    FTable->horizontalHeader()->setStretchLastSection(true);
    FTable->setColumnWidth(0, 140);
    FTable->verticalHeader()->hide();
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    row->addWidget(FTable);
    auto *buttons = new QVBoxLayout;
    auto *add = new QPushButton(QStringLiteral("&Add"), this);
    add->setObjectName(QStringLiteral("AddVariable"));
    auto *remove = new QPushButton(QStringLiteral("&Delete"), this);
    remove->setObjectName(QStringLiteral("DeleteVariable"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    row->addLayout(buttons);
    layout->addLayout(row);
    layout->addWidget(designereditors_p::okCancel(this));
    connect(add, &QPushButton::clicked, this, [this]() {
        // The new row is appended, so its index is the row count minus one. Its name cell opens
        // for editing at once, with the proposed name as a starting point.
        addRow(designerVariableName());
        FTable->setCurrentCell(FTable->rowCount() - 1, 0);
        FTable->editItem(FTable->item(FTable->rowCount() - 1, 0));
    });
    connect(remove, &QPushButton::clicked, this, [this]() {
        if (FTable->currentRow() >= 0)
            FTable->removeRow(FTable->currentRow());
    });
    for (const TfrVariable &v : report->Variables)
        addRow(v.Name, v.Value);
    resize(480, 320);
}

// Tries the numbers from 1 and ignores case: with Variable1 and variable2 in the table it returns
// Variable3, and after Variable1 is deleted that name is offered again. The loop ends because a
// table of N rows can occupy at most N of the candidates.
QString TfrVariablesEditor::designerVariableName() const
{
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Variable%1").arg(n);
        bool taken = false;
        for (int row = 0; row < FTable->rowCount(); ++row)
            taken = taken || FTable->item(row, 0)->text().compare(name, Qt::CaseInsensitive) == 0;
        if (!taken)
            return name;
    }
}

// Both cells must get an item, even for an empty expression: accept and designerVariableName use
// the result of item() without a null test.
void TfrVariablesEditor::addRow(const QString &name, const QString &value)
{
    const int row = FTable->rowCount();
    FTable->insertRow(row);
    FTable->setItem(row, 0, new QTableWidgetItem(name));
    FTable->setItem(row, 1, new QTableWidgetItem(value));
}

// Checks the rows from the top and collects them in a separate list. The first fault selects its
// row, shows the message and leaves the dialog open with the report's variables untouched.
void TfrVariablesEditor::accept()
{
    // A name must read as one name inside brackets: letters, digits and underscores.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QList<TfrVariable> variables;
    for (int row = 0; row < FTable->rowCount(); ++row) {
        TfrVariable v;
        v.Name = FTable->item(row, 0)->text().trimmed();
        v.Value = FTable->item(row, 1)->text();
        QString fault;
        if (!identifier.match(v.Name).hasMatch())
            fault = QStringLiteral("\"%1\" is not a valid variable name").arg(v.Name);
        // Compares with the earlier rows only, so the later of two equal names is the one
        // selected: Total in row 0 and total in row 1 stops at row 1. The fault test keeps an
        // earlier message from being overwritten.
        for (const TfrVariable &seen : variables)
            if (fault.isEmpty() && seen.Name.compare(v.Name, Qt::CaseInsensitive) == 0)
                fault = QStringLiteral("The variable \"%1\" is named twice").arg(v.Name);
        // A blank expression is allowed and is not parsed. Otherwise the object is built just for
        // its constructor, which throws EReportError on text it cannot parse; the expression is
        // not evaluated here.
        if (fault.isEmpty() && !v.Value.trimmed().isEmpty()) {
            try {
                TfrExpression check(v.Value);
            } catch (const EReportError &e) {
                fault = QStringLiteral("The expression of \"%1\" is not valid: %2").arg(v.Name, e.message());
            }
        }
        if (!fault.isEmpty()) {
            FTable->setCurrentCell(row, 0);
            designereditors_p::showError(fault);
            return;
        }
        variables << v;
    }
    // Replaces the whole list at once, in table order, so deleted rows disappear from the report
    // and renamed ones leave no old entry behind.
    FReport->Variables = variables;
    QDialog::accept();
}

// ---- Picture --------------------------------------------------------------------------------------

TfrPictureEditor::TfrPictureEditor(TfrPictureView *picture, TfrReport *report, QWidget *parent)
    : QDialog(parent), FView(picture), FReport(report), FBytes(picture->Picture)
{
    setObjectName(QStringLiteral("PictureEditor"));
    setWindowTitle(QStringLiteral("Picture: %1").arg(picture->Name()));
    auto *layout = new QVBoxLayout(this);
    FImage = new QLabel(this);
    FImage->setObjectName(QStringLiteral("PictureImage"));
    FImage->setAlignment(Qt::AlignCenter);
    FImage->setMinimumSize(320, 240);
    FImage->setFrameShape(QFrame::StyledPanel);
    FImage->setBackgroundRole(QPalette::Base);
    FImage->setAutoFillBackground(true);
    layout->addWidget(FImage, 1);
    auto *row = new QHBoxLayout;
    auto *open = new QPushButton(QStringLiteral("&Open file..."), this);
    open->setObjectName(QStringLiteral("OpenPicture"));
    FLoadButton = new QPushButton(QStringLiteral("&Load..."), this);
    FLoadButton->setObjectName(QStringLiteral("LoadPicture"));
    // Picking a picture from the host needs both callbacks, so the button stays disabled if either
    // is not set.
    FLoadButton->setEnabled(report->OnImageList && report->OnImageLoad);
    auto *clearButton = new QPushButton(QStringLiteral("&Clear"), this);
    clearButton->setObjectName(QStringLiteral("ClearPicture"));
    row->addWidget(open);
    row->addWidget(FLoadButton);
    row->addWidget(clearButton);
    row->addStretch();
    layout->addLayout(row);
    layout->addWidget(designereditors_p::okCancel(this));
    connect(open, &QPushButton::clicked, this, [this]() { openFile(); });
    connect(FLoadButton, &QPushButton::clicked, this, [this]() { loadFromHost(); });
    connect(clearButton, &QPushButton::clicked, this, [this]() { clear(); });
    // Must come after FImage is created. It shows the picture that FBytes was initialised with.
    showPicture();
}

// Decodes the bytes as a trial before touching FBytes, so a failed load keeps the picture that was
// there. What is kept is the original encoded data, not the decoded image. The from text begins
// the error sentence.
bool TfrPictureEditor::take(const QByteArray &bytes, const QString &from)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    if (bytes.isEmpty() || reader.read().isNull()) {
        designereditors_p::showError(QStringLiteral("%1 is not a picture this program can read").arg(from));
        return false;
    }
    FBytes = bytes;
    showPicture();
    return true;
}

bool TfrPictureEditor::openFile()
{
    const QString filter = QStringLiteral("Pictures (*.png *.bmp *.jpg *.jpeg *.gif);;All files (*)");
    const QString name = DesignerDialogs::fileName(this, QStringLiteral("Open picture"), QString(), filter, false);
    if (name.isEmpty())
        return false;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        designereditors_p::showError(
            QStringLiteral("The file \"%1\" cannot be read: %2").arg(name, file.errorString()));
        return false;
    }
    return take(file.readAll(), QStringLiteral("The file \"%1\"").arg(name));
}

bool TfrPictureEditor::loadFromHost()
{
    if (!FReport->OnImageLoad)
        return false;
    TSelectImage select(FReport, this);
    // Going through DesignerDialogs::exec lets ExecHook answer for this nested dialog as well.
    if (DesignerDialogs::exec(select) != QDialog::Accepted)
        return false;
    const QString name = select.GetSelectedImageName();
    if (name.isEmpty())
        return false;
    QByteArray bytes;
    // The callback fills bytes by reference. If it leaves them empty, take reports that as an
    // unreadable picture.
    FReport->OnImageLoad(bytes, name, QStringLiteral("BMP"));
    return take(bytes, QStringLiteral("The image \"%1\"").arg(name));
}

// Changes only the working copy; the view loses its picture when OK stores the empty bytes.
void TfrPictureEditor::clear()
{
    FBytes.clear();
    showPicture();
}

void TfrPictureEditor::showPicture()
{
    // Empty or undecodable bytes give a null image, which is shown as the placeholder text.
    const QImage image = QImage::fromData(FBytes);
    if (image.isNull()) {
        FImage->setPixmap(QPixmap());
        FImage->setText(QStringLiteral("(no picture)"));
        return;
    }
    // Measured from the fixed minimum size, not the current one, so it also works in the
    // constructor before any layout has run. The room is 312 by 232: a picture of 624 by 232 is
    // shown at 312 by 116, and a smaller one keeps its size.
    const QSize room = FImage->minimumSize() - QSize(8, 8);
    QPixmap pixmap = QPixmap::fromImage(image);
    if (pixmap.width() > room.width() || pixmap.height() > room.height())
        pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    FImage->setPixmap(pixmap);
}

// Stores the bytes unscaled and in their own format; the reduction in showPicture affects the
// preview alone.
void TfrPictureEditor::accept()
{
    FView->Picture = FBytes;
    QDialog::accept();
}
