/*
 * Builds the variables window and turns its tool bar clicks into requests on the server
 * connection. A refresh walks the variable names of the chosen stack level one request at a time,
 * then reads the objects from captured terminal output. Setting or killing a variable ends in
 * another refresh, so the lists are rebuilt from the server and not patched locally. The
 * connection has to be set before the first refresh, which otherwise returns with both lists
 * empty. The two functions at the end open a filled window, one modally and one without waiting.
 */
#include "runtime/engine/watchform.h"

#include "runtime/engine/application.h"
#include "runtime/engine/watchtext.h"

#include "core/errors.h"
#include "core/prompts.h"
#include "core/servertext.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shows the wait cursor for the length of a scope. The destructor restores it even when a server
// request throws, and since Qt stacks override cursors, nested scopes unwind correctly. Copying is
// disabled because a copy would restore once too often.
class HourGlass {
public:
    HourGlass() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourGlass() { QGuiApplication::restoreOverrideCursor(); }
    HourGlass(const HourGlass &) = delete;
    HourGlass &operator=(const HourGlass &) = delete;
};

// The plain value of a variables row; the row shows it as a literal.
constexpr int PlainValueRole = Qt::UserRole;

// Only an explicit Yes counts; any other result of the message means the action is not carried
// out.
bool confirmed(const QString &question)
{
    return userPrompts()->message(question, mtConfirmation, mbYesNo, QGuiApplication::applicationDisplayName()) == mrYes;
}

// A stack level as the server writes it: an optional minus sign and decimal digits. No server
// nests anywhere near 100000 levels; a larger number would only fill the list for ever.
int stackLevelOf(const QByteArray &text)
{
    // The sign is cut off before the digits are counted, so "-12" has two digits and "99999" is
    // the largest value accepted. Empty text, a lone "-", "+3" and " 3" all fail. With at most
    // five digits the conversion at the end cannot overflow.
    const QByteArrayView digits = text.startsWith('-') ? QByteArrayView(text).sliced(1) : QByteArrayView(text);
    bool ok = !digits.isEmpty() && digits.size() <= 5
              && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(fromServer(text)));
    return text.toInt();
}

} // namespace

TWatchForm::TWatchForm(QWidget *parent) : QDialog(parent)
{
    makeWatchWindow(this, QStringLiteral("Process variables"));
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    setSizeGripEnabled(true);
    auto *layout = new QVBoxLayout(this);
    auto *tools = new QToolBar(this);
    // One row per button, in tool bar order. "Show Objects" has no slot here because ShowObjects
    // returns a window and so does not fit the table's void member type; it is connected
    // separately below.
    const struct {
        const char *hint;
        QStyle::StandardPixmap icon;
        void (TWatchForm::*slot)();
    } buttons[] = {
        {"Add Variable", QStyle::SP_FileDialogNewFolder, &TWatchForm::AddVariable},
        {"Edit Value", QStyle::SP_FileDialogContentsView, &TWatchForm::EditValue},
        {"Kill Variable", QStyle::SP_TrashIcon, &TWatchForm::KillVariable},
        {"Show Objects", QStyle::SP_FileDialogListView, nullptr},
        {"Refresh", QStyle::SP_BrowserReload, &TWatchForm::RefreshVariables},
        {"Select Font", QStyle::SP_DesktopIcon, &TWatchForm::SelectFont},
        {"Terminate Current Process", QStyle::SP_BrowserStop, &TWatchForm::TerminateCurrentProcess},
    };
    for (const auto &b : buttons) {
        QAction *action = tools->addAction(style()->standardIcon(b.icon), QString::fromLatin1(b.hint));
        action->setToolTip(QString::fromLatin1(b.hint));
        if (b.slot)
            connect(action, &QAction::triggered, this, b.slot);
        FActions << action;
    }
    // The objects window is reached from the objects page; its button stays hidden.
    QAction *showObjects = ActionByHint(QStringLiteral("Show Objects"));
    // The pointer is used without a check, so the table above must keep a row whose hint is
    // exactly "Show Objects".
    showObjects->setVisible(false);
    connect(showObjects, &QAction::triggered, this, &TWatchForm::ShowObjects);
    tools->addSeparator();
    tools->addWidget(new QLabel(QStringLiteral("Stack:"), this));
    FStack = new QComboBox(this);
    FStack->setEditable(false);
    FStack->setMinimumContentsLength(4);
    tools->addWidget(FStack);
    // Picking another level lists again at once. Code that fills the combo box must block its
    // signals, or it would start a refresh of its own.
    connect(FStack, &QComboBox::currentIndexChanged, this, &TWatchForm::RefreshVariables);
    layout->addWidget(tools);

    FPages = new QTabWidget(this);
    // newObjectList supplies the headings and widths of an object list, so this list replaces them
    // with its own.
    FVariables = newObjectList(FPages);
    FVariables->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    FVariables->setColumnWidth(0, 100);
    FVariables->setColumnWidth(1, 200);
    FObjects = newObjectList(FPages);
    FPages->addTab(FVariables, QStringLiteral("Variables"));
    FPages->addTab(FObjects, QStringLiteral("Objects"));
    layout->addWidget(FPages);
    // Both lists share one handler; EditValue looks at the current page to decide what a double
    // click opens.
    connect(FVariables, &QTreeWidget::itemDoubleClicked, this, &TWatchForm::EditValue);
    connect(FObjects, &QTreeWidget::itemDoubleClicked, this, &TWatchForm::EditValue);
    resize(360, 420);
}

// Compares the whole tool tip, case included, and returns the first match, so hints have to stay
// distinct.
QAction *TWatchForm::ActionByHint(const QString &hint) const
{
    for (QAction *action : FActions) {
        if (action->toolTip() == hint)
            return action;
    }
    return nullptr;
}

QTreeWidgetItem *TWatchForm::selectedRow(QTreeWidget *list) const
{
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// ---- Listing ------------------------------------------------------------------------------------

void TWatchForm::RefreshVariables()
{
    if (!FConnection)
        return;
    listVariables();
    listObjects();
}

// Turns the server's $ST into the entries 0 to $ST-1 and selects the last. For "3" the list holds
// 0, 1 and 2 with 2 selected. Zero or a negative number adds nothing, so the next refresh asks the
// server again.
void TWatchForm::readStackLevels()
{
    const int levels = stackLevelOf(FConnection->Eval(QByteArrayLiteral("$ST")));
    // Needed before the first addItem: adding to an empty combo box already changes the current
    // index, which would call RefreshVariables from within the listing that is running.
    const QSignalBlocker quiet(FStack);
    for (int level = 0; level < levels; ++level)
        FStack->addItem(QString::number(level));
    FStack->setCurrentIndex(FStack->count() - 1);
}

void TWatchForm::listVariables()
{
    HourGlass busy;
    FVariables->clear();
    if (FStack->count() == 0)
        readStackLevels();
    // Distance below the server's current level. With three entries, the last one (index 2) gives
    // 1 and the first (index 0) gives 3. The first request for index 2 is then
    // $ZU(42,$zu(41)-1,"%zz").
    const int distance = FStack->count() - FStack->currentIndex();
    QString name = QString::fromLatin1(kFirstVariableName);
    for (;;) {
        const QByteArray request = FillTemplate(
            kNextVariableTemplate, {QByteArray::number(distance), toServer(VarValueToLiteral(name))});
        const QString next = fromServer(FConnection->Eval(request));
        // The walk ends with the empty name; a server that does not move on ends it too.
        if (next.isEmpty() || next == name)
            break;
        // The name advances before the hidden check, so a hidden name is skipped while the walk
        // still goes on from it.
        name = next;
        if (IsWatchHiddenName(name))
            continue;
        auto *row = new QTreeWidgetItem({name});
        // Only a checked plain name goes into the expression; $G keeps an array without a value
        // of its own, or a name the current level cannot see, from failing the whole list.
        if (IsLocalVariableReference(name)) {
            const QString value = fromServer(FConnection->Eval("$G(" + toServer(name) + ')'));
            // The row shows the literal, while the plain value is kept beside it for the edit
            // dialog. A name that fails the check above still gets a row, with no value.
            row->setText(1, VarValueToLiteral(value));
            row->setData(1, PlainValueRole, value);
        }
        FVariables->addTopLevelItem(row);
    }
}

void TWatchForm::listObjects()
{
    // The inner block ends the capture before the next request, so the connection's previous
    // terminal handler is back in place by then.
    QByteArray output;
    {
        TerminalCapture capture(*FConnection);
        FConnection->ExecuteTerminal(QByteArray(kListObjectsForVariables));
        output = capture.take();
    }
    try {
        FConnection->Eval(QByteArrayLiteral("$H"));
    } catch (const std::exception &) {
        // Only a check that the connection still answers; the listing is complete without it.
    }
    // Cleared only after the listing has arrived, so a failed request leaves the old rows
    // standing.
    FObjects->clear();
    for (const TWatchObjectRow &row : ObjectListingRows(output))
        FObjects->addTopLevelItem(new QTreeWidgetItem({row.Oref, row.ClassName}));
}

// ---- Actions ------------------------------------------------------------------------------------

void TWatchForm::setVariable(const QString &name, const QString &value)
{
    if (!IsLocalVariableReference(name))
        throw EDravexUserError(InvalidVariableNameText(name));
    FConnection->SetLocal(toServer(name), toServer(value));
    RefreshVariables();
}

void TWatchForm::AddVariable()
{
    if (!FConnection)
        return;
    TVariableEdit edit(this);
    edit.setWindowTitle(QStringLiteral("Add variable"));
    if (edit.exec() == QDialog::Accepted)
        setVariable(edit.NameEdit()->text(), edit.ValueEdit()->text());
}

void TWatchForm::EditValue()
{
    if (!FConnection)
        return;
    if (FPages->currentWidget() == FObjects) {
        QTreeWidgetItem *row = selectedRow(FObjects);
        if (!row)
            return;
        // Column 0 holds the object's reference. The dump is fetched before the window is shown,
        // and if that fails filledWindow frees the window, so FLastDetails keeps its earlier
        // value.
        auto *details = filledWindow(new TViewObjectForm(this, FConnection, row->text(0)), &TViewObjectForm::RefreshDump);
        FLastDetails = details;
        details->show();
        return;
    }
    QTreeWidgetItem *row = selectedRow(FVariables);
    if (!row)
        return;
    // The field holds the value itself, not its literal, so what is set is what the user sees.
    TVariableEdit edit(this);
    edit.setWindowTitle(QStringLiteral("Edit variable"));
    edit.NameEdit()->setText(row->text(0));
    edit.NameEdit()->setReadOnly(true);
    edit.ValueEdit()->setText(row->data(1, PlainValueRole).toString());
    edit.ValueEdit()->selectAll();
    edit.ValueEdit()->setFocus();
    if (edit.exec() == QDialog::Accepted)
        setVariable(edit.NameEdit()->text(), edit.ValueEdit()->text());
}

void TWatchForm::KillVariable()
{
    if (!FConnection || FPages->currentWidget() != FVariables)
        return;
    QTreeWidgetItem *row = selectedRow(FVariables);
    if (!row || !confirmed(KillVariableQuestion()))
        return;
    // Copied out of the row because the refresh below clears the list and deletes its rows.
    const QString name = row->text(0);
    if (!IsLocalVariableReference(name))
        throw EDravexUserError(InvalidVariableNameText(name));
    FConnection->KillLocal(toServer(name));
    RefreshVariables();
}

// Opens a further window on each call, owned by this one and shown only once its list has been
// filled.
TObjectsWatchForm *TWatchForm::ShowObjects()
{
    auto *objects = filledWindow(new TObjectsWatchForm(this, FConnection), &TObjectsWatchForm::RefreshObjects);
    objects->show();
    return objects;
}

void TWatchForm::SelectFont()
{
    QFont font = FVariables->font();
    if (!chooseFont(this, &font))
        return;
    FVariables->setFont(font);
    FObjects->setFont(font);
}

void TWatchForm::TerminateCurrentProcess()
{
    if (!confirmed(TerminateQuestion()))
        return;
    ApplicationTerminate();
    // A modal window would otherwise hold the program until the user closed it.
    close();
}

// ---- Opening ------------------------------------------------------------------------------------

namespace {

// The form has no parent. If the refresh throws, filledWindow deletes it, so a caller receives
// either a filled window or the exception.
TWatchForm *filledWatchForm(TMApplication &application)
{
    auto *form = new TWatchForm();
    form->SetConnection(application.Connection());
    return filledWindow(form, &TWatchForm::RefreshVariables);
}

} // namespace

void ShowWatchModal(TMApplication &application)
{
    // exec() frees the window when it closes (it deletes itself on close).
    filledWatchForm(application)->exec();
}

TWatchForm *OpenWatchWindow(TMApplication &application)
{
    TWatchForm *form = filledWatchForm(application);
    // Owned by the application wrapper: it goes when the wrapper goes.
    QObject::connect(&application, &QObject::destroyed, form, [form] { delete form; });
    form->show();
    return form;
}
