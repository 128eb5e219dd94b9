// The form designer in the main window: the Design page holds the surface, the Object Inspector
// tab the inspector, the palette window the class buttons; Undo, Delete and the layout commands
// act on the design while the Design page is shown; leaving the page stores a changed design in
// its class, and Toggle Design Window goes there and back.

#include "ide/shell/mainform.h"

#include "ide/shell/tests/shelltestsupport.h"

#include "ide/designer/designerservice.h"
#include "platform/designer/designdialogs.h"

#include <QAction>
#include <QDockWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>

namespace {

using namespace shelltest;

class DesignerWiringTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        connected();
        form = std::make_unique<TMainForm>(*dm);
        form->SetClassWorkspace(&classes);
        form->FormShow();
        ASSERT_TRUE(waitUntil([&] { return form->isVisible(); }));
        classes.currentClass = S("Test.Designed");
        classes.formClasses = {S("Test.Designed")};
        form->ShowEditorPages(PageKind::Class);
    }
    void TearDown() override
    {
        TDesignDialogs::Exec = nullptr;
        form.reset();
        ShellTest::TearDown();
    }
    TFormDesigner &designer() { return form->Designer().Designer(); }

    // The design of a form class on the Design page, one component selected.
    // The window at the size of the pictures, with the palette, on the Design page of the design.
    TDesignSurface &showDesign(const QString &className, const QByteArray &design, const QString &selected)
    {
        TCacheClass &cls = designClass;
        form->resize(1180, 760);
        form->Command(S("miComponentPaletteToolbar"))->setChecked(true);
        cls.SetClassName(className);
        cls.IsForm = true;
        cls.Loaded = true;
        cls.SetDesignBytes(design);
        form->Design().LoadDesignIntoDesigner(&cls);
        form->SetCurrentEditorSheet(S("tsDesign"));
        designer().SelectComponents({selected});
        QApplication::processEvents();
        // Showing a design does not change it.
        EXPECT_FALSE(designer().Modified());
        return *designer().DesignForm();
    }

    CallLog log;
    RecordingClasses classes{log};
    // The class whose design showDesign shows.
    TCacheClass designClass;
    std::unique_ptr<TMainForm> form;
};

// Each named view shows on the surface, inside the form.
void expectShownInsideTheForm(TDesignSurface &surface, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        QWidget *view = surface.ViewOf(S(name));
        ASSERT_NE(view, nullptr) << name;
        EXPECT_TRUE(view->isVisibleTo(&surface)) << name;
        const QRect r(view->mapTo(&surface, QPoint(0, 0)), view->size());
        EXPECT_TRUE(surface.ClientArea()->geometry().contains(r)) << name;
    }
}

// The window (and the surface alone) as pictures, when KORVEL_SCREENSHOT (and
// KORVEL_SCREENSHOT_SURFACE) name files.
void saveScreenshots(TMainForm &f, TDesignSurface &surface)
{
    const QByteArray shot = qgetenv("KORVEL_SCREENSHOT");
    if (shot.isEmpty())
        return;
    QApplication::processEvents();
    EXPECT_TRUE(f.grab().save(QString::fromLocal8Bit(shot)));
    if (qEnvironmentVariableIsSet("KORVEL_SCREENSHOT_SURFACE"))
        surface.grab().save(qEnvironmentVariable("KORVEL_SCREENSHOT_SURFACE"));
}

TEST_F(DesignerWiringTest, ThePagesHoldTheDesignerAndThePaletteItsButtons)
{
    TMainForm &f = *form;
    auto *box = f.findChild<QScrollArea *>(S("DesignBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(f.EditorSheet(S("tsDesign"))->isAncestorOf(box));
    QWidget *oi = f.pcClasses->widget(int(TBrowserTab::ObjectInspector));
    EXPECT_TRUE(oi->isAncestorOf(designer().ObjectInspector()));
    EXPECT_NE(oi->findChild<QTabBar *>(S("tcObjectInspector")), nullptr);
    EXPECT_NE(oi->findChild<QTextBrowser *>(S("pnlDescription")), nullptr);
    EXPECT_EQ(f.tbCategories->text(), S("Standard"));
    EXPECT_EQ(f.pnlControls->findChildren<QToolButton *>().size(), 18);

    // Entering the Design page brings the Object Inspector tab up.
    f.SetCurrentEditorSheet(S("tsDesign"));
    EXPECT_EQ(f.CurrentBrowserTab(), TBrowserTab::ObjectInspector);
}

TEST_F(DesignerWiringTest, CommandsActOnTheDesignWhileItsPageIsShown)
{
    TMainForm &f = *form;
    TCacheClass cls;
    cls.SetClassName(S("Test.Designed"));
    cls.IsForm = true;
    cls.Loaded = true;
    f.Design().LoadDesignIntoDesigner(&cls);
    EXPECT_EQ(designer().CurrentClass(), &cls);
    f.SetCurrentEditorSheet(S("tsDesign"));
    const QString root = designer().Document().Root().name;
    designer().InsertComponent(S("CButton"), root, QRect(16, 16, 0, 0));
    designer().InsertComponent(S("CButton"), root, QRect(40, 60, 0, 0));
    EXPECT_TRUE(f.Command(S("miUndo"))->isEnabled());

    // Undo is the designer's here.
    f.Command(S("miUndo"))->trigger();
    EXPECT_EQ(designer().Document().ComponentNames(), QStringList{S("Button1")});
    // Align... opens the designer's dialog.
    designer().InsertComponent(S("CButton"), root, QRect(40, 60, 0, 0));
    designer().SelectComponents({S("Button1"), S("Button2")});
    TDesignDialogs::Exec = [](QDialog &dialog) {
        static_cast<TAlignDialog &>(dialog).SetHorizontal(THorzAlign::LeftSides);
        return int(QDialog::Accepted);
    };
    f.Command(S("miAlign"))->trigger();
    EXPECT_EQ(TDesignDocument::IntegerOf(*designer().Document().Find(S("Button2")), S("Left")), 16);
    // Delete deletes the selection.
    designer().SelectComponents({S("Button2")});
    f.Command(S("miDelete"))->trigger();
    EXPECT_EQ(designer().Document().ComponentNames(), QStringList{S("Button1")});
    EXPECT_TRUE(designer().Modified());

    // Leaving the page stores the changed design in its class.
    cls.Modified = false;
    f.SetCurrentEditorSheet(S("tsClass"));
    EXPECT_TRUE(cls.Modified);
    EXPECT_TRUE(cls.DesignBytes().contains("object Button1: CButton"));
    EXPECT_FALSE(designer().Modified());
    // Off the page, Undo is whatever the class workspace made of it.
    bool classUndo = false;
    f.SetCommandHandler(S("miUndoClick"), [&classUndo] { classUndo = true; });
    f.Command(S("miUndo"))->setEnabled(true);
    f.Command(S("miUndo"))->trigger();
    EXPECT_TRUE(classUndo);
    EXPECT_EQ(designer().Document().ComponentNames(), QStringList{S("Button1")});

    // Toggle Design Window: there, and back to the page it came from.
    f.Command(S("miDesignWindow"))->trigger();
    EXPECT_EQ(f.CurrentEditorSheet(), S("tsDesign"));
    f.Command(S("miDesignWindow"))->trigger();
    EXPECT_EQ(f.CurrentEditorSheet(), S("tsClass"));
    // A class that is no form hides the page, and the command does nothing.
    classes.formClasses.clear();
    f.ShowEditorPages(PageKind::Class);
    f.Command(S("miDesignWindow"))->trigger();
    EXPECT_EQ(f.CurrentEditorSheet(), S("tsClass"));
}

} // namespace

namespace {

using namespace shelltest;

// The Design page as a developer sees it with a small form of a dozen controls. With
// KORVEL_SCREENSHOT naming a file the window is also saved there (scripts/screenshot-designer.sh).
// A form of the controls the engine draws itself (docked toolbar, page control with its sheets,
// tab control, string grid, labels, status bar panels): each shows on the surface where the
// design puts it, inside the form.
TEST_F(DesignerWiringTest, DesignPageShowsTheEnginesOwnControls)
{
    const QByteArray design = "object DesignForm: TDesignForm\r\n"
                              "  Left = 0\r\n  Top = 0\r\n  Caption = 'Orders'\r\n"
                              "  ClientHeight = 330\r\n  ClientWidth = 600\r\n"
                              "  object Dock1: CDock\r\n    Left = 0\r\n    Top = 0\r\n    Width = 600\r\n    Height = 26\r\n"
                              "    object Toolbar1: CToolbar\r\n      Left = 0\r\n      Top = 0\r\n      Caption = 'Standard'\r\n"
                              "      DockPos = 0\r\n"
                              "      object SpeedButton1: CSpeedButton\r\n        Left = 0\r\n        Top = 0\r\n"
                              "        Width = 40\r\n        Height = 22\r\n        Caption = 'New'\r\n      end\r\n"
                              "      object SpeedButton2: CSpeedButton\r\n        Left = 40\r\n        Top = 0\r\n"
                              "        Width = 40\r\n        Height = 22\r\n        Caption = 'Open'\r\n      end\r\n"
                              "      object ToolbarSep1: CToolbarSep\r\n        Left = 80\r\n        Top = 0\r\n      end\r\n"
                              "      object SpeedButton3: CSpeedButton\r\n        Left = 86\r\n        Top = 0\r\n"
                              "        Width = 40\r\n        Height = 22\r\n        Caption = 'Print'\r\n      end\r\n"
                              "    end\r\n  end\r\n"
                              "  object PageControl1: CPageControl\r\n    Left = 8\r\n    Top = 34\r\n    Width = 300\r\n"
                              "    Height = 200\r\n    ActivePage = TabSheet1\r\n    TabOrder = 0\r\n"
                              "    object TabSheet1: CTabSheet\r\n      Caption = 'Customer'\r\n"
                              "      object Label1: CLabel\r\n        Left = 8\r\n        Top = 12\r\n        Width = 45\r\n"
                              "        Height = 13\r\n        Caption = '&Name:'\r\n      end\r\n"
                              "      object Edit1: CEdit\r\n        Left = 72\r\n        Top = 8\r\n        Width = 200\r\n"
                              "        Height = 21\r\n        TabOrder = 0\r\n        Text = 'Ada Lovelace'\r\n      end\r\n"
                              "      object Label2: CLabel\r\n        Left = 8\r\n        Top = 44\r\n        Width = 260\r\n"
                              "        Height = 40\r\n        AutoSize = False\r\n        Caption = 'Orders placed by the customer show on the next page.'\r\n"
                              "        WordWrap = True\r\n      end\r\n"
                              "    end\r\n"
                              "    object TabSheet2: CTabSheet\r\n      Caption = 'Orders'\r\n    end\r\n"
                              "    object TabSheet3: CTabSheet\r\n      Caption = 'Notes'\r\n    end\r\n"
                              "  end\r\n"
                              "  object TabControl1: CTabControl\r\n    Left = 316\r\n    Top = 34\r\n    Width = 276\r\n"
                              "    Height = 200\r\n    TabOrder = 1\r\n"
                              "    Tabs.Strings = (\r\n      'Day'\r\n      'Week'\r\n      'Month')\r\n    TabIndex = 1\r\n"
                              "    object StringGrid1: CStringGrid\r\n      Left = 8\r\n      Top = 30\r\n      Width = 260\r\n"
                              "      Height = 160\r\n      ColCount = 4\r\n      DefaultColWidth = 60\r\n      DefaultRowHeight = 18\r\n"
                              "      RowCount = 8\r\n      TabOrder = 0\r\n      ColWidths = (\r\n        24\r\n        80\r\n        70\r\n        60)\r\n"
                              "    end\r\n  end\r\n"
                              "  object Label3: CLabel\r\n    Left = 8\r\n    Top = 246\r\n    Width = 160\r\n    Height = 13\r\n"
                              "    Caption = 'Totals for the week'\r\n    Font.Charset = DEFAULT_CHARSET\r\n    Font.Color = clNavy\r\n"
                              "    Font.Height = -11\r\n    Font.Name = 'MS Sans Serif'\r\n    Font.Style = [fsBold]\r\n"
                              "    ParentFont = False\r\n  end\r\n"
                              "  object StatusBar1: CStatusBar\r\n    Left = 0\r\n    Top = 311\r\n    Width = 600\r\n    Height = 19\r\n"
                              "    Panels = <\r\n      item\r\n        Text = 'Ready'\r\n        Width = 200\r\n      end\r\n"
                              "      item\r\n        Alignment = taCenter\r\n        Text = '3 orders'\r\n        Width = 120\r\n      end\r\n"
                              "      item\r\n        Width = 50\r\n      end>\r\n  end\r\n"
                              "end\r\n";
    TDesignSurface &surface = showDesign(S("Sample.Orders"), design, S("StringGrid1"));
    expectShownInsideTheForm(surface, {"Toolbar1", "PageControl1", "Label1", "Edit1", "TabControl1", "StringGrid1", "Label3", "StatusBar1"});
    EXPECT_FALSE(surface.ViewOf(S("TabSheet2"))->isVisibleTo(&surface));

    saveScreenshots(*form, surface);
}

// A form of the panel, radio group, shapes, bevel, track and scroll bars, notebook, speed buttons,
// paint box, embedded-object container and a splitter between two panels, all the engine's own
// widgets: each shows where the design puts it, inside the form.
TEST_F(DesignerWiringTest, DesignPageShowsPanelsBarsAndShapes)
{
    const QByteArray design =
        "object DesignForm: TDesignForm\r\n"
        "  Left = 0\r\n  Top = 0\r\n  Caption = 'Settings'\r\n  ClientHeight = 330\r\n  ClientWidth = 600\r\n"
        "  object Panel1: CPanel\r\n    Left = 8\r\n    Top = 8\r\n    Width = 290\r\n    Height = 41\r\n"
        "    BevelInner = bvLowered\r\n    Caption = 'Printer: Office, tray 2'\r\n    TabOrder = 0\r\n  end\r\n"
        "  object RadioGroup1: CRadioGroup\r\n    Left = 8\r\n    Top = 56\r\n    Width = 150\r\n    Height = 97\r\n"
        "    Caption = 'Paper'\r\n    ItemIndex = 1\r\n    Items.Strings = (\r\n      'Letter'\r\n      'A4'\r\n"
        "      'Legal')\r\n    TabOrder = 1\r\n  end\r\n"
        "  object Bevel1: CBevel\r\n    Left = 168\r\n    Top = 60\r\n    Width = 130\r\n    Height = 93\r\n"
        "    Shape = bsFrame\r\n  end\r\n"
        "  object Shape1: CShape\r\n    Left = 180\r\n    Top = 72\r\n    Width = 48\r\n    Height = 48\r\n"
        "    Brush.Color = clYellow\r\n    Pen.Color = clNavy\r\n    Shape = stCircle\r\n  end\r\n"
        "  object Shape2: CShape\r\n    Left = 238\r\n    Top = 84\r\n    Width = 50\r\n    Height = 56\r\n"
        "    Brush.Color = clSkyBlue\r\n    Shape = stRoundRect\r\n  end\r\n"
        "  object TrackBar1: CTrackBar\r\n    Left = 8\r\n    Top = 160\r\n    Width = 290\r\n    Height = 33\r\n"
        "    Position = 6\r\n    TabOrder = 2\r\n  end\r\n"
        "  object ScrollBar1: CScrollBar\r\n    Left = 8\r\n    Top = 200\r\n    Width = 290\r\n    Height = 17\r\n"
        "    PageSize = 0\r\n    Position = 30\r\n    TabOrder = 3\r\n  end\r\n"
        "  object Notebook1: CNotebook\r\n    Left = 316\r\n    Top = 8\r\n    Width = 276\r\n    Height = 110\r\n"
        "    TabOrder = 4\r\n"
        "    object TPage\r\n      Left = 0\r\n      Top = 0\r\n      Caption = 'Default'\r\n"
        "      object Label1: CLabel\r\n        Left = 8\r\n        Top = 8\r\n        Width = 200\r\n        Height = 13\r\n"
        "        Caption = 'The notebook shows its first page.'\r\n      end\r\n"
        "      object Edit1: CEdit\r\n        Left = 8\r\n        Top = 32\r\n        Width = 180\r\n        Height = 21\r\n"
        "        TabOrder = 0\r\n        Text = 'Copies: 2'\r\n      end\r\n"
        "    end\r\n"
        "    object TPage\r\n      Left = 0\r\n      Top = 0\r\n      Caption = 'More'\r\n    end\r\n"
        "  end\r\n"
        "  object SpeedButton1: CSpeedButton\r\n    Left = 316\r\n    Top = 126\r\n    Width = 28\r\n    Height = 25\r\n"
        "    AllowAllUp = True\r\n    GroupIndex = 1\r\n    Down = True\r\n    Caption = 'B'\r\n    Flat = False\r\n  end\r\n"
        "  object SpeedButton2: CSpeedButton\r\n    Left = 344\r\n    Top = 126\r\n    Width = 28\r\n    Height = 25\r\n"
        "    AllowAllUp = True\r\n    GroupIndex = 2\r\n    Caption = 'I'\r\n    Flat = False\r\n  end\r\n"
        "  object PaintBox1: CPaintBox\r\n    Left = 316\r\n    Top = 160\r\n    Width = 130\r\n    Height = 57\r\n  end\r\n"
        "  object OleContainer1: COleContainer\r\n    Left = 456\r\n    Top = 126\r\n    Width = 136\r\n    Height = 91\r\n"
        "    TabOrder = 5\r\n  end\r\n"
        "  object Panel2: CPanel\r\n    Left = 8\r\n    Top = 228\r\n    Width = 584\r\n    Height = 94\r\n"
        "    BevelOuter = bvLowered\r\n    TabOrder = 6\r\n"
        "    object Panel3: CPanel\r\n      Left = 1\r\n      Top = 1\r\n      Width = 200\r\n      Height = 92\r\n"
        "      Align = alLeft\r\n      Caption = 'Queue'\r\n      TabOrder = 0\r\n    end\r\n"
        "    object Splitter1: CSplitter\r\n      Left = 201\r\n      Top = 1\r\n      Width = 6\r\n      Height = 92\r\n"
        "      Align = alLeft\r\n      Beveled = True\r\n    end\r\n"
        "    object Panel4: CPanel\r\n      Left = 207\r\n      Top = 1\r\n      Width = 376\r\n      Height = 92\r\n"
        "      Align = alClient\r\n      Caption = 'Preview'\r\n      TabOrder = 1\r\n    end\r\n"
        "  end\r\n"
        "end\r\n";
    TDesignSurface &surface = showDesign(S("Sample.Settings"), design, S("RadioGroup1"));
    expectShownInsideTheForm(surface, {"Panel1", "RadioGroup1", "Bevel1", "Shape1", "Shape2", "TrackBar1", "ScrollBar1",
                                       "Notebook1", "Label1", "Edit1", "SpeedButton1", "SpeedButton2", "PaintBox1",
                                       "OleContainer1", "Panel2", "Panel3", "Splitter1", "Panel4"});
    // The splitter lies between the two panels it divides.
    EXPECT_EQ(surface.ViewOf(S("Splitter1"))->x(), surface.ViewOf(S("Panel3"))->geometry().right() + 1);
    EXPECT_EQ(surface.ViewOf(S("Panel4"))->x(), surface.ViewOf(S("Splitter1"))->geometry().right() + 1);

    saveScreenshots(*form, surface);
}

// Scroll boxes, framed and plain, with the controls they hold, and a toolbar straight on the form:
// the engine's own widgets, each inside its box and the form, the design unchanged by the showing.
TEST_F(DesignerWiringTest, DesignPageShowsScrollBoxesWithTheirControls)
{
    const QByteArray design =
        "object DesignForm: TDesignForm\r\n"
        "  Left = 0\r\n  Top = 0\r\n  Caption = 'Delivery'\r\n  ClientHeight = 330\r\n  ClientWidth = 600\r\n"
        "  object Toolbar1: CToolbar\r\n    Left = 8\r\n    Top = 4\r\n    Width = 300\r\n    Height = 29\r\n"
        "    Caption = 'Delivery'\r\n"
        "    object SpeedButton1: CSpeedButton\r\n      Left = 0\r\n      Top = 0\r\n      Width = 48\r\n      Height = 22\r\n"
        "      Caption = 'Add'\r\n    end\r\n"
        "    object SpeedButton2: CSpeedButton\r\n      Left = 48\r\n      Top = 0\r\n      Width = 48\r\n      Height = 22\r\n"
        "      Caption = 'Remove'\r\n    end\r\n"
        "  end\r\n"
        "  object ScrollBox1: CScrollBox\r\n    Left = 8\r\n    Top = 40\r\n    Width = 290\r\n    Height = 180\r\n"
        "    TabOrder = 0\r\n"
        "    object Label1: CLabel\r\n      Left = 8\r\n      Top = 12\r\n      Width = 50\r\n      Height = 13\r\n"
        "      Caption = 'Street:'\r\n    end\r\n"
        "    object Edit1: CEdit\r\n      Left = 80\r\n      Top = 8\r\n      Width = 190\r\n      Height = 21\r\n"
        "      TabOrder = 0\r\n      Text = '12 Harbour Lane'\r\n    end\r\n"
        "    object Label2: CLabel\r\n      Left = 8\r\n      Top = 44\r\n      Width = 50\r\n      Height = 13\r\n"
        "      Caption = 'Town:'\r\n    end\r\n"
        "    object Edit2: CEdit\r\n      Left = 80\r\n      Top = 40\r\n      Width = 190\r\n      Height = 21\r\n"
        "      TabOrder = 1\r\n      Text = 'Port Ellen'\r\n    end\r\n"
        "    object CheckBox1: CCheckBox\r\n      Left = 80\r\n      Top = 76\r\n      Width = 150\r\n      Height = 17\r\n"
        "      Caption = 'Leave at the door'\r\n      TabOrder = 2\r\n    end\r\n"
        "    object Memo1: CMemo\r\n      Left = 8\r\n      Top = 104\r\n      Width = 262\r\n      Height = 64\r\n"
        "      Lines.Strings = (\r\n        'Ring twice.')\r\n      TabOrder = 3\r\n    end\r\n"
        "    object Label3: CLabel\r\n      Left = 8\r\n      Top = 186\r\n      Width = 50\r\n      Height = 13\r\n"
        "      Caption = 'Phone:'\r\n    end\r\n"
        "    object Edit3: CEdit\r\n      Left = 80\r\n      Top = 182\r\n      Width = 120\r\n      Height = 21\r\n"
        "      TabOrder = 4\r\n      Text = '01496 302118'\r\n    end\r\n"
        "  end\r\n"
        "  object ScrollBox2: CScrollBox\r\n    Left = 312\r\n    Top = 40\r\n    Width = 280\r\n    Height = 180\r\n"
        "    BorderStyle = bsNone\r\n    Color = clBtnFace\r\n    TabOrder = 1\r\n"
        "    object Panel1: CPanel\r\n      Left = 0\r\n      Top = 0\r\n      Width = 280\r\n      Height = 41\r\n"
        "      Align = alTop\r\n      Caption = 'Parcels'\r\n      TabOrder = 0\r\n    end\r\n"
        "    object Shape1: CShape\r\n      Left = 16\r\n      Top = 56\r\n      Width = 100\r\n      Height = 100\r\n"
        "      Brush.Color = clSkyBlue\r\n      Shape = stRoundRect\r\n    end\r\n"
        "    object Shape2: CShape\r\n      Left = 140\r\n      Top = 72\r\n      Width = 80\r\n      Height = 80\r\n"
        "      Brush.Color = clYellow\r\n      Pen.Color = clNavy\r\n      Shape = stCircle\r\n    end\r\n"
        "  end\r\n"
        "  object Button1: CButton\r\n    Left = 436\r\n    Top = 296\r\n    Width = 75\r\n    Height = 25\r\n"
        "    Caption = 'OK'\r\n    TabOrder = 2\r\n  end\r\n"
        "  object Button2: CButton\r\n    Left = 517\r\n    Top = 296\r\n    Width = 75\r\n    Height = 25\r\n"
        "    Caption = 'Cancel'\r\n    TabOrder = 3\r\n  end\r\n"
        "end\r\n";
    TDesignSurface &surface = showDesign(S("Sample.Delivery"), design, S("ScrollBox1"));
    expectShownInsideTheForm(surface, {"Toolbar1", "SpeedButton1", "ScrollBox1", "Label1", "Edit1", "Label2", "Edit2",
                                       "CheckBox1", "Memo1", "ScrollBox2", "Panel1", "Shape1", "Shape2", "Button1", "Button2"});
    // Each box holds its controls in its client area, which scrolls.
    auto clientOf = [&surface](const char *box) {
        auto *area = qobject_cast<QScrollArea *>(surface.ViewOf(S(box)));
        return area ? area->widget() : nullptr;
    };
    ASSERT_NE(clientOf("ScrollBox1"), nullptr);
    ASSERT_NE(clientOf("ScrollBox2"), nullptr);
    for (const char *name : {"Label1", "Edit1", "Memo1"})
        EXPECT_EQ(surface.ViewOf(S(name))->parentWidget(), clientOf("ScrollBox1")) << name;
    for (const char *name : {"Panel1", "Shape1"})
        EXPECT_EQ(surface.ViewOf(S(name))->parentWidget(), clientOf("ScrollBox2")) << name;
    // The first box's controls reach past its bottom: it shows its vertical bar, unscrolled, as the
    // played box does; the second's fit.
    auto *box1 = qobject_cast<QScrollArea *>(surface.ViewOf(S("ScrollBox1")));
    auto *box2 = qobject_cast<QScrollArea *>(surface.ViewOf(S("ScrollBox2")));
    EXPECT_TRUE(box1->verticalScrollBar()->isVisibleTo(box1));
    EXPECT_EQ(box1->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(box2->verticalScrollBar()->isVisibleTo(box2));
    EXPECT_FALSE(box2->horizontalScrollBar()->isVisibleTo(box2));

    saveScreenshots(*form, surface);
}

TEST_F(DesignerWiringTest, DesignPageWithADozenControlsFitsTheWindow)
{
    TMainForm &f = *form;
    f.resize(1180, 760);
    f.Command(S("miComponentPaletteToolbar"))->setChecked(true);
    TCacheClass cls;
    cls.SetClassName(S("Sample.Login"));
    cls.IsForm = true;
    cls.Loaded = true;
    f.Design().LoadDesignIntoDesigner(&cls);
    f.SetCurrentEditorSheet(S("tsDesign"));
    TFormDesigner &d = designer();
    const QString root = d.Document().Root().name;
    TInspectorModel &inspector = d.ObjectInspector()->Model();
    auto set = [&](const QString &name, const char *property, const QString &value) {
        d.SelectComponents({name});
        ASSERT_TRUE(inspector.SetValueText(inspector.IndexOf(S(property)).siblingAtColumn(1), value)) << property;
    };
    set(root, "Caption", S("Sign in"));
    set(root, "ClientWidth", S("432"));
    set(root, "ClientHeight", S("320"));
    const QString panel = d.InsertComponent(S("CPanel"), root, QRect(0, 0, 0, 0));
    set(panel, "Align", S("alTop"));
    set(panel, "Caption", S("Welcome back"));
    const struct {
        const char *cls;
        QRect at;
        const char *property;
        const char *value;
    } controls[] = {
        {"CLabel", QRect(16, 64, 0, 0), "Caption", "&Name:"},
        {"CEdit", QRect(96, 60, 161, 21), "Text", "ada"},
        {"CLabel", QRect(16, 96, 0, 0), "Caption", "&Password:"},
        {"CEdit", QRect(96, 92, 161, 21), "PasswordChar", "*"},
        {"CCheckBox", QRect(96, 124, 161, 17), "Caption", "&Remember me"},
        {"CComboBox", QRect(96, 152, 161, 21), "Text", "Sample"},
        {"CGroupBox", QRect(272, 56, 145, 121), "Caption", "Server"},
        {"CMemo", QRect(16, 184, 241, 49), "Color", "clInfoBk"},
        {"CButton", QRect(272, 192, 75, 25), "Caption", "OK"},
        {"CButton", QRect(352, 192, 75, 25), "Caption", "Cancel"},
        {"CStatusBar", QRect(), "SimplePanel", "True"},
        {"CMainMenu", QRect(90, 244, 0, 0), nullptr, nullptr},
        {"CTimer", QRect(272, 244, 0, 0), nullptr, nullptr},
    };
    for (const auto &c : controls) {
        const QString name = d.InsertComponent(S(c.cls), root, c.at);
        if (c.property)
            set(name, c.property, S(c.value));
    }
    const QString group = S("GroupBox1");
    d.InsertComponent(S("CRadioButton"), group, QRect(12, 24, 113, 17));
    d.InsertComponent(S("CRadioButton"), group, QRect(12, 52, 113, 17));
    set(S("RadioButton1"), "Checked", S("True"));
    d.SelectComponents({S("Button1")});
    QApplication::processEvents();

    // The whole form shows on the page, the inspector next to it with room for its values.
    auto *box = f.findChild<QScrollArea *>(S("DesignBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_GE(box->viewport()->width(), d.DesignForm()->width());
    EXPECT_GE(box->viewport()->height(), d.DesignForm()->height());
    for (const QString &name : d.Document().ComponentNames()) {
        const QRect r = d.DesignForm()->ComponentRect(name);
        if (!r.isNull()) {
            EXPECT_TRUE(d.DesignForm()->rect().contains(r)) << name.toStdString();
        }
    }
    QTreeView *rows = d.ObjectInspector()->View();
    EXPECT_TRUE(rows->isVisible());
    EXPECT_GT(rows->viewport()->width() - rows->columnWidth(0), 60);
    EXPECT_TRUE(f.tlbPallete->isVisible());

    saveScreenshots(f, *d.DesignForm());
}

} // namespace
