/*
 * Lists the server's globals and shows the nodes of one of them as a tree that is read in
 * portions, with the selected value as a string, a list and bits. Each tree row carries a prefix,
 * its reference without the closing parenthesis, from which the child prefixes, the full reference
 * and the server expressions are built. Selecting a row writes its reference into the reference
 * box, and setting or killing a node works on the text in that box. Typed references must pass
 * IsPlainReference before they are put into server code. The list commands work on whole globals
 * and keep list, viewer and project in step.
 */
#include "ide/sources/globalworkspace.h"
#include "ide/sources/newnamequery.h"

#include "core/cachelist.h"
#include "core/classnames.h"
#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "core/vregistry.h"
#include "ide/interchange/project.h"
#include "ide/interchange/wizards/shellservices.h"
#include "ide/interchange/xmldocument.h"
#include "ide/interchange/xmlitems.h"
#include "ide/workbench/filtercontrol.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace globalworkspace_p {
namespace {

const QString kLimitsKey = QStringLiteral("Software\\Dravex\\GlobalViewer");
const QString kIllegal = QStringLiteral("Illegal reference expression.\r\nEmpty string or not global reference or "
                                        "direct namespace reference.");
const QString kMore = QStringLiteral("...");
// The node's reference without its closing parenthesis: ^A( for the whole global, ^A("x" for a
// node below it. FullReference completes it, ChildPrefix extends it.
constexpr int kPrefixRole = Qt::UserRole + 1;
// Marks the "..." row that stands for nodes not fetched yet. Such a row has no prefix, and the
// methods that need a reference pass over it for that reason.
constexpr int kIsMoreRole = Qt::UserRole + 2;

// Wraps the text as a server string literal with inner quotes doubled, so that a name cannot end
// the literal it stands in.
QByteArray quoted(const QString &text) { return '"' + toServer(DoubleQuotes(text)) + '"'; }

bool isNameChar(QChar c, bool first)
{
    // Plain ASCII ranges on purpose: QChar's own letter test would let accented letters through.
    const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    if (first)
        return letter || c == QLatin1Char('%');
    return letter || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

// Reads a string literal at pos; pos moves past it. False when it is not one.
bool readString(const QString &text, qsizetype &pos)
{
    if (pos >= text.size() || text.at(pos) != QLatin1Char('"'))
        return false;
    ++pos;
    while (pos < text.size()) {
        if (text.at(pos) == QLatin1Char('"')) {
            // A doubled quote is one quote inside the literal, not its end. For "a""b" the
            // position jumps from the second quote over the pair to b, and the last quote ends the
            // literal. An unterminated literal leaves pos at the end of the text, where readNumber
            // finds no digit either.
            if (pos + 1 < text.size() && text.at(pos + 1) == QLatin1Char('"')) {
                pos += 2;
                continue;
            }
            ++pos;
            return true;
        }
        ++pos;
    }
    return false;
}

// Accepts an optional minus, digits and one decimal point with at least one digit on either side:
// 12, -3.5, .5 and 5. pass, while "-" and "." do not and put pos back. An exponent is not read, so
// 1E3 stops at the E.
bool readNumber(const QString &text, qsizetype &pos)
{
    const qsizetype start = pos;
    if (pos < text.size() && text.at(pos) == QLatin1Char('-'))
        ++pos;
    qsizetype digits = 0;
    while (pos < text.size() && text.at(pos).isDigit()) {
        ++pos;
        ++digits;
    }
    if (pos < text.size() && text.at(pos) == QLatin1Char('.')) {
        ++pos;
        while (pos < text.size() && text.at(pos).isDigit()) {
            ++pos;
            ++digits;
        }
    }
    if (digits == 0)
        pos = start;
    return digits > 0;
}

} // namespace
} // namespace globalworkspace_p

TGlobalViewerLimits ReadGlobalViewerLimits(const QString &settingsFile)
{
    SettingsStore store(settingsFile);
    TGlobalViewerLimits limits;
    bool ok = false;
    const int fetch = store.value(globalworkspace_p::kLimitsKey, QStringLiteral("FetchTimes")).toInt(&ok);
    // A missing entry, a text that is no number, zero and negative values all leave the default of
    // TGlobalViewerLimits in place.
    if (ok && fetch > 0)
        limits.FetchTimes = fetch;
    const int maxLen = store.value(globalworkspace_p::kLimitsKey, QStringLiteral("MaxLen")).toInt(&ok);
    if (ok && maxLen > 0)
        limits.MaxLen = maxLen;
    return limits;
}

void WriteGlobalViewerLimits(const TGlobalViewerLimits &limits, const QString &settingsFile)
{
    SettingsStore store(settingsFile);
    store.setValue(globalworkspace_p::kLimitsKey, QStringLiteral("FetchTimes"), QString::number(limits.FetchTimes));
    store.setValue(globalworkspace_p::kLimitsKey, QStringLiteral("MaxLen"), QString::number(limits.MaxLen));
}

// ---- Value forms ------------------------------------------------------------------------------------------

QString TGlobalWorkspace::GlobalValueDisplayText(const QString &text, bool cut, int maxLen)
{
    // Makes a value fit for one row: each control character, line breaks included, is replaced by
    // one character, so the length stays the same. With cut and maxLen 5, "abcdefg" becomes
    // "abcde..." while a text of exactly five characters stays whole. Without cut, maxLen has no
    // effect.
    QString shown = text;
    for (QChar &c : shown) {
        if (c.unicode() < 32)
            c = QChar(127);
    }
    if (cut && shown.size() > maxLen)
        shown = shown.left(maxLen) + globalworkspace_p::kMore;
    return shown;
}

// Gives an ObjectScript expression that evaluates to the value, which is what SetNode expects back
// from the string page. The text is split into runs of printable and control characters: ab, CR,
// LF, c becomes "ab"_$C(13,10)_"c".
QString TGlobalWorkspace::QuoteObjectScriptString(const QString &value)
{
    // Without this case there would be no runs and the result would be no expression at all.
    if (value.isEmpty())
        return QStringLiteral("\"\"");
    QStringList runs;
    qsizetype i = 0;
    while (i < value.size()) {
        const bool control = value.at(i).unicode() < 32;
        qsizetype j = i;
        while (j < value.size() && (value.at(j).unicode() < 32) == control)
            ++j;
        const QString run = value.mid(i, j - i);
        if (control) {
            QStringList codes;
            for (const QChar c : run)
                codes.append(QString::number(c.unicode()));
            runs.append(QStringLiteral("$C(") + codes.join(QLatin1Char(',')) + QLatin1Char(')'));
        } else {
            runs.append(QLatin1Char('"') + DoubleQuotes(run) + QLatin1Char('"'));
        }
        i = j;
    }
    return runs.join(QLatin1Char('_'));
}

// Calls itself for each element, so nested lists come out as nested $LB calls. A value that does
// not count as a list is shown as a quoted string, and so are numbers: a list of 1 and a list of x
// gives $LB("1",$LB("x")).
QString TGlobalWorkspace::ListValueDisplayText(const QByteArray &value)
{
    if (value.isEmpty())
        return QStringLiteral("\"\"");
    const TCacheList list(value);
    const int count = list.Count();
    if (count <= 0)
        return QuoteObjectScriptString(fromServer(value));
    QStringList elements;
    for (int i = 1; i <= count; ++i)
        elements.append(ListValueDisplayText(list.GetPiece(i)));
    return QStringLiteral("$LB(") + elements.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Looks for wildcards outside string literals only: ^A* has one, ^A("x*y") has none. A doubled
// quote switches the state twice and so changes nothing.
bool TGlobalWorkspace::HasPatternChars(const QString &text)
{
    bool inQuotes = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (!inQuotes && (c == QLatin1Char('*') || c == QLatin1Char('?')))
            return true;
    }
    return false;
}

bool TGlobalWorkspace::IsGlobalName(const QString &name)
{
    // The length counts the caret, so a name has 1 to 63 characters after it. ^%Z1 passes; a lone
    // ^, ^A. and ^1A do not.
    if (name.size() < 2 || name.size() > 64 || name.at(0) != QLatin1Char('^') || name.endsWith(QLatin1Char('.')))
        return false;
    for (qsizetype i = 1; i < name.size(); ++i) {
        if (!globalworkspace_p::isNameChar(name.at(i), i == 1))
            return false;
    }
    return true;
}

// Accepts a global name alone or with literal subscripts up to a closing parenthesis. The text is
// put into server code as it stands, so variables, functions and nested references must not pass:
// ^A(1,"x") is accepted; ^A(), ^A(i) and ^A(1 are refused.
bool TGlobalWorkspace::IsPlainReference(const QString &text)
{
    const qsizetype paren = text.indexOf(QLatin1Char('('));
    if (!IsGlobalName(paren < 0 ? text : text.left(paren)))
        return false;
    if (paren < 0)
        return true;
    qsizetype pos = paren + 1;
    while (true) {
        if (!globalworkspace_p::readString(text, pos) && !globalworkspace_p::readNumber(text, pos))
            return false;
        if (pos >= text.size())
            return false;
        // Nothing may follow the parenthesis, or an expression such as ^A(1)_x would pass as a
        // reference.
        if (text.at(pos) == QLatin1Char(')'))
            return pos + 1 == text.size();
        if (text.at(pos) != QLatin1Char(','))
            return false;
        ++pos;
    }
}

// Expects captions already in this order, which ignores case. An equal caption goes behind those
// present: ^B into ^a, ^b, ^c gives index 2.
int TGlobalWorkspace::SortedInsertIndex(const QStringList &captions, const QString &caption)
{
    const QString key = caption.toLower();
    for (int i = 0; i < captions.size(); ++i) {
        if (captions.at(i).toLower().compare(key) > 0)
            return i;
    }
    return int(captions.size());
}

QString TGlobalWorkspace::ChildPrefix(const QString &parentPrefix, const QString &subscript)
{
    // The subscript is quoted even when it is a number; the server takes "1" and 1 as the same
    // subscript. A child x of ^A( gives ^A("x", and a child y of that gives ^A("x","y".
    const QString sub = QLatin1Char('"') + DoubleQuotes(subscript) + QLatin1Char('"');
    return parentPrefix.endsWith(QLatin1Char('(')) ? parentPrefix + sub : parentPrefix + QLatin1Char(',') + sub;
}

QString TGlobalWorkspace::FullReference(const QString &prefix)
{
    // An open parenthesis at the end means no subscript yet, so ^A( becomes ^A and ^A("x" becomes
    // ^A("x"). A subscript that itself ends in a parenthesis is no problem, as its closing quote
    // comes last.
    return prefix.endsWith(QLatin1Char('(')) ? prefix.left(prefix.size() - 1) : prefix + QLatin1Char(')');
}

// ---- Construction ----------------------------------------------------------------------------------------

TGlobalWorkspace::TGlobalWorkspace(IWorkbench &workbench, QObject *parent) : QObject(parent), FWorkbench(workbench)
{
    FList = new QListWidget();
    FList->setObjectName(QStringLiteral("GlobalsListView"));
    // List and viewer start without a parent. The guarded pointers let the destructor see whether
    // a window took them over or has already destroyed them.
    FOwnedList = FList;
    connect(FList, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        if (item) {
            FReference->setEditText(item->text());
            ShowReference(item->text());
        }
    });

    FViewer = new QWidget();
    FViewer->setObjectName(QStringLiteral("GlobalViewer"));
    FOwnedViewer = FViewer;
    auto *layout = new QVBoxLayout(FViewer);
    auto *top = new QHBoxLayout();
    auto *label = new QLabel(QStringLiteral("Reference:"));
    FReference = new QComboBox();
    FReference->setObjectName(QStringLiteral("ReferenceEdit"));
    FReference->setEditable(true);
    // ShowReference adds entries to the history itself, each text once; the box must not add its
    // own.
    FReference->setInsertPolicy(QComboBox::NoInsert);
    FReference->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label->setBuddy(FReference);
    auto *update = new QPushButton(QStringLiteral("Update"));
    update->setObjectName(QStringLiteral("UpdateGlobalViewSB"));
    auto *next = new QPushButton(QStringLiteral("Fetch next"));
    next->setObjectName(QStringLiteral("NextBtn"));
    FSetButton = new QPushButton(QStringLiteral("Set node"));
    FSetButton->setObjectName(QStringLiteral("SetBtn"));
    auto *kill = new QPushButton(QStringLiteral("Kill node"));
    kill->setObjectName(QStringLiteral("KillBtn"));
    top->addWidget(label);
    top->addWidget(FReference, 1);
    top->addWidget(update);
    top->addWidget(next);
    layout->addLayout(top);

    auto *splitter = new QSplitter(Qt::Vertical);
    FTree = new QTreeWidget();
    FTree->setObjectName(QStringLiteral("GlobalTreeView"));
    FTree->setHeaderHidden(true);
    FTree->setUniformRowHeights(true);
    FTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FTree->header()->setStretchLastSection(false);
    splitter->addWidget(FTree);

    auto *valueArea = new QWidget();
    auto *valueLayout = new QVBoxLayout(valueArea);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    FPages = new QTabWidget();
    FPages->setObjectName(QStringLiteral("PageControl1"));
    FAsString = new QPlainTextEdit();
    FAsString->setObjectName(QStringLiteral("AsStringMemo"));
    FAsList = new QPlainTextEdit();
    FAsList->setObjectName(QStringLiteral("AsListMemo"));
    FAsBits = new QPlainTextEdit();
    FAsBits->setObjectName(QStringLiteral("memoAsBitString"));
    FAsBits->setReadOnly(true);
    FPages->addTab(FAsString, QStringLiteral("As String"));
    FPages->addTab(FAsList, QStringLiteral("As list"));
    FPages->addTab(FAsBits, QStringLiteral("As Bit String"));
    valueLayout->addWidget(FPages);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(FSetButton);
    buttons->addWidget(kill);
    valueLayout->addLayout(buttons);
    splitter->addWidget(valueArea);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    QWidget::setTabOrder(FReference, update);
    QWidget::setTabOrder(update, next);
    QWidget::setTabOrder(next, FTree);
    QWidget::setTabOrder(FTree, FPages);
    QWidget::setTabOrder(FPages, FSetButton);
    QWidget::setTabOrder(FSetButton, kill);

    connect(update, &QPushButton::clicked, this, [this] { ShowReference(FReference->currentText()); });
    connect(FReference->lineEdit(), &QLineEdit::returnPressed, this, [this] { ShowReference(FReference->currentText()); });
    connect(next, &QPushButton::clicked, this, [this] { FetchNext(); });
    connect(FSetButton, &QPushButton::clicked, this, [this] { SetNode(); });
    connect(kill, &QPushButton::clicked, this, [this] { KillNode(); });
    // Page 2 shows bits, which are read-only and no expression that could be assigned, so setting
    // is off there.
    connect(FPages, &QTabWidget::currentChanged, this, [this](int index) { FSetButton->setEnabled(index != 2); });
    // Children are fetched when a node is first opened. Once it has some, opening it again asks
    // the server nothing; further ones come through the "..." row.
    connect(FTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (item->childCount() == 0)
            ExpandGlobalNode(item, nullptr);
    });
    connect(FTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { NodeSelected(item); });
    connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && item->data(0, globalworkspace_p::kIsMoreRole).toBool()) {
            // FetchNext works from the current row, so the row clicked is made current first.
            FTree->setCurrentItem(item);
            FetchNext();
        }
    });
    installExport();
}

void TGlobalWorkspace::installExport()
{
    AskExportFile = [this](QString &fileName) {
        const QString chosen = QFileDialog::getSaveFileName(FWorkbench.MainWindow(), QStringLiteral("Save As"), fileName,
                                                            QStringLiteral("XML Files (*.xml)"));
        if (chosen.isEmpty())
            return false;
        fileName = chosen;
        return true;
    };
    // Proposes a file named after the first reference's global in the folder used last, ^A("x")
    // giving ^A.xml, and remembers the folder chosen. A cancelled dialog or a refused preparation
    // ends it without an export.
    ExportGlobals = [this](const QStringList &references) {
        if (references.isEmpty())
            return;
        TVRegistry &settings = FWorkbench.Server().Settings();
        const QString folder = settings.Get(QStringLiteral("EXIMPath")).toString();
        QString fileName = QDir(folder).filePath(references.first().section(QLatin1Char('('), 0, 0) + QStringLiteral(".xml"));
        if (!AskExportFile || !AskExportFile(fileName))
            return;
        settings.Set(QStringLiteral("EXIMPath"), QFileInfo(fileName).absolutePath());
        if (!TProjectShellServices(&FWorkbench.Server().Connection()).PrepareExportFile(fileName))
            return;
        ExportGlobalsToFile(references, fileName);
    };
}

bool TGlobalWorkspace::ExportGlobalsToFile(const QStringList &references, const QString &fileName)
{
    IOutputServices &out = FWorkbench.Output();
    out.AddMessage(QStringLiteral("Exporting to XML"));
    try {
        QDomDocument document = NewExportDocument(ExportDocumentKind::Globals);
        for (const QString &reference : references) {
            QDomElement element = AppendItemElement(document, QStringLiteral("Global"));
            if (!ExportGlobalXML(&FWorkbench.Server().Connection(), element, reference))
                throw EDravexUserError(QStringLiteral("Global %1 could not be exported.").arg(reference));
        }
        // Saved only after every reference has been added, so a global that fails leaves no
        // half-filled file.
        SaveExportDocument(document, fileName);
    } catch (const KorvelError &) {
        out.AddMessage(QStringLiteral("Export failed"));
        return false;
    }
    out.AddMessage(QStringLiteral("Export complete"));
    return true;
}

TGlobalWorkspace::~TGlobalWorkspace()
{
    // A widget that has a parent is left to that parent; only one that was never placed is deleted
    // here.
    if (FOwnedList && !FOwnedList->parent())
        delete FOwnedList.data();
    if (FOwnedViewer && !FOwnedViewer->parent())
        delete FOwnedViewer.data();
}

QString TGlobalWorkspace::evaluate(const QString &expression)
{
    return fromServer(FWorkbench.Server().Connection().Eval(toServer(expression)));
}

// ---- The list ---------------------------------------------------------------------------------------------

QStringList TGlobalWorkspace::GlobalNames() const
{
    QStringList names;
    for (int i = 0; i < FList->count(); ++i)
        names.append(FList->item(i)->text());
    return names;
}

// Asks the server for the globals of two namespaces, each collected in the local array lvn and
// read out name by name, and builds a sorted list without duplicates of the names that match a
// mask. An empty filter means "*".
void TGlobalWorkspace::LoadGlobalsList(const QString &filter)
{
    TMConnect &c = FWorkbench.Server().Connection();
    const QStringList masks = (filter.isEmpty() ? QStringLiteral("*") : filter).split(QLatin1Char(';'));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    FList->clear();
    QStringList names;
    auto walk = [&](const QByteArray &nameSpaceExpression) {
        // Names left from the walk before would be read out again with the new ones.
        c.KillLocal("lvn");
        c.Execute("D GetDir^%GD(" + nameSpaceExpression + ",\"lvn\")");
        QString name;
        while (true) {
            // $O with an empty subscript answers the first name, with a name the next one, and
            // empty text after the last, which ends the loop.
            name = fromServer(c.Eval("$O(lvn(" + globalworkspace_p::quoted(name) + "))"));
            if (name.isEmpty())
                break;
            const QString caption = QLatin1Char('^') + name;
            // Globals with a "%" can show up in both walks; the caption is listed once.
            if (names.contains(caption))
                continue;
            for (const QString &mask : masks) {
                if (WildcardMatch(caption, mask, true)) {
                    names.insert(SortedInsertIndex(names, caption), caption);
                    // One matching mask is enough; going on would insert the caption again for the
                    // next one.
                    break;
                }
            }
        }
    };
    // The directory of the system namespace is read there: whatever happens, the job goes back
    // to its own namespace and the temporary array goes.
    std::exception_ptr failure;
    try {
        walk("$ZU(5)");
        walk("\"%SYS\"");
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        c.KillLocal("lvn");
        c.Execute("zn " + globalworkspace_p::quoted(c.NameSpace()));
    } catch (...) {
        // An error while cleaning up must not hide the one that came first.
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    // The list is filled only after the clean-up; when an error goes on to the caller it stays
    // empty.
    for (const QString &name : std::as_const(names))
        new QListWidgetItem(name, FList);
    TFilterControl *bar = FWorkbench.FilterBar(TBrowserTab::Globals);
    if (names.isEmpty() && bar && bar->Active()) {
        InfoMessage(QStringLiteral("No globals found for current filter expression."));
        bar->SetActive(false);
    }
}

// ---- The viewer -------------------------------------------------------------------------------------------

QString TGlobalWorkspace::NodePrefix(const QTreeWidgetItem *node)
{
    return node ? node->data(0, globalworkspace_p::kPrefixRole).toString() : QString();
}

QTreeWidgetItem *TGlobalWorkspace::addNode(QTreeWidgetItem *parent, const QString &text, const QString &prefix,
                                           bool children)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FTree);
    item->setText(0, text);
    item->setData(0, globalworkspace_p::kPrefixRole, prefix);
    // The expander is drawn from what $D said, not from the rows present, so a node can be opened
    // before its children have been fetched.
    item->setChildIndicatorPolicy(children ? QTreeWidgetItem::ShowIndicator
                                           : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return item;
}

void TGlobalWorkspace::refuseReference()
{
    FTree->clear();
    InfoMessage(globalworkspace_p::kIllegal);
}

void TGlobalWorkspace::ClearGlobalViewer()
{
    FReference->setEditText(QString());
    // The empty text empties tree, string and list pages and is not added to the history.
    ShowReference(QString());
}

// Checks the typed text step by step and then builds the top row. Empty text and wildcards just
// empty the tree, a reference still open at the end leaves the tree alone, and anything else that
// is no plain reference is refused with a message.
void TGlobalWorkspace::ShowReference(const QString &typed)
{
    FAsString->clear();
    FAsList->clear();
    const QString trimmed = typed.trimmed();
    // Everything before the first parenthesis is the global's name, so ^A(1) selects ^A in the
    // list if it is there.
    const QString global = trimmed.section(QLatin1Char('('), 0, 0);
    const QList<QListWidgetItem *> items = FList->findItems(global, Qt::MatchExactly);
    if (!items.isEmpty())
        FList->setCurrentItem(items.first());
    if (!trimmed.isEmpty() && FReference->findText(trimmed) < 0)
        FReference->addItem(trimmed);
    const QString reference = typed;
    if (reference.isEmpty()) {
        FTree->clear();
        return;
    }
    // ^| and ^[ begin a reference into another namespace, which the viewer does not take.
    if (!reference.startsWith(QLatin1Char('^')) || (reference.size() > 1 && (reference.at(1) == QLatin1Char('|') || reference.at(1) == QLatin1Char('[')))) {
        refuseReference();
        return;
    }
    if (HasPatternChars(reference)) {
        FTree->clear();
        return;
    }
    // ^A(1 is an unfinished reference: no message, and what the tree shows stays.
    if (reference.contains(QLatin1Char('(')) && !reference.endsWith(QLatin1Char(')')))
        return;
    if (!IsPlainReference(reference)) {
        refuseReference();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    FTree->clear();
    // $D answers 0 for no such node, 1 for a value only, 10 for nodes below only and 11 for both.
    // With 0 the tree stays empty.
    const QString data = evaluate(QStringLiteral("$D(%1)").arg(reference));
    const QString prefix = reference.endsWith(QLatin1Char(')')) ? reference.left(reference.size() - 1)
                                                                 : reference + QLatin1Char('(');
    // Called only where $D says there is a value, since reading an undefined node is an error on
    // the server. The inner call cuts the value, the outer one only replaces control characters,
    // so a long reference is never shortened.
    auto nodeText = [&] {
        return GlobalValueDisplayText(reference + QLatin1Char('=')
                                          + GlobalValueDisplayText(evaluate(reference), true, Limits.MaxLen),
                                      false, Limits.MaxLen);
    };
    if (data == QLatin1String("1")) {
        addNode(nullptr, nodeText(), prefix, false);
    } else if (data == QLatin1String("10") || data == QLatin1String("11")) {
        QTreeWidgetItem *top = addNode(nullptr, data == QLatin1String("10") ? reference : nodeText(), prefix, true);
        // Filled before it is expanded: the handler for expanding sees children and does not fetch
        // them a second time.
        ExpandGlobalNode(top, nullptr);
        top->setExpanded(true);
    }
}

// Appends the next portion of the node's children, from the first one on or, with after given,
// from the one behind that sibling. Each child costs a $O for its subscript, a $D for its kind
// and, where there is a value, one more request for it.
void TGlobalWorkspace::ExpandGlobalNode(QTreeWidgetItem *node, QTreeWidgetItem *after)
{
    const QString prefix = NodePrefix(node);
    if (prefix.isEmpty())
        return;
    const bool plain = prefix.endsWith(QLatin1Char('('));
    QString subscript;
    if (after) {
        // The sibling's own last subscript: its prefix after the parent's, without the comma and
        // the quotes, quotes undoubled.
        QString own = NodePrefix(after).mid(prefix.size());
        // For the parent ^A("p" and the sibling ^A("p","x" the rest is ,"x"; below ^A( it is "x"
        // without a comma. Both give x.
        if (own.startsWith(QLatin1Char(',')))
            own.remove(0, 1);
        subscript = UndoubleQuotes(own.mid(1, own.size() - 2));
    }
    // Returns the reference still open, for example ^A("p","x", so each expression below has to
    // add its closing parenthesis.
    auto form = [&](const QString &sub) {
        return plain ? prefix + QLatin1Char('"') + DoubleQuotes(sub) + QLatin1Char('"')
                     : prefix + QStringLiteral(",\"") + DoubleQuotes(sub) + QLatin1Char('"');
    };
    bool endedByCounter = true;
    // The limit is included, so FetchTimes 2 reads up to three children. If the loop runs out, a
    // "..." row is added even when no child is left; the next fetch then finds nothing and removes
    // it.
    for (int counter = 0; counter <= Limits.FetchTimes; ++counter) {
        subscript = evaluate(QStringLiteral("$O(%1))").arg(form(subscript)));
        if (subscript.isEmpty()) {
            endedByCounter = false;
            break;
        }
        const QString childPrefix = ChildPrefix(prefix, subscript);
        const QString reference = FullReference(childPrefix);
        const QString data = evaluate(QStringLiteral("$D(%1))").arg(form(subscript)));
        // With 10 there is no value to read, so the row shows the reference alone. A node that has
        // vanished since the $O answers 0 and gets no row.
        if (data == QLatin1String("10")) {
            addNode(node, GlobalValueDisplayText(reference, false, Limits.MaxLen), childPrefix, true);
        } else if (data == QLatin1String("1") || data == QLatin1String("11")) {
            const QString value = evaluate(form(subscript) + QLatin1Char(')'));
            addNode(node,
                    GlobalValueDisplayText(reference + QLatin1Char('=') + GlobalValueDisplayText(value, true, Limits.MaxLen),
                                           false, Limits.MaxLen),
                    childPrefix, data == QLatin1String("11"));
        }
    }
    if (endedByCounter) {
        auto *more = new QTreeWidgetItem(node);
        more->setText(0, globalworkspace_p::kMore);
        more->setData(0, globalworkspace_p::kIsMoreRole, true);
    }
}

// Continues the portion that the current row belongs to: the row's parent, or the top row itself,
// gets more children. Without a current row the top row is taken.
void TGlobalWorkspace::FetchNext()
{
    QTreeWidgetItem *node = FTree->currentItem();
    if (!node)
        node = FTree->topLevelItem(0);
    if (!node)
        return;
    if (node->parent())
        node = node->parent();
    const int count = node->childCount();
    // Needs the "..." row in last place and at least one real child before it, whose subscript
    // tells where to go on.
    if (count < 2 || !node->child(count - 1)->data(0, globalworkspace_p::kIsMoreRole).toBool())
        return;
    QTreeWidgetItem *more = node->child(count - 1);
    QTreeWidgetItem *last = node->child(count - 2);
    ExpandGlobalNode(node, last);
    // The new rows were appended behind the old "..." row, so it is taken out from between the old
    // and the new ones.
    delete more;
    const int now = node->childCount();
    if (now >= 2)
        FTree->setCurrentItem(node->child(now - 2));
    NodeSelected(FTree->currentItem());
    if (now > 0)
        FTree->scrollToItem(node->child(now - 1));
}

// The server class answers a list: piece 1 is the number of bits, piece 3 a text. With 3 and "101"
// the result is [1,0,1]; with 0 bits the text is returned as it is. The value is passed as raw
// bytes, without conversion, since converting would change the bits.
QString TGlobalWorkspace::GlobalNodeAsBitString(const QByteArray &value)
{
    const QString projectClass =
        ClassNameForServer(QStringLiteral("%KRVProject"), FWorkbench.Server().ServerVersion());
    const QByteArray answer = FWorkbench.Server().Connection().Eval(
        "##class(" + toServer(projectClass) + ").GetGlobalNodeAsBitString(\"" + doubleQuotes(value) + "\")");
    const TCacheList list(answer);
    const int bits = list.GetPieceInt(1);
    const QString text = fromServer(list.GetPiece(3));
    // The loop also stops at the end of the text, so a count larger than the text does not read
    // past it.
    if (bits == 0)
        return text;
    QStringList shown;
    for (int i = 0; i < bits && i < text.size(); ++i)
        shown.append(text.at(i));
    return QLatin1Char('[') + shown.join(QLatin1Char(',')) + QLatin1Char(']');
}

void TGlobalWorkspace::NodeSelected(QTreeWidgetItem *node)
{
    // No prefix means no row or the "..." row: the box and the value pages keep what they show.
    const QString prefix = NodePrefix(node);
    if (prefix.isEmpty())
        return;
    const QString reference = FullReference(prefix);
    FReference->setEditText(reference);
    const QString data = evaluate(QStringLiteral("$D(%1)").arg(reference));
    // Only a node with a value may be read; for 0 and 10 the pages are emptied instead.
    if (data != QLatin1String("0") && data != QLatin1String("10")) {
        // Fetched as bytes and not through evaluate, because the list and bit forms need the value
        // before it is converted to text.
        const QByteArray value = FWorkbench.Server().Connection().Eval(toServer(reference));
        FAsString->setPlainText(QuoteObjectScriptString(fromServer(value)));
        FAsList->setPlainText(ListValueDisplayText(value));
        if (HasProjectClass())
            FAsBits->setPlainText(GlobalNodeAsBitString(value));
    } else {
        FAsString->clear();
        FAsList->clear();
        FAsBits->clear();
    }
}

// Assigns the expression on the open page to the reference in the box. The page holds an
// expression, not bare text: "abc" needs its quotes, and $LB("a","b") sets a list.
void TGlobalWorkspace::SetNode()
{
    const QString reference = FReference->currentText();
    if (reference.isEmpty())
        return;
    if (!IsPlainReference(reference)) {
        InfoMessage(globalworkspace_p::kIllegal);
        return;
    }
    const QString expression = FPages->currentIndex() == 0 ? FAsString->toPlainText() : FAsList->toPlainText();
    TMConnect &c = FWorkbench.Server().Connection();
    // The whole assignment, such as ^A("x")="abc", goes into a local variable and is run by
    // indirection with s @tmp. The variable is removed on success and on error, so that nothing
    // stays behind in the server job.
    c.SetLocal("tmp", toServer(reference + QLatin1Char('=') + expression));
    try {
        c.Execute("s @tmp");
    } catch (...) {
        c.KillLocal("tmp");
        throw;
    }
    c.KillLocal("tmp");
    QTreeWidgetItem *node = FTree->currentItem();
    // If the current row is the node just set, only its text and the value pages are renewed and
    // the opened branches stay. For any other reference the tree is built again from it.
    if (node && !NodePrefix(node).isEmpty() && FullReference(NodePrefix(node)) == reference) {
        const QString value = evaluate(reference);
        node->setText(0, GlobalValueDisplayText(
                             reference + QLatin1Char('=') + GlobalValueDisplayText(value, true, Limits.MaxLen), false,
                             Limits.MaxLen));
        NodeSelected(node);
    } else {
        ShowReference(reference);
    }
}

void TGlobalWorkspace::KillNode()
{
    const QString reference = FReference->currentText();
    if (reference.isEmpty())
        return;
    const QVariant confirm = FWorkbench.Server().Settings().Get(QStringLiteral("GlobalConfirmNodeDelete"));
    // Unset means the default: ask.
    if ((confirm.toString().isEmpty() || confirm.toBool())
        && !ConfirmYesNo(QStringLiteral("Are you sure you want to delete node?")))
        return;
    if (!IsPlainReference(reference)) {
        InfoMessage(globalworkspace_p::kIllegal);
        return;
    }
    // The connection's KillLocal is handed the global reference itself, as DeleteSelected and
    // MoveGlobal also do; a kill takes the nodes below with it.
    FWorkbench.Server().Connection().KillLocal(toServer(reference));
    QTreeWidgetItem *node = FTree->currentItem();
    if (!node) {
        FAsString->clear();
        FAsList->clear();
        return;
    }
    QTreeWidgetItem *parent = node->parent();
    QTreeWidgetItem *next = nullptr;
    if (parent) {
        const int index = parent->indexOfChild(node);
        // The row to select is chosen while the old one still has its place: the next sibling,
        // else the previous one, else the parent.
        next = index + 1 < parent->childCount() ? parent->child(index + 1)
               : index > 0                      ? parent->child(index - 1)
                                                : parent;
    } else {
        // A top row has no parent. The list holds whole globals only, so ^A loses its entry while
        // a top row for ^A("x") matches none.
        for (QListWidgetItem *item : FList->findItems(reference, Qt::MatchExactly))
            delete item;
    }
    delete node;
    if (next)
        FTree->setCurrentItem(next);
}

// ---- The list's commands ------------------------------------------------------------------------------------

bool TGlobalWorkspace::MoveGlobal(const QString &from, const QString &to, bool deleteOld, QString &error, bool replace)
{
    // Both names must be whole globals without subscripts, since they are put into the commands
    // below as they stand.
    if (!IsGlobalName(from) || !IsGlobalName(to)) {
        error = QStringLiteral("\"%1\" is not a global name.").arg(IsGlobalName(from) ? to : from);
        return false;
    }
    TMConnect &c = FWorkbench.Server().Connection();
    try {
        // Tested before replace is looked at: "k ^A m ^A=^A" would kill the global and then merge
        // nothing.
        if (from == to) {
            error = QStringLiteral("Global \"%1\" already exists.").arg(to);
            return false;
        }
        // A merge into an existing global would mix two globals' nodes for good: it is refused,
        // or, when the user agreed to replace it, cleared in the same request as the merge.
        if (c.Eval(toServer(QStringLiteral("$d(%1)").arg(to))) != "0") {
            if (!replace) {
                error = QStringLiteral("Global \"%1\" already exists.").arg(to);
                return false;
            }
            c.Execute(toServer(QStringLiteral("k %1 m %1=%2").arg(to, from)));
        } else {
            c.Execute(toServer(QStringLiteral("m %1=%2").arg(to, from)));
        }
        // The old global goes only after the merge has run without an error, so a failed merge
        // loses nothing of it.
        if (deleteOld)
            c.KillLocal(toServer(from));
    } catch (const KorvelError &e) {
        error = e.message();
        return false;
    }
    return true;
}

void TGlobalWorkspace::RenameSelected()
{
    QListWidgetItem *item = FList->currentItem();
    if (!item)
        return;
    const QString old = item->text();
    const std::optional<QString> answer = QueryNewName(QStringLiteral("Rename global \"%1\"").arg(old), QStringLiteral("Enter new global name:"),
                                                       old, [](const QString &name) { return name != QLatin1String("^"); });
    if (!answer)
        return;
    // The caret may be left out: B is taken as ^B.
    const QString renamed = answer->startsWith(QLatin1Char('^')) ? *answer : QLatin1Char('^') + *answer;
    QString error;
    if (!MoveGlobal(old, renamed, true, error)) {
        userPrompts()->message(error, mtCustom, TMsgDlgButtons(mbOK), QString());
        return;
    }
    // MoveGlobal refused an existing target, so another row with the new name is out of date. It
    // goes, or the name would be listed twice.
    for (QListWidgetItem *other : FList->findItems(renamed, Qt::MatchExactly)) {
        if (other != item)
            delete other;
    }
    item->setText(renamed);
    FReference->setEditText(renamed);
    ShowReference(renamed);
    if (TKorvelProject *project = CurrentProject()) {
        // An entry under the new name is dropped before the old one is renamed, so the project
        // does not end up with two entries of one name.
        project->RemoveGlobal(renamed);
        if (TGlobalItem *global = project->FindGlobal(old)) {
            global->Name = renamed;
            project->Modified = true;
        }
    }
}

void TGlobalWorkspace::DeleteSelected()
{
    QListWidgetItem *item = FList->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    if (!IsGlobalName(name))
        return;
    if (!ConfirmYesNo(QStringLiteral("Are you sure you want to remove global \"%1\"?").arg(name)))
        return;
    // A "%" global lives in the system namespace, where every namespace sees it.
    if (name.startsWith(QLatin1String("^%"))
        && !ConfirmYesNo(QStringLiteral("Global \"%1\" belongs to the system namespace and is shared by every "
                                        "namespace.\r\nDelete it all the same?")
                             .arg(name)))
        return;
    TMConnect &c = FWorkbench.Server().Connection();
    // The row may be out of date; a global that no longer exists is not killed, but its row and
    // project entry go all the same.
    if (c.Eval(toServer(QStringLiteral("$d(%1)").arg(name))) != "0")
        c.KillLocal(toServer(name));
    delete item;
    FReference->setEditText(QString());
    FTree->clear();
    if (TKorvelProject *project = CurrentProject(); project && project->RemoveGlobal(name) >= 0)
        project->Modified = true;
}

void TGlobalWorkspace::AddSelectedToProject()
{
    QListWidgetItem *item = FList->currentItem();
    if (!CurrentProject() || !item)
        return;
    FWorkbench.ProjectWorkspace().AddSourceToProject(TProjectSourceKind::Global, item->text(), QString());
}

void TGlobalWorkspace::AddNodeToProject()
{
    const QString prefix = NodePrefix(FTree->currentItem());
    if (!CurrentProject() || prefix.isEmpty())
        return;
    // Adds the selected node with its subscripts, where AddSelectedToProject adds the whole
    // global.
    FWorkbench.ProjectWorkspace().AddSourceToProject(TProjectSourceKind::Global, FullReference(prefix), QString());
}

bool TGlobalWorkspace::SaveSelectedAs(const QString &chosen)
{
    QListWidgetItem *item = FList->currentItem();
    if (!item)
        return false;
    const QString from = item->text();
    const QString to = GlobalSaveAsName(chosen);
    // Saving under its own name needs no work; MoveGlobal would report the name as taken.
    if (to == from)
        return true;
    TMConnect &c = FWorkbench.Server().Connection();
    QString error;
    // The save dialog asked before an existing global is written over.
    const bool replace = IsGlobalName(to) && c.Eval(toServer(QStringLiteral("$d(%1)").arg(to))) != "0";
    if (!MoveGlobal(from, to, false, error, replace)) {
        userPrompts()->message(error, mtCustom, TMsgDlgButtons(mbOK), QString());
        return false;
    }
    // A row for an overwritten global goes before the place is computed, so the name stands once
    // in the list, in its sorted position.
    for (QListWidgetItem *other : FList->findItems(to, Qt::MatchExactly))
        delete other;
    const int at = SortedInsertIndex(GlobalNames(), to);
    auto *copy = new QListWidgetItem(to);
    FList->insertItem(at, copy);
    FList->setCurrentItem(copy);
    FReference->setEditText(to);
    ShowReference(to);
    return true;
}

void TGlobalWorkspace::ExportNode()
{
    const QString prefix = NodePrefix(FTree->currentItem());
    // The "..." row and an empty tree have no prefix, so nothing is exported for them.
    if (!prefix.isEmpty() && ExportGlobals)
        ExportGlobals({FullReference(prefix)});
}
