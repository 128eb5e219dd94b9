// The engine's own controls on the design surface: forms from real projects (their controls read
// as this system's designer classes) show each control as the widget the engine plays it with,
// carrying the design's values; a page control turns to the page whose tab is clicked and takes
// the controls dropped there; the mouse on any of these widgets works the designer, not the widget.

#include "ide/designer/tests/designertestsupport.h"

#include "ide/designer/designstream.h"
#include "ide/designer/standins.h"

#include "runtime/data/dbcontrols/dbgrid.h"

#include "platform/designer/formtext.h"
#include "platform/vcl/bars.h"
#include "platform/vcl/docking.h"
#include "platform/vcl/graphiccontrols.h"
#include "platform/vcl/newlabel.h"
#include "platform/vcl/speedbutton.h"
#include "platform/vcl/splitter.h"
#include "platform/vcl/statusbar.h"
#include "platform/vcl/stringgrid.h"
#include "platform/vcl/tabs.h"
#include "platform/vcl/tabset.h"
#include "platform/vcl/vclcolors.h"
#include "platform/vcl/vclpanel.h"

#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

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
    // A notebook's pages keep their class; the others are read as the designer class of the name.
    const TDesignRegistry &registry = TDesignRegistry::instance();
    const TDesignClass *own = registry.FindClass(block.className);
    const TDesignClass *cls = own && own->IsDesignerClass() ? own : registry.FindClass(QLatin1Char('C') + block.className.mid(1));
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
// top left; `change` may then set values of its own on the block.
QByteArray designWith(const char *file, const char *blockName, const std::function<void(FormObject &)> &change = {})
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
    if (change)
        change(*adopted);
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

// The controls no corpus form holds, and a design of values the engine refuses.
const char *const BarsAndContainers = "object DesignForm: TDesignForm\r\n"
                                      "  Left = 0\r\n"
                                      "  Top = 0\r\n"
                                      "  ClientHeight = 420\r\n"
                                      "  ClientWidth = 640\r\n"
                                      "  object ScrollBar1: CScrollBar\r\n"
                                      "    Left = 8\r\n"
                                      "    Top = 8\r\n"
                                      "    Width = 17\r\n"
                                      "    Height = 150\r\n"
                                      "    Kind = sbVertical\r\n"
                                      "    Max = 40\r\n"
                                      "    Min = 10\r\n"
                                      "    PageSize = 0\r\n"
                                      "    Position = 25\r\n"
                                      "    TabOrder = 0\r\n"
                                      "  end\r\n"
                                      "  object OleContainer1: COleContainer\r\n"
                                      "    Left = 40\r\n"
                                      "    Top = 8\r\n"
                                      "    Width = 185\r\n"
                                      "    Height = 121\r\n"
                                      "    BorderStyle = bsNone\r\n"
                                      "    TabOrder = 1\r\n"
                                      "  end\r\n"
                                      "  object Shape1: CShape\r\n"
                                      "    Left = 240\r\n"
                                      "    Top = 8\r\n"
                                      "    Width = 65\r\n"
                                      "    Height = 65\r\n"
                                      "    Brush.Style = bsClear\r\n"
                                      "    Pen.Color = clRed\r\n"
                                      "    Pen.Width = 3\r\n"
                                      "    Shape = stCircle\r\n"
                                      "  end\r\n"
                                      "  object PaintBox1: CPaintBox\r\n"
                                      "    Left = 320\r\n"
                                      "    Top = 8\r\n"
                                      "    Width = 100\r\n"
                                      "    Height = 60\r\n"
                                      "  end\r\n"
                                      "  object Image1: CImage\r\n"
                                      "    Left = 440\r\n"
                                      "    Top = 8\r\n"
                                      "    Width = 100\r\n"
                                      "    Height = 60\r\n"
                                      "  end\r\n"
                                      "  object RadioGroup1: CRadioGroup\r\n"
                                      "    Left = 40\r\n"
                                      "    Top = 160\r\n"
                                      "    Width = 200\r\n"
                                      "    Height = 90\r\n"
                                      "    Caption = 'Size'\r\n"
                                      "    Columns = 2\r\n"
                                      "    ItemIndex = 3\r\n"
                                      "    Items.Strings = (\r\n"
                                      "      'Small'\r\n"
                                      "      'Medium'\r\n"
                                      "      'Large'\r\n"
                                      "      'Huge')\r\n"
                                      "    TabOrder = 2\r\n"
                                      "  end\r\n"
                                      "  object Panel1: CPanel\r\n"
                                      "    Left = 260\r\n"
                                      "    Top = 160\r\n"
                                      "    Width = 200\r\n"
                                      "    Height = 90\r\n"
                                      "    Alignment = taLeftJustify\r\n"
                                      "    BevelInner = bvLowered\r\n"
                                      "    BorderStyle = bsSingle\r\n"
                                      "    Caption = 'Totals'\r\n"
                                      "    TabOrder = 3\r\n"
                                      "    object Splitter1: CSplitter\r\n"
                                      "      Left = 2\r\n"
                                      "      Top = 2\r\n"
                                      "      Width = 4\r\n"
                                      "      Height = 82\r\n"
                                      "      Align = alLeft\r\n"
                                      "      Beveled = True\r\n"
                                      "    end\r\n"
                                      "  end\r\n"
                                      "  object SpeedButton1: CSpeedButton\r\n"
                                      "    Left = 480\r\n"
                                      "    Top = 160\r\n"
                                      "    Width = 60\r\n"
                                      "    Height = 25\r\n"
                                      "    AllowAllUp = True\r\n"
                                      "    GroupIndex = 3\r\n"
                                      "    Down = True\r\n"
                                      "    Caption = 'Bold'\r\n"
                                      "    Flat = False\r\n"
                                      "  end\r\n"
                                      "  object TrackBar1: CTrackBar\r\n"
                                      "    Left = 480\r\n"
                                      "    Top = 200\r\n"
                                      "    Width = 28\r\n"
                                      "    Height = 150\r\n"
                                      "    Max = 20\r\n"
                                      "    Orientation = trVertical\r\n"
                                      "    Position = 15\r\n"
                                      "    TabOrder = 4\r\n"
                                      "    TickMarks = tmBoth\r\n"
                                      "    TickStyle = tsNone\r\n"
                                      "  end\r\n"
                                      "  object ScrollBox1: CScrollBox\r\n"
                                      "    Left = 530\r\n"
                                      "    Top = 200\r\n"
                                      "    Width = 100\r\n"
                                      "    Height = 150\r\n"
                                      "    TabOrder = 5\r\n"
                                      "    object Edit1: CEdit\r\n"
                                      "      Left = 4\r\n"
                                      "      Top = 4\r\n"
                                      "      Width = 80\r\n"
                                      "      Height = 21\r\n"
                                      "      TabOrder = 0\r\n"
                                      "      Text = 'Edit1'\r\n"
                                      "    end\r\n"
                                      "  end\r\n"
                                      "  object Bevel1: CBevel\r\n"
                                      "    Left = 40\r\n"
                                      "    Top = 270\r\n"
                                      "    Width = 400\r\n"
                                      "    Height = 50\r\n"
                                      "    Shape = bsFrame\r\n"
                                      "    Style = bsRaised\r\n"
                                      "  end\r\n"
                                      "end\r\n";

struct Case {
    const char *file; // corpus form; null: the design given
    const char *block;
    std::function<void(DesignerBench &)> check;
    const char *design = TabsAndToolbars;
    // Values of its own set on the corpus block.
    std::function<void(FormObject &)> change = {};
};

// A point of a view, in the surface's client area.
QPoint onSurface(DesignerBench &b, const QWidget *view, const QPoint &at)
{
    return view->mapTo(b.d->DesignForm()->ClientArea(), at);
}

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
        {"LBALab__LBAPackEd__Settings.dfm", "rgLMBMode",
         [](DesignerBench &b) {
             auto *group = viewAs<vcl::RadioGroup>(b, "rgLMBMode");
             ASSERT_NE(group, nullptr);
             EXPECT_EQ(group->title(), QStringLiteral("Dragging entries with LEFT mouse button:"));
             EXPECT_EQ(group->items().size(), 5);
             EXPECT_EQ(group->items().value(4), QStringLiteral("Depending on mouse position"));
             // The index comes before the items in the design, and still checks the first.
             EXPECT_EQ(group->itemIndex(), 0);
             ASSERT_NE(group->button(0), nullptr);
             EXPECT_TRUE(group->button(0)->isChecked());
             EXPECT_FALSE(group->button(1)->isChecked());
             EXPECT_EQ(group->size(), QSize(233, 97));
         }},
        {"IlyaSkriblovsky__FlowchartBuilder__Source__Options.dfm", "shpHelp",
         [](DesignerBench &b) {
             auto *shape = viewAs<vcl::ShapeBox>(b, "shpHelp");
             ASSERT_NE(shape, nullptr);
             EXPECT_EQ(shape->shape(), vcl::ShapeType::Rectangle);
             // Brush.Color 11468799 is $AEFFFF: blue AE, green FF, red FF.
             EXPECT_EQ(shape->brush().color(), QColor(0xFF, 0xFF, 0xAE));
             EXPECT_EQ(shape->brush().style(), Qt::SolidPattern);
             EXPECT_EQ(shape->pen().color(), QColor(Qt::blue));
             EXPECT_EQ(shape->grab().toImage().pixelColor(shape->width() / 2, shape->height() / 2), QColor(0xFF, 0xFF, 0xAE));
         }},
        {"HEKPOXAKEP__LsCalc__Main.dfm", "panLcd",
         [](DesignerBench &b) {
             auto *lcd = viewAs<vcl::Panel>(b, "panLcd");
             auto *y = viewAs<vcl::Panel>(b, "panLcdY");
             ASSERT_NE(lcd, nullptr);
             ASSERT_NE(y, nullptr);
             EXPECT_EQ(lcd->bevelWidth(), 3);
             EXPECT_EQ(lcd->bevelOuter(), vcl::BevelCut::Raised);
             EXPECT_EQ(y->bevelOuter(), vcl::BevelCut::Lowered);
             EXPECT_EQ(y->parentWidget(), lcd);
             // The paint box fills the panel inside its bevel.
             auto *box = viewAs<vcl::PaintBox>(b, "pboxLcdY");
             ASSERT_NE(box, nullptr);
             EXPECT_EQ(box->parentWidget(), y);
             EXPECT_EQ(box->geometry(), QRect(1, 1, 390, 26));
         }},
        {"HEKPOXAKEP__LsCalc__Main.dfm", "imgLogo",
         [](DesignerBench &b) {
             auto *image = viewAs<vcl::ImageBox>(b, "imgLogo");
             ASSERT_NE(image, nullptr);
             EXPECT_FALSE(image->picture().isNull());
             EXPECT_EQ(image->size(), QSize(176, 48));
         }},
        {"BrickBot__BricxCC__Controller.dfm", "grpMotors",
         [](DesignerBench &b) {
             auto *track = viewAs<vcl::TrackBar>(b, "SpeedA");
             ASSERT_NE(track, nullptr);
             EXPECT_EQ(track->maximum(), 7);
             EXPECT_EQ(track->value(), 4);
             EXPECT_EQ(track->pageStep(), 1);
             EXPECT_EQ(track->orientation(), Qt::Horizontal);
             EXPECT_EQ(track->geometry(), QRect(144, 12, 141, 28));
             auto *forward = viewAs<vcl::SpeedButton>(b, "FwdABtn");
             auto *off = viewAs<vcl::SpeedButton>(b, "OffABtn");
             ASSERT_NE(forward, nullptr);
             ASSERT_NE(off, nullptr);
             EXPECT_TRUE(forward->flat());
             EXPECT_EQ(forward->groupIndex(), 1);
             EXPECT_EQ(forward->glyph().size(), QSize(32, 16));
             EXPECT_EQ(forward->numGlyphs(), 2);
             EXPECT_FALSE(forward->downState());
             EXPECT_TRUE(off->downState());
         }},
        {"Robert-Nelson__ldapadmin__PrefWiz.dfm", "Notebook",
         [](DesignerBench &b) {
             auto *book = viewAs<vcl::Notebook>(b, "Notebook");
             ASSERT_NE(book, nullptr);
             ASSERT_EQ(book->count(), 5);
             for (int i = 0; i < book->count(); ++i)
                 EXPECT_EQ(book->page(i)->caption(), QString::number(i));
             EXPECT_EQ(book->pageIndex(), 0);
             auto *label = viewAs<TNewLabel>(b, "Label1");
             ASSERT_NE(label, nullptr);
             EXPECT_EQ(label->parentWidget(), book->page(0));
             EXPECT_TRUE(label->isVisibleTo(b.d->DesignForm()));
             auto *bevel = viewAs<vcl::Bevel>(b, "Bevel5");
             ASSERT_NE(bevel, nullptr);
             EXPECT_EQ(bevel->shape(), vcl::Bevel::Shape::BottomLine);
             EXPECT_FALSE(bevel->isVisibleTo(b.d->DesignForm()));
         }},
        {"Robert-Nelson__ldapadmin__PrefWiz.dfm", "Notebook",
         [](DesignerBench &b) {
             // The page the design names shows, the others are hidden.
             auto *book = viewAs<vcl::Notebook>(b, "Notebook");
             ASSERT_NE(book, nullptr);
             EXPECT_EQ(book->pageIndex(), 2);
             for (int i = 0; i < book->count(); ++i)
                 EXPECT_EQ(book->page(i)->isVisibleTo(b.d->DesignForm()), i == 2) << i;
             EXPECT_TRUE(b.d->DesignForm()->ViewOf(QStringLiteral("Label11"))->isVisibleTo(b.d->DesignForm()));
         },
         nullptr,
         [](FormObject &book) { book.setProperty(QStringLiteral("PageIndex"), FormValue::integerValue(2)); }},
        {"EkkaKEA__RSosudi__Osnov.dfm", "Splitter1",
         [](DesignerBench &b) {
             auto *splitter = viewAs<vcl::Splitter>(b, "Splitter1");
             ASSERT_NE(splitter, nullptr);
             EXPECT_TRUE(splitter->beveled());
             EXPECT_EQ(splitter->height(), 5);
         }},
        {nullptr, "ScrollBar1",
         [](DesignerBench &b) {
             // Turned upright, the bar keeps the design's bounds.
             auto *bar = viewAs<vcl::ScrollBar>(b, "ScrollBar1");
             ASSERT_NE(bar, nullptr);
             EXPECT_EQ(bar->orientation(), Qt::Vertical);
             EXPECT_EQ(bar->geometry(), QRect(8, 8, 17, 150));
             EXPECT_EQ(bar->min(), 10);
             EXPECT_EQ(bar->max(), 40);
             EXPECT_EQ(bar->position(), 25);
         },
         BarsAndContainers},
        {nullptr, "TrackBar1",
         [](DesignerBench &b) {
             auto *track = viewAs<vcl::TrackBar>(b, "TrackBar1");
             ASSERT_NE(track, nullptr);
             EXPECT_EQ(track->orientation(), Qt::Vertical);
             EXPECT_EQ(track->geometry(), QRect(480, 200, 28, 150));
             EXPECT_EQ(track->maximum(), 20);
             EXPECT_EQ(track->value(), 15);
             EXPECT_EQ(track->tickMarks(), vcl::TickMark::Both);
             EXPECT_EQ(track->tickStyle(), vcl::TickStyle::None);
         },
         BarsAndContainers},
        {nullptr, "OleContainer1",
         [](DesignerBench &b) {
             // The engine's container face (its header's types clash with the designer's, so it
             // is known here by its class name).
             auto *ole = viewAs<QFrame>(b, "OleContainer1");
             ASSERT_NE(ole, nullptr);
             EXPECT_TRUE(ole->inherits("OleContainerView"));
             EXPECT_EQ(ole->frameShape(), QFrame::NoFrame);
             EXPECT_EQ(ole->size(), QSize(185, 121));
         },
         BarsAndContainers},
        {nullptr, "Shape1",
         [](DesignerBench &b) {
             auto *shape = viewAs<vcl::ShapeBox>(b, "Shape1");
             ASSERT_NE(shape, nullptr);
             EXPECT_EQ(shape->shape(), vcl::ShapeType::Circle);
             EXPECT_EQ(shape->brush().style(), Qt::NoBrush);
             EXPECT_EQ(shape->pen().color(), QColor(Qt::red));
             EXPECT_EQ(shape->pen().width(), 3);
             // Cleared, the circle shows the form through it; its ring is red.
             const QImage face = b.d->DesignForm()->ClientArea()->grab(shape->geometry()).toImage();
             const QColor form = b.d->DesignForm()->ClientArea()->grab(QRect(600, 400, 1, 1)).toImage().pixelColor(0, 0);
             EXPECT_EQ(face.pixelColor(32, 32), form);
             EXPECT_EQ(face.pixelColor(32, 1), QColor(Qt::red));
         },
         BarsAndContainers},
        {nullptr, "RadioGroup1",
         [](DesignerBench &b) {
             auto *group = viewAs<vcl::RadioGroup>(b, "RadioGroup1");
             ASSERT_NE(group, nullptr);
             EXPECT_EQ(group->title(), QStringLiteral("Size"));
             EXPECT_EQ(group->columns(), 2);
             EXPECT_EQ(group->itemIndex(), 3);
             ASSERT_NE(group->button(3), nullptr);
             EXPECT_TRUE(group->button(3)->isChecked());
             // Two columns: the third item starts the second.
             EXPECT_GT(group->button(2)->x(), group->button(0)->x());
         },
         BarsAndContainers},
        {nullptr, "Panel1",
         [](DesignerBench &b) {
             auto *panel = viewAs<vcl::Panel>(b, "Panel1");
             ASSERT_NE(panel, nullptr);
             EXPECT_EQ(panel->text(), QStringLiteral("Totals"));
             EXPECT_EQ(panel->alignment(), vcl::Panel::HAlign::Left);
             EXPECT_EQ(panel->bevelInner(), vcl::BevelCut::Lowered);
             EXPECT_EQ(panel->bevelOuter(), vcl::BevelCut::Raised);
             EXPECT_TRUE(panel->singleBorder());
             auto *splitter = viewAs<vcl::Splitter>(b, "Splitter1");
             ASSERT_NE(splitter, nullptr);
             EXPECT_EQ(splitter->parentWidget(), panel);
             EXPECT_TRUE(splitter->beveled());
         },
         BarsAndContainers},
        {nullptr, "SpeedButton1",
         [](DesignerBench &b) {
             auto *button = viewAs<vcl::SpeedButton>(b, "SpeedButton1");
             ASSERT_NE(button, nullptr);
             EXPECT_EQ(button->text(), QStringLiteral("Bold"));
             EXPECT_FALSE(button->flat());
             EXPECT_TRUE(button->allowAllUp());
             EXPECT_TRUE(button->downState());
         },
         BarsAndContainers},
        {nullptr, "Bevel1",
         [](DesignerBench &b) {
             auto *bevel = viewAs<vcl::Bevel>(b, "Bevel1");
             ASSERT_NE(bevel, nullptr);
             EXPECT_EQ(bevel->shape(), vcl::Bevel::Shape::Frame);
             EXPECT_TRUE(bevel->raised());
         },
         BarsAndContainers},
        {nullptr, "ScrollBox1",
         [](DesignerBench &b) {
             // The engine's scroll box, framed by default, holds what the design puts in it.
             auto *box = viewAs<QScrollArea>(b, "ScrollBox1");
             ASSERT_NE(box, nullptr);
             EXPECT_EQ(box->geometry(), QRect(530, 200, 100, 150));
             EXPECT_NE(box->frameShape(), QFrame::NoFrame);
             QWidget *edit = b.d->DesignForm()->ViewOf(QStringLiteral("Edit1"));
             ASSERT_NE(edit, nullptr);
             EXPECT_EQ(edit->parentWidget(), box->widget());
             EXPECT_EQ(edit->geometry(), QRect(4, 4, 80, 21));
             EXPECT_TRUE(edit->isVisibleTo(b.d->DesignForm()));
         },
         BarsAndContainers},
        {"Sega625__WaferViewer__ViewOK.dfm", "ScrollBox",
         [](DesignerBench &b) {
             auto *box = viewAs<QScrollArea>(b, "ScrollBox");
             ASSERT_NE(box, nullptr);
             EXPECT_EQ(box->frameShape(), QFrame::NoFrame);
             EXPECT_EQ(box->geometry(), QRect(8, 8, 529, 157));
             auto *paint = viewAs<vcl::PaintBox>(b, "PBox");
             ASSERT_NE(paint, nullptr);
             EXPECT_EQ(paint->parentWidget(), box->widget());
             EXPECT_EQ(paint->geometry(), QRect(0, 0, 401, 157));
             // Its colour is a system colour, as the engine paints it; the paint box covers the left.
             EXPECT_EQ(box->grab().toImage().pixelColor(box->width() - 20, box->height() / 2),
                       vcl::ColorToQColor(vcl::clBtnFace, box->parentWidget()->palette()));
         }},
        {"Sega625__WaferViewer__ViewOK.dfm", "MainSB",
         [](DesignerBench &b) {
             // Its horizontal bar is switched off, and the controls it holds lie in it.
             auto *box = viewAs<QScrollArea>(b, "MainSB");
             ASSERT_NE(box, nullptr);
             EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
             EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
             EXPECT_EQ(box->size(), QSize(880, 48));
             EXPECT_EQ(box->grab().toImage().pixelColor(box->width() - 4, box->height() - 4), vcl::ColorToQColor(vcl::clGray, QPalette()));
             for (const char *name : {"AccCB", "AvrLab", "TestsCB"}) {
                 QWidget *inside = b.d->DesignForm()->ViewOf(QLatin1String(name));
                 ASSERT_NE(inside, nullptr) << name;
                 EXPECT_EQ(inside->parentWidget(), box->widget()) << name;
             }
         }},
        {nullptr, "PaintBox1",
         [](DesignerBench &b) {
             // The paint box and an image without a picture show a dashed outline to be found by.
             for (const char *name : {"PaintBox1", "Image1"}) {
                 SCOPED_TRACE(name);
                 QWidget *view = b.d->DesignForm()->ViewOf(QLatin1String(name));
                 ASSERT_NE(view, nullptr);
                 const QImage face = view->grab().toImage();
                 const QRgb dark = view->palette().color(QPalette::Dark).rgb();
                 int dashes = 0;
                 for (int x = 0; x < face.width(); ++x)
                     dashes += face.pixelColor(x, 0).rgb() == dark ? 1 : 0;
                 EXPECT_GT(dashes, face.width() / 4);
                 EXPECT_LT(dashes, face.width());
                 EXPECT_NE(face.pixelColor(face.width() / 2, face.height() / 2).rgb(), dark);
             }
             EXPECT_NE(viewAs<vcl::PaintBox>(b, "PaintBox1"), nullptr);
             EXPECT_NE(viewAs<vcl::ImageBox>(b, "Image1"), nullptr);
         },
         BarsAndContainers},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file ? c.file : "own design") + " " + c.block);
        DesignerBench b;
        const QByteArray design = c.file ? designWith(c.file, c.block, c.change) : QByteArray(c.design);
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

// The same for the radio group (more columns than it shows, an index past its items) and the track
// bar (a position past its end): shown as the engine keeps them, written as designed.
TEST(EngineViews, RefusedGroupAndBarValuesStayInTheDesign)
{
    DesignerBench b;
    const QByteArray design = "object DesignForm: TDesignForm\r\n  Left = 0\r\n  Top = 0\r\n"
                              "  object RadioGroup1: CRadioGroup\r\n    Left = 8\r\n    Top = 8\r\n    Width = 200\r\n"
                              "    Height = 100\r\n    Columns = 40\r\n    ItemIndex = 9\r\n    Items.Strings = (\r\n"
                              "      'One'\r\n      'Two')\r\n    TabOrder = 0\r\n  end\r\n"
                              "  object TrackBar1: CTrackBar\r\n    Left = 8\r\n    Top = 120\r\n    Width = 150\r\n"
                              "    Height = 45\r\n    Max = 5\r\n    Position = 8\r\n    TabOrder = 1\r\n  end\r\n"
                              "end\r\n";
    load(b, design);
    auto *group = viewAs<vcl::RadioGroup>(b, "RadioGroup1");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->columns(), 16);
    EXPECT_EQ(group->itemIndex(), -1);
    EXPECT_EQ(group->items(), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    EXPECT_FALSE(group->button(0)->isChecked());
    EXPECT_FALSE(group->button(1)->isChecked());
    auto *track = viewAs<vcl::TrackBar>(b, "TrackBar1");
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->value(), 5);
    EXPECT_FALSE(b.d->Modified());
    EXPECT_EQ(b.doc().DesignText(), design);
    EXPECT_TRUE(b.block(QStringLiteral("RadioGroup1")).contains(QStringLiteral("Columns = 40")));
    EXPECT_TRUE(b.block(QStringLiteral("RadioGroup1")).contains(QStringLiteral("ItemIndex = 9")));
    EXPECT_TRUE(b.block(QStringLiteral("TrackBar1")).contains(QStringLiteral("Position = 8")));
}

// The design with the bounds of aligned and right- or bottom-anchored blocks, sheets and pages left
// out: the layout places a block taken out of its form among other neighbours than it had there.
QByteArray withoutAlignedBounds(FormObject block, bool isRoot = true)
{
    const std::optional<FormValue> align = TStandInContext::ValueOf(block, isRoot, QStringLiteral("Align"));
    const std::optional<FormValue> anchors = TStandInContext::ValueOf(block, isRoot, QStringLiteral("Anchors"));
    const bool aligned = (align && align->text.compare(QLatin1String("alNone"), Qt::CaseInsensitive) != 0)
                         || (anchors && anchors->members.join(QLatin1Char(',')).contains(QLatin1String("akRight")))
                         || (anchors && anchors->members.join(QLatin1Char(',')).contains(QLatin1String("akBottom")))
                         || block.className == QLatin1String("CTabSheet") || block.className == QLatin1String("TPage");
    if (!isRoot && aligned) {
        std::erase_if(block.properties, [](const FormProperty &p) {
            return QStringList{QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width"), QStringLiteral("Height")}
                .contains(p.name, Qt::CaseInsensitive);
        });
    }
    for (FormObject &child : block.children)
        child = readFormText(withoutAlignedBounds(child, false));
    return writeFormText(block);
}

// Opening a design does not change it: every control of the corpus forms, shown by the engine's
// widgets where the form puts it, leaves the design text as the designer reads it (values equal to
// their defaults dropped; aligned blocks where alignment puts them) and the design unmodified.
TEST(EngineViews, OpeningCorpusBlocksLeavesTheDesignAsWritten)
{
    const QStringList files = QDir(QStringLiteral(KORVEL_DESIGNER_CORPUS_DIR)).entryList({QStringLiteral("*.dfm")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    int opened = 0;
    for (const QString &file : files) {
        const FormObject source = readFormText(corpusForm(file.toLatin1().constData()));
        for (const FormObject &block : source.children) {
            SCOPED_TRACE((file + QLatin1Char(' ') + block.name).toStdString());
            std::optional<FormObject> adopted = adopt(block);
            if (!adopted)
                continue;
            FormObject root = readFormText(EmptyForm);
            for (const char *size : {"ClientWidth", "ClientHeight"}) {
                if (const FormProperty *p = source.findProperty(QLatin1String(size)))
                    root.setProperty(p->name, p->value);
            }
            root.children.push_back(std::move(*adopted));
            FormObject expected = root;
            NormalizeDesign(expected);
            DesignerBench b;
            load(b, writeFormText(root));
            EXPECT_FALSE(b.d->Modified());
            EXPECT_EQ(withoutAlignedBounds(readFormText(b.doc().DesignText())).toStdString(),
                      withoutAlignedBounds(expected).toStdString());
            ++opened;
        }
    }
    EXPECT_GT(opened, 20);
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

// The same for the panel, bevel, radio group, shape, image, paint box, speed button, scroll and
// track bars, splitter, notebook and container: a press selects, a drag moves, and what the
// widget would do with the mouse (check an item, go down, move its thumb) does not happen.
TEST(EngineViews, PressesOnTheOtherEngineWidgetsReachTheDesigner)
{
    DesignerBench b;
    load(b, BarsAndContainers);
    TDesignSurface *surface = b.d->DesignForm();
    b.d->InsertComponent(QStringLiteral("CDBRadioGroup"), b.doc().Root().name, QRect(8, 330, 150, 60));
    b.d->InsertComponent(QStringLiteral("CDBImage"), b.doc().Root().name, QRect(180, 330, 60, 60));
    EXPECT_NE(viewAs<vcl::RadioGroup>(b, "DBRadioGroup1"), nullptr);
    EXPECT_NE(viewAs<vcl::ImageBox>(b, "DBImage1"), nullptr);
    for (const char *name : {"ScrollBar1", "OleContainer1", "Shape1", "PaintBox1", "Image1", "RadioGroup1", "Panel1", "Splitter1",
                             "SpeedButton1", "TrackBar1", "Bevel1", "DBRadioGroup1", "DBImage1", "ScrollBox1", "Edit1"}) {
        SCOPED_TRACE(name);
        QWidget *view = surface->ViewOf(QLatin1String(name));
        ASSERT_NE(view, nullptr);
        b.d->SelectComponents({b.doc().Root().name});
        const QPoint centre = onSurface(b, view, QPoint(view->width() / 2, view->height() / 2));
        b.press(centre);
        b.release(centre);
        EXPECT_EQ(b.d->Selection(), QStringList{QLatin1String(name)});
    }
    // A click on an unchecked item selects the group; the design's item stays checked.
    auto *group = viewAs<vcl::RadioGroup>(b, "RadioGroup1");
    ASSERT_NE(group, nullptr);
    b.d->SelectComponents({b.doc().Root().name});
    const QWidget *first = group->button(0);
    b.click(onSurface(b, first, QPoint(6, first->height() / 2)));
    EXPECT_EQ(b.d->Selection(), QStringList{QStringLiteral("RadioGroup1")});
    EXPECT_TRUE(b.block(QStringLiteral("RadioGroup1")).contains(QStringLiteral("ItemIndex = 3")));
    group = viewAs<vcl::RadioGroup>(b, "RadioGroup1");
    EXPECT_TRUE(group->button(3)->isChecked());
    EXPECT_FALSE(group->button(0)->isChecked());

    // Dragged by its thumb, the track bar moves and keeps its position.
    auto *track = viewAs<vcl::TrackBar>(b, "TrackBar1");
    ASSERT_NE(track, nullptr);
    const QPoint from = onSurface(b, track, QPoint(track->width() / 2, track->height() / 2));
    b.drag(from, from + QPoint(-32, 8));
    EXPECT_TRUE(b.block(QStringLiteral("TrackBar1")).contains(QStringLiteral("Left = 448")));
    EXPECT_TRUE(b.block(QStringLiteral("TrackBar1")).contains(QStringLiteral("Top = 208")));
    track = viewAs<vcl::TrackBar>(b, "TrackBar1");
    EXPECT_EQ(track->value(), 15);
    EXPECT_EQ(track->geometry(), QRect(448, 208, 28, 150));

    // In the scroll box as in a panel: a control dragged there stays in it, and one dropped from
    // the palette on a bare spot lands in it.
    QWidget *edit = surface->ViewOf(QStringLiteral("Edit1"));
    ASSERT_NE(edit, nullptr);
    const QPoint editFrom = onSurface(b, edit, QPoint(edit->width() / 2, edit->height() / 2));
    b.drag(editFrom, editFrom + QPoint(12, 36));
    EXPECT_TRUE(b.block(QStringLiteral("Edit1")).contains(QStringLiteral("Left = 16")));
    EXPECT_TRUE(b.block(QStringLiteral("Edit1")).contains(QStringLiteral("Top = 40")));
    ASSERT_NE(b.doc().ParentOf(QStringLiteral("Edit1")), nullptr);
    EXPECT_EQ(b.doc().ParentOf(QStringLiteral("Edit1"))->name, QStringLiteral("ScrollBox1"));
    surface->SetInsertClass(QStringLiteral("CButton"));
    b.click(onSurface(b, surface->ViewOf(QStringLiteral("ScrollBox1")), QPoint(10, 110)));
    ASSERT_NE(b.doc().ParentOf(QStringLiteral("Button1")), nullptr);
    EXPECT_EQ(b.doc().ParentOf(QStringLiteral("Button1"))->name, QStringLiteral("ScrollBox1"));
    EXPECT_EQ(surface->ViewOf(QStringLiteral("Button1"))->parentWidget(), viewAs<QScrollArea>(b, "ScrollBox1")->widget());

    // A press on a notebook's page selects the notebook.
    DesignerBench book;
    load(book, designWith("Robert-Nelson__ldapadmin__PrefWiz.dfm", "Notebook"));
    auto *notebook = viewAs<vcl::Notebook>(book, "Notebook");
    ASSERT_NE(notebook, nullptr);
    book.d->SelectComponents({book.doc().Root().name});
    const QPoint bare = onSurface(book, notebook, QPoint(notebook->width() - 6, notebook->height() / 2));
    book.press(bare);
    book.release(bare);
    EXPECT_EQ(book.d->Selection(), QStringList{QStringLiteral("Notebook")});
}

// A scroll box shows its bars as the played box does when its controls reach past it, as its bars'
// Visible, Range and Margin say. At design time it stays unscrolled, as the form opens: what the
// design places shows where the design puts it, and a press on a bar is the designer's, which
// selects and drags the box.
// The empty form with ScrollBox1 at `box` (its `boxValues` lines after the bounds) holding
// `children`, each with its own lines after its bounds.
struct BoxChild {
    const char *name;
    const char *className;
    QRect bounds;
    QByteArray values = {};
};

QByteArray scrollBoxDesign(const QRect &box, const QByteArray &boxValues, const std::vector<BoxChild> &children)
{
    QByteArray design(EmptyForm);
    design.chop(int(qstrlen("end\r\n")));
    design += QStringLiteral("  object ScrollBox1: CScrollBox\r\n    Left = %1\r\n    Top = %2\r\n    Width = %3\r\n"
                             "    Height = %4\r\n")
                  .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height()).toLatin1();
    design += boxValues + "    TabOrder = 0\r\n";
    int tab = 0;
    for (const BoxChild &c : children) {
        design += QStringLiteral("    object %1: %2\r\n      Left = %3\r\n      Top = %4\r\n      Width = %5\r\n"
                                 "      Height = %6\r\n")
                      .arg(QLatin1String(c.name), QLatin1String(c.className))
                      .arg(c.bounds.x()).arg(c.bounds.y()).arg(c.bounds.width()).arg(c.bounds.height()).toLatin1();
        design += c.values + "      TabOrder = " + QByteArray::number(tab++) + "\r\n    end\r\n";
    }
    design += "  end\r\nend\r\n";
    return design;
}

TEST(EngineViews, ScrollBoxesShowTheirBarsAndLeaveTheMouseToTheDesigner)
{
    const struct {
        const char *name;
        const char *boxValues;
        QRect edit; // in the box
        bool horz;
        bool vert;
    } cases[] = {
        {"inside", "", QRect(4, 4, 80, 21), false, false},
        {"past the right and bottom", "", QRect(120, 110, 80, 21), true, true},
        {"past the right", "", QRect(120, 4, 80, 21), true, false},
        {"horizontal bar hidden", "    HorzScrollBar.Visible = False\r\n", QRect(120, 110, 80, 21), false, true},
        {"a range of its own", "    VertScrollBar.Range = 400\r\n    AutoScroll = False\r\n", QRect(4, 4, 80, 21), false, true},
        {"a margin", "    HorzScrollBar.Margin = 40\r\n", QRect(4, 4, 140, 21), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DesignerBench b;
        load(b, scrollBoxDesign(QRect(24, 32, 160, 120), c.boxValues, {{"Edit1", "CEdit", c.edit}}));
        EXPECT_FALSE(b.d->Modified());
        TDesignSurface *surface = b.d->DesignForm();
        auto *box = viewAs<QScrollArea>(b, "ScrollBox1");
        QWidget *edit = surface->ViewOf(QStringLiteral("Edit1"));
        ASSERT_TRUE(box && edit);
        QApplication::processEvents();
        EXPECT_EQ(box->horizontalScrollBar()->isVisibleTo(box), c.horz);
        EXPECT_EQ(box->verticalScrollBar()->isVisibleTo(box), c.vert);
        EXPECT_EQ(box->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(box->verticalScrollBar()->value(), 0);
        // Unscrolled, the control shows where the design puts it inside the box's frame.
        const QPoint client = box->widget()->mapTo(surface->ClientArea(), QPoint(0, 0));
        EXPECT_EQ(client, QPoint(24, 32) + box->viewport()->geometry().topLeft());
        EXPECT_EQ(edit->mapTo(surface->ClientArea(), QPoint(0, 0)), client + c.edit.topLeft());
        if (!c.horz)
            continue;
        // A press on the horizontal bar selects the box; a drag from it moves the box.
        QScrollBar *bar = box->horizontalScrollBar();
        const QPoint onBar = onSurface(b, bar, QPoint(bar->width() / 2, bar->height() / 2));
        b.d->SelectComponents({b.doc().Root().name});
        b.press(onBar);
        b.release(onBar);
        EXPECT_EQ(b.d->Selection(), QStringList{QStringLiteral("ScrollBox1")});
        EXPECT_EQ(bar->value(), 0);
        b.drag(onBar, onBar + QPoint(16, 24));
        EXPECT_TRUE(b.block(QStringLiteral("ScrollBox1")).contains(QStringLiteral("Left = 40"))) << b.block(QStringLiteral("ScrollBox1")).toStdString();
        EXPECT_TRUE(b.block(QStringLiteral("ScrollBox1")).contains(QStringLiteral("Top = 56")));
        // A control dropped on the box lands where it was dropped, counted from the box's client.
        box = viewAs<QScrollArea>(b, "ScrollBox1");
        surface->SetInsertClass(QStringLiteral("CButton"));
        b.click(onSurface(b, box->widget(), QPoint(16, 56)));
        ASSERT_NE(b.doc().ParentOf(QStringLiteral("Button1")), nullptr);
        EXPECT_EQ(b.doc().ParentOf(QStringLiteral("Button1"))->name, QStringLiteral("ScrollBox1"));
        EXPECT_EQ(TDesignDocument::BoundsOf(*b.doc().Find(QStringLiteral("Button1"))).topLeft(), QPoint(16, 56));
        box = viewAs<QScrollArea>(b, "ScrollBox1");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->horizontalScrollBar()->value(), 0);
    }
}

// A scroll box whose controls reach past it opens as stored: its anchored controls keep their
// places when the bars come, so the design opens unmodified and stays so however often it is
// rebuilt. A press shows only what the box shows: on a bar it is the box's, even over a control
// lying under the bar; on a control's visible part it is the control's, which drags from there.
TEST(EngineViews, ScrollBoxesOpenAsStoredAndTakePressesWhereTheyShowTheirControls)
{
    const std::vector<BoxChild> children = {
        {"Stretched", "CEdit", QRect(8, 8, 170, 21), "      Anchors = [akLeft, akTop, akRight]\r\n"},
        {"Corner", "CMemo", QRect(110, 80, 60, 40), "      Anchors = [akRight, akBottom]\r\n"},
        {"Low", "CEdit", QRect(8, 220, 60, 21)},
        {"Wide", "CEdit", QRect(152, 120, 120, 25)},
    };
    const QByteArray design = scrollBoxDesign(QRect(24, 32, 200, 150), {}, children);
    DesignerBench b;
    load(b, design);
    TDesignSurface *surface = b.d->DesignForm();
    const QByteArray opened = b.doc().DesignText();
    for (int rebuild = 0; rebuild < 4; ++rebuild) {
        SCOPED_TRACE(rebuild);
        if (rebuild > 0)
            surface->Rebuild();
        QApplication::processEvents();
        EXPECT_FALSE(b.d->Modified());
        EXPECT_EQ(b.doc().DesignText(), opened);
        for (const auto &c : children) {
            EXPECT_EQ(TDesignDocument::BoundsOf(*b.doc().Find(QLatin1String(c.name))), c.bounds) << c.name;
            EXPECT_EQ(surface->ViewOf(QLatin1String(c.name))->geometry(), c.bounds) << c.name;
        }
    }
    auto *box = viewAs<QScrollArea>(b, "ScrollBox1");
    ASSERT_NE(box, nullptr);
    QScrollBar *hbar = box->horizontalScrollBar();
    ASSERT_TRUE(hbar->isVisibleTo(box));
    ASSERT_TRUE(box->verticalScrollBar()->isVisibleTo(box));
    QWidget *wide = surface->ViewOf(QStringLiteral("Wide"));
    ASSERT_NE(wide, nullptr);

    // On the horizontal bar, where the wide edit lies under it: the box's.
    const QPoint onBar(onSurface(b, box->widget(), QPoint(160, 0)).x(), onSurface(b, hbar, QPoint(0, hbar->height() / 2)).y());
    ASSERT_TRUE(QRect(onSurface(b, wide, QPoint(0, 0)), wide->size()).contains(onBar));
    b.click(onBar);
    EXPECT_EQ(b.d->Selection(), QStringList{QStringLiteral("ScrollBox1")});
    EXPECT_EQ(hbar->value(), 0);

    // On the part of it the box shows: the edit's, and a drag moves it inside the box.
    const QPoint onWide = onSurface(b, wide, QPoint(10, 5));
    ASSERT_TRUE(QRect(onSurface(b, box->viewport(), QPoint(0, 0)), box->viewport()->size()).contains(onWide));
    b.click(onWide);
    EXPECT_EQ(b.d->Selection(), QStringList{QStringLiteral("Wide")});
    b.drag(onWide, onWide - QPoint(40, 32));
    EXPECT_EQ(TDesignDocument::BoundsOf(*b.doc().Find(QStringLiteral("Wide"))), QRect(112, 88, 120, 25));
    EXPECT_EQ(b.doc().ParentOf(QStringLiteral("Wide"))->name, QStringLiteral("ScrollBox1"));
    // The others stay where they were.
    for (const auto &c : children) {
        if (qstrcmp(c.name, "Wide") != 0) {
            EXPECT_EQ(TDesignDocument::BoundsOf(*b.doc().Find(QLatin1String(c.name))), c.bounds) << c.name;
        }
    }
}

// A design our designer saved with a panel aligned to the top of a scroll box that has a bar
// opens again unmodified, the panel as wide as what the box shows.
TEST(EngineViews, AScrollBoxWithATopPanelAndABarReopensAsSaved)
{
    const QByteArray first = scrollBoxDesign(QRect(24, 32, 200, 150), {},
                                             {{"Top", "CPanel", QRect(0, 0, 120, 30), "      Align = alTop\r\n"},
                                              {"Low", "CEdit", QRect(8, 220, 60, 21)}});
    QByteArray saved;
    {
        DesignerBench b;
        load(b, first);
        QApplication::processEvents();
        saved = b.doc().DesignText();
    }
    DesignerBench b;
    load(b, saved);
    QApplication::processEvents();
    auto *box = viewAs<QScrollArea>(b, "ScrollBox1");
    QWidget *panel = b.d->DesignForm()->ViewOf(QStringLiteral("Top"));
    ASSERT_TRUE(box && panel);
    ASSERT_TRUE(box->verticalScrollBar()->isVisibleTo(box));
    EXPECT_FALSE(b.d->Modified());
    EXPECT_EQ(b.doc().DesignText(), saved);
    EXPECT_EQ(panel->width(), box->viewport()->width());
    EXPECT_EQ(TDesignDocument::BoundsOf(*b.doc().Find(QStringLiteral("Top"))), QRect(0, 0, box->viewport()->width(), 30));
}

// The handles of a control partly past its scroll box show only where the box shows them: a
// press beyond the box is on the form, not on a handle. A band drawn in the box reaching past it
// takes what the box shows, not the controls it scrolls away from.
TEST(EngineViews, HandlesAndBandsInAScrollBoxKeepToWhatItShows)
{
    DesignerBench b;
    load(b, scrollBoxDesign(QRect(24, 32, 200, 150), {},
                            {{"Part", "CEdit", QRect(150, 8, 80, 21)},
                             {"Near", "CEdit", QRect(100, 70, 40, 21)},
                             {"Away", "CEdit", QRect(230, 60, 60, 21)}}));
    TDesignSurface *surface = b.d->DesignForm();
    auto *box = viewAs<QScrollArea>(b, "ScrollBox1");
    QWidget *part = surface->ViewOf(QStringLiteral("Part"));
    QWidget *away = surface->ViewOf(QStringLiteral("Away"));
    ASSERT_TRUE(box && part && away);
    QApplication::processEvents();
    const QRect boxRect(onSurface(b, box, QPoint(0, 0)), box->size());

    b.click(onSurface(b, part, QPoint(4, 4)));
    ASSERT_EQ(b.d->Selection(), QStringList{QStringLiteral("Part")});
    // Where the right-hand handle would be, past the box.
    const QPoint pastBox = onSurface(b, part, QPoint(part->width() - 1, part->height() / 2));
    ASSERT_FALSE(boxRect.contains(pastBox));
    b.drag(pastBox, pastBox + QPoint(30, 0));
    EXPECT_EQ(TDesignDocument::BoundsOf(*b.doc().Find(QStringLiteral("Part"))), QRect(150, 8, 80, 21));
    EXPECT_FALSE(b.d->Selection().contains(QStringLiteral("Part")));

    // A band from the box's empty part to beyond it, across Near and the hidden Away.
    const QPoint from = onSurface(b, box->viewport(), QPoint(20, 110));
    const QPoint to = onSurface(b, away, QPoint(away->width() - 4, 4));
    ASSERT_FALSE(boxRect.contains(to));
    b.drag(from, to, Qt::ControlModifier);
    EXPECT_EQ(b.d->Selection(), QStringList{QStringLiteral("Near")});
}

// Centring in the window centres a control in what its scroll box shows, not in how far the box
// scrolls.
TEST(EngineViews, CentringInAScrollBoxCentresInWhatItShows)
{
    DesignerBench b;
    load(b, scrollBoxDesign(QRect(24, 32, 200, 150), {},
                            {{"Mid", "CEdit", QRect(8, 8, 60, 21)}, {"Far", "CEdit", QRect(300, 260, 60, 21)}}));
    auto *box = viewAs<QScrollArea>(b, "ScrollBox1");
    ASSERT_NE(box, nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(box->horizontalScrollBar()->isVisibleTo(box));
    ASSERT_TRUE(box->verticalScrollBar()->isVisibleTo(box));
    const QSize shown = box->viewport()->size();
    b.d->SelectComponents({QStringLiteral("Mid")});
    b.d->DesignForm()->AlignSelection(THorzAlign::CenterInWindow, TVertAlign::CenterInWindow);
    EXPECT_EQ(TDesignDocument::BoundsOf(*b.doc().Find(QStringLiteral("Mid"))),
              QRect((shown.width() - 60) / 2, (shown.height() - 21) / 2, 60, 21));
}

// A scroll box takes its parent's colour unless told otherwise, as the engine's box does; its own
// colour is the button face. The inspector shows the colour the box is drawn in, and the design
// stores none of it until the box has a colour of its own.
TEST(EngineViews, ScrollBoxColourIsTheOneInspectedStoredAndDrawn)
{
    const struct {
        const char *name;
        const char *formValues;
        const char *boxValues;
        vcl::TColor drawn;
        const char *inspected; // Color, ParentColor
        const char *parentColor;
        const char *stored; // the block's colour lines as the designer writes them
    } cases[] = {
        {"on a plain form", "", "", vcl::clBtnFace, "clBtnFace", "True", ""},
        {"a colour of its own", "", "    Color = clWhite\r\n    ParentColor = False\r\n", vcl::clWhite, "clWhite",
         "False", "Color = clWhite|ParentColor = False"},
        {"its own default off a coloured form", "  Color = clYellow\r\n", "    ParentColor = False\r\n", vcl::clBtnFace,
         "clBtnFace", "False", "ParentColor = False"},
        {"following a coloured form", "  Color = clYellow\r\n", "", vcl::clYellow, nullptr, "True", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray design(EmptyForm);
        design.chop(int(qstrlen("end\r\n")));
        design.replace("  Caption = 'Form1'\r\n", QByteArray("  Caption = 'Form1'\r\n") + c.formValues);
        design += "  object ScrollBox1: CScrollBox\r\n    Left = 20\r\n    Top = 30\r\n    Width = 160\r\n    Height = 120\r\n";
        design += c.boxValues;
        design += "    TabOrder = 0\r\n  end\r\nend\r\n";
        DesignerBench b;
        load(b, design);
        EXPECT_FALSE(b.d->Modified());
        auto *box = viewAs<QScrollArea>(b, "ScrollBox1");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->grab().toImage().pixelColor(box->width() / 2, box->height() / 2),
                  vcl::ColorToQColor(c.drawn, box->parentWidget()->palette()));
        b.d->SelectComponents({QStringLiteral("ScrollBox1")});
        TInspectorModel &model = b.d->ObjectInspector()->Model();
        auto inspected = [&model](const char *path) {
            return model.IndexOfPath({QLatin1String(path)}).siblingAtColumn(1).data().toString();
        };
        if (c.inspected) {
            EXPECT_EQ(inspected("Color"), QLatin1String(c.inspected));
        }
        EXPECT_EQ(inspected("ParentColor"), QLatin1String(c.parentColor));
        QStringList colourLines;
        for (const QString &line : b.block(QStringLiteral("ScrollBox1")).split(QLatin1Char('\n'))) {
            if (line.trimmed().startsWith(QLatin1String("Color")) || line.trimmed().startsWith(QLatin1String("ParentColor")))
                colourLines << line.trimmed();
        }
        EXPECT_EQ(colourLines.join(QLatin1Char('|')), QLatin1String(c.stored));
    }

    // A box put on the form from the palette stores no colour and shows the button face.
    DesignerBench b;
    const QString name = b.d->InsertComponent(QStringLiteral("CScrollBox"), b.doc().Root().name, QRect(16, 16, 0, 0));
    EXPECT_FALSE(b.block(name).contains(QLatin1String("Color")));
    b.d->SelectComponents({name});
    EXPECT_EQ(b.d->ObjectInspector()->Model().IndexOfPath({QStringLiteral("Color")}).siblingAtColumn(1).data().toString(),
              QStringLiteral("clBtnFace"));
    auto *box = qobject_cast<QScrollArea *>(b.d->DesignForm()->ViewOf(name));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->grab().toImage().pixelColor(box->width() / 2, box->height() / 2),
              vcl::ColorToQColor(vcl::clBtnFace, box->parentWidget()->palette()));
}

// A toolbar off a dock is as large as its items, as the engine makes it; the design keeps the
// size it stores through other changes and through a move of the toolbar.
TEST(EngineViews, ToolbarsOffADockKeepTheirStoredSize)
{
    const struct {
        const char *file;
        const char *block;
    } toolbars[] = {
        {"zswang__memory-analyzer__src__ProcessListUnit.dfm", "ToolBarSelect"},
        {"JohanVanTol__NHMFLMeasure__LogFileEdit.dfm", "ToolBar1"},
    };
    for (const auto &t : toolbars) {
        SCOPED_TRACE(t.block);
        const QByteArray design = designWith(t.file, t.block);
        ASSERT_FALSE(design.isEmpty());
        const FormObject source = readFormText(design);
        const FormObject *written = findBlock(source, QLatin1String(t.block));
        ASSERT_NE(written, nullptr);
        DesignerBench b;
        load(b, design);
        auto *toolbar = viewAs<vcl::Toolbar>(b, t.block);
        ASSERT_NE(toolbar, nullptr);
        EXPECT_FALSE(toolbar->docked());
        EXPECT_FALSE(b.d->Modified());

        // Another control changes; the saved design has the toolbar as it was written.
        b.d->InsertComponent(QStringLiteral("CButton"), b.doc().Root().name, QRect(8, 300, 75, 25));
        EXPECT_TRUE(b.d->Modified());
        b.d->SaveDesignerIntoClass();
        const FormObject saved = readFormText(b.cls.DesignBytes());
        const FormObject *kept = findBlock(saved, QLatin1String(t.block));
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(TDesignDocument::BoundsOf(*kept), TDesignDocument::BoundsOf(*written));

        // Moved by a spot between its items, it keeps its stored size at the new place.
        toolbar = viewAs<vcl::Toolbar>(b, t.block);
        QPoint bare(-1, -1);
        for (int x = toolbar->width() - 2; x > 0 && bare.x() < 0; --x) {
            if (!toolbar->childAt(x, toolbar->height() - 2))
                bare = QPoint(x, toolbar->height() - 2);
        }
        ASSERT_GE(bare.x(), 0);
        const QPoint from = onSurface(b, toolbar, bare);
        b.drag(from, from + QPoint(16, 40));
        const FormObject *moved = b.doc().Find(QLatin1String(t.block));
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(TDesignDocument::BoundsOf(*moved), TDesignDocument::BoundsOf(*written).translated(16, 40));
    }
}

// An aligned toolbar off a dock: the length its alignment stretches follows the form like any
// aligned control's, the other one stays as stored though the toolbar shows as large as its items;
// an unaligned one keeps both. Checked after another control changes and after the form is sized.
TEST(EngineViews, AlignedToolbarsFollowTheFormAlongTheirEdge)
{
    const struct {
        const char *align; // null: no alignment
        QRect stored;
        bool followsWidth;
        bool followsHeight;
    } cases[] = {
        {nullptr, QRect(8, 8, 833, 29), false, false},
        {"alTop", QRect(0, 0, 640, 29), true, false},
        {"alLeft", QRect(0, 0, 120, 420), false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.align ? c.align : "alNone");
        const QByteArray design = designWith("JohanVanTol__NHMFLMeasure__LogFileEdit.dfm", "ToolBar1", [&](FormObject &bar) {
            if (c.align)
                bar.setProperty(QStringLiteral("Align"), FormValue::identifier(QLatin1String(c.align)));
            bar.setProperty(QStringLiteral("Left"), FormValue::integerValue(c.stored.left()));
            bar.setProperty(QStringLiteral("Top"), FormValue::integerValue(c.stored.top()));
            bar.setProperty(QStringLiteral("Width"), FormValue::integerValue(c.stored.width()));
            bar.setProperty(QStringLiteral("Height"), FormValue::integerValue(c.stored.height()));
        });
        ASSERT_FALSE(design.isEmpty());
        DesignerBench b;
        load(b, design);
        auto *toolbar = viewAs<vcl::Toolbar>(b, "ToolBar1");
        ASSERT_NE(toolbar, nullptr);
        EXPECT_FALSE(b.d->Modified());
        // The toolbar shows its own length where no alignment stretches it, not the stored one.
        if (!c.followsWidth) {
            ASSERT_NE(toolbar->width(), c.stored.width());
        }
        if (!c.followsHeight) {
            ASSERT_NE(toolbar->height(), c.stored.height());
        }

        // Another control changes: the saved design has the toolbar as it was written.
        b.d->InsertComponent(QStringLiteral("CButton"), b.doc().Root().name, QRect(200, 300, 75, 25));
        b.d->SaveDesignerIntoClass();
        const FormObject saved = readFormText(b.cls.DesignBytes());
        const FormObject *kept = findBlock(saved, QStringLiteral("ToolBar1"));
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(TDesignDocument::BoundsOf(*kept), c.stored);

        // The form sized by its frame: the stretched length follows the form's client area.
        TDesignSurface *surface = b.d->DesignForm();
        const QPoint corner(surface->width() - 2, surface->height() - 2);
        designersupport::mouse(surface, QEvent::MouseButtonPress, corner, {});
        designersupport::mouse(surface, QEvent::MouseMove, corner + QPoint(40, 30), {});
        designersupport::mouse(surface, QEvent::MouseButtonRelease, corner + QPoint(40, 30), {});
        const QSize client(int(TDesignDocument::IntegerOf(b.doc().Root(), QStringLiteral("ClientWidth"))),
                           int(TDesignDocument::IntegerOf(b.doc().Root(), QStringLiteral("ClientHeight"))));
        ASSERT_NE(client.width(), 640);
        ASSERT_NE(client.height(), 420);
        QRect expected = c.stored;
        if (c.followsWidth)
            expected.setWidth(client.width());
        if (c.followsHeight)
            expected.setHeight(client.height());
        const FormObject *sized = b.doc().Find(QStringLiteral("ToolBar1"));
        ASSERT_NE(sized, nullptr);
        EXPECT_EQ(TDesignDocument::BoundsOf(*sized), expected);
    }
}

} // namespace
} // namespace engineviewstest
