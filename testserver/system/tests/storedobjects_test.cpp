// Objects of persistent user classes through their default storage: opened by id, changed and
// saved back, new ones filed under the next id, list properties kept as lists of their items.

#include "testserver/system/tests/clientfixture.h"

#include <gtest/gtest.h>

namespace storedobjects_test {
namespace {

class StoredObjects : public ts::SampleClientTest {
protected:
    ts::RawClient &c = client;
};

TEST_F(StoredObjects, OpenReadsTheStoredListAndSaveWritesItBack)
{
    c.execute("s o=##class(Sample.Visit).%OpenId(1)");
    EXPECT_EQ(c.eval("o.Title_\"|\"_o.Host_\"|\"_o.Guest_\"|\"_o.%Id()"), "Kick-off|1|Meyer|1");
    // The list property walks with Next and GetAt.
    c.execute("s k=\"\",l=\"\" f  s k=o.Notes.Next(k) q:k=\"\"  s l=l_k_\"=\"_o.Notes.GetAt(k)_\";\"");
    EXPECT_EQ(c.eval("l"), "1=Slides;2=Room 4;");
    c.execute("s o.Title=\"Planning\",o.Host=2 d o.Notes.RemoveAt(1),o.Notes.Insert(\"Coffee\") s sc=o.%Save()");
    EXPECT_EQ(c.eval("sc"), "1");
    // What the storage holds now, read without the object.
    EXPECT_EQ(c.eval("$lg(^Sample.VisitD(1),2)_\"|\"_$lg(^Sample.VisitD(1),3)_\"|\"_$lg(^Sample.VisitD(1),4)"), "Planning|2|Meyer");
    EXPECT_EQ(c.eval("$lts($lg(^Sample.VisitD(1),5))"), "Room 4,Coffee");
    c.execute("s p=##class(Sample.Visit).%OpenId(1)");
    EXPECT_EQ(c.eval("p.Title_\"|\"_p.Notes.Count()_\"|\"_p.Notes.GetAt(2)"), "Planning|2|Coffee");
}

TEST_F(StoredObjects, NewObjectsTakeTheNextIdAndMissingIdsOpenNothing)
{
    c.execute("s o=##class(Sample.Visit).%New(),o.Title=\"Fresh\" d o.Notes.Insert(\"a\") s sc=o.%Save()");
    EXPECT_EQ(c.eval("sc_\"|\"_o.%Id()"), "1|3");
    EXPECT_EQ(c.eval("##class(Sample.Visit).%OpenId(3).Title"), "Fresh");
    EXPECT_EQ(c.eval("##class(Sample.Visit).%ExistsId(3)_##class(Sample.Visit).%ExistsId(9)_##class(Sample.Visit).%ExistsId(\"\")"), "100");
    for (const char *id : {"9", "\"\""})
        EXPECT_EQ(c.eval(QByteArray("##class(Sample.Visit).%OpenId(") + id + ")=\"\""), "1") << id;
}

} // namespace
} // namespace storedobjects_test
