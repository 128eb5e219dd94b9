// The grid wrappers through the data module: the button grid's methods by name, which of its
// events reach the server while it updates, its clipboard text, its row keys with the key events
// bound, column peers on the server, the locator, the string and draw grids, and a cell drawn by
// the server on the grid's canvas.

#include "runtime/engine/tests/enginefixture.h"

#include "runtime/controls/mbuttongrid.h"
#include "runtime/controls/medit.h"
#include "runtime/controls/mlocator.h"
#include "runtime/controls/mrxdrawgrid.h"
#include "runtime/controls/mstringgrid.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/handles.h"

#include "core/cachelist.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <set>

namespace gridstest {
namespace {

using enginetest::lb;

// A plain container and a combo box for the tests' forms, written as every control wrapper is.
class TMGridTestPanel : public TMWinControl {
    KORVEL_WRAPPER(TMGridTestPanel, TMWinControl)
public:
    explicit TMGridTestPanel(QObject *owner) : TMWinControl(owner) { SetControl(new QWidget(), owner); }
};
KORVEL_DEFINE_WRAPPER(TMGridTestPanel)
void TMGridTestPanel::declare(TMClassBuilder<TMGridTestPanel> &) {}

class TMGridTestCombo : public TMWinControl {
    KORVEL_WRAPPER(TMGridTestCombo, TMWinControl)
public:
    explicit TMGridTestCombo(QObject *owner) : TMWinControl(owner) { SetControl(new QComboBox(), owner); }
};
KORVEL_DEFINE_WRAPPER(TMGridTestCombo)
void TMGridTestCombo::declare(TMClassBuilder<TMGridTestCombo> &) {}

void registerOnce()
{
    static const bool registered = [] {
        registerControlWrappers();
        RegisterClasses<TMGridTestPanel, TMGridTestCombo>();
        return true;
    }();
    (void)registered;
}

// The messages the client sent that call the server's event entry, by bound method name.
std::vector<QByteArray> eventMethods(const std::vector<QByteArray> &sent)
{
    std::vector<QByteArray> methods;
    for (const QByteArray &message : sent) {
        const qsizetype at = message.indexOf("HandleEvent(");
        if (at < 0)
            continue;
        const qsizetype open = message.indexOf('"', at);
        const qsizetype close = message.indexOf('"', open + 1);
        methods.push_back(message.mid(open + 1, close - open - 1));
    }
    return methods;
}

int countContaining(const std::vector<QByteArray> &sent, const QByteArray &text)
{
    int n = 0;
    for (const QByteArray &message : sent)
        n += message.contains(text) ? 1 : 0;
    return n;
}

class GridTest : public enginetest::EngineTest {
protected:
    void SetUp() override
    {
        registerOnce();
        EngineTest::SetUp();
        panel.reset(dm->CreateNewObject(QStringLiteral("%TMGridTestPanel"), nullptr, "1"));
        ASSERT_NE(panel, nullptr);
        panel->WrappedRef<QWidget>().resize(640, 480);
        grid = dynamic_cast<TMButtonGrid *>(dm->CreateNewObject(QStringLiteral("%TMButtonGrid"), panel.get(), "2"));
        ASSERT_NE(grid, nullptr);
        grid->GridRef().setGeometry(0, 0, 420, 300);
        panel->WrappedRef<QWidget>().show();
    }
    void TearDown() override
    {
        panel.reset();
        EngineTest::TearDown();
    }

    QByteArray call(TMComponent &wrapper, const char *method, const QByteArray &args = QByteArray())
    {
        return dm->RunMethod(wrapper, QString::fromLatin1(method), args);
    }
    void addColumns()
    {
        call(*grid, "AddColumn", lb({"Name", 80, "taLeftJustify", "ctString", "csWrite"}));
        call(*grid, "AddColumn", lb({"Qty", 50, "taRightJustify", "ctInteger", "csRead"}));
        call(*grid, "AddColumn", lb({"Price", 70, "taRightJustify", "ctDouble", "csRead"}));
    }
    void pressKey(QWidget *target, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }

    std::unique_ptr<TMComponent> panel;
    TMButtonGrid *grid = nullptr;
};

TEST_F(GridTest, ButtonGridMethodsByName)
{
    grid->GridRef().SetFormatLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    const QByteArray notSet = lb({536870911, 536870911});
    const struct {
        const char *method;
        QByteArray args;
        QByteArray result;
        const char *message; // the message box a failing method shows; null for none
    } steps[] = {
        {"IsEmpty", {}, "True", nullptr},
        {"AddColumn", lb({"Name", 80, "taLeftJustify", "ctString", "csWrite"}), {}, nullptr},
        {"AddColumn", lb({"Qty", 50, "taRightJustify", "ctInteger", "csRead"}), {}, nullptr},
        {"AddColumn", lb({"Price", 70, "taRightJustify", "ctDouble", "csRead"}), {}, nullptr},
        {"AddObject", lb({lb({"pear", 3, "1.5"}), "10"}), {}, nullptr},
        {"IsEmpty", {}, "False", nullptr},
        {"AddObject", lb({lb({"apple", 12, "1234567.25"}), "20"}), {}, nullptr},
        {"InsertObject", lb({0, lb({"fig", 3, "0.25"}), "30"}), {}, nullptr},
        {"GetCells", lb({1, 1}), "fig", nullptr},
        {"GetCells", lb({0, 3}), "20", nullptr},
        {"GetRow", lb({2}), lb({"pear", 3, "1.5"}), nullptr},
        {"FindRow", lb({"30"}), "0", nullptr},
        {"FindRow", lb({"20"}), "2", nullptr},
        {"FindRow", lb({"99"}), "-1", nullptr},
        {"IndexOfObject", lb({20, 0}), "3", nullptr},
        {"IndexOfString", lb({"10~pear~3~1.5", 0}), "2", nullptr},
        {"SortByColumn", lb({0}), {}, nullptr},
        {"GetSorted", {}, "0", nullptr},
        {"GetCells", lb({1, 1}), "apple", nullptr},
        {"SortByColumn", lb({1}), {}, nullptr}, // by quantity, ties by name
        {"GetCells", lb({1, 1}), "fig", nullptr},
        {"GetCells", lb({1, 3}), "apple", nullptr},
        {"SetRowColors", lb({1, 255, 65535}), {}, nullptr},
        {"GetRowColors", lb({1}), lb({255, 65535}), nullptr},
        {"GetRowColors", lb({9}), notSet, nullptr},
        {"SetColColors", lb({0, 1, 2}), {}, nullptr},
        {"GetColColors", lb({0}), lb({1, 2}), nullptr},
        {"SetCellColors", lb({2, 1, 3, 4}), {}, nullptr},
        {"GetCellColors", lb({2, 1}), lb({3, 4}), nullptr},
        {"GetCellColors", lb({2, 0}), notSet, nullptr},
        {"SetCells", lb({1, 1, "FIG"}), {}, nullptr},
        {"GetCells", lb({1, 1}), "FIG", nullptr},
        {"LocateRow", lb({1, "PE"}), {}, nullptr},
        {"GetSelection", {}, lb({0, 2, 0, 2}), nullptr},
        {"SetRow", lb({1, lb({"kiwi", 1, "2"})}), {}, nullptr},
        {"DeleteRow", lb({1}), {}, nullptr},
        {"GetCells", lb({1, 1}), "pear", nullptr},
        {"CellRect", lb({1, 1}), lb({81, 25, 131, 49}), nullptr},
        {"MouseToCell", lb({82, 26, 0, 0}), lb({82, 26, 1, 1}), nullptr},
        {"MouseCoord", lb({82, 26}), lb({1, 1}), nullptr},
        {"GetRow", lb({9}), {}, "MethodName: GetRow ExceptionMessage: List index out of bounds (8)"},
        {"DeleteRow", lb({0}), {}, "MethodName: DeleteRow ExceptionMessage: List index out of bounds (-1)"},
        {"GetColColors", lb({7}), {}, "MethodName: GetColColors ExceptionMessage: List index out of bounds (7)"},
        {"DrawStr", lb({lb({0, 0, 10, 10}), "x", "taLeftJustify"}), {},
         "MethodName: DrawStr ExceptionMessage: Canvas does not allow drawing"},
        {"getcells", lb({1, 1}), {}, nullptr}, // names are exact
        {"NoSuchMethod", {}, {}, nullptr},
        {"BeginUpdate", {}, {}, nullptr},
        {"AddObject", lb({lb({"plum", 5}), "40"}), {}, nullptr},
        {"EndUpdate", {}, {}, nullptr},
        {"IndexOfObject", lb({40, 0}), "3", nullptr},
        {"ClearGrid", {}, {}, nullptr},
        {"IsEmpty", {}, "True", nullptr},
        {"ClearColumns", {}, {}, nullptr},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.method);
        const qsizetype before = promptTexts().size();
        EXPECT_EQ(call(*grid, s.method, s.args).toHex(), s.result.toHex());
        const QStringList shown = promptTexts().mid(before);
        if (s.message)
            EXPECT_EQ(shown, QStringList{QString::fromLatin1(s.message)});
        else
            EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(dm->GetPropertyValue(*grid, QStringLiteral("ColCount")), "0");
    EXPECT_EQ(dm->GetPropertyValue(*grid, QStringLiteral("RowCount")), "1");
}

TEST_F(GridTest, ButtonGridPropertiesReadAndWriteTheGrid)
{
    addColumns();
    dm->SetPropertyValue(*grid, QStringLiteral("ShowHeader"), "False");
    EXPECT_FALSE(grid->GridRef().ShowHeader());
    dm->SetPropertyValue(*grid, QStringLiteral("ShowHeader"), "True");
    dm->SetPropertyValue(*grid, QStringLiteral("Delimiter"), "|");
    EXPECT_EQ(grid->GridRef().Delimiter, QLatin1Char('|'));
    dm->SetPropertyValue(*grid, QStringLiteral("FixedButtons"), "True");
    EXPECT_TRUE(grid->GridRef().FixedButtons());
    EXPECT_EQ(dm->GetPropertyValue(*grid, QStringLiteral("ColWidths")), lb({80, 50, 70}));
    dm->SetPropertyValue(*grid, QStringLiteral("ColWidths"), lb({60, "x"}));
    EXPECT_EQ(grid->GridRef().Columns()->Items(0)->Width(), 60);
    EXPECT_EQ(grid->GridRef().ColWidths(1), grid->GridRef().DefaultColWidth());
    // DefaultColWidth writes are ignored; DefaultDrawing is the wrapper's own.
    dm->SetPropertyValue(*grid, QStringLiteral("DefaultColWidth"), "99");
    EXPECT_EQ(grid->GridRef().DefaultColWidth(), 64);
    dm->SetPropertyValue(*grid, QStringLiteral("DefaultDrawing"), "False");
    EXPECT_EQ(dm->GetPropertyValue(*grid, QStringLiteral("DefaultDrawing")), "False");
    dm->SetPropertyValue(*grid, QStringLiteral("Options"), lb({"goEditing", "goRowSelect"}));
    EXPECT_TRUE(grid->GridRef().HasOption(vcl::goEditing));
    EXPECT_EQ(dm->GetPropertyValue(*grid, QStringLiteral("Options")), lb({"goEditing", "goRowSelect"}));
    const int columns = dm->GetPropertyValue(*grid, QStringLiteral("Columns")).toInt();
    EXPECT_EQ(HandleRegistry::find(columns), grid->Columns());
    EXPECT_EQ(dm->GetPropertyValue(*grid->Columns(), QStringLiteral("Count")), "3");
    EXPECT_THROW(dm->SetPropertyValue(*grid, QStringLiteral("FixedRows"), "5"), EVentilException);
}

// Events marked silent are held back while the grid updates; the rest, and the key and focus
// events of every windowed control, still reach the server.
TEST_F(GridTest, EventsSilentWhileUpdating)
{
    const std::set<QByteArray> silent = {"OnAcceptEditKey", "OnCancelEdit",     "OnChangeFocus",  "OnCheckButton",
                                         "OnColumnMoved",   "OnColumnSized",    "OnDrawCell",     "OnEditButtonClick",
                                         "OnEditChange",    "OnFixedCellClick", "OnRowMoved",     "OnRowSized",
                                         "OnSelectCell",    "OnTopLeftChanged"};
    const std::set<QByteArray> speaking = {"OnGetEditAlign", "OnGetEditLimit", "OnGetEditMask", "OnGetEditStyle",
                                           "OnGetEditText",  "OnGetPicklist",  "OnSetEditText", "OnShowEditor"};
    ASSERT_EQ(silent.size() + speaking.size(), 22u);
    QList<QByteArray> routine;
    for (const auto *group : {&silent, &speaking}) {
        for (const QByteArray &name : *group) {
            routine << name + "(t,a) q 1";
            dm->SetObjectEvent(*grid, QString::fromLatin1(name), "5", name);
        }
    }
    routine << "OnKeyDown(t,a) q 1";
    dm->SetObjectEvent(*grid, QStringLiteral("OnKeyDown"), "5", "OnKeyDown");
    writeRoutine(routine);
    addColumns();
    call(*grid, "AddObject", lb({lb({"a", 1, "2"}), "1"}));

    vcl::TButtonGrid &g = grid->GridRef();
    QImage image(64, 64, QImage::Format_RGB32);
    auto fireAll = [&] {
        QChar key(QLatin1Char('k'));
        g.OnAcceptEditKey(key);
        g.OnCancelEdit();
        g.OnChangeFocus();
        bool flag = true;
        g.OnCheckButton(0, 0, flag);
        g.OnColumnMoved(0, 1);
        g.OnColumnSized();
        {
            QPainter painter(&image);
            g.OnDrawCell(0, 1, QRect(0, 0, 20, 20), 0, painter);
        }
        g.OnEditButtonClick();
        g.OnEditChange();
        g.OnFixedCellClick(0, 0);
        vcl::TAlignment alignment = vcl::taLeftJustify;
        g.OnGetEditAlign(0, 1, alignment);
        int limit = 0;
        g.OnGetEditLimit(limit);
        QString text;
        g.OnGetEditMask(0, 1, text);
        vcl::TEditStyle style = vcl::ieSimple;
        g.OnGetEditStyle(0, 1, style);
        g.OnGetEditText(0, 1, text);
        QStringList items;
        g.OnGetPicklist(0, 1, items);
        g.OnRowMoved(1, 1);
        g.OnRowSized();
        g.OnSelectCell(0, 1, flag);
        g.OnSetEditText(0, 1, text);
        g.OnShowEditor(0, 1, flag);
        g.OnTopLeftChanged();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        QApplication::sendEvent(&g, &press);
    };
    takeSent();
    fireAll();
    std::vector<QByteArray> sent = eventMethods(takeSent());
    std::set<QByteArray> all(silent);
    all.insert(speaking.begin(), speaking.end());
    all.insert("OnKeyDown");
    EXPECT_EQ(std::set<QByteArray>(sent.begin(), sent.end()), all);
    EXPECT_EQ(sent.size(), all.size()) << "each once";

    call(*grid, "BeginUpdate");
    fireAll();
    sent = eventMethods(takeSent());
    std::set<QByteArray> expected(speaking);
    expected.insert("OnKeyDown");
    EXPECT_EQ(std::set<QByteArray>(sent.begin(), sent.end()), expected);
    EXPECT_EQ(sent.size(), expected.size());
    call(*grid, "EndUpdate");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(GridTest, CopyToClipboardWritesTabsLineEndsAndNoGroupSeparators)
{
    grid->GridRef().SetFormatLocale(QLocale(QLocale::German, QLocale::Germany));
    addColumns();
    call(*grid, "AddColumn", lb({"Day", 90, "taLeftJustify", "ctDate", "csRead"}));
    call(*grid, "AddColumn", lb({"Cost", 60, "taRightJustify", "ctCurrency", "csRead"}));
    call(*grid, "AddObject", lb({lb({"Ada", "1234.5", "1234567.25", "66000,3600", "9876.5"}), "1"}));
    call(*grid, "AddObject", lb({lb({"B\tob"}), "2"}));
    QApplication::clipboard()->clear();
    call(*grid, "CopyToClipboard");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Name\tQty\tPrice\tDay\tCost\r\n"
                                                                "Ada\t1234\t1234567,25\t13.09.2021 01:00:00\t9876,5\r\n"
                                                                "B\tob\t\t\t\t\r\n"));
}

// The server's key events and the grid's own row keys both act.
TEST_F(GridTest, RowKeysActWithTheKeyEventsBound)
{
    addColumns();
    call(*grid, "AddObject", lb({lb({"a"}), "1"}));
    call(*grid, "AddObject", lb({lb({"b"}), "2"}));
    dm->SetPropertyValue(*grid, QStringLiteral("Options"), lb({"goEditing"}));
    dm->SetObjectEvent(*grid, QStringLiteral("OnKeyDown"), "5", "Key");
    writeRoutine({"Key(t,a) s ^KRVT(\"keys\")=$g(^KRVT(\"keys\"))+1 q 1"});
    grid->GridRef().SetRow(2);
    pressKey(&grid->GridRef(), Qt::Key_Down);
    EXPECT_EQ(global("^KRVT(\"keys\")"), "1");
    EXPECT_EQ(grid->GridRef().RowCount(), 3) << "Down on the last row appended a row";
    EXPECT_EQ(grid->GridRef().Row(), 3);
    pressKey(&grid->GridRef(), Qt::Key_Delete);
    EXPECT_EQ(grid->GridRef().RowCount(), 2);

    // A key the server swallows never reaches the grid.
    writeRoutine({"Key(t,a) s a=$lb($li(a,1),0,$li(a,3)) q 1"});
    pressKey(&grid->GridRef(), Qt::Key_Down);
    EXPECT_EQ(grid->GridRef().RowCount(), 2);
}

TEST_F(GridTest, TheLocatorTiesGridEditAndComboBox)
{
    auto *edit = dynamic_cast<TMEdit *>(dm->CreateNewObject(QStringLiteral("%TMEdit"), panel.get(), "3"));
    auto *combo = dm->CreateNewObject(QStringLiteral("%TMGridTestCombo"), panel.get(), "4");
    auto *locator = dynamic_cast<TMLocator *>(dm->CreateNewObject(QStringLiteral("%TMLocator"), panel.get(), "5"));
    ASSERT_TRUE(edit && combo && locator);
    addColumns();
    call(*grid, "AddObject", lb({lb({"Lovelace", 3}), "1"}));
    call(*grid, "AddObject", lb({lb({"Hopper", 1}), "2"}));
    call(*grid, "AddObject", lb({lb({"Hamilton", 2}), "3"}));
    dm->SetPropertyValue(*grid, QStringLiteral("FixedButtons"), "True");
    dm->SetPropertyValue(*grid, QStringLiteral("Left"), "10");
    dm->SetPropertyValue(*grid, QStringLiteral("Top"), "20");
    dm->SetPropertyValue(*locator, QStringLiteral("Grid"), QByteArray::number(grid->Handle()));
    dm->SetPropertyValue(*locator, QStringLiteral("Edit"), QByteArray::number(edit->Handle()));
    dm->SetPropertyValue(*locator, QStringLiteral("ComboBox"), QByteArray::number(combo->Handle()));
    EXPECT_EQ(dm->GetPropertyValue(*locator, QStringLiteral("Grid")), QByteArray::number(grid->Handle()));
    EXPECT_THROW(dm->SetPropertyValue(*locator, QStringLiteral("ComboBox"), QByteArray::number(edit->Handle())),
                 EVentilException);

    // Resized to 301 pixels: edit and list take 150 each, right below the grid.
    dm->SetPropertyValue(*grid, QStringLiteral("Width"), "301");
    const QWidget &editWidget = edit->EditRef();
    auto &comboWidget = combo->WrappedRef<QComboBox>();
    EXPECT_EQ(editWidget.geometry().topLeft(), QPoint(10, 320));
    EXPECT_EQ(editWidget.width(), 150);
    EXPECT_EQ(comboWidget.x(), 160);
    EXPECT_EQ(comboWidget.width(), 150);

    // Events of the locator reach the server; the header click comes from the locator, not the grid.
    writeRoutine({"Ev(t,a) q 1", "Click(t,a) q 1"});
    dm->SetObjectEvent(*locator, QStringLiteral("OnChange"), "5", "Ev");
    dm->SetObjectEvent(*locator, QStringLiteral("OnFixedCellClick"), "5", "Click");
    dm->SetObjectEvent(*grid, QStringLiteral("OnFixedCellClick"), "5", "GridClick");
    takeSent();
    comboWidget.setCurrentIndex(comboWidget.findText(QStringLiteral("Name")));
    Q_EMIT comboWidget.activated(comboWidget.currentIndex());
    edit->EditRef().setText(QStringLiteral("hop"));
    EXPECT_EQ(grid->GridRef().GetCells(1, grid->GridRef().Row()), QStringLiteral("Hopper"));
    EXPECT_EQ(grid->GridRef().GetCells(1, 1), QStringLiteral("Hamilton")) << "sorted by the chosen column";
    const QRect header = grid->GridRef().CellRect(1, 0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(header.center()), QPointF(header.center()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->GridRef().viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(header.center()), QPointF(header.center()),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->GridRef().viewport(), &release);
    const std::vector<QByteArray> sent = eventMethods(takeSent());
    EXPECT_EQ(sent, (std::vector<QByteArray>{"Ev", "Ev", "Click"}));
    EXPECT_EQ(comboWidget.currentText(), QStringLiteral("Qty"));
    dm->RunMethod(*locator, QStringLiteral("UpdateLocator"), QByteArray());
    EXPECT_EQ(eventMethods(takeSent()), std::vector<QByteArray>{"Ev"});
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(GridTest, StringAndDrawGridMethodsByName)
{
    TMComponent *strings = dm->CreateNewObject(QStringLiteral("%TMStringGrid"), panel.get(), "6");
    TMComponent *drawing = dm->CreateNewObject(QStringLiteral("%TMRxDrawGrid"), panel.get(), "7");
    ASSERT_TRUE(strings && drawing);
    strings->WrappedRef<QWidget>().setGeometry(0, 0, 300, 200);
    drawing->WrappedRef<QWidget>().setGeometry(0, 210, 300, 200);
    const struct {
        TMComponent *wrapper;
        const char *method;
        QByteArray args;
        QByteArray result;
        const char *message;
    } steps[] = {
        {strings, "SetCells", lb({1, 2, "x"}), {}, nullptr},
        {strings, "SetRowCells", lb({2, lb({"a", "b", "c"})}), {}, nullptr},
        {strings, "GetCells", lb({0, 2}), "a", nullptr},
        {strings, "GetCells", lb({1, 2}), "b", nullptr},
        {strings, "GetCells", lb({3, 2}), {}, nullptr},
        {strings, "SetObjects", lb({1, 1, 42}), {}, nullptr},
        {strings, "GetObjects", lb({1, 1}), "42", nullptr},
        {strings, "SetRowHeight", lb({1, 30}), {}, nullptr},
        {strings, "GetRowHeight", lb({1}), "30", nullptr},
        {strings, "SetColWidth", lb({2, 40}), {}, nullptr},
        {strings, "GetColWidth", lb({2}), "40", nullptr},
        {strings, "SetTabStop", lb({2, "False"}), {}, nullptr},
        {strings, "GetTabStop", lb({2}), "False", nullptr},
        {strings, "MouseToCell", lb({65, 25, 0, 0}), lb({65, 25, 1, 1}), nullptr},
        {strings, "CellRect", lb({1, 1}), lb({65, 25, 129, 55}), nullptr},
        {strings, "GetCells", lb({9, 1}), {}, "MethodName: GetCells ExceptionMessage: Grid index out of range"},
        {strings, "GetRowHeights", lb({1}), {}, nullptr}, // the other grid's spelling
        {drawing, "SetRowHeights", lb({2, 33}), {}, nullptr},
        {drawing, "GetRowHeights", lb({2}), "33", nullptr},
        {drawing, "GetRowHeight", lb({2}), {}, nullptr},
        {drawing, "SetTabStops", lb({1, "False"}), {}, nullptr},
        {drawing, "GetTabStops", lb({1}), "False", nullptr},
        {drawing, "MouseCoord", lb({70, 30}), lb({1, 1}), nullptr},
        {drawing, "SetColWidth", lb({7, 1}), {}, "MethodName: SetColWidth ExceptionMessage: Grid index out of range"},
        {drawing, "DrawMultiline", lb({lb({0, 0, 9, 9}), "t", "taCenter"}), {},
         "MethodName: DrawMultiline ExceptionMessage: Canvas does not allow drawing"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.method);
        const qsizetype before = promptTexts().size();
        EXPECT_EQ(dm->RunMethod(*s.wrapper, QString::fromLatin1(s.method), s.args).toHex(), s.result.toHex());
        const QStringList shown = promptTexts().mid(before);
        if (s.message)
            EXPECT_EQ(shown, QStringList{QString::fromLatin1(s.message)});
        else
            EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    }
    // A selection inside the grid reads back as written.
    dm->SetPropertyValue(*drawing, QStringLiteral("Selection"), lb({1, 2, 3, 4}));
    EXPECT_EQ(dm->GetPropertyValue(*drawing, QStringLiteral("Selection")), lb({1, 2, 3, 4}));
    // The string grid's left column is read only, the draw grid's is not.
    dm->SetPropertyValue(*strings, QStringLiteral("ColCount"), "40");
    dm->SetPropertyValue(*strings, QStringLiteral("LeftCol"), "5");
    EXPECT_EQ(dm->GetPropertyValue(*strings, QStringLiteral("LeftCol")), "1");
    dm->SetPropertyValue(*drawing, QStringLiteral("ColCount"), "40");
    dm->SetPropertyValue(*drawing, QStringLiteral("LeftCol"), "5");
    EXPECT_EQ(dm->GetPropertyValue(*drawing, QStringLiteral("LeftCol")), "5");
    EXPECT_EQ(dm->GetPropertyValue(*drawing, QStringLiteral("InplaceEditorMasked")), "False");
}

// The server draws a cell from OnDrawCell on the grid's canvas.
TEST_F(GridTest, OnDrawCellLendsTheGridsCanvasToTheServer)
{
    auto *drawing = dynamic_cast<TMRxDrawGrid *>(dm->CreateNewObject(QStringLiteral("%TMRxDrawGrid"), panel.get(), "8"));
    ASSERT_NE(drawing, nullptr);
    drawing->GridRef().setGeometry(0, 0, 300, 200);
    const QByteArray canvas = QByteArray::number(drawing->Canvas()->Handle());
    const QByteArray brush = QByteArray::number(drawing->Canvas()->Brush()->Handle());
    // Cell (2, 2) only: red, through the canvas's brush and FillRect.
    writeRoutine({"Draw(t,a) q:($li(a,2)'=2)!($li(a,3)'=2) 1",
                  " s x=$$Callback^%ZQRVXD($lb(\"sp\"," + brush + ",\"Color\",255))",
                  " s x=$$Callback^%ZQRVXD($lb(\"rm\"," + canvas + ",\"FillRect\",$lb($li(a,4)))) q 1"});
    dm->SetObjectEvent(*drawing, QStringLiteral("OnDrawCell"), "5", "Draw");
    const QImage shot = drawing->GridRef().viewport()->grab().toImage();
    const QRect cell = drawing->GridRef().CellRect(2, 2);
    EXPECT_EQ(shot.pixelColor(cell.center()), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(drawing->GridRef().CellRect(3, 2).center()), QColor(Qt::red));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

// With the server's own run-time classes: columns made through the collection have server peers,
// and each peer's entry goes exactly once, however its column goes.
class GridPeerTest : public GridTest {
protected:
    bool useOwnEventEntry() const override { return true; }
    void SetUp() override
    {
        GridTest::SetUp();
        execute("s G=##class(%TMButtonGrid).%New($lb(0,0))");
        serverGrid = dynamic_cast<TMButtonGrid *>(HandleRegistry::find(eval("G.Address").toInt()));
        ASSERT_NE(serverGrid, nullptr);
    }
    QByteArray eval(const QByteArray &expression) { return dm->MCC()->Eval(expression); }
    void execute(const QByteArray &command) { dm->MCC()->Execute(command); }
    int kills(const std::vector<QByteArray> &sent, const QByteArray &oref)
    {
        return countContaining(sent, "k %KRVOrefs(+\"" + oref + "\")");
    }

    TMButtonGrid *serverGrid = nullptr;
};

TEST_F(GridPeerTest, ColumnPeersAreMadeOnceAndKilledOnce)
{
    execute("s C1=G.Columns.Add(),C1.Caption=\"Name\",C1.Width=90");
    execute("s C2=G.Columns.Insert(0),C2.Caption=\"First\",C2.ColumnType=\"ctInteger\"");
    execute("d G.AddColumn(\"Qty\",50,\"taRightJustify\",\"ctInteger\",\"csRead\")");
    EXPECT_EQ(eval("G.Columns.Count"), "3");
    EXPECT_EQ(eval("G.ColCount"), "3");
    EXPECT_EQ(eval("G.Columns.GetItem(0).Caption"), "First");
    EXPECT_EQ(eval("G.Columns.GetItem(2)"), "") << "a column made by AddColumn has no peer";
    vcl::TGridColumns &columns = *serverGrid->GridRef().Columns();
    EXPECT_EQ(columns.Items(0)->Caption(), QStringLiteral("First"));
    EXPECT_EQ(columns.Items(0)->ColumnType(), vcl::ctInteger);
    EXPECT_EQ(serverGrid->GridRef().ColWidths(1), 90);
    const QByteArray c1 = eval("+C1");
    const QByteArray c2 = eval("+C2");
    EXPECT_EQ(eval("$d(%KRVOrefs(" + c1 + "))"), "1");
    EXPECT_EQ(eval("C1.Address"), QByteArray::number(TMGridColumn::WrapperOf(columns.Items(1))->Handle()));

    takeSent();
    execute("d G.ClearColumns()");
    const std::vector<QByteArray> sent = takeSent();
    EXPECT_EQ(kills(sent, c1), 1);
    EXPECT_EQ(kills(sent, c2), 1);
    EXPECT_EQ(eval("$d(%KRVOrefs(" + c1 + "))_$d(%KRVOrefs(" + c2 + "))"), "00");
    EXPECT_EQ(columns.Count(), 0);
    EXPECT_EQ(eval("G.ColCount"), "0");
    EXPECT_TRUE(TMGridColumn::Wrappers().isEmpty());

    // Closed by the server: the column leaves the grid, and nothing is killed twice.
    execute("s C3=G.Columns.Add() d C3.%Close()");
    EXPECT_EQ(columns.Count(), 0);
    // With the grid: the peers' entries go once, the columns with the grid.
    execute("s C4=G.Columns.Add(),C5=G.Columns.Add()");
    const QByteArray c4 = eval("+C4");
    takeSent();
    execute("d G.%Close()");
    EXPECT_EQ(kills(takeSent(), c4), 1);
    EXPECT_EQ(eval("$d(%KRVOrefs(" + c4 + "))"), "0");
    EXPECT_TRUE(TMGridColumn::Wrappers().isEmpty());
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

} // namespace
} // namespace gridstest
