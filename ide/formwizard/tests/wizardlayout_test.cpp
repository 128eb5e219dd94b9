// The wizard's layout and code with captions six pixels a character and thirteen high: the
// form's width rule, rows and button steps, the lines of LoadObjectData and SaveObjectData for
// every kind of control, and the names controls fall back to.

#include "ide/formwizard/tests/wizardtesting.h"
#include "ide/formwizard/wizardlayout.h"

#include "ide/designer/designstream.h"

#include <gtest/gtest.h>

namespace wizardlayout_test {
namespace {

// Makes a plain field as the wizard's pages would hand it over, with the path as its caption.
std::shared_ptr<TPropData> field(const QString &path, int width = 121)
{
    auto f = std::make_shared<TPropData>();
    f->Path = path;
    // The last part of the path: Home.Street gives Street, and a path without a dot gives itself.
    f->PropertyName = path.section(QLatin1Char('.'), -1);
    f->DisplayName = path;
    f->DisplayWidth = width;
    return f;
}

// Without sub-fields the group stands for a plain list; with them it becomes a list view or a
// grid. Each sub-field is 60 wide, while the group keeps the default 121.
std::shared_ptr<TPropData> group(const QString &name, const QStringList &subs = {})
{
    auto g = field(name);
    g->IsGroup = true;
    for (const QString &s : subs)
        g->SubFields.append(field(s, 60));
    return g;
}

// Looks at direct children and returns the first match. The pointer leads into the form passed in,
// so that form must stay alive and unchanged while it is used.
const FormObject *child(const FormObject &form, const QString &name)
{
    for (const FormObject &c : form.children) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

// A missing property gives -1, so the comparison in the test fails instead of the test crashing.
qint64 num(const FormObject &form, const char *property)
{
    const FormProperty *p = form.findProperty(QLatin1String(property));
    return p ? p->value.integer : -1;
}

// A missing control gives a point no layout uses, which makes the failure message easy to
// recognise.
QPoint at(const FormObject &form, const QString &name)
{
    const FormObject *c = child(form, name);
    return c ? QPoint(int(num(*c, "Left")), int(num(*c, "Top"))) : QPoint(-999, -999);
}

class Layout : public testing::Test {
protected:
    // Lays out the fields under the current options and keeps the code of both methods for the
    // test to compare. A new builder is made for each call, so options changed between calls take
    // effect and names taken in an earlier form are free again.
    FormObject build(const TPropDataList &fields)
    {
        TWizardBuilder b(metrics, options);
        FormObject form = b.BuildForm(fields, QStringLiteral("Test.Form"));
        // The code is asked for after BuildForm, since its lines name the controls that the layout
        // has created.
        load = b.LoadCode();
        save = b.SaveCode();
        // Every form built here must also pass the design check without a message. EXPECT is used
        // because ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(CheckDesign(form), QStringList());
        return form;
    }
    wizardtest::FixedMetrics metrics;
    TWizardOptions options;
    QStringList load, save;
};

TEST_F(Layout, FormWidthFollowsTheWidestFieldAndFormButtonsStep79Pixels)
{
    struct Case {
        const char *name;
        int width;      // the field's display width
        int labelTop;   // LabelPlacement
        int client;     // expected client width
    };
    // "Name" is 24 pixels: at the left it asks 24 + width + 8, on top max(width, 24).
    const Case cases[] = {
        {"narrow, label left", 121, 0, 300},   // 153 + 20 < 300
        {"just below the rule", 247, 0, 300},  // 279 + 20 < 300
        {"at the rule", 248, 0, 290},          // 280 + 20 = 300: W + 10
        {"wide, label left", 400, 0, 442},
        {"wide, label on top", 400, 1, 410},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        options.LabelPlacement = c.labelTop;
        const FormObject form = build({field(QStringLiteral("Name"), c.width)});
        EXPECT_EQ(num(form, "ClientWidth"), c.client);
        // Two buttons of 75 with a gap of 4 end 5 pixels from the right edge. For a client width
        // of 300 they start at 295 - 150 - 8 + 4 = 141 and 220, and the second ends at 295.
        const int start = (c.client - 5) - 2 * 75 - 2 * 4 + 4;
        // A top margin of 5, the row and a gap of 4. With the label on top the row is 13 + 1 + 21
        // = 35 high, otherwise it is the edit's 21.
        const int rowsHeight = c.labelTop ? 5 + 35 + 4 : 5 + 21 + 4;
        EXPECT_EQ(at(form, QStringLiteral("btnOK")), QPoint(start, rowsHeight));
        EXPECT_EQ(at(form, QStringLiteral("btnCancel")), QPoint(start + 79, rowsHeight));
        // The button row adds 50 below the fields, giving 80 with the label at the left and 94
        // with it on top.
        EXPECT_EQ(num(form, "ClientHeight"), rowsHeight + 50);
    }
}

TEST_F(Layout, FormButtonsDownTheRightSideWidenTheFormAndNoCaptionsMakeNone)
{
    // At the right side the buttons start 10 past the 300 wide form and go down in steps of 29.
    // The form grows by 80 in width, and no button row is added below the fields.
    options.MBPosition = 1;
    FormObject form = build({field(QStringLiteral("Name"))});
    EXPECT_EQ(at(form, QStringLiteral("btnOK")), QPoint(310, 5));
    EXPECT_EQ(at(form, QStringLiteral("btnCancel")), QPoint(310, 34));
    EXPECT_EQ(num(form, "ClientWidth"), 380);
    EXPECT_EQ(num(form, "ClientHeight"), 30);

    options.MBCaptions.clear();
    form = build({field(QStringLiteral("Name"))});
    // What remains is the field's label and its edit, and the width falls back to 300.
    EXPECT_EQ(form.children.size(), 2u);
    EXPECT_EQ(num(form, "ClientWidth"), 300);
    EXPECT_EQ(num(form, "ClientHeight"), 30);
}

TEST_F(Layout, RowsPlaceFieldsBesideOrBelowEachOther)
{
    // "A", "B", "C" ask 6 + 100 + 8 = 114 each; the form is 300 wide.
    const TPropDataList three = {field(QStringLiteral("A"), 100), field(QStringLiteral("B"), 100), field(QStringLiteral("C"), 100)};
    options.MBCaptions.clear();
    // Placement 0 puts fields side by side until the row is full; placement 1 gives each field its
    // own row.
    options.FieldsPlacement = 0;
    FormObject form = build(three);
    EXPECT_EQ(at(form, QStringLiteral("lblA")), QPoint(5, 9));
    // 5 + 6 for the caption + 8 for the gap = 19. The label stands 4 lower than the edit to line
    // up with its text.
    EXPECT_EQ(at(form, QStringLiteral("edtA")), QPoint(19, 5));
    EXPECT_EQ(at(form, QStringLiteral("lblB")), QPoint(135, 9));   // 5 + 114 + 16
    EXPECT_EQ(at(form, QStringLiteral("edtB")), QPoint(149, 5));
    EXPECT_EQ(at(form, QStringLiteral("lblC")), QPoint(5, 34));    // 114 + 265 + 16 >= 300: next row
    // C's row starts at 30, after 5 + 21 + 4, and needs another 21 + 4, so the form is 55 high.
    EXPECT_EQ(num(form, "ClientHeight"), 30 + 21 + 4);

    options.FieldsPlacement = 1;
    options.LabelPlacement = 1;
    form = build(three);
    EXPECT_EQ(at(form, QStringLiteral("lblB")), QPoint(5, 44));    // 5 + 13 + 21 + 1 + 4
    EXPECT_EQ(at(form, QStringLiteral("edtB")), QPoint(5, 58));
    // A row with the label on top takes 13 + 1 + 21 + 4 = 39, so three of them end at 122.
    EXPECT_EQ(num(form, "ClientHeight"), 5 + 3 * 39);
}

TEST_F(Layout, ListButtonsFollowTheOptionsExceptUnderAPlainList)
{
    options.MBCaptions.clear();
    options.LBVPosition = 1; // top
    options.LBHPosition = 0; // left
    // A list view of two 60-pixel columns is 150 wide; its buttons stand above it, from its left.
    FormObject form = build({group(QStringLiteral("Lines"), {QStringLiteral("Product"), QStringLiteral("Count")})});
    // The list view moves down by the 29 pixels of the button row above it.
    EXPECT_EQ(at(form, QStringLiteral("lstLines")), QPoint(5, 9 + 29));
    EXPECT_EQ(num(*child(form, QStringLiteral("lstLines")), "Width"), 150);
    EXPECT_EQ(at(form, QStringLiteral("btnAdd")), QPoint(5, 9));
    // Buttons step by 75 + 4 = 79. They keep this step even where the row runs past the list
    // view's right edge at 155.
    EXPECT_EQ(at(form, QStringLiteral("btnEdit")), QPoint(84, 9));
    EXPECT_EQ(at(form, QStringLiteral("btnDelete")), QPoint(163, 9));
    // The group is 229 high, which is the list of 200 and the button row of 29.
    EXPECT_EQ(num(form, "ClientHeight"), 9 + 229 + 4 + 4);

    // A plain list (no sub-fields) has them below it, aligned right, whatever the options say.
    form = build({group(QStringLiteral("Tags"))});
    const QPoint list = at(form, QStringLiteral("lbTags"));
    // The caption of 13 and one pixel of gap stand above the list.
    EXPECT_EQ(list, QPoint(5, 9 + 14));
    // Counted back from the list's right edge: the third button starts at 51 and ends at 51 + 75 =
    // 126, which is 5 + 121.
    const int first = 5 + 121 - 3 * 75 - 3 * 4 + 4;
    EXPECT_EQ(at(form, QStringLiteral("btnAdd")), QPoint(first, 23 + 200 + 4));
    EXPECT_EQ(at(form, QStringLiteral("btnDelete")), QPoint(first + 158, 227));
    EXPECT_EQ(num(form, "ClientHeight"), 9 + 13 + 200 + 30 + 4 + 4);

    // No list captions: no buttons and no room kept for them.
    options.LBCaptions.clear();
    form = build({group(QStringLiteral("Tags"))});
    // 230 instead of 260: the 30 pixels of the button row are gone.
    EXPECT_EQ(num(form, "ClientHeight"), 9 + 13 + 200 + 4 + 4);
}

TEST_F(Layout, CodeLinesForEveryKindOfControl)
{
    // With 1, groups with sub-fields become list views (lst names); with 0 they become button
    // grids (bgr names). A plain list stays a list box.
    options.ListControl = 1;
    auto plain = field(QStringLiteral("Title"));
    auto ref = field(QStringLiteral("Host"));
    // A reference alone: the edit shows a property of the object opened through the stored ID, so
    // it is loaded but not written back.
    ref->IsReference = true;
    ref->RefClassName = QStringLiteral("Sample.Person");
    ref->RefFieldName = QStringLiteral("Name");
    auto lookup = field(QStringLiteral("Guest"));
    // A lookup alone works with the text of the combo box, both to find the current row and to
    // save.
    lookup->IsLookup = true;
    lookup->Lookup = {QStringLiteral("Sample.Person"), QStringLiteral("Extent"), QString(), QStringLiteral("Name")};
    // Lookup and reference together: the row is found, and later saved, by the object value kept
    // beside each item instead of by its text.
    auto both = field(QStringLiteral("Owner"));
    both->IsLookup = true;
    both->IsReference = true;
    both->RefClassName = QStringLiteral("Sample.Person");
    auto list = group(QStringLiteral("Tags"));
    auto view = group(QStringLiteral("Lines"), {QStringLiteral("Product"), QStringLiteral("Count")});
    // One sub-field fills the item's text and leaves nothing for further columns, hence the empty
    // $lb() below.
    auto single = group(QStringLiteral("Notes"), {QStringLiteral("Text")});
    const FormObject form = build({plain, ref, lookup, both, list, view, single});

    // The lines follow the order of the fields. A combo box runs its query before its index is
    // set, because IndexOf can only find rows already loaded. For a collection the control is
    // cleared first, and each element's key is stored with its item; the first sub-field is the
    // item's text and the rest go into $lb.
    const QStringList expectedLoad = {
        QStringLiteral(" s ..edtTitle.Text=ObjectRef.Title"),
        QStringLiteral(" n tmpOref"),
        QStringLiteral(" s tmpOref=##class(Sample.Person).%OpenId(ObjectRef.Host)"),
        QStringLiteral(" s ..edtHost.Text=tmpOref.Name"),
        QStringLiteral(" ;TODO: Insert query parameters if necessary"),
        QStringLiteral(" d ..cmbGuest.ExecuteQuery()"),
        QStringLiteral(" s ..cmbGuest.ItemIndex=..cmbGuest.Items.IndexOf(ObjectRef.Guest)"),
        QStringLiteral(" ;TODO: Insert query parameters if necessary"),
        QStringLiteral(" d ..cmbOwner.ExecuteQuery()"),
        QStringLiteral(" n tmpOref"),
        QStringLiteral(" s tmpOref=##class(Sample.Person).%OpenId(ObjectRef.Owner)"),
        QStringLiteral(" s ..cmbOwner.ItemIndex=..cmbOwner.Items.IndexOfObject(ObjectRef.Owner)"),
        QStringLiteral(" d ..lbTags.Items.Clear()"),
        QStringLiteral(" n NextItem s NextItem=\"\""),
        QStringLiteral(" f  s NextItem=ObjectRef.Tags.Next(NextItem) q:NextItem=\"\"  d ..lbTags.Items.AddObject(ObjectRef.Tags.GetAt(NextItem),NextItem)"),
        QStringLiteral(" d ..lstLines.Items.BeginUpdate()"),
        QStringLiteral(" d ..lstLines.Items.Clear()"),
        QStringLiteral(" n NextItem s NextItem=\"\""),
        QStringLiteral(" f  s NextItem=ObjectRef.Lines.Next(NextItem) q:NextItem=\"\"  d ..lstLines.Items.AddItem("
                       "ObjectRef.Lines.GetAt(NextItem).Product,-1,NextItem,$lb(ObjectRef.Lines.GetAt(NextItem).Count))"),
        QStringLiteral(" d ..lstLines.Items.EndUpdate()"),
        QStringLiteral(" d ..lstNotes.Items.BeginUpdate()"),
        QStringLiteral(" d ..lstNotes.Items.Clear()"),
        QStringLiteral(" n NextItem s NextItem=\"\""),
        QStringLiteral(" f  s NextItem=ObjectRef.Notes.Next(NextItem) q:NextItem=\"\"  d ..lstNotes.Items.AddItem("
                       "ObjectRef.Notes.GetAt(NextItem).Text,-1,NextItem,$lb())"),
        QStringLiteral(" d ..lstNotes.Items.EndUpdate()"),
        QStringLiteral(" q"),
    };
    EXPECT_EQ(load, expectedLoad);
    // Host and the three collections have no line here: the form shows them but does not write
    // them back.
    const QStringList expectedSave = {
        QStringLiteral(" s ObjectRef.Title=..edtTitle.Text"),
        QStringLiteral(" s ObjectRef.Guest=..cmbGuest.Text"),
        QStringLiteral(" s ObjectRef.Owner=..cmbOwner.Items.GetObjects(..cmbOwner.ItemIndex)"),
        QStringLiteral(" q"),
    };
    EXPECT_EQ(save, expectedSave);
    const FormObject *combo = child(form, QStringLiteral("cmbGuest"));
    ASSERT_NE(combo, nullptr);
    // The chosen query goes into the design as a property of the combo box, and the drop-down list
    // style keeps users from typing a name that is not among its rows.
    EXPECT_EQ(combo->findProperty(QStringLiteral("Query.QueryName"))->value.text, QStringLiteral("Extent"));
    EXPECT_EQ(combo->findProperty(QStringLiteral("Style"))->value.text, QStringLiteral("csDropDownList"));

    // A button grid joins its row's columns with the grid's delimiter.
    options.ListControl = 0;
    // The returned form is not needed; build has refreshed load and save for the checks below.
    build({view});
    EXPECT_EQ(load.at(0), QStringLiteral(" d ..bgrLines.BeginUpdate()"));
    EXPECT_EQ(load.at(1), QStringLiteral(" d ..bgrLines.ClearGrid()"));
    EXPECT_EQ(load.at(3), QStringLiteral(" f  s NextItem=ObjectRef.Lines.Next(NextItem) q:NextItem=\"\"  d ..bgrLines.AddObject("
                                         "ObjectRef.Lines.GetAt(NextItem).Product_\"~\"_ObjectRef.Lines.GetAt(NextItem).Count,NextItem)"));
    EXPECT_EQ(load.at(4), QStringLiteral(" d ..bgrLines.EndUpdate()"));
    // With nothing to write back, the method consists of its quit alone.
    EXPECT_EQ(save, QStringList{QStringLiteral(" q")});
}

TEST_F(Layout, TakenNamesFallBackToNumberedOnes)
{
    // Two embedded objects' streets, and two groups of one property name: the second of each
    // kind takes the numbered name, and the design stays sound.
    auto lookup = field(QStringLiteral("Work.Street"));
    lookup->IsLookup = true;
    // The same path is used twice on purpose. As an edit it finds edtStreet taken and becomes
    // Edit1, but as a lookup it asks for cmbStreet, which is free; just its label has to fall
    // back.
    const FormObject form = build({field(QStringLiteral("Home.Street")), field(QStringLiteral("Work.Street")), lookup,
                                   group(QStringLiteral("Tags")), group(QStringLiteral("Tags"))});
    QStringList names;
    for (const FormObject &c : form.children)
        names.append(c.name);
    // The order is part of the check: label, control and list buttons for each field, then the
    // form's own buttons. Numbers run separately for each kind of control, so Label1 to Label3,
    // Edit1, ListBox1 and Button1 to Button3 stand side by side.
    EXPECT_EQ(names, (QStringList{"lblStreet", "edtStreet", "Label1", "Edit1", "Label2", "cmbStreet",
                                  "lblTags", "lbTags", "btnAdd", "btnEdit", "btnDelete",
                                  "Label3", "ListBox1", "Button1", "Button2", "Button3",
                                  "btnOK", "btnCancel"}));
    // Captions that are no identifiers fall back too.
    options.MBCaptions = QStringLiteral("&Save,Close window");
    // The captions are split at the comma. The ampersand and the space make both unfit as names,
    // and since this is a new build the numbers start at Button1 again.
    const FormObject other = build({field(QStringLiteral("A"))});
    EXPECT_NE(child(other, QStringLiteral("Button1")), nullptr);
    EXPECT_NE(child(other, QStringLiteral("Button2")), nullptr);
}

} // namespace
} // namespace wizardlayout_test
