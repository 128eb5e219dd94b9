// The form designer in the main window: the Design page holds the surface, the Object Inspector
// tab the inspector, the palette window the class buttons; Undo, Delete and the layout commands
// act on the design while the Design page is shown; leaving the page stores a changed design in
// its class, and Toggle Design Window goes there and back.

#include "ide/shell/mainform.h"

#include "ide/shell/tests/shelltestsupport.h"

#include "ide/designer/designerservice.h"
#include "platform/designer/designdialogs.h"

#include <QAction>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>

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
