// Data-aware controls and the data grid placed by server code: the sample people browser shows the
// people in a grid and two edits and saves what is typed; the client data set takes its rows from
// the server; the binding properties read back as reference numbers.

#include "runtime/engine/tests/playfixture.h"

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
    execute("s C=##class(%TMClientDataSet).%New($lb(F.Address,0))");
    execute("s d=C.FieldDefs.Add(),d.FieldName=\"Code\" s d=C.FieldDefs.Add(),d.FieldName=\"Caption\"");
    execute("d C.AddRow($lb(\"r\",\"Red\")),C.AddRow($lb(\"g\",\"Green\"))");
    auto *wrapper = wrapperOf<TMClientDataSet>("C");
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
    execute("s B=##class(%TMDBLookupComboBox).%New($lb(F.Address,0))");
    execute("d B.SetMultiProperty($lb(\"KeyField\",\"ListField\"),$lb(\"Code\",\"Caption\")) s B.ListSource=S");
    auto *combo = wrapperOf<TMDBLookupComboBox>("B");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->Lookup().count(), 2);
    EXPECT_EQ(eval("B.ListSource"), eval("+S"));
    EXPECT_EQ(eval("B.DataSource"), QByteArray("0"));
}

} // namespace
} // namespace dbserver_test
