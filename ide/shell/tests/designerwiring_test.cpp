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

    CallLog log;
    RecordingClasses classes{log};
    std::unique_ptr<TMainForm> form;
};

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

    const QByteArray shot = qgetenv("KORVEL_SCREENSHOT");
    if (!shot.isEmpty()) {
        QApplication::processEvents();
        EXPECT_TRUE(f.grab().save(QString::fromLocal8Bit(shot)));
        if (qEnvironmentVariableIsSet("KORVEL_SCREENSHOT_SURFACE"))
            d.DesignForm()->grab().save(qEnvironmentVariable("KORVEL_SCREENSHOT_SURFACE"));
    }
}

} // namespace
