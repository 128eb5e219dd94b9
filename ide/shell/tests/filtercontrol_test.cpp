// The filter bar on its own: which user actions and setters raise OnApplyFilter, how often and
// with what, and its sorted history.

#include "ide/shell/tests/shelltestsupport.h"
#include "ide/workbench/filtercontrol.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace filtercontrol_test {
namespace {

using shelltest::S;

class FilterBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(haveWidgetApplication());
        bar = std::make_unique<TFilterControl>();
        bar->OnApplyFilter = [this](TFilterControl *sender, const QString &filter, bool active) {
            EXPECT_EQ(sender, bar.get());
            events.append(filter + (active ? S(" on") : S(" off")));
        };
    }

    void typeAndEnter(const QString &text)
    {
        bar->combo()->setEditText(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(bar->combo()->lineEdit(), &press);
    }
    void pickHistory(const QString &entry)
    {
        const int index = bar->combo()->findText(entry);
        ASSERT_GE(index, 0);
        bar->combo()->setCurrentIndex(index);
        Q_EMIT bar->combo()->activated(index);
    }

    std::unique_ptr<TFilterControl> bar;
    QStringList events;
};

} // namespace
} // namespace filtercontrol_test

using filtercontrol_test::FilterBarTest;
using shelltest::S;

TEST_F(FilterBarTest, EnterSwitchesOnAndAppliesOnceAndOnlyWhenSomethingChanged)
{
    EXPECT_FALSE(bar->Active());
    EXPECT_EQ(bar->Filter(), QString());
    typeAndEnter(S("A*;B*"));
    EXPECT_EQ(events, QStringList{S("A*;B* on")});
    EXPECT_TRUE(bar->Active());
    EXPECT_TRUE(bar->button()->isChecked());
    EXPECT_EQ(bar->Filter(), S("A*;B*"));

    typeAndEnter(S("A*;B*"));
    EXPECT_EQ(events.size(), 1);
    typeAndEnter(S("C?"));
    EXPECT_EQ(events, (QStringList{S("A*;B* on"), S("C? on")}));
}

TEST_F(FilterBarTest, TheButtonSwitchesTheFilterBothWays)
{
    bar->SetFilter(S("*.MAC"));
    bar->button()->click();
    bar->button()->click();
    EXPECT_EQ(events, (QStringList{S("*.MAC on"), S("*.MAC off")}));
    EXPECT_FALSE(bar->Active());
    EXPECT_FALSE(bar->button()->isChecked());
}

TEST_F(FilterBarTest, SettersApplyTheTextOnlyWhileTheFilterIsOn)
{
    struct Step {
        const char *what;
        std::function<void(TFilterControl &)> step;
        int newEvents;
    };
    const Step steps[] = {
        {"text while off", [](TFilterControl &b) { b.SetFilter(S("X*")); }, 0},
        {"switch off while off", [](TFilterControl &b) { b.SetActive(false); }, 0},
        {"switch on", [](TFilterControl &b) { b.SetActive(true); }, 1},
        {"switch on again", [](TFilterControl &b) { b.SetActive(true); }, 0},
        {"same text while on", [](TFilterControl &b) { b.SetFilter(S("X*")); }, 0},
        {"new text while on", [](TFilterControl &b) { b.SetFilter(S("Y*")); }, 1},
        {"switch off", [](TFilterControl &b) { b.SetActive(false); }, 1},
    };
    for (const Step &s : steps) {
        const qsizetype before = events.size();
        s.step(*bar);
        EXPECT_EQ(events.size() - before, s.newEvents) << s.what;
    }
    EXPECT_EQ(events, (QStringList{S("X* on"), S("Y* on"), S("Y* off")}));
    // The box and the button show the state the setters made.
    EXPECT_EQ(bar->combo()->currentText(), S("Y*"));
    EXPECT_FALSE(bar->button()->isChecked());
}

TEST_F(FilterBarTest, PickingAHistoryEntryTakesItAndAppliesItWhileOn)
{
    for (const char *entry : {"b*", "A*", "*", "B*", "c*"})
        bar->AddHistory(S(entry));
    // Sorted without regard to letter case; "B*" was there as "b*".
    EXPECT_EQ(bar->History(), (QStringList{S("*"), S("A*"), S("b*"), S("c*")}));

    pickHistory(S("A*"));
    EXPECT_EQ(bar->Filter(), S("A*"));
    EXPECT_TRUE(events.isEmpty());
    bar->SetActive(true);
    pickHistory(S("c*"));
    EXPECT_EQ(events, (QStringList{S("A* on"), S("c* on")}));

    bar->combo()->setEditText(S("typing"));
    bar->ClearHistory();
    EXPECT_TRUE(bar->History().isEmpty());
    EXPECT_EQ(bar->combo()->currentText(), S("typing"));
    EXPECT_EQ(bar->Filter(), S("c*"));
}
