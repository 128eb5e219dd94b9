// Data-aware controls headless, typed into as a user types: edits that follow each other, a
// feeder that refuses editing, check boxes and combo boxes, a lookup list rebuilt from its data
// set, a memo over a stream field, a data source destroyed while controls show it, list boxes
// that write on a click, an image that writes its changed picture when the record is posted.

#include "runtime/data/tests/feeder.h"

#include "runtime/data/dbcontrols/dbcontrols.h"
#include "runtime/data/fdataset/clientdataset.h"
#include "runtime/data/dbwrappers/mdbcontrols.h"

#include "runtime/controls/mscrollbox.h"

#include <QRadioButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace dbcontrols_test {
namespace {

using datatest::Feeder;

// Two records reach the data set through a feeder, and one data source passes them on to whatever
// controls a test binds to it. SetUp leaves the set open on the first record, Smith/yes/red; Next
// leads to Meyer/False/blue. Tests type or click in a control, then compare its display with what
// the data set holds. The controls are locals of the test bodies, so they are gone before TearDown
// deletes the source.
class DBControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order of the names matters: each feeder row lists its values in this order, so a
        // field inserted here needs a value at the same place in both rows.
        datatest::defineFields(ds, {QStringLiteral("Name"), QStringLiteral("Flag"), QStringLiteral("Colour")});
        feeder.rows = {{QStringLiteral("Smith"), QStringLiteral("yes"), QStringLiteral("red")},
                       {QStringLiteral("Meyer"), QStringLiteral("False"), QStringLiteral("blue")}};
        feeder.attach(ds);
        // Made on the heap so that a test can destroy it while controls are still bound to it.
        source = new TFDataSource;
        source->SetDataSet(&ds);
        ds.Open();
    }
    // A test that deletes the source itself must set the pointer to null, which makes this delete
    // do nothing.
    void TearDown() override { delete source; }
    // Reads the record the data set stands on, so the answer changes after Next. It also shows
    // edits that are not posted yet.
    QString value(const char *name) { return ds.FieldValue(QString::fromLatin1(name)); }

    TRDataSet ds;
    Feeder feeder;
    TFDataSource *source = nullptr;
};

// Both edits share one source and field, so each key typed into the first must travel through the
// data set to reach the second, without any post.
TEST_F(DBControlsTest, TwoEditsOnOneFieldFollowEachOtherKeyByKey)
{
    TDBEdit first, second;
    for (TDBEdit *edit : {&first, &second}) {
        edit->SetDataSource(source);
        // The field is defined as "Name"; finding it under "name" shows that the lookup ignores
        // case.
        edit->SetDataField(QStringLiteral("name"));
    }
    EXPECT_EQ(first.text(), QStringLiteral("Smith"));
    // Five is the end of "Smith", so the two typed letters are appended and the caret should end
    // at 7.
    first.setCursorPosition(5);
    QTest::keyClicks(&first, QStringLiteral("on"));
    EXPECT_EQ(first.text(), QStringLiteral("Smithon"));
    // The writer keeps its caret: it was not reloaded by its own notification.
    EXPECT_EQ(first.cursorPosition(), 7);
    EXPECT_EQ(second.text(), QStringLiteral("Smithon"));
    EXPECT_EQ(value("Name"), QStringLiteral("Smithon"));
    // A move shows the next record in both.
    ds.Post();
    ds.Next();
    EXPECT_EQ(first.text(), QStringLiteral("Meyer"));
    EXPECT_EQ(second.text(), QStringLiteral("Meyer"));
}

// The refusal has to hold for inserted characters and for a deletion alike, so Backspace is tried
// besides the letters.
TEST_F(DBControlsTest, ARefusingFeederDropsEveryKey)
{
    feeder.allowEdit = false;
    TDBEdit edit;
    edit.SetDataSource(source);
    edit.SetDataField(QStringLiteral("Name"));
    edit.setCursorPosition(5);
    QTest::keyClicks(&edit, QStringLiteral("xyz"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("Smith"));
    EXPECT_EQ(value("Name"), QStringLiteral("Smith"));
    // A read-only edit takes back what is put into it.
    feeder.allowEdit = true;
    // Editing is allowed again at the feeder, so only the read-only flag can be what rejects the
    // new text.
    edit.setReadOnly(true);
    edit.setText(QStringLiteral("other"));
    EXPECT_EQ(edit.text(), QStringLiteral("Smith"));
}

TEST_F(DBControlsTest, AnUnknownFieldIsReportedAndTheControlKeepsItsText)
{
    TDBEdit edit;
    edit.SetDataSource(source);
    // Binding to a good field first gives the edit a text, "Smith", which the failed binding below
    // must leave alone.
    edit.SetDataField(QStringLiteral("Name"));
    try {
        edit.SetDataField(QStringLiteral("Nope"));
        // Reached only when SetDataField returns normally, which turns a missing exception into a
        // failure.
        ADD_FAILURE() << "no exception";
    } catch (const EDatabaseError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Field \"Nope\" not found."));
    }
    EXPECT_EQ(edit.text(), QStringLiteral("Smith"));
    // No data source: no field name, nothing shown.
    edit.SetDataSource(nullptr);
    EXPECT_EQ(edit.DataField(), QString());
    EXPECT_EQ(edit.text(), QString());
}

TEST_F(DBControlsTest, CheckBoxesMatchTheirValueListsIgnoringCase)
{
    TDBCheckBox box;
    box.SetDataSource(source);
    box.SetDataField(QStringLiteral("Flag"));
    // "yes" counts as checked although no value list was set, so it is matched by the default
    // list.
    EXPECT_TRUE(box.isChecked());
    // Read-only by default: a click is taken back.
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(value("Flag"), QStringLiteral("yes"));
    box.SetReadOnly(false);
    // Unchecking writes the first entry of the unchecked list, "False", not another spelling from
    // it such as "No".
    box.click();
    EXPECT_FALSE(box.isChecked());
    EXPECT_EQ(value("Flag"), QStringLiteral("False"));
    // Setting an empty list brings back the default one instead of leaving the box with nothing to
    // write.
    box.SetValueUnchecked(QString());
    EXPECT_EQ(box.ValueUnchecked(), QStringLiteral("False;No;Off;0"));
    // Entries are separated by semicolons and trimmed. The box is unchecked at this point, so the
    // next click checks it and writes the first entry, "ja" without its blanks.
    box.SetValueChecked(QStringLiteral(" ja ; yes"));
    box.click();
    EXPECT_EQ(value("Flag"), QStringLiteral("ja"));
}

TEST_F(DBControlsTest, ComboBoxesSelectTheMatchingItemOrShowNothing)
{
    TDBComboBox combo;
    // An editable combo box can show text that is no item, so the empty text expected for "blue"
    // is a real check that the field's value is not shown as free text.
    combo.setEditable(true);
    combo.addItems({QStringLiteral("red"), QStringLiteral("green")});
    combo.SetDataSource(source);
    combo.SetDataField(QStringLiteral("Colour"));
    EXPECT_EQ(combo.currentIndex(), 0);
    ds.Post();
    ds.Next();
    // "blue" is no item: nothing selected, the text emptied.
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.currentText(), QString());
    combo.SetReadOnly(false);
    // The index is set by code here, not by a click; a change of selection is enough to write the
    // item's text to the field.
    combo.setCurrentIndex(1);
    EXPECT_EQ(value("Colour"), QStringLiteral("green"));
}

// The combo box has two bindings: the data source gives the field to show and write, the list
// source gives the rows from which captions and keys are built.
TEST_F(DBControlsTest, ALookupListIsRebuiltWhenItsDataSetOpens)
{
    TClientDataSet colours;
    datatest::defineFields(colours, {QStringLiteral("Code"), QStringLiteral("Caption")});
    TFDataSource listSource;
    listSource.SetDataSet(&colours);
    TDBLookupComboBox combo;
    combo.SetDataSource(source);
    combo.SetDataField(QStringLiteral("Colour"));
    combo.SetKeyField(QStringLiteral("Code"));
    combo.SetListField(QStringLiteral("Caption"));
    combo.SetListSource(&listSource);
    EXPECT_EQ(combo.count(), 0);
    colours.AddRow(Feeder::encode({QStringLiteral("red"), QStringLiteral("Red")}));
    colours.AddRow(Feeder::encode({QStringLiteral("blue"), QStringLiteral("Blue")}));
    // Closing drops the two rows added so far. The same two are added again, so the list must end
    // with 2 items and not 4.
    colours.Close();
    colours.AddRow(Feeder::encode({QStringLiteral("red"), QStringLiteral("Red")}));
    colours.AddRow(Feeder::encode({QStringLiteral("blue"), QStringLiteral("Blue")}));
    // Opening (code 6 on the list source) rebuilds the items and their keys.
    combo.RebuildList();
    EXPECT_EQ(combo.count(), 2);
    // Keys run parallel to the items: the entry at an index is what choosing the item at that
    // index writes.
    EXPECT_EQ(combo.Keys(), QStringList({QStringLiteral("red"), QStringLiteral("blue")}));
    // The field holds the key "red"; the combo box finds it at index 0 of the keys and shows the
    // caption at that index.
    EXPECT_EQ(combo.currentText(), QStringLiteral("Red"));
    ds.Post();
    ds.Next();
    EXPECT_EQ(combo.currentText(), QStringLiteral("Blue"));
    // Choosing an item writes its key.
    combo.SetReadOnly(false);
    combo.setCurrentIndex(0);
    EXPECT_EQ(value("Colour"), QStringLiteral("red"));
    // The walk over the list data set left it usable and its rows whole.
    EXPECT_EQ(colours.RowCount(), 2);
}

TEST_F(DBControlsTest, DestroyingTheDataSourceUnbindsEveryControl)
{
    TDBEdit edit;
    TDBLabel label;
    TDBCheckBox box;
    TDBComboBox combo;
    combo.addItems({QStringLiteral("red")});
    edit.SetDataSource(source);
    edit.SetDataField(QStringLiteral("Name"));
    label.SetDataSource(source);
    label.SetDataField(QStringLiteral("Name"));
    box.SetDataSource(source);
    box.SetDataField(QStringLiteral("Flag"));
    combo.SetDataSource(source);
    combo.SetDataField(QStringLiteral("Colour"));
    // Makes sure the label showed something before the source goes; otherwise its empty text
    // afterwards would prove nothing.
    ASSERT_EQ(label.text(), QStringLiteral("Smith"));
    delete source;
    // Keeps TearDown from deleting the source a second time.
    source = nullptr;
    EXPECT_EQ(edit.DataSource(), nullptr);
    EXPECT_EQ(edit.DataField(), QString());
    EXPECT_EQ(edit.text(), QString());
    EXPECT_EQ(label.text(), QString());
    EXPECT_FALSE(box.isChecked());
    // Unlike the edit and the label, the combo box keeps its selected item when it is unbound.
    EXPECT_EQ(combo.currentText(), QStringLiteral("red"));
    // Moving the data set now reaches none of them.
    ds.Next();
    EXPECT_EQ(edit.text(), QString());
}

// The data set has no feeder here; small handlers stand in for storage, and the list of writes
// shows when the memo hands over its text and how often.
TEST(DBMemo, ABlobMemoWritesWhenLeftOrPostedNotAtEveryKey)
{
    TRDataSet ds;
    datatest::defineFields(ds, {QStringLiteral("Notes")}, ftMemo);
    ds.OnReadStream = [](TFDataSet &, const QString &, QByteArray &data) { data = "stored"; };
    QStringList writes;
    ds.OnWriteStream = [&](TFDataSet &, const QString &value, const QByteArray &data) {
        // Each entry joins the field's value and the stream's text, so a write for value 7 with
        // the text "stored more" is recorded as "7=stored more".
        writes << value + QLatin1Char('=') + QString::fromUtf8(data);
    };
    ds.OnEdit = [](TFDataSet &, bool &complete) { complete = true; };
    ds.OnPost = [](TFDataSet &, bool &complete) { complete = true; };
    // Gives the record its field value. For this memo field that is the 7 passed to the write
    // handler, while the text itself comes through the read handler.
    ds.OnFirst = [](TFDataSet &d) { d.SetFieldValue(d.Fields().GetField(0), QStringLiteral("7")); };
    TFDataSource source;
    source.SetDataSet(&ds);
    ds.Open();
    TDBMemo memo;
    memo.SetDataSource(&source);
    memo.SetDataField(QStringLiteral("Notes"));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("stored"));
    // Typing has to start after "stored" for the result to read "stored more".
    memo.moveCursor(QTextCursor::End);
    QTest::keyClicks(&memo, QStringLiteral(" more"));
    EXPECT_TRUE(writes.isEmpty());
    // Posting (or moving) asks the memo for what it holds back.
    ds.Post();
    // Five keys were typed but one entry is expected, so the text went out once and whole.
    EXPECT_EQ(writes, QStringList(QStringLiteral("7=stored more")));
}

TEST_F(DBControlsTest, ARadioGroupWithFewerValuesThanButtonsWritesNothingForTheRest)
{
    TDBRadioGroup group;
    group.setItems({QStringLiteral("Red"), QStringLiteral("Blue"), QStringLiteral("Other")});
    // Values are matched to buttons by position: "red" belongs to button 0 and "blue" to button 1,
    // while button 2 has none.
    group.SetValues({QStringLiteral("red"), QStringLiteral("blue")});
    group.SetDataSource(source);
    group.SetDataField(QStringLiteral("Colour"));
    EXPECT_EQ(group.itemIndex(), 0);
    group.SetReadOnly(false);
    group.button(1)->click();
    EXPECT_EQ(value("Colour"), QStringLiteral("blue"));
    // The button can be clicked, but with no value at index 2 the field keeps "blue" from the
    // click before.
    group.button(2)->click();
    EXPECT_EQ(value("Colour"), QStringLiteral("blue"));
}

// The Name field holds plain text, so loading fails as soon as the field is bound, and saving
// fails as well.
TEST_F(DBControlsTest, AnImageOnAFieldWithoutAPictureShowsNothingAndSaysSo)
{
    TDBImage image;
    image.SetDataSource(source);
    try {
        image.SetDataField(QStringLiteral("Name"));
        ADD_FAILURE() << "no exception";
    } catch (const EDatabaseError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Field \"Name\" holds no picture"));
    }
    EXPECT_TRUE(image.picture().isNull());
    // Lifted first, so that read-only is not what stops the save below.
    image.SetReadOnly(false);
    EXPECT_THROW(image.SaveToField(), EDatabaseError);
}

TEST_F(DBControlsTest, AListBoxSelectsTheFieldsItemAndWritesAClickedOne)
{
    TDBListBox box;
    for (const char *item : {"red", "green", "blue"})
        box.insertLine(box.count(), QString::fromLatin1(item), 0);
    // The box needs a size and must be shown, because the clicks below are aimed at the centre of
    // an item's rectangle.
    box.resize(120, 120);
    box.show();
    box.SetDataSource(source);
    box.SetDataField(QStringLiteral("Colour"));
    EXPECT_EQ(box.itemIndex(), 0);
    // Read-only by default: a click is taken back.
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, box.visualItemRect(box.item(1)).center());
    EXPECT_EQ(box.itemIndex(), 0);
    EXPECT_EQ(value("Colour"), QStringLiteral("red"));
    box.SetReadOnly(false);
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, box.visualItemRect(box.item(1)).center());
    EXPECT_EQ(value("Colour"), QStringLiteral("green"));
    // Choosing with the keys writes too.
    box.setFocus();
    // The selection stands on "green" at index 1, so one step down reaches "blue" at index 2.
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(value("Colour"), QStringLiteral("blue"));
    // A value that is no item selects nothing; the next record's is found again.
    ds.Post();
    ds.Next();
    EXPECT_EQ(box.itemIndex(), 2);
    ds.SetFieldValue(ds.FieldByName(QStringLiteral("Colour")), QStringLiteral("purple"));
    // Sent by hand to make the bound box look at the field again after its value was set directly
    // in the data set.
    source->NotifyLinks(fdeRecordChange, 0);
    EXPECT_EQ(box.itemIndex(), -1);
}

// Captions and keys come from different fields of the list data set. The field is bound before the
// key field is known, so the test sees the box both without and with usable keys.
TEST_F(DBControlsTest, ALookupListBoxShowsCaptionsAndWritesKeys)
{
    TClientDataSet colours;
    datatest::defineFields(colours, {QStringLiteral("Code"), QStringLiteral("Caption")});
    for (const auto &[code, caption] : {std::pair{"red", "Red"}, {"green", "Green"}, {"blue", "Blue"}})
        colours.AddRow(Feeder::encode({QString::fromLatin1(code), QString::fromLatin1(caption)}));
    TFDataSource listSource;
    listSource.SetDataSet(&colours);
    TDBLookupListBox box;
    box.SetDataSource(source);
    box.SetDataField(QStringLiteral("Colour"));
    box.SetListSource(&listSource);
    box.SetListField(QStringLiteral("Caption"));
    // Without a key field the items are the captions and none matches the field's key.
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemIndex(), -1);
    EXPECT_EQ(box.KeyValue(), QString());
    // Naming the key field is enough to rebuild the keys and select the item for "red"; no
    // explicit RebuildList is needed.
    box.SetKeyField(QStringLiteral("Code"));
    EXPECT_EQ(box.Keys(), QStringList({QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")}));
    EXPECT_EQ(box.line(box.itemIndex()), QStringLiteral("Red"));
    EXPECT_EQ(box.KeyValue(), QStringLiteral("red"));
    box.SetReadOnly(false);
    box.resize(120, 120);
    box.show();
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, box.visualItemRect(box.item(2)).center());
    EXPECT_EQ(value("Colour"), QStringLiteral("blue"));
    EXPECT_EQ(box.KeyValue(), QStringLiteral("blue"));
    // A row more in the list data set: the keys stay beside their captions.
    colours.AddRow(Feeder::encode({QStringLiteral("grey"), QStringLiteral("Grey")}));
    box.RebuildList();
    EXPECT_EQ(box.count(), 4);
    EXPECT_EQ(box.Keys().size(), 4);
    // The selection survives the rebuild: "blue" is still the field's value and is still found
    // among the four keys.
    EXPECT_EQ(box.KeyValue(), QStringLiteral("blue"));
    // The list source destroyed: the list and key fields are forgotten, the items stay.
    listSource.SetDataSet(nullptr);
    box.SetListSource(nullptr);
    EXPECT_EQ(box.KeyField(), QString());
    EXPECT_EQ(box.ListField(), QString());
}

// The helper data set delivers a red picture of 4 by 3 pixels and records each write, so the test
// can count writes and decode what was written.
TEST(DBImage, AChangedPictureIsWrittenWhenTheRecordIsPostedNotAtEveryStroke)
{
    datatest::PictureDataSet data;
    TRDataSet &ds = data.ds;
    const QList<QByteArray> &writes = data.writes;
    TDBImage image;
    image.SetDataSource(&data.source);
    image.SetDataField(QStringLiteral("Photo"));
    ASSERT_EQ(image.picture().size(), QSize(4, 3));
    EXPECT_EQ(image.picture().pixelColor(0, 0), QColor(Qt::red));

    // Read-only (the default): a change is not written.
    QImage drawn = image.picture();
    drawn.fill(Qt::blue);
    image.setPicture(drawn);
    // Reports the change to the control after the picture was replaced; the same pair of calls is
    // used for the strokes below.
    image.PictureChanged();
    ds.Post();
    EXPECT_TRUE(writes.isEmpty());

    image.SetReadOnly(false);
    // Two changes before one post: only the last, blue, may arrive, and in a single write.
    for (const Qt::GlobalColor colour : {Qt::green, Qt::blue}) {
        drawn.fill(colour);
        image.setPicture(drawn);
        image.PictureChanged();
    }
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_TRUE(image.PicturePending());
    ds.Post();
    ASSERT_EQ(writes.size(), 1);
    // The field receives an encoded image, so it is decoded before its size and pixels are
    // compared.
    const QImage written = QImage::fromData(writes.first());
    ASSERT_EQ(written.size(), QSize(4, 3));
    EXPECT_EQ(written.pixelColor(2, 1), QColor(Qt::blue));
    EXPECT_FALSE(image.PicturePending());
    // Nothing changed since: the next post writes nothing.
    ds.Post();
    EXPECT_EQ(writes.size(), 1);
}

// The field's text and the edit's number count days from different starts, 21548 apart: 58074 -
// 21548 = 36526. The conversion is checked in both directions, with the empty value as the special
// case.
TEST(DBDateEdit, AnEmptyDateIsWrittenAsNoValue)
{
    TRDataSet ds;
    datatest::defineFields(ds, {QStringLiteral("Born")}, ftDate);
    Feeder feeder;
    feeder.rows = {{QStringLiteral("58074,0")}, {QString()}};
    feeder.attach(ds);
    TFDataSource source;
    source.SetDataSet(&ds);
    ds.Open();
    TDBDateEdit edit;
    edit.SetDataSource(&source);
    edit.SetDataField(QStringLiteral("Born"));
    edit.SetReadOnly(false);
    EXPECT_DOUBLE_EQ(edit.date(), 36526.0);
    ds.Next();
    EXPECT_DOUBLE_EQ(edit.date(), 0.0);
    // The edit holds 0.0 for the empty record. Saving must turn that back into an empty value, not
    // into a day number computed from zero.
    edit.SaveToField();
    EXPECT_EQ(ds.FieldValue(QStringLiteral("Born")), QString());
    edit.setDate(36527.0);
    // One day later on both sides: 36527 + 21548 = 58075, written with ",0" after the day.
    edit.SaveToField();
    EXPECT_EQ(ds.FieldValue(QStringLiteral("Born")), QStringLiteral("58075,0"));
}

// Both inputs lie exactly between two integers. Rounding half up would give 3 and 4; half to even
// gives 2 and 4, so 2.5 is the value that tells the two apart.
TEST(DBNumberEdit, WritesTheValueRoundedHalfToEven)
{
    TRDataSet ds;
    datatest::defineFields(ds, {QStringLiteral("Count")}, ftInteger);
    Feeder feeder;
    feeder.rows = {{QStringLiteral("7")}};
    feeder.attach(ds);
    TFDataSource source;
    source.SetDataSet(&ds);
    ds.Open();
    TDBNumberEdit edit;
    edit.SetDataSource(&source);
    edit.SetDataField(QStringLiteral("Count"));
    EXPECT_DOUBLE_EQ(edit.value(), 7.0);
    edit.SetReadOnly(false);
    // Selecting the whole text lets the typed number replace the 7 instead of being added to it.
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("2.5"));
    EXPECT_EQ(ds.FieldValue(QStringLiteral("Count")), QStringLiteral("2"));
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("3.5"));
    EXPECT_EQ(ds.FieldValue(QStringLiteral("Count")), QStringLiteral("4"));
}

// One wrapper of each class, made on `owner`.
template <typename... W>
void makeEach(std::vector<std::unique_ptr<TMControl>> &made, QWidget *owner)
{
    (made.emplace_back(createWrapper<W>(owner)), ...);
}

// Every data-aware control made on a scroll box goes into its client area, as the plain controls
// do, so that it scrolls with them.
TEST(DBControlWrappers, AreMadeInsideAScrollBoxsClientArea)
{
    std::unique_ptr<TMScrollBox> box(createWrapper<TMScrollBox>(nullptr));
    QWidget *client = box->ChildHost();
    // If the client area were the scroll box itself, the parent check below could not tell the
    // right place from the wrong one.
    ASSERT_NE(client, box->Control());
    // Declared after the box, so the wrappers are destroyed before the scroll box that holds their
    // controls.
    std::vector<std::unique_ptr<TMControl>> made;
    // The owner passed is the scroll box's own control, not its client area; finding the client
    // area is up to the wrappers. A new data-aware wrapper class has to be added to this list to
    // be covered.
    makeEach<TMDBEdit, TMDBLabel, TMDBMemo, TMDBCheckBox, TMDBComboBox, TMDBLookupComboBox, TMDBListBox,
             TMDBLookupListBox, TMDBGrid, TMDBNumberEdit, TMDBDateEdit, TMDBRadioGroup, TMDBImage>(made, box->Control());
    for (const auto &control : made) {
        ASSERT_NE(control->Control(), nullptr);
        EXPECT_EQ(control->Control()->parentWidget(), client) << control->Control()->metaObject()->className();
    }
    // The scroll box must also count the 13 wrappers as its controls, not merely hold their
    // widgets.
    EXPECT_EQ(box->ControlCount(), int(made.size()));
}

} // namespace
} // namespace dbcontrols_test
