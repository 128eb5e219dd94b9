// A server form class with a page control, a status bar and a docked toolbar: the user's click on a
// tab and on a toolbar button reach the class's methods, which answer through the status panel
// the client made.

#include "playfixture.h"

#include "runtime/controls/mbuttons.h"
#include "runtime/controls/mdock.h"
#include "runtime/controls/mstatusbar.h"
#include "runtime/controls/mtabs.h"

#include "runtime/engine/projectsteps.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSet>

namespace controlsplay_test {
namespace {

class ControlsPlayTest : public playtest::PlayTest {
protected:
    template <typename W>
    W *wrapperOf(const QByteArray &objectExpression)
    {
        return dynamic_cast<W *>(HandleRegistry::find(eval(objectExpression + QByteArrayLiteral(".Address")).toInt()));
    }
};

TEST_F(ControlsPlayTest, ClicksOnATabAndOnAToolbarButtonReachTheFormsMethods)
{
    defineFormClass(
        "Test.Controls", {"Pages", "General", "Details", "Status", "Panel1", "Dock", "Bar", "Go", "Clicks"},
        {{"%OnNew",
          "initvalue:%String",
          {" d ..SetMultiProperty($lb(\"Caption\",\"Width\",\"Height\",\"Visible\"),$lb(\"Controls\",400,300,\"True\"))",
           " s ..Clicks=0",
           " s ..Dock=##class(%TMDock).%New($lb(..Address,0))",
           " s ..Bar=##class(%TMToolbar).%New($lb(..Dock.Address,0))",
           " s ..Bar.Caption=\"Tools\"",
           " s ..Go=##class(%TMSpeedButton).%New($lb(..Bar.Address,0))",
           " d ..Go.SetMultiProperty($lb(\"Caption\",\"Width\",\"Height\",\"OnClick\"),$lb(\"Go\",40,22,$lb(%this,\"GoClick\")))",
           " s ..Status=##class(%TMStatusBar).%New($lb(..Address,0))",
           " s ..Panel1=..Status.Panels.Add()",
           " s ..Panel1.Text=\"Ready\",..Panel1.Width=150",
           " s ..Pages=##class(%TMPageControl).%New($lb(..Address,0))",
           " d ..Pages.SetMultiProperty($lb(\"Align\",\"OnChange\"),$lb(\"alClient\",$lb(%this,\"PageChange\")))",
           " s ..General=##class(%TMTabSheet).%New($lb(..Pages.Address,0))",
           " s ..General.Caption=\"General\"",
           " s ..Details=##class(%TMTabSheet).%New($lb(..Pages.Address,0))",
           " s ..Details.Caption=\"Details\"",
           " q 1"}},
         {"PageChange", "Args:%String",
          {" s ..Panel1.Text=$s(..Pages.ActivePage=+..Details:\"Details shown\",1:\"General shown\")", " q"}},
         {"GoClick", "Args:%String",
          {" s ..Clicks=..Clicks+1", " s ..Panel1.Text=\"Go \"_..Clicks_\" from \"_$li(Args,1)", " q"}}});
    EnsureApplication(*dm, dm.get());
    execute("s F=##class(Test.Controls).%New($lb(MApplication.Address,0))");
    auto *pages = wrapperOf<TMPageControl>("F.Pages");
    auto *go = wrapperOf<TMSpeedButton>("F.Go");
    auto *bar = wrapperOf<TMToolbar>("F.Bar");
    auto *status = wrapperOf<TMStatusBar>("F.Status");
    ASSERT_TRUE(pages && go && bar && status);
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('\n')).toStdString();

    // Built as asked: the panel the client made is the server's F.Panel1, the toolbar sits in the
    // dock, the button on the toolbar, the first page shows.
    ASSERT_EQ(status->Bar().count(), 1);
    EXPECT_EQ(status->Bar().panel(0)->text(), QStringLiteral("Ready"));
    EXPECT_EQ(eval("F.Status.Panels.Count"), "1");
    EXPECT_TRUE(bar->Toolbar().docked());
    EXPECT_EQ(eval("F.Bar.DockedTo"), eval("+F.Dock"));
    EXPECT_EQ(go->Button().parentWidget(), &bar->Toolbar());
    EXPECT_EQ(eval("F.Pages.ActivePage"), eval("+F.General"));
    QWidget *form = pages->Control()->window();
    ASSERT_TRUE(form->isVisible());
    // The page control takes what the dock and the status bar leave.
    EXPECT_EQ(pages->Control()->geometry().top(), bar->Toolbar().parentWidget()->geometry().bottom() + 1);
    EXPECT_EQ(pages->Control()->geometry().bottom() + 1, status->Control()->geometry().top());

    // A click on the second tab.
    vcl::TabBar *tabs = pages->Pages().tabBar();
    const QPointF at(tabs->tabRect(1).center());
    QMouseEvent press(QEvent::MouseButtonPress, at, tabs->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(tabs, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, tabs->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(tabs, &release);
    EXPECT_EQ(eval("F.Pages.ActivePage"), eval("+F.Details"));
    EXPECT_EQ(status->Bar().panel(0)->text(), QStringLiteral("Details shown"));

    // A click on the toolbar button.
    playtest::click(&go->Button());
    EXPECT_EQ(eval("F.Clicks"), "1");
    EXPECT_EQ(status->Bar().panel(0)->text(), QStringLiteral("Go 1 from ") + QString::fromLatin1(eval("+F.Go")));
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('\n')).toStdString();
    execute("d F.%Close() k F");
}

TEST_F(ControlsPlayTest, TheDemosControlsFormOpensFromItsMainFormWithEveryFamily)
{
    runDemo(QStringLiteral("Lovelace"));
    TMForm *main = formOf("DemoMain");
    ASSERT_NE(main, nullptr);
    main->Form()->show();
    playtest::click(widgetOf<QPushButton>("DemoMain.ButtonControls"));
    TMForm *controls = formOf("%DemoControls");
    ASSERT_NE(controls, nullptr);
    EXPECT_TRUE(controls->Form()->isVisible());
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('\n')).toStdString();
    QSet<QString> shown;
    for (TMComponent *wrapper : HandleRegistry::liveWrappers())
        shown << wrapper->ClassName();
    for (const char *name : {"TMCheckBox", "TMComboBox", "TMGroupBox", "TMMemo", "TMPanel", "TMRadioButton",
                             "TMRadioGroup", "TMTimer", "TMLabel", "TMBevel", "TMSplitter", "TMSpeedButton",
                             "TMTabControl", "TMPageControl", "TMTabSheet", "TMTabSet", "TMNoteBook", "TMPage",
                             "TMStatusBar", "TMStatusPanels", "TMStatusPanel", "TMGaugeAttrs", "TMDock", "TMToolbar",
                             "TMToolbarSep", "TMDateEdit", "TMNumberEdit"})
        EXPECT_TRUE(shown.contains(QString::fromLatin1(name))) << name;

    // Its toolbar and pages answer as the form's methods say.
    auto *save = wrapperOf<TMSpeedButton>("%DemoControls.BtnSave");
    auto *status = wrapperOf<TMStatusBar>("%DemoControls.Status");
    ASSERT_TRUE(save && status);
    playtest::click(&save->Button());
    EXPECT_EQ(status->Bar().panel(0)->text(), QStringLiteral("Saved Ada Lovelace"));
    EXPECT_EQ(eval("%DemoControls.Birthday.Date"), "-9153,0");
    auto *pages = wrapperOf<TMPageControl>("%DemoControls.Pages");
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(pages->Pages().pickTab(2));
    EXPECT_EQ(status->Bar().panel(0)->text(), QStringLiteral("Schedule"));
    // A second click shows the same form again.
    const int handle = controls->Handle();
    playtest::click(widgetOf<QPushButton>("DemoMain.ButtonControls"));
    EXPECT_EQ(formOf("%DemoControls")->Handle(), handle);
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace controlsplay_test
