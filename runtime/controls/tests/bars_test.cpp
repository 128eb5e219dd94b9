// Scroll bars, track bars and progress bars against the test server: every scroll action's code
// with the position the server answers, parameters set at once, page steps, and stepping.

#include "viewfixture.h"

#include "runtime/controls/mbars.h"

namespace bars_test {
namespace {

using viewtest::lb;

class BarsTest : public viewtest::ViewTest {
protected:
    // The scroll events the server has seen, "code:position" each.
    QStringList scrolls()
    {
        QStringList seen;
        const int n = global("^KRVT(\"n\")").toInt();
        for (int i = 1; i <= n; ++i)
            seen << QString::fromLatin1(global("^KRVT(\"s\"," + QByteArray::number(i) + ")"));
        dm->MCC()->Execute("k ^KRVT(\"s\"),^KRVT(\"n\")");
        return seen;
    }
};

TEST_F(BarsTest, EveryScrollActionSendsItsCodeAndTheServerMayMoveTheBox)
{
    auto *wrapper = create<TMScrollBar>("%TMScrollBar", "bar");
    ASSERT_TRUE(wrapper);
    vcl::ScrollBar &bar = wrapper->BarRef();
    call(*wrapper, "SetParams", lb({10, 0, 100}));
    serverCallback(lb({"sp", wrapper->Handle(), "LargeChange", 20}));
    // A drag answered with 40 moves the box there; everything else keeps what was proposed.
    writeRoutine({"Scroll(t,a) s ^KRVT(\"s\",$i(^KRVT(\"n\")))=$li(a,2)_\":\"_$li(a,3) s:$li(a,2)=\"scTrack\" $li(a,3)=40 q 1"});
    bind(*wrapper, "OnScroll", "Scroll");

    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
    bar.triggerAction(QAbstractSlider::SliderToMaximum);
    bar.triggerAction(QAbstractSlider::SliderToMinimum);
    bar.triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(scrolls(), (QStringList{"scPageDown:30", "scLineUp:29", "scBottom:100", "scTop:0", "scPageUp:0"}));
    EXPECT_EQ(get(*wrapper, "Position"), "0");

    bar.setSliderDown(true);
    bar.setSliderPosition(70);
    EXPECT_EQ(get(*wrapper, "Position"), "40");
    bar.setSliderDown(false);
    EXPECT_EQ(scrolls(), (QStringList{"scTrack:70", "scPosition:40", "scEndScroll:40"}));
    EXPECT_EQ(get(*wrapper, "Position"), "40");

    // Without a binding the box goes where the control proposed.
    serverCallback(lb({"se", wrapper->Handle(), "OnScroll", "", ""}));
    bar.setSliderDown(true);
    bar.setSliderPosition(70);
    bar.setSliderDown(false);
    EXPECT_EQ(get(*wrapper, "Position"), "70");
    EXPECT_TRUE(scrolls().isEmpty());
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(BarsTest, ParametersStepsAndPagesOfTheScrollBar)
{
    auto *wrapper = create<TMScrollBar>("%TMScrollBar", "bar");
    vcl::ScrollBar &bar = wrapper->BarRef();
    call(*wrapper, "SetParams", lb({5, 0, 10}));
    EXPECT_EQ(get(*wrapper, "Position"), "5");
    EXPECT_EQ(get(*wrapper, "Min"), "0");
    EXPECT_EQ(get(*wrapper, "Max"), "10");
    // A minimum above the maximum is refused and changes nothing.
    call(*wrapper, "SetParams", lb({1, 9, 3}));
    EXPECT_EQ(promptTexts().size(), 1);
    EXPECT_EQ(get(*wrapper, "Max"), "10");
    // The page step written is the one the next page click takes.
    serverCallback(lb({"sp", wrapper->Handle(), "LargeChange", 3}));
    EXPECT_EQ(get(*wrapper, "LargeChange"), "3");
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(get(*wrapper, "Position"), "8");
    serverCallback(lb({"sp", wrapper->Handle(), "SmallChange", 2}));
    bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(get(*wrapper, "Position"), "6");
    // A page size keeps the position below Max - PageSize + 1.
    serverCallback(lb({"sp", wrapper->Handle(), "PageSize", 4}));
    serverCallback(lb({"sp", wrapper->Handle(), "Position", 10}));
    EXPECT_EQ(get(*wrapper, "Position"), "7");
    // The change event follows the position.
    writeRoutine({"Change(t,a) s ^KRVT(\"changes\")=$g(^KRVT(\"changes\"))+1 q 1"});
    bind(*wrapper, "OnChange", "Change");
    serverCallback(lb({"sp", wrapper->Handle(), "Position", 2}));
    EXPECT_EQ(global("^KRVT(\"changes\")"), "1");
    // Turning the bar turns its size.
    const QSize before = bar.size();
    serverCallback(lb({"sp", wrapper->Handle(), "Kind", "sbVertical"}));
    EXPECT_EQ(bar.orientation(), Qt::Vertical);
    EXPECT_EQ(bar.size(), before.transposed());
}

TEST_F(BarsTest, ProgressAndTrackBars)
{
    auto *progress = create<TMProgressBar>("%TMProgressBar", "progress");
    serverCallback(lb({"sp", progress->Handle(), "Max", 50}));
    serverCallback(lb({"sp", progress->Handle(), "Position", 20}));
    call(*progress, "StepBy", lb({"many"}));
    EXPECT_EQ(get(*progress, "Position"), "20");
    call(*progress, "StepBy", lb({45}));
    EXPECT_EQ(get(*progress, "Position"), "50"); // a delta stops at Max
    serverCallback(lb({"sp", progress->Handle(), "Step", 15}));
    serverCallback(lb({"sp", progress->Handle(), "Position", 40}));
    call(*progress, "StepIt");
    EXPECT_EQ(get(*progress, "Position"), "5"); // a step past Max starts again from Min
    serverCallback(lb({"sp", progress->Handle(), "Position", 99}));
    EXPECT_EQ(get(*progress, "Position"), "50");

    auto *track = create<TMTrackBar>("%TMTrackBar", "track");
    writeRoutine({"Change(t,a) s ^KRVT(\"changes\")=$g(^KRVT(\"changes\"))+1 q 1"});
    bind(*track, "OnChange", "Change");
    serverCallback(lb({"sp", track->Handle(), "Position", 4}));
    EXPECT_EQ(global("^KRVT(\"changes\")"), "1");
    serverCallback(lb({"sp", track->Handle(), "TickStyle", "tsManual"}));
    call(*track, "SetTick", lb({3}));
    call(*track, "SetTick", lb({"x"}));
    EXPECT_EQ(track->BarRef().manualTicks(), (QList<int>{3, 0}));
    serverCallback(lb({"sp", track->Handle(), "SelStart", 2}));
    serverCallback(lb({"sp", track->Handle(), "SelEnd", 6}));
    EXPECT_EQ(get(*track, "SelEnd"), "6");
    EXPECT_EQ(get(*track, "TickStyle"), "tsManual");
}

} // namespace
} // namespace bars_test
