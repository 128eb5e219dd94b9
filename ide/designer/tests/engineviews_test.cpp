// The engine's own controls on the design surface: forms from real projects (their controls read
// as this system's designer classes) show each control as the widget the engine plays it with,
// carrying the design's values; a page control turns to the page whose tab is clicked and takes
// the controls dropped there; the mouse on any of these widgets works the designer, not the widget.

#include "ide/designer/tests/designertestsupport.h"

#include "runtime/data/dbcontrols/dbgrid.h"

#include "platform/designer/formtext.h"
#include "platform/vcl/docking.h"
#include "platform/vcl/newlabel.h"
#include "platform/vcl/statusbar.h"
#include "platform/vcl/stringgrid.h"
#include "platform/vcl/tabs.h"
#include "platform/vcl/tabset.h"

#include <QFile>

#include <functional>

namespace engineviewstest {
namespace {

using designersupport::DesignerBench;

const char *const EmptyForm = "object DesignForm: TDesignForm\r\n"
                              "  Left = 0\r\n"
                              "  Top = 0\r\n"
                              "  Caption = 'Form1'\r\n"
                              "  ClientHeight = 420\r\n"
                              "  ClientWidth = 640\r\n"
                              "  Font.Charset = DEFAULT_CHARSET\r\n"
                              "  Font.Color = clWindowText\r\n"
                              "  Font.Height = -11\r\n"
                              "  Font.Name = 'MS Sans Serif'\r\n"
                              "  Font.Style = []\r\n"
                              "end\r\n";

const FormObject *findBlock(const FormObject &block, const QString &name)
{
    if (block.name.compare(name, Qt::CaseInsensitive) == 0)
        return &block;
    for (const FormObject &child : block.children) {
        if (const FormObject *found = findBlock(child, name))
            return found;
    }
    return nullptr;
}

// A block of another program's form read as this system's designer reads its own: each control of
// a class it has becomes that designer class (a TStatusBar a CStatusBar); blocks of other classes,
// values the class does not publish, event bindings and references to components elsewhere are
// left out.
std::optional<FormObject> adopt(const FormObject &block)
{
    const TDesignClass *cls = TDesignRegistry::instance().FindClass(QLatin1Char('C') + block.className.mid(1));
    if (!cls || !cls->IsDesignerClass())
        return std::nullopt;
    FormObject out;
    out.name = block.name;
    out.className = cls->Name();
    for (const FormProperty &p : block.properties) {
        const TDesignProperty *property = cls->ResolvePath(p.name);
        const bool reference = property && property->Kind() == TDesignKind::Class && property->ClassType()
                               && property->ClassType()->IsComponent();
        if (property && !reference && !p.name.startsWith(QLatin1String("On")))
            out.properties.push_back(p);
    }
    for (const FormObject &child : block.children) {
        if (std::optional<FormObject> c = adopt(child))
            out.children.push_back(std::move(*c));
    }
    return out;
}

QByteArray corpusForm(const char *file)
{
    QFile f(QStringLiteral(KORVEL_DESIGNER_CORPUS_DIR "/") + QLatin1String(file));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// A design holding the named block of a corpus form (and what it contains), put at the form's
// top left.
QByteArray designWith(const char *file, const char *blockName)
{
    const FormObject source = readFormText(corpusForm(file));
    const FormObject *block = findBlock(source, QLatin1String(blockName));
    if (!block)
        return QByteArray();
    std::optional<FormObject> adopted = adopt(*block);
    if (!adopted)
        return QByteArray();
    adopted->setProperty(QStringLiteral("Left"), FormValue::integerValue(8));
    adopted->setProperty(QStringLiteral("Top"), FormValue::integerValue(8));
    FormObject root = readFormText(EmptyForm);
    root.children.push_back(std::move(*adopted));
    return writeFormText(root);
}

void load(DesignerBench &b, const QByteArray &design)
{
    b.cls.SetDesignBytes(design);
    b.d->LoadDesignIntoDesigner(&b.cls);
}

template <typename W>
W *viewAs(DesignerBench &b, const char *name)
{
    return dynamic_cast<W *>(b.d->DesignForm()->ViewOf(QLatin1String(name)));
}

QStringList tabTexts(const vcl::TabControl &control)
{
    QStringList out;
    for (int i = 0; i < control.tabBar()->count(); ++i)
        out.append(control.tabBar()->tabText(i));
    return out;
}

// Designs of this system's own for the controls no corpus form holds.
const char *const TabsAndToolbars = "object DesignForm: TDesignForm\r\n"
                                    "  Left = 0\r\n"
                                    "  Top = 0\r\n"
                                    "  ClientHeight = 420\r\n"
                                    "  ClientWidth = 640\r\n"
                                    "  object Dock1: CDock\r\n"
                                    "    Left = 0\r\n"
                                    "    Top = 0\r\n"
                                    "    Width = 640\r\n"
                                    "    Height = 27\r\n"
                                    "    object Toolbar1: CToolbar\r\n"
                                    "      Left = 0\r\n"
                                    "      Top = 0\r\n"
                                    "      Caption = 'Editing'\r\n"
                                    "      DragHandleStyle = dhSingle\r\n"
                                    "      DockPos = 0\r\n"
                                    "      object SpeedButton1: CSpeedButton\r\n"
                                    "        Left = 0\r\n"
                                    "        Top = 0\r\n"
                                    "        Width = 23\r\n"
                                    "        Height = 22\r\n"
                                    "        Caption = 'B'\r\n"
                                    "      end\r\n"
                                    "      object ToolbarSep1: CToolbarSep\r\n"
                                    "        Left = 23\r\n"
                                    "        Top = 0\r\n"
                                    "        SizeHorz = 10\r\n"
                                    "      end\r\n"
                                    "    end\r\n"
                                    "  end\r\n"
                                    "  object TabControl1: CTabControl\r\n"
                                    "    Left = 8\r\n"
                                    "    Top = 40\r\n"
                                    "    Width = 300\r\n"
                                    "    Height = 120\r\n"
                                    "    MultiLine = True\r\n"
                                    "    TabPosition = tpBottom\r\n"
                                    "    Tabs.Strings = (\r\n"
                                    "      'North'\r\n"
                                    "      'South'\r\n"
                                    "      'East')\r\n"
                                    "    TabIndex = 1\r\n"
                                    "  end\r\n"
                                    "  object TabSet1: CTabSet\r\n"
                                    "    Left = 8\r\n"
                                    "    Top = 330\r\n"
                                    "    Width = 300\r\n"
                                    "    Height = 21\r\n"
                                    "    Tabs.Strings = (\r\n"
                                    "      'Sheet1'\r\n"
                                    "      'Sheet2')\r\n"
                                    "    TabIndex = 1\r\n"
                                    "  end\r\n"
                                    "  object ButtonGrid1: CButtonGrid\r\n"
                                    "    Left = 320\r\n"
                                    "    Top = 40\r\n"
                                    "    Width = 300\r\n"
                                    "    Height = 120\r\n"
                                    "    Columns = <\r\n"
                                    "      item\r\n"
                                    "        Caption = 'Code'\r\n"
                                    "        Width = 40\r\n"
                                    "      end\r\n"
                                    "      item\r\n"
                                    "        Alignment = taRightJustify\r\n"
                                    "        Caption = 'Amount'\r\n"
                                    "        Width = 90\r\n"
                                    "      end>\r\n"
                                    "  end\r\n"
                                    "end\r\n";

struct Case {
    const char *file; // corpus form; null: the design above
    const char *block;
    std::function<void(DesignerBench &)> check;
};

TEST(EngineViews, DesignedBlocksShowAsTheEnginesControlsWithTheirValues)
{
    const Case cases[] = {
        {"CHERTS__mspeech__Log.dfm", "StatusBar",
         [](DesignerBench &b) {
             auto *bar = viewAs<vcl::StatusBar>(b, "StatusBar");
             ASSERT_NE(bar, nullptr);
             ASSERT_EQ(bar->count(), 3);
             EXPECT_EQ(bar->panel(0)->width(), 210);
             EXPECT_EQ(bar->panel(1)->width(), 200);
             EXPECT_EQ(bar->panel(2)->width(), 50);
         }},
        {"Andrew90__nagan__Main.dfm", "StatusBarTop",
         [](DesignerBench &b) {
             auto *bar = viewAs<vcl::StatusBar>(b, "StatusBarTop");
             ASSERT_NE(bar, nullptr);
             EXPECT_FALSE(bar->useSystemFont());
             ASSERT_EQ(bar->count(), 3);
             EXPECT_EQ(bar->panel(1)->width(), 300);
         }},
        {"EkkaKEA__RSosudi__Osnov.dfm", "StringGrid1",
         [](DesignerBench &b) {
             auto *grid = viewAs<vcl::TStringGrid>(b, "StringGrid1");
             ASSERT_NE(grid, nullptr);
             EXPECT_EQ(grid->ColCount(), 8);
             EXPECT_EQ(grid->RowCount(), 55);
             EXPECT_EQ(grid->FixedCols(), 0);
             EXPECT_EQ(grid->FixedRows(), 1);
             EXPECT_EQ(grid->DefaultRowHeight(), 20);
         }},
        {"AlexanderDegterev__zakaz__GenerateReportForm.dfm", "DBGrid1",
         [](DesignerBench &b) {
             auto *grid = viewAs<TDBGrid>(b, "DBGrid1");
             ASSERT_NE(grid, nullptr);
             EXPECT_TRUE(grid->ReadOnly());
         }},
        {"IlyaSkriblovsky__FlowchartBuilder__Source__Options.dfm", "Label4",
         [](DesignerBench &b) {
             auto *label = viewAs<TNewLabel>(b, "Label4");
             ASSERT_NE(label, nullptr);
             EXPECT_EQ(label->text(), QString::fromUtf8("Подсказки:"));
             EXPECT_EQ(label->layout(), TNewLabel::Layout::Center);
             EXPECT_TRUE(label->transparent());
             EXPECT_TRUE(label->font().bold());
             // The designed bounds stay: the label does not size itself to its text.
             EXPECT_EQ(label->size(), QSize(81, 17));
         }},
        {"HEKPOXAKEP__LsCalc__Main.dfm", "lblY",
         [](DesignerBench &b) {
             // A label of its own colour fills itself with it.
             auto *label = viewAs<TNewLabel>(b, "lblY");
             ASSERT_NE(label, nullptr);
             EXPECT_EQ(label->grab().toImage().pixelColor(label->width() / 2, label->height() / 2), QColor(Qt::white));
         }},
        {"LBALab__LBAPackEd__Settings.dfm", "PageControl1",
         [](DesignerBench &b) {
             auto *pages = viewAs<vcl::PageControl>(b, "PageControl1");
             ASSERT_NE(pages, nullptr);
             EXPECT_TRUE(pages->multiLine());
             EXPECT_EQ(tabTexts(*pages).mid(0, 3),
                       (QStringList{QStringLiteral("General"), QStringLiteral("Mouse events"), QStringLiteral("Directories")}));
             ASSERT_NE(pages->activePage(), nullptr);
             EXPECT_EQ(pages->activePage()->objectName(), QStringLiteral("TabSheet1"));
             // The sheets are the engine's, and what lies on them is on the sheet's widget.
             auto *label = viewAs<TNewLabel>(b, "Label1");
             ASSERT_NE(label, nullptr);
             EXPECT_EQ(label->text(), QStringLiteral("Menu colour set:"));
             EXPECT_EQ(label->parentWidget(), pages->activePage());
         }},
        {nullptr, "TabControl1",
         [](DesignerBench &b) {
             auto *tabs = viewAs<vcl::TabControl>(b, "TabControl1");
             ASSERT_NE(tabs, nullptr);
             EXPECT_EQ(tabs->tabs(), (QStringList{QStringLiteral("North"), QStringLiteral("South"), QStringLiteral("East")}));
             EXPECT_EQ(tabs->tabIndex(), 1);
             EXPECT_TRUE(tabs->multiLine());
             EXPECT_EQ(tabs->tabPosition(), vcl::TabControl::Position::Bottom);
         }},
        {nullptr, "TabSet1",
         [](DesignerBench &b) {
             auto *tabs = viewAs<vcl::TabSet>(b, "TabSet1");
             ASSERT_NE(tabs, nullptr);
             EXPECT_EQ(tabs->tabs(), (QStringList{QStringLiteral("Sheet1"), QStringLiteral("Sheet2")}));
             EXPECT_EQ(tabs->tabIndex(), 1);
         }},
        {nullptr, "Dock1",
         [](DesignerBench &b) {
             auto *dock = viewAs<vcl::Dock>(b, "Dock1");
             auto *toolbar = viewAs<vcl::Toolbar>(b, "Toolbar1");
             auto *sep = viewAs<vcl::ToolbarSep>(b, "ToolbarSep1");
             ASSERT_NE(dock, nullptr);
             ASSERT_NE(toolbar, nullptr);
             ASSERT_NE(sep, nullptr);
             EXPECT_EQ(toolbar->dockedTo(), dock);
             EXPECT_EQ(toolbar->caption(), QStringLiteral("Editing"));
             EXPECT_EQ(toolbar->handleStyle(), vcl::Toolbar::HandleStyle::Single);
             EXPECT_EQ(sep->sizeHorz(), 10);
             EXPECT_EQ(sep->parentWidget(), toolbar);
             // The toolbar lays out what it holds after its handle; the design takes those places,
             // so the selection frames the widgets where they show.
             TDesignSurface *surface = b.d->DesignForm();
             for (const char *name : {"Toolbar1", "SpeedButton1", "ToolbarSep1"}) {
                 const QWidget *view = surface->ViewOf(QLatin1String(name));
                 EXPECT_EQ(surface->ComponentRect(QLatin1String(name)), QRect(view->mapTo(surface, QPoint(0, 0)), view->size()))
                     << name;
             }
             EXPECT_GT(surface->ViewOf(QStringLiteral("SpeedButton1"))->x(), 0);
         }},
        {nullptr, "ButtonGrid1",
         [](DesignerBench &b) {
             auto *grid = dynamic_cast<vcl::TDrawGrid *>(b.d->DesignForm()->ViewOf(QStringLiteral("ButtonGrid1")));
             ASSERT_NE(grid, nullptr);
             // The design's columns at their widths.
             EXPECT_EQ(grid->ColCount(), 2);
             EXPECT_EQ(grid->ColWidths(0), 40);
             EXPECT_EQ(grid->ColWidths(1), 90);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file ? c.file : "own design") + " " + c.block);
        DesignerBench b;
        const QByteArray design = c.file ? designWith(c.file, c.block) : QByteArray(TabsAndToolbars);
        ASSERT_FALSE(design.isEmpty());
        load(b, design);
        c.check(b);
    }
}

// Values the engine refuses (more fixed columns than columns, a tab index past the tabs) leave the
// widget at what the engine keeps, while the design keeps them as written and the rest still shows.
TEST(EngineViews, RefusedValuesStayInTheDesign)
{
    DesignerBench b;
    load(b, "object DesignForm: TDesignForm\r\n  Left = 0\r\n  Top = 0\r\n"
            "  object StringGrid1: CStringGrid\r\n    Left = 8\r\n    Top = 8\r\n    Width = 200\r\n    Height = 100\r\n"
            "    ColCount = 3\r\n    FixedCols = 9\r\n    RowCount = 7\r\n  end\r\n"
            "  object TabControl1: CTabControl\r\n    Left = 8\r\n    Top = 120\r\n    Width = 200\r\n    Height = 60\r\n"
            "    Tabs.Strings = (\r\n      'One')\r\n    TabIndex = 4\r\n  end\r\n"
            "end\r\n");
    auto *grid = viewAs<vcl::TStringGrid>(b, "StringGrid1");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->ColCount(), 3);
    EXPECT_EQ(grid->FixedCols(), 1);
    EXPECT_EQ(grid->RowCount(), 7);
    EXPECT_TRUE(b.block(QStringLiteral("StringGrid1")).contains(QStringLiteral("FixedCols = 9")));
    auto *tabs = viewAs<vcl::TabControl>(b, "TabControl1");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabs(), QStringList{QStringLiteral("One")});
    EXPECT_EQ(tabs->tabIndex(), 0);
    EXPECT_TRUE(b.block(QStringLiteral("TabControl1")).contains(QStringLiteral("TabIndex = 4")));
}

// The page control from the corpus: a click on a tab turns the surface to that page, and a
// control put there lands on it in the saved design.
TEST(EngineViews, PageTabsSwitchSheetsAndTakeDroppedControls)
{
    DesignerBench b;
    load(b, designWith("LBALab__LBAPackEd__Settings.dfm", "PageControl1"));
    TDesignSurface *surface = b.d->DesignForm();
    auto *pages = viewAs<vcl::PageControl>(b, "PageControl1");
    ASSERT_NE(pages, nullptr);
    const int tab = tabTexts(*pages).indexOf(QStringLiteral("Directories"));
    ASSERT_GE(tab, 0);
    const QPoint tabCentre = pages->tabBar()->mapTo(surface->ClientArea(), pages->tabBar()->tabRect(tab).center());
    b.click(tabCentre);
    EXPECT_TRUE(b.block(QStringLiteral("PageControl1")).contains(QStringLiteral("ActivePage = TabSheet2")));
    // The surface was built anew: the page control shows the clicked sheet, the first one is hidden.
    pages = viewAs<vcl::PageControl>(b, "PageControl1");
    ASSERT_NE(pages->activePage(), nullptr);
    EXPECT_EQ(pages->activePage()->caption(), QStringLiteral("Directories"));
    EXPECT_EQ(pages->activePage(), surface->ViewOf(QStringLiteral("TabSheet2")));
    EXPECT_TRUE(surface->ViewOf(QStringLiteral("TabSheet2"))->isVisibleTo(surface));
    EXPECT_FALSE(surface->ViewOf(QStringLiteral("TabSheet1"))->isVisibleTo(surface));
    EXPECT_EQ(b.d->Selection(), QStringList{QStringLiteral("PageControl1")});

    // A button dropped from the palette onto a bare spot of the shown sheet.
    surface->SetInsertClass(QStringLiteral("CButton"));
    const QWidget *sheet = surface->ViewOf(QStringLiteral("TabSheet2"));
    QPoint bare(-1, -1);
    for (int y = sheet->height() - 4; y > 0 && bare.x() < 0; y -= 4) {
        for (int x = 4; x < sheet->width() && bare.x() < 0; x += 4) {
            if (!sheet->childAt(x, y))
                bare = QPoint(x, y);
        }
    }
    ASSERT_GE(bare.x(), 0);
    const QPoint drop = sheet->mapTo(surface->ClientArea(), bare);
    b.click(drop);
    const FormObject *parent = b.doc().ParentOf(QStringLiteral("Button1"));
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->name, QStringLiteral("TabSheet2"));
    EXPECT_EQ(surface->ViewOf(QStringLiteral("Button1"))->parentWidget(), surface->ViewOf(QStringLiteral("TabSheet2")));
    b.d->SaveDesignerIntoClass();
    const FormObject saved = readFormText(b.cls.DesignBytes());
    const FormObject *savedSheet = findBlock(saved, QStringLiteral("TabSheet2"));
    ASSERT_NE(savedSheet, nullptr);
    EXPECT_NE(findBlock(*savedSheet, QStringLiteral("Button1")), nullptr);
    EXPECT_EQ(findBlock(*findBlock(saved, QStringLiteral("TabSheet1")), QStringLiteral("Button1")), nullptr);
}

// A press on any of the engine's widgets selects its component, a click on a tab picks it, and a
// drag moves the component in the design: the widget itself never sees the mouse.
TEST(EngineViews, PressesOnTheWidgetsReachTheDesigner)
{
    DesignerBench b;
    load(b, TabsAndToolbars);
    TDesignSurface *surface = b.d->DesignForm();
    b.d->InsertComponent(QStringLiteral("CLabel"), b.doc().Root().name, QRect(8, 180, 0, 0));
    b.d->InsertComponent(QStringLiteral("CStringGrid"), b.doc().Root().name, QRect(8, 210, 200, 100));
    b.d->InsertComponent(QStringLiteral("CStatusBar"), b.doc().Root().name, QRect(0, 0, 0, 0));
    // A new dock has no toolbar yet: it stays deep enough to be picked.
    b.d->InsertComponent(QStringLiteral("CDock"), b.doc().Root().name, QRect(0, 0, 0, 0));
    EXPECT_EQ(surface->ViewOf(QStringLiteral("Dock2"))->height(), 9);
    for (const char *name : {"Label1", "StringGrid1", "StatusBar1", "ButtonGrid1", "TabControl1", "ToolbarSep1", "Toolbar1", "Dock2"}) {
        SCOPED_TRACE(name);
        QWidget *view = surface->ViewOf(QLatin1String(name));
        ASSERT_NE(view, nullptr);
        b.d->SelectComponents({b.doc().Root().name});
        // The middle, or a toolbar's drag handle (its buttons lie over the rest).
        const QPoint at(qstrcmp(name, "Toolbar1") == 0 ? 3 : view->width() / 2, view->height() / 2);
        const QPoint centre = view->mapTo(surface->ClientArea(), at);
        b.press(centre);
        b.release(centre);
        EXPECT_EQ(b.d->Selection(), QStringList{QLatin1String(name)});
    }
    // A click on a tab of the tab control picks that tab in the design.
    auto *tabs = viewAs<vcl::TabControl>(b, "TabControl1");
    ASSERT_NE(tabs, nullptr);
    b.click(tabs->tabBar()->mapTo(surface->ClientArea(), tabs->tabBar()->tabRect(2).center()));
    EXPECT_TRUE(b.block(QStringLiteral("TabControl1")).contains(QStringLiteral("TabIndex = 2")));
    EXPECT_EQ(viewAs<vcl::TabControl>(b, "TabControl1")->tabIndex(), 2);
    EXPECT_EQ(b.d->Selection(), QStringList{QStringLiteral("TabControl1")});

    // Pressed over a cell and dragged, the grid moves instead of selecting cells.
    auto *grid = viewAs<vcl::TStringGrid>(b, "StringGrid1");
    ASSERT_NE(grid, nullptr);
    const QPoint from = grid->mapTo(surface->ClientArea(), QPoint(100, 60));
    b.drag(from, from + QPoint(40, 16));
    EXPECT_TRUE(b.block(QStringLiteral("StringGrid1")).contains(QStringLiteral("Left = 48")));
    grid = viewAs<vcl::TStringGrid>(b, "StringGrid1");
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->Row(), 1);
}

} // namespace
} // namespace engineviewstest
