// Data-aware controls and the data grid placed by server code: the sample people browser shows the
// people in a grid and two edits and saves what is typed; the client data set takes its rows from
// the server; the binding properties read back as reference numbers; list boxes placed by server
// code write what is clicked into the field, by item or by key.

#include "runtime/engine/tests/playfixture.h"
#include "runtime/data/tests/feeder.h"

#include "runtime/data/dbwrappers/mdataset.h"
#include "runtime/data/dbwrappers/mdbcontrols.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace dbserver_test {
namespace {

class DBServerTest : public playtest::PlayTest {
protected:
    template <typename W>
    W *wrapperOf(const QByteArray &objectExpression)
    {
        return dynamic_cast<W *>(HandleRegistry::find(eval(objectExpression + ".Address").toInt()));
    }
    // A server object of the class placed on the form F under the name, and its wrapper.
    template <typename W>
    W *placeOnForm(const QByteArray &name, const QByteArray &className)
    {
        execute("s " + name + "=##class(" + className + ").%New($lb(F.Address,0))");
        return wrapperOf<W>(name);
    }
    void makeForm(const QByteArray &className)
    {
        EnsureApplication(*dm, dm.get());
        execute("s F=##class(" + className + ").%New($lb(MApplication.Address,0))");
    }
};

TEST_F(DBServerTest, ThePeopleBrowserShowsThePeopleAndSavesAnEdit)
{
    makeForm("Sample.PersonBrowser");
    auto *grid = wrapperOf<TMDBGrid>("F.Grid");
    auto *name = wrapperOf<TMDBEdit>("F.EditName");
    auto *age = wrapperOf<TMDBEdit>("F.EditAge");
    ASSERT_TRUE(grid && name && age);
    EXPECT_EQ(name->DBControl().parentWidget(), formOf("F")->Form());
    EXPECT_EQ(tagOf(&name->DBControl()), name->Handle());
    EXPECT_EQ(grid->DBGrid().ColCount(), 3);
    ASSERT_EQ(grid->DBGrid().Cache().size(), 2u);
    EXPECT_EQ(grid->DBGrid().CellText(1, 2), QStringLiteral("Meyer"));
    EXPECT_EQ(name->DBControl().text(), QStringLiteral("Smith"));
    EXPECT_EQ(age->DBControl().text(), QStringLiteral("42"));
    EXPECT_EQ(eval("F.EditName.DataSource"), eval("+F.Src"));
    EXPECT_EQ(eval("F.Grid.DataSource"), eval("+F.Src"));
    EXPECT_EQ(eval("F.Grid.ColCount"), QByteArray("3"));

    // Down in the grid shows the second person in the edits.
    QTest::keyClick(&grid->DBGrid(), Qt::Key_Down);
    EXPECT_EQ(name->DBControl().text(), QStringLiteral("Meyer"));
    name->DBControl().setCursorPosition(5);
    QTest::keyClicks(&name->DBControl(), QStringLiteral("-Lutz"));
    playtest::click(wrapperOf<TMComponent>("F.ButtonSave") ? qobject_cast<QWidget *>(wrapperOf<TMComponent>("F.ButtonSave")->WrappedObject()) : nullptr);
    EXPECT_EQ(eval("$lg(^Sample.PersonD(2),2)"), QByteArray("Meyer-Lutz"));
    EXPECT_EQ(eval("$lg(^Sample.PersonD(1),2)"), QByteArray("Smith"));
    // Opened again, the grid shows what is stored.
    EXPECT_EQ(grid->DBGrid().CellText(1, 2), QStringLiteral("Meyer-Lutz"));
}

TEST_F(DBServerTest, AClientDataSetTakesItsRowsFromTheServer)
{
    makeForm("Sample.PersonBrowser");
    auto *wrapper = placeOnForm<TMClientDataSet>("C", "%TMClientDataSet");
    execute("s d=C.FieldDefs.Add(),d.FieldName=\"Code\" s d=C.FieldDefs.Add(),d.FieldName=\"Caption\"");
    execute("d C.AddRow($lb(\"r\",\"Red\")),C.AddRow($lb(\"g\",\"Green\"))");
    ASSERT_NE(wrapper, nullptr);
    TClientDataSet &ds = wrapper->Client();
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.FieldValue(QStringLiteral("Caption")), QStringLiteral("Red"));
    execute("d C.Next()");
    EXPECT_EQ(eval("C.GetValue(2)"), QByteArray("Green"));
    EXPECT_EQ(eval("C.Eof()"), QByteArray("False"));
    execute("d C.Next()");
    EXPECT_EQ(eval("C.Eof()"), QByteArray("True"));
    execute("d C.SetValue(2,\"Lime\")");
    EXPECT_EQ(ds.FieldValue(QStringLiteral("Caption")), QStringLiteral("Lime"));
    execute("d C.Clear()");
    EXPECT_EQ(eval("C.GetValues()"), eval("$lb(\"\",\"\")"));

    // A combo box on the form looks its items up in the client data set.
    execute("s S=##class(%TMDataSource).%New($lb(F.Address,0)),S.DataSet=C");
    execute("d C.AddRow($lb(\"r\",\"Red\")),C.AddRow($lb(\"g\",\"Green\"))");
    auto *combo = placeOnForm<TMDBLookupComboBox>("B", "%TMDBLookupComboBox");
    execute("d B.SetMultiProperty($lb(\"KeyField\",\"ListField\"),$lb(\"Code\",\"Caption\")) s B.ListSource=S");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->Lookup().count(), 2);
    EXPECT_EQ(eval("B.ListSource"), eval("+S"));
    EXPECT_EQ(eval("B.DataSource"), QByteArray("0"));
}

TEST_F(DBServerTest, ListBoxesPlacedByTheServerWriteTheClickedItemOrItsKey)
{
    makeForm("Sample.PersonBrowser");
    QWidget *form = formOf("F")->Form();
    form->show();
    const auto clickItem = [](vcl::ListBox &box, int index) {
        QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, box.visualItemRect(box.item(index)).center());
    };

    // By item: the names as the list, bound to Name.
    auto *list = placeOnForm<TMDBListBox>("L", "%TMDBListBox");
    execute("d L.SetMultiProperty($lb(\"Left\",\"Top\",\"Width\",\"Height\"),$lb(12,12,120,80))");
    execute("s c=L.Items s c.Text=\"Jones\"_$c(13,10)_\"Meyer\"_$c(13,10)_\"Smith\"");
    ASSERT_NE(list, nullptr);
    TDBListBox &box = list->DBControl();
    EXPECT_EQ(box.parentWidget(), form);
    EXPECT_EQ(eval("L.DataSource"), QByteArray("0"));
    execute("s L.DataField=\"Name\",L.DataSource=F.Src");
    EXPECT_EQ(eval("L.DataSource"), eval("+F.Src"));
    EXPECT_EQ(box.itemIndex(), 2);
    // Read-only until the server says otherwise: a click is taken back.
    clickItem(box, 1);
    EXPECT_EQ(box.itemIndex(), 2);
    execute("s L.ReadOnly=\"False\"");
    clickItem(box, 1);
    auto *name = wrapperOf<TMDBEdit>("F.EditName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->DBControl().text(), QStringLiteral("Meyer"));
    EXPECT_EQ(eval("F.DS.GetValue(2)"), QByteArray("Meyer"));

    // By key: captions from a client data set, the ages as keys, bound to Age.
    execute("s C=##class(%TMClientDataSet).%New($lb(F.Address,0))");
    execute("s d=C.FieldDefs.Add(),d.FieldName=\"Years\" s d=C.FieldDefs.Add(),d.FieldName=\"Caption\"");
    execute("d C.AddRow($lb(37,\"thirty-seven\")),C.AddRow($lb(42,\"forty-two\"))");
    execute("s S=##class(%TMDataSource).%New($lb(F.Address,0)),S.DataSet=C");
    auto *lookup = placeOnForm<TMDBLookupListBox>("K", "%TMDBLookupListBox");
    execute("d K.SetMultiProperty($lb(\"Left\",\"Top\",\"Width\",\"Height\"),$lb(140,12,120,80))");
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(eval("K.KeyValue"), QByteArray());
    execute("d K.SetMultiProperty($lb(\"KeyField\",\"ListField\",\"DataField\"),$lb(\"Years\",\"Caption\",\"Age\"))");
    execute("s K.ListSource=S,K.DataSource=F.Src,K.ReadOnly=\"False\"");
    EXPECT_EQ(eval("K.ListSource"), eval("+S"));
    ASSERT_EQ(lookup->Lookup().count(), 2);
    EXPECT_EQ(lookup->Lookup().line(lookup->Lookup().itemIndex()), QStringLiteral("forty-two"));
    EXPECT_EQ(eval("K.KeyValue"), QByteArray("42"));
    // KeyValue follows the selection only.
    execute("s K.KeyValue=37");
    EXPECT_EQ(eval("K.KeyValue"), QByteArray("42"));
    clickItem(lookup->Lookup(), 0);
    EXPECT_EQ(eval("K.KeyValue"), QByteArray("37"));
    auto *age = wrapperOf<TMDBEdit>("F.EditAge");
    ASSERT_NE(age, nullptr);
    EXPECT_EQ(age->DBControl().text(), QStringLiteral("37"));
}

TEST_F(DBServerTest, APictureTheServerDrawsOnADataAwareImageGoesToItsFieldWhenPosted)
{
    makeForm("Sample.PersonBrowser");
    auto *wrapper = placeOnForm<TMDBImage>("I", "%TMDBImage");
    ASSERT_NE(wrapper, nullptr);
    datatest::PictureDataSet data;
    TDBImage &image = wrapper->DBControl();
    image.SetDataSource(&data.source);
    image.SetDataField(QStringLiteral("Photo"));
    image.SetReadOnly(false);
    // The server sees the picture the image loaded from its field (red is 255 as a colour).
    EXPECT_EQ(eval("I.Canvas.GetPixel(0,0)"), QByteArray("255"));
    execute("d I.Canvas.SetPixel(1,1,16711680),I.Canvas.SetPixel(2,1,16711680)");
    EXPECT_EQ(image.picture().pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_TRUE(data.writes.isEmpty());
    data.ds.Post();
    ASSERT_EQ(data.writes.size(), 1);
    const QImage written = QImage::fromData(data.writes.first());
    EXPECT_EQ(written.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(written.pixelColor(2, 1), QColor(Qt::blue));
}

} // namespace
} // namespace dbserver_test
