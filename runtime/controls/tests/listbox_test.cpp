// List boxes and check list boxes against the test server: owner drawing through the canvas,
// measuring, check states by name, hit testing, and who frees the list box.

#include "viewfixture.h"

#include "runtime/controls/mlistbox.h"

#include <QPointer>

namespace listbox_test {
namespace {

using viewtest::lb;

class ListBoxTest : public viewtest::ViewTest {
protected:
    void addLines(TMComponent &strings, std::initializer_list<const char *> lines)
    {
        for (const char *line : lines)
            serverCallback(lb({"rm", strings.Handle(), "Add", lb({line})}));
    }
};

TEST_F(ListBoxTest, OwnerDrawnItemsArePaintedByTheServerThroughTheCanvas)
{
    auto *box = create<TMListBox>("%TMListBox", "box");
    ASSERT_TRUE(box);
    box->BoxRef().resize(120, 100);
    addLines(*box->Items(), {"one", "two", "three"});
    serverCallback(lb({"sp", box->Handle(), "Style", "lbOwnerDrawFixed"}));
    serverCallback(lb({"sp", box->Handle(), "ItemHeight", 20}));
    serverCallback(lb({"sp", box->Handle(), "ItemIndex", 1}));
    const QByteArray brush = serverCallback(lb({"gp", box->Canvas()->Handle(), "Brush"}));
    dm->MCC()->Execute("s ^KRVT(\"canvas\")=" + QByteArray::number(box->Canvas()->Handle()) + ",^KRVT(\"brush\")=" + brush);
    // Item 0 red, the others blue; each call's index and state are kept.
    writeRoutine({
        "Draw(t,a) n i s i=$li(a,2),^KRVT(\"drawn\",i)=$li(a,4)",
        " s x=$$Callback^%ZQRVXD($lb(\"sp\",^KRVT(\"brush\"),\"Color\",$s(i=0:255,1:16711680)))",
        " s x=$$Callback^%ZQRVXD($lb(\"rm\",^KRVT(\"canvas\"),\"FillRect\",$lb($li(a,3)))) q 1",
    });
    bind(*box, "OnDrawItem", "Draw");
    const QImage shot = box->BoxRef().grab().toImage();
    const QRect first = ListToRect(call(*box, "ItemRect", lb({0})));
    const QRect second = ListToRect(call(*box, "ItemRect", lb({1})));
    EXPECT_EQ(first.height(), 20);
    // Rectangles are in the client area, inside the box's border.
    const QPoint client = box->BoxRef().viewport()->mapTo(&box->BoxRef(), QPoint(0, 0));
    EXPECT_EQ(QColor(shot.pixel(first.center() + client)), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(second.center() + client)), QColor(Qt::blue));
    EXPECT_EQ(global("^KRVT(\"drawn\",0)"), "");
    EXPECT_EQ(TCacheList(global("^KRVT(\"drawn\",1)")).GetPiece(1), "odSelected");
    EXPECT_EQ(dm->MCC()->Eval("$D(^KRVT(\"drawn\",2))"), "1");
    EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ListBoxTest, MeasuringKeepsTheProposedHeightUntilTheServerAnswers)
{
    auto *box = create<TMListBox>("%TMListBox", "box");
    addLines(*box->Items(), {"a", "b"});
    serverCallback(lb({"sp", box->Handle(), "Style", "lbOwnerDrawVariable"}));
    serverCallback(lb({"sp", box->Handle(), "ItemHeight", 17}));
    box->BoxRef().doItemsLayout();
    EXPECT_EQ(ListToRect(call(*box, "ItemRect", lb({1}))).height(), 17);
    writeRoutine({"Measure(t,a) s $li(a,3)=$s($li(a,2)=1:40,1:$li(a,3)) q 1"});
    bind(*box, "OnMeasureItem", "Measure");
    box->BoxRef().doItemsLayout();
    EXPECT_EQ(ListToRect(call(*box, "ItemRect", lb({0}))).height(), 17);
    EXPECT_EQ(ListToRect(call(*box, "ItemRect", lb({1}))).height(), 40);
}

TEST_F(ListBoxTest, CheckStatesGoByTheirExactNamesAndIndexesAreChecked)
{
    auto *box = create<TMCheckListBox>("%TMCheckListBox", "checks");
    addLines(*box->Items(), {"a", "b", "c"});
    serverCallback(lb({"sp", box->Handle(), "AllowGrayed", "True"}));
    const struct {
        const char *name;
        const char *state;
    } cases[] = {{"cbChecked", "cbChecked"}, {"cbGrayed", "cbGrayed"}, {"CBCHECKED", "cbUnchecked"},
                 {"cbgrayed", "cbUnchecked"}, {"", "cbUnchecked"}, {"cbUnchecked", "cbUnchecked"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        call(*box, "SetState", lb({1, c.name}));
        EXPECT_EQ(call(*box, "GetState", lb({1})), c.state);
        EXPECT_EQ(call(*box, "GetChecked", lb({1})), QByteArray(c.state) == "cbChecked" ? "True" : "False");
    }
    call(*box, "SetChecked", lb({2, "True"}));
    EXPECT_EQ(call(*box, "GetState", lb({2})), "cbChecked");
    // The user's click on a check box is reported; the program's changes are not.
    writeRoutine({"Click(t,a) s ^KRVT(\"clicks\")=$g(^KRVT(\"clicks\"))+1 q 1"});
    bind(*box, "OnClickCheck", "Click");
    call(*box, "SetChecked", lb({0, "True"}));
    EXPECT_EQ(global("^KRVT(\"clicks\")"), "");
    box->BoxRef().item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(global("^KRVT(\"clicks\")"), "1");
    // Indexes outside the list are errors of the control.
    for (const char *method : {"GetState", "GetChecked", "GetSelected", "ItemRect"}) {
        prompts->clearRecords();
        EXPECT_EQ(call(*box, method, lb({3})), "");
        ASSERT_EQ(promptTexts().size(), 1) << method;
        EXPECT_TRUE(promptTexts().first().contains(QStringLiteral("List index out of bounds (3)")));
    }
}

TEST_F(ListBoxTest, PointsSelectionsAndOwnership)
{
    auto *box = create<TMListBox>("%TMListBox", "box");
    box->BoxRef().resize(120, 200);
    addLines(*box->Items(), {"a", "b"});
    serverCallback(lb({"sp", box->Handle(), "MultiSelect", "True"}));
    const QRect item0 = ListToRect(call(*box, "ItemRect", lb({0})));
    EXPECT_EQ(TCacheList(call(*box, "ItemRect", lb({0}))).Count(), 4);
    EXPECT_EQ(call(*box, "ItemAtPos", lb({PointToList(item0.center()), "True"})), "0");
    // Below the last item: -1 for an existing item, else the count.
    EXPECT_EQ(call(*box, "ItemAtPos", lb({lb({5, 190}), "True"})), "-1");
    EXPECT_EQ(call(*box, "ItemAtPos", lb({lb({5, 190}), "False"})), "2");
    call(*box, "SetSelected", lb({1, "True"}));
    EXPECT_EQ(call(*box, "GetSelected", lb({1})), "True");
    EXPECT_EQ(serverCallback(lb({"gp", box->Handle(), "SelCount"})), "1");
    serverCallback(lb({"sp", box->Handle(), "SelCount", 5}));
    EXPECT_EQ(serverCallback(lb({"gp", box->Handle(), "SelCount"})), "1");

    // The window owns the list box: the wrapper's going leaves it; the server's close frees it.
    QPointer<QWidget> control = box->Control();
    EXPECT_EQ(control->parentWidget(), window->Control());
    delete box;
    EXPECT_FALSE(control.isNull());
    delete control.data();
    auto *closed = create<TMListBox>("%TMListBox", "closed");
    QPointer<QWidget> closedControl = closed->Control();
    serverCallback(lb({"co", closed->Handle()}));
    EXPECT_TRUE(closedControl.isNull());
}

} // namespace
} // namespace listbox_test
