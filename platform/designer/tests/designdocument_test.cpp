// The designer's document and inspector model without any class of the system: a client that
// knows a few made-up classes stands for the registry. What is checked here is the document's
// own bookkeeping (refusals that leave the design untouched, the undo list, orders, the layout
// arithmetic) and the inspector model's handling of rows.

#include "platform/designer/designdocument.h"
#include "platform/designer/designlayout.h"
#include "platform/designer/objectinspector.h"
#include "platform/designer/formtext.h"

#include "core/prompts.h"

#include <gtest/gtest.h>

namespace designdocumenttest {
namespace {

QString S(const char *t) { return QString::fromLatin1(t); }

// Controls "XBox" (a container) and "XButton", the glyph component "XTimer"; a name "Reserved"
// the code refuses.
class FakeClient : public IDesignerClient {
public:
    QStringList told;
    bool IsKnownClass(const QString &c) const override { return c == S("XBox") || c == S("XButton") || c == S("XTimer"); }
    bool IsControl(const QString &c) const override { return c != S("XTimer"); }
    bool IsContainer(const FormObject &b) const override { return b.className == S("XBox") || b.className == S("XForm"); }
    bool AcceptsChild(const FormObject &p, const QString &c) const override
    {
        return IsControl(c) ? IsContainer(p) : p.className == S("XForm");
    }
    QSize DefaultSize(const QString &) const override { return QSize(50, 20); }
    bool IsReference(const FormObject &, const QString &path) const override { return path == S("Link"); }
    QWidget *CreateView(const FormObject &, QWidget *) override { return nullptr; }
    void UpdateView(QWidget *, const FormObject &, const QList<const FormObject *> &) override {}
    QPixmap Glyph(const QString &) const override { return QPixmap(); }
    QString Caption(const FormObject &c) const override { return c.name; }
    void ComponentInserted(const QString &name, const QString &) override
    {
        if (name.startsWith(S("Reserved")))
            throw EDravexUserError(S("refused"));
        told << S("+") + name;
    }
    void ComponentDeleted(const QString &name, const QString &) override { told << S("-") + name; }
    void ComponentRenamed(const QString &o, const QString &, const QString &n) override
    {
        if (n == S("Reserved"))
            throw EDravexUserError(S("refused"));
        told << o + S(">") + n;
    }
};

FormObject root()
{
    FormObject r;
    r.name = S("Form");
    r.className = S("XForm");
    return r;
}

class DocumentTest : public ::testing::Test {
protected:
    FakeClient client;
    TDesignDocument doc{client};
    void SetUp() override { doc.SetRoot(root()); }
};

TEST_F(DocumentTest, RefusalsLeaveTheDesignAndTheUndoListAlone)
{
    doc.InsertComponent(S("XButton"), S("Form"), QRect(1, 2, 0, 0));
    const QByteArray before = doc.DesignText();
    EXPECT_EQ(doc.UndoCaption(), S("Insert Button1"));
    // A class the client does not know, a child the parent may not hold, a refused name.
    EXPECT_THROW(doc.InsertComponent(S("XNothing"), S("Form"), QRect()), EDesignError);
    EXPECT_THROW(doc.InsertComponent(S("XButton"), S("Button1"), QRect()), EDesignError);
    EXPECT_THROW(doc.RenameComponent(S("Button1"), S("Reserved")), EDravexUserError);
    // An edit that fails half-way leaves nothing behind.
    EXPECT_THROW(doc.Edit(S("half"), [](FormObject &r) {
        r.children.clear();
        throw EDesignError(S("stop"));
    }), EDesignError);
    EXPECT_EQ(doc.DesignText(), before);
    EXPECT_EQ(doc.UndoCaption(), S("Insert Button1"));
    // A change that changes nothing is no undo step.
    doc.SetProperty({S("Button1")}, S("Left"), FormValue::integerValue(1));
    EXPECT_EQ(doc.UndoCaption(), S("Insert Button1"));
    EXPECT_EQ(client.told, QStringList{S("+Button1")});
}

TEST_F(DocumentTest, NamesReferencesAndTheirUndo)
{
    doc.InsertComponent(S("XTimer"), S("Form"), QRect(5, 6, 0, 0));
    doc.InsertComponent(S("XButton"), S("Form"), QRect());
    doc.SetProperty({S("Button1")}, S("Link"), FormValue::identifier(S("Timer1")));
    // A glyph component keeps only its place; a control without a size takes the default.
    EXPECT_EQ(doc.Find(S("Timer1"))->findProperty(S("Width")), nullptr);
    EXPECT_EQ(TDesignDocument::BoundsOf(*doc.Find(S("Button1"))), QRect(0, 0, 50, 20));

    doc.RenameComponent(S("timer1"), S("Clock"));
    EXPECT_EQ(doc.Find(S("Button1"))->findProperty(S("Link"))->value.text, S("Clock"));
    doc.DeleteComponents({S("Clock")});
    EXPECT_EQ(doc.Find(S("Button1"))->findProperty(S("Link")), nullptr);
    // Undoing the deletion and the rename tells the client the names that come and go.
    client.told.clear();
    doc.Undo();
    doc.Undo();
    EXPECT_EQ(client.told, (QStringList{S("+Clock"), S("-Clock"), S("+Timer1")}));
    EXPECT_EQ(doc.Find(S("Button1"))->findProperty(S("Link"))->value.text, S("Timer1"));
    doc.Redo();
    EXPECT_NE(doc.Find(S("Clock")), nullptr);
    // A new step forgets what could be redone.
    doc.InsertComponent(S("XButton"), S("Form"), QRect());
    EXPECT_FALSE(doc.CanRedo());
}

TEST_F(DocumentTest, OrdersAndTheUndoLimit)
{
    for (int i = 0; i < 3; ++i) {
        doc.InsertComponent(S("XTimer"), S("Form"), QRect());
        doc.InsertComponent(S("XButton"), S("Form"), QRect());
    }
    // The timers change places among themselves; the buttons stay where they are.
    doc.SetChildOrder(S("Form"), {S("Timer3"), S("Timer1"), S("Timer2")});
    QStringList order;
    for (const FormObject &c : doc.Root().children)
        order << c.name;
    EXPECT_EQ(order, (QStringList{S("Timer3"), S("Button1"), S("Timer1"), S("Button2"), S("Timer2"), S("Button3")}));
    doc.BringToFront({S("Timer3")});
    doc.SendToBack({S("Button3")});
    EXPECT_EQ(doc.Root().children.front().name, S("Button3"));
    EXPECT_EQ(doc.Root().children.back().name, S("Timer3"));

    for (int i = 0; i < TDesignDocument::UndoLimit + 10; ++i)
        doc.SetProperty({S("Button1")}, S("Left"), FormValue::integerValue(i + 100));
    int steps = 0;
    while (doc.CanUndo()) {
        doc.Undo();
        ++steps;
    }
    EXPECT_EQ(steps, TDesignDocument::UndoLimit);
    EXPECT_EQ(TDesignDocument::IntegerOf(*doc.Find(S("Button1")), S("Left")), 109);
}

TEST(DesignLayout, AlignSizeScaleAndGrid)
{
    const TNamedRects items = {{S("A"), QRect(10, 10, 40, 20)}, {S("B"), QRect(30, 50, 20, 30)}, {S("C"), QRect(100, 90, 60, 10)}};
    QHash<QString, QRect> r = AlignRects(items, THorzAlign::RightSides, TVertAlign::Centers, QSize(300, 200));
    EXPECT_EQ(r.value(S("B")), QRect(30, 5, 20, 30));
    EXPECT_EQ(r.value(S("C")), QRect(-10, 15, 60, 10));
    r = AlignRects(items, THorzAlign::SpaceEqually, TVertAlign::CenterInWindow, QSize(300, 200));
    EXPECT_EQ(r.value(S("A")).left(), 10);
    EXPECT_EQ(r.value(S("B")).left(), 65);  // 150 across, 120 of controls: 15 between each
    EXPECT_EQ(r.value(S("C")).left(), 100);
    EXPECT_EQ(r.value(S("B")).top(), 85);
    r = SizeRects(items, TSizeAdjust::ShrinkToSmallest, 0, TSizeAdjust::Value, 12);
    EXPECT_EQ(r.value(S("C")).size(), QSize(20, 12));
    r = ScaleRects(items, 150);
    EXPECT_EQ(r.value(S("B")), QRect(45, 75, 30, 45));
    EXPECT_EQ(ScaleRects(items, 1000).value(S("A")), QRect(40, 40, 160, 80)); // 400% at most
    EXPECT_EQ(AlignToGridRects(items, 8).value(S("C")).topLeft(), QPoint(104, 88));
}

// Rows for the model: a value kept in the row, a list that cycles, a row that refuses.
class Row : public TPropertyEditor {
public:
    Row(QString name, QStringList values, std::function<void()> onSet = {})
        : FName(std::move(name)), FValues(std::move(values)), FOnSet(std::move(onSet)) {}
    QString Name() const override { return FName; }
    unsigned Attributes() const override { return FValues.isEmpty() ? 0u : paValueList; }
    QString GetValue() const override { return FValue; }
    QStringList GetValues() const override { return FValues; }
    void SetValue(const QString &text) override
    {
        if (text == S("bad"))
            throw EDravexUserError(S("Invalid property value"));
        FValue = text;
        if (FOnSet)
            FOnSet();
    }

private:
    QString FName;
    QStringList FValues;
    std::function<void()> FOnSet;
    QString FValue;
};

TEST(InspectorModel, SettingCyclingRefusingAndRowsExchangedWhileSetting)
{
    TObjectInspector inspector;
    TInspectorModel &model = inspector.Model();
    QStringList changed, failed;
    QObject::connect(&model, &TInspectorModel::ValueChanged, [&](const QString &n, const QString &) { changed << n; });
    QObject::connect(&model, &TInspectorModel::EditFailed, [&](const QString &m) { failed << m; });
    auto silent = std::make_unique<SilentUserPrompts>();
    SilentUserPrompts *prompts = silent.get();
    ScopedUserPrompts scoped(std::move(silent));

    bool exchange = false;
    std::vector<std::unique_ptr<TPropertyEditor>> rows;
    rows.push_back(std::make_unique<Row>(S("Style"), QStringList{S("a"), S("b"), S("c")}));
    rows.push_back(std::make_unique<Row>(S("Name"), QStringList(), [&] {
        // Setting this row asks for new rows (as a rename changes the selection).
        if (exchange) {
            std::vector<std::unique_ptr<TPropertyEditor>> next;
            next.push_back(std::make_unique<Row>(S("Other"), QStringList()));
            model.SetEditors(std::move(next));
        }
    }));
    inspector.SetEditors(std::move(rows));
    ASSERT_EQ(model.rowCount(), 2);

    const QModelIndex style = model.IndexOf(S("Style")).siblingAtColumn(1);
    EXPECT_TRUE(model.RunActivate(style));
    EXPECT_EQ(style.data().toString(), S("a"));
    EXPECT_TRUE(model.RunActivate(style));
    EXPECT_TRUE(model.RunActivate(style));
    EXPECT_TRUE(model.RunActivate(style));
    EXPECT_EQ(style.data().toString(), S("a"));
    EXPECT_FALSE(model.SetValueText(style, S("bad")));
    EXPECT_EQ(failed, QStringList{S("Invalid property value")});
    EXPECT_EQ(prompts->records().size(), 1);
    EXPECT_EQ(style.data().toString(), S("a"));
    EXPECT_EQ(changed.size(), 4);

    // Rows asked for while a value is set take over once it is set.
    exchange = true;
    EXPECT_TRUE(model.SetValueText(model.IndexOf(S("Name")).siblingAtColumn(1), S("x")));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), S("Other"));
    // The veto keeps a row from being set.
    model.EditAllowed = [](const TPropertyEditor &) { return false; };
    EXPECT_FALSE(model.SetValueText(model.index(0, 1), S("y")));
    EXPECT_EQ(model.index(0, 1).data().toString(), QString());
}

} // namespace
} // namespace designdocumenttest
