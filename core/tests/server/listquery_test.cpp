// List queries against the in-process test server: rows from groups, the group handler's
// lifetime, writing back through the four queries, master-detail, BLOB fields and class queries.

#include "fixture.h"

#include "core/blobstream.h"
#include "core/delphifloat.h"
#include "core/listquery.h"
#include "testserver/system/blobstore.h"
#include "testserver/system/classqueries.h"

#include <QBuffer>

using namespace servertest;

namespace {

// A table ^KRVT(id) = "name~qty" kept by the four queries.
const QString kSelect = QStringLiteral(
    " n id s id=\"\"\n"
    " f  s id=$o(^KRVT(id)) q:id=\"\"  d SendGroup^%ZQRVXD(id_\"~\"_^KRVT(id))\n"
    " q \"\"");
const QString kCreate = QStringLiteral(" n id s id=$i(^KRVT) s ^KRVT(id)=\"~0\"\n d SendGroup^%ZQRVXD(id_\"~~0\")\n q \"\"");
const QString kUpdate = QStringLiteral(" s ^KRVT(ID)=Name_\"~\"_Qty\n q \"\"");
const QString kDelete = QStringLiteral(" k ^KRVT(ID)\n q \"\"");

class ListQueryTest : public ServerTest {
protected:
    void prepareServer(ts::TestServer &s) override
    {
        s.system().addQueryProvider(std::make_shared<ts::ClassCatalogQueryProvider>(ts::sampleClassCatalog()));
    }

    void tableQuery(TMListQuery &q)
    {
        q.SetName(QStringLiteral("KRVT"));
        q.SetCacheConnect(connection.get());
        q.CacheQueries().SetSelectQuery(kSelect);
        q.CacheQueries().SetCreateQuery(kCreate);
        q.CacheQueries().SetUpdateQuery(kUpdate);
        q.CacheQueries().SetDeleteQuery(kDelete);
        q.FieldDefs().Clear();
        q.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        q.FieldDefs().Add(QStringLiteral("Name"), ftString, 40);
        q.FieldDefs().Add(QStringLiteral("Qty"), ftFloat);
    }

    QByteArray row(int id) { return global("KRVT", {QByteArray::number(id)}); }
};

} // namespace

TEST_F(ListQueryTest, EveryGroupButTheLastBecomesARowAndTheHandlerIsPutBack)
{
    int foreignGroups = 0;
    connection->OnGroupRead = [&](TMConnect *, const QByteArray &, bool &) { ++foreignGroups; };
    TMListQuery q;
    q.SetName(QStringLiteral("CLQ"));
    q.SetCacheConnect(connection.get());
    q.SetDelimiter(QStringLiteral("|;"));
    EXPECT_EQ(q.Delimiter(), '|');
    q.SetDelimiter(QString());
    EXPECT_EQ(q.Delimiter(), '|');
    q.CacheQueries().SetSelectQuery(
        QStringLiteral(" d SendGroup^%ZQRVXD(\"a|1\")\n d SendGroup^%ZQRVXD(\"b|2\")\n q \"c|3\""));
    transcript().clear();
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("F0"))->AsString(), QStringLiteral("a"));
    q.Next();
    EXPECT_EQ(q.FieldByName(QStringLiteral("F1"))->AsString(), QStringLiteral("2"));
    EXPECT_TRUE(anySent("MCode(\"CLQ\")")) << "the code goes to MCode named after the data set";
    EXPECT_TRUE(anySent("$$CallFunc($na(MCode(\"CLQ\")),\"CLQ\")"));
    EXPECT_EQ(connection->Eval("$d(MCode)"), "0") << "and is killed afterwards";
    EXPECT_EQ(foreignGroups, 0) << "the query's own groups went to the query";
}

TEST_F(ListQueryTest, HandlerIsPutBackAfterEveryRequestAlsoWhenItFails)
{
    int foreignGroups = 0;
    connection->OnGroupRead = [&](TMConnect *, const QByteArray &, bool &) { ++foreignGroups; };
    auto sendTwo = [&] {
        connection->SetLocal("MCode(\"T\")", "T()\n d SendGroup^%ZQRVXD(1),SendGroup^%ZQRVXD(2)\n q 3");
        connection->EvalGroups("$$CallFunc($na(MCode(\"T\")),\"T\")");
    };
    {
        TMListQuery q;
        q.SetCacheConnect(connection.get());
        q.CacheQueries().SetSelectQuery(QStringLiteral(" d SendGroup^%ZQRVXD(\"x\")\n q \"\""));
        q.Open();
        EXPECT_EQ(q.RecordCount(), 1);
        sendTwo();
        EXPECT_EQ(foreignGroups, 2);
        EXPECT_EQ(q.RecordCount(), 1);

        // A Select that fails half-way: an error, no rows, closed, and the handler restored.
        q.Close();
        q.CacheQueries().SetSelectQuery(QStringLiteral(" d SendGroup^%ZQRVXD(\"y\")\n q nosuch"));
        EXPECT_THROW(q.Open(), EMConnectError);
        EXPECT_FALSE(q.Active());
        EXPECT_EQ(q.RowCount(), 0);
        sendTwo();
        EXPECT_EQ(foreignGroups, 4);
    }
    // The query is gone; its handler must not be.
    sendTwo();
    EXPECT_EQ(foreignGroups, 6);
}

TEST_F(ListQueryTest, ConnectionProblemsComeBeforeAnyRequest)
{
    TMListQuery q;
    EXPECT_THROW(
        {
            try {
                q.Open();
            } catch (const EMListQueryError &e) {
                EXPECT_EQ(e.message(), QStringLiteral("CacheConnect property is absent"));
                throw;
            }
        },
        EMListQueryError);
    EXPECT_FALSE(q.Active());

    server->protocol().setHandshake(ts::Handshake::refuse("<NO JOB>"));
    TMConnect refused;
    refused.SetServerAddress(QStringLiteral("127.0.0.1"));
    refused.SetServerPort(port);
    refused.SetErrorHandler(htEvent);
    q.SetCacheConnect(&refused);
    try {
        q.Open();
        ADD_FAILURE() << "opened without a connection";
    } catch (const EMListQueryError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot activate CacheConnect property"));
    }
    EXPECT_FALSE(q.Active());
}

TEST_F(ListQueryTest, InsertPostEditCancelAndDeleteGoThroughTheQueries)
{
    struct Separator {
        Separator() { setKorvelDecimalSeparator(','); }
        ~Separator() { resetKorvelDecimalSeparator(); }
    } comma;
    connection->Execute("s ^KRVT=1,^KRVT(1)=\"first~1.5\"");
    TMListQuery q;
    tableQuery(q);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    TField *id = q.FieldByName(QStringLiteral("ID"));
    TField *name = q.FieldByName(QStringLiteral("Name"));
    TField *qty = q.FieldByName(QStringLiteral("Qty"));
    EXPECT_EQ(qty->AsFloat(), 1.5);

    // Insert: the server makes the row and sends it; posting writes the values back.
    ASSERT_TRUE(q.Insert());
    EXPECT_EQ(id->AsInteger(), 2);
    EXPECT_EQ(row(2), "~0");
    name->SetAsString(QStringLiteral("quote \" and\nline"));
    qty->SetAsFloat(0.1 + 0.2);
    ASSERT_TRUE(q.Post());
    EXPECT_EQ(row(2), "quote \" and\nline~0.30000000000000004");
    EXPECT_EQ(q.RecordCount(), 2);

    // Edit then cancel: neither the row nor the server changes.
    q.Edit();
    qty->SetAsFloat(7);
    q.Cancel();
    EXPECT_EQ(qty->AsFloat(), 0.1 + 0.2);
    EXPECT_EQ(row(2), "quote \" and\nline~0.30000000000000004");

    // Insert then cancel: the row the server made is deleted there again.
    ASSERT_TRUE(q.Insert());
    EXPECT_EQ(id->AsInteger(), 3);
    EXPECT_TRUE(hasNode("KRVT", {"3"}));
    q.Cancel();
    EXPECT_FALSE(hasNode("KRVT", {"3"}));
    EXPECT_EQ(q.RecordCount(), 2);

    // Delete runs the Delete query with the record's values, then drops the row.
    q.First();
    ASSERT_TRUE(q.Delete());
    EXPECT_FALSE(hasNode("KRVT", {"1"}));
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(id->AsInteger(), 2);

    // Refresh reads what the server has now.
    connection->Execute("s ^KRVT(9)=\"late~2\"");
    q.Refresh();
    EXPECT_EQ(q.RecordCount(), 2);
}

TEST_F(ListQueryTest, FailedCreateAddsNoRecord)
{
    TMListQuery q;
    tableQuery(q);
    q.CacheQueries().SetCreateQuery(QStringLiteral(" q 1/0"));
    q.Open();
    EXPECT_THROW(q.Insert(), EMConnectError);
    EXPECT_EQ(q.State(), dsBrowse);
    EXPECT_EQ(q.RecordCount(), 0);
}

TEST_F(ListQueryTest, DetailFollowsTheMastersCurrentRecord)
{
    TMListQuery master;
    master.SetName(QStringLiteral("Master"));
    master.SetCacheConnect(connection.get());
    master.CacheQueries().SetSelectQuery(
        QStringLiteral(" n i f i=1:1:3 d SendGroup^%ZQRVXD(i_\"~group \"_i)\n q \"\""));
    TDataSource source(&master);
    TMListQuery detail;
    detail.SetName(QStringLiteral("Detail"));
    detail.SetCacheConnect(connection.get());
    detail.CacheQueries().SetSelectQuery(
        QStringLiteral(" n i f i=1:1:M d SendGroup^%ZQRVXD(M_\"~\"_i_\"~\"_L)\n q \"\""));
    TMasterField *count = detail.MasterFields().Add();
    count->SetDataSource(&source);
    count->SetFieldName(QStringLiteral("F0"));
    count->SetParamName(QStringLiteral("M"));
    TMasterField *label = detail.MasterFields().Add();
    label->SetDataSource(&source);
    label->SetFieldName(QStringLiteral("F1"));
    label->SetParamName(QStringLiteral("L"));
    master.Open();
    detail.Open();
    EXPECT_EQ(detail.RecordCount(), 1);
    EXPECT_EQ(detail.FieldByName(QStringLiteral("F2"))->AsString(), QStringLiteral("group 1"));
    master.Next();
    EXPECT_EQ(detail.RecordCount(), 2);
    master.Last();
    EXPECT_EQ(detail.RecordCount(), 3);
    EXPECT_EQ(detail.RecNo(), 1);
    EXPECT_EQ(detail.FieldByName(QStringLiteral("F2"))->AsString(), QStringLiteral("group 3"));
    // Editing a master field does not refresh the detail; posting does.
    master.Edit();
    master.FieldByName(QStringLiteral("F0"))->SetAsString(QStringLiteral("1"));
    EXPECT_EQ(detail.RecordCount(), 3);
    ASSERT_TRUE(master.Post());
    EXPECT_EQ(detail.RecordCount(), 1);
}

TEST_F(ListQueryTest, BlobFieldIsCreatedWrittenAndItsNumberReused)
{
    connection->setBlobLockTimeout(1);
    TMListQuery q;
    q.SetName(QStringLiteral("Docs"));
    q.SetCacheConnect(connection.get());
    q.CacheQueries().SetSelectQuery(
        QStringLiteral(" d SendGroup^%ZQRVXD(\"doc~\"),SendGroup^%ZQRVXD(\"zero~0\"),SendGroup^%ZQRVXD(\"junk~x1\")\n q \"\""));
    q.FieldDefs().Clear();
    q.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
    q.FieldDefs().Add(QStringLiteral("Body"), ftMemo);
    q.Open();
    TField *body = q.FieldByName(QStringLiteral("Body"));

    {
        std::unique_ptr<TBlobStream> s = q.CreateBlobStream(body, bmWrite);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->BlobId(), 0);
        s->write("first content");
    }
    const QByteArray number = q.GetFieldText(body);
    ASSERT_FALSE(number.isEmpty());
    EXPECT_TRUE(hasNode("BLOB", {"Memo", number})) << "created as the field's kind";
    EXPECT_EQ(ts::blob::read(server->store(), number.toInt())->bytes, "first content");

    {
        std::unique_ptr<TBlobStream> s = q.CreateBlobStream(body, bmReadWrite);
        EXPECT_EQ(s->BlobId(), number.toInt());
        EXPECT_EQ(s->readAll(), "first content");
        s->seek(0);
        s->write("second");
        EXPECT_TRUE(s->Commit());
        EXPECT_FALSE(s->Commit()) << "nothing left to write";
    }
    EXPECT_EQ(q.GetFieldText(body), number) << "the number is reused";
    EXPECT_EQ(ts::blob::read(server->store(), number.toInt())->bytes, "secondcontent");

    {
        // Opened for reading: written to, but not written back.
        std::unique_ptr<TBlobStream> s = q.CreateBlobStream(body, bmRead);
        s->write("XXXXXX");
    }
    EXPECT_EQ(ts::blob::read(server->store(), number.toInt())->bytes, "secondcontent");

    // Pieces that hold no BLOB number give an empty stream without asking the server.
    for (int rec : {2, 3}) {
        q.SetRecNo(rec);
        transcript().clear();
        std::unique_ptr<TBlobStream> s = q.CreateBlobStream(body, bmRead);
        EXPECT_EQ(s->size(), 0) << rec;
        EXPECT_TRUE(sent().empty()) << rec;
    }
    EXPECT_THROW(q.CreateBlobStream(q.FieldByName(QStringLiteral("Name")), bmRead), EDatabaseError);

    // A write-back that cannot have the lock says so; the BLOB keeps its content.
    q.First();
    auto other = connect();
    other->Execute("l +^BLOB(" + number + ")");
    {
        std::unique_ptr<TBlobStream> s = q.CreateBlobStream(body, bmWrite);
        s->write("lost");
        EXPECT_THROW(s->Commit(), EBlobWriteError);
        EXPECT_TRUE(s->pendingWrite());
    }
    ASSERT_EQ(prompts->records().size(), 1) << "the stream's release reports the failure as well";
    EXPECT_EQ(prompts->records().first().type, mtError);
    EXPECT_TRUE(prompts->records().first().text.contains(QStringLiteral("locked")));
    EXPECT_EQ(ts::blob::read(server->store(), number.toInt())->bytes, "secondcontent");
}

TEST_F(ListQueryTest, BlobNumberGoesToTheRecordTheStreamWasOpenedOn)
{
    TMListQuery q;
    q.SetCacheConnect(connection.get());
    q.CacheQueries().SetSelectQuery(QStringLiteral(" d SendGroup^%ZQRVXD(\"a~\"),SendGroup^%ZQRVXD(\"b~\")\n q \"\""));
    q.FieldDefs().Clear();
    q.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
    q.FieldDefs().Add(QStringLiteral("Pic"), ftGraphic);
    q.Open();
    TField *pic = q.FieldByName(QStringLiteral("Pic"));
    std::unique_ptr<TBlobStream> s = q.CreateBlobStream(pic, bmWrite);
    s->write("BM...");
    q.Next();
    s.reset();
    EXPECT_EQ(q.RowPieces(1).value(1), QByteArray()) << "the record now current keeps its piece";
    const QByteArray number = q.RowPieces(0).value(1);
    ASSERT_FALSE(number.isEmpty());
    EXPECT_TRUE(hasNode("BLOB", {"Bitmap", number}));

    // While the record is edited, the number lands in the edit and is posted with it.
    q.Last();
    q.Edit();
    s = q.CreateBlobStream(pic, bmWrite);
    s->write("other");
    s->Commit();
    EXPECT_TRUE(q.Modified());
    const QByteArray second = q.GetFieldText(pic);
    EXPECT_FALSE(second.isEmpty());
    EXPECT_NE(second, number);
    EXPECT_EQ(q.RowPieces(1).value(1), QByteArray()) << "not before the post";
    ASSERT_TRUE(q.Post());
    EXPECT_EQ(q.RowPieces(1).value(1), second);
}

TEST_F(ListQueryTest, ClassQueriesRunIntoTypedFields)
{
    TMListQuery q;
    q.SetName(QStringLiteral("CLQ"));
    q.SetCacheConnect(connection.get());
    q.CacheQueries().SetSelectQuery(QStringLiteral(" q $$RunQuery^%ZQRTLK(\"%Library.ClassDefinition\",\"ClassInfo\")"));
    q.FieldDefs().Clear();
    q.FieldDefs().Add(QStringLiteral("Name"), ftString, 64);
    q.FieldDefs().Add(QStringLiteral("Super"), ftString, 128);
    q.FieldDefs().Add(QStringLiteral("Hidden"), ftBoolean);
    q.FieldDefs().Add(QStringLiteral("Datatype"), ftBoolean);
    q.FieldDefs().Add(QStringLiteral("System"), ftInteger);
    q.FieldDefs().Add(QStringLiteral("Final"), ftBoolean);
    q.FieldDefs().Add(QStringLiteral("Persistent"), ftBoolean);
    q.FieldDefs().Add(QStringLiteral("Serial"), ftBoolean);
    q.FieldDefs().Add(QStringLiteral("TimeChanged"), ftDateTime);
    q.Open();
    EXPECT_EQ(q.RecordCount(), ts::sampleClassCatalog().size());
    ASSERT_TRUE(q.Locate(QStringLiteral("Name"), QStringLiteral("Sample.Person")));
    EXPECT_TRUE(q.FieldByName(QStringLiteral("Persistent"))->AsBoolean());
    EXPECT_FALSE(q.FieldByName(QStringLiteral("Hidden"))->AsBoolean());
    EXPECT_EQ(q.FieldByName(QStringLiteral("System"))->AsInteger(), 0);
    EXPECT_EQ(QtFromDateTime(q.FieldByName(QStringLiteral("TimeChanged"))->AsDateTime()),
              QDateTime(QDate(2008, 1, 5), QTime(1, 0)));
    ASSERT_TRUE(q.Locate(QStringLiteral("Name"), QStringLiteral("%Library.String")));
    EXPECT_TRUE(q.FieldByName(QStringLiteral("Datatype"))->AsBoolean());
    EXPECT_EQ(q.FieldByName(QStringLiteral("System"))->AsInteger(), 1);
    q.Close();

    // The other dictionary queries: indices of a class (an argument), a class's extent.
    q.CacheQueries().SetSelectQuery(
        QStringLiteral(" q $$RunQuery^%ZQRTLK(\"%CompiledClass\",\"IndexInfo\",\"Sample.Person\")"));
    q.FieldDefs().Clear();
    for (const char *name : {"Name", "Properties", "Type"})
        q.FieldDefs().Add(QLatin1String(name), ftString, 40);
    q.FieldDefs().Add(QStringLiteral("Unique"), ftBoolean);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.Lookup(QStringLiteral("Type"), QStringLiteral("idkey"), QStringLiteral("Name")).toList(),
              QVariantList{QStringLiteral("IdKeyIdx")});
    q.Close();

    EXPECT_EQ(connection->Eval("##class(%ParameterDefinition).%OpenId(\"Sample.Person.EXTENTQUERYSPEC\").Default"),
              "Name,Age");
    EXPECT_EQ(connection->Eval("##class(%CompiledQuery).%OpenId(\"%Dictionary.ClassDefinition.Summary\").RowSpec"),
              ts::ClassCatalogQueryProvider::summarySpec());
    q.CacheQueries().SetSelectQuery(QStringLiteral(" q $$RunQuery^%ZQRTLK(\"Sample.Person\",\"Extent\")"));
    q.FieldDefs().Clear();
    q.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    q.FieldDefs().Add(QStringLiteral("Name"), ftString, 40);
    q.FieldDefs().Add(QStringLiteral("Age"), ftSmallint);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3);
    q.Last();
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
    EXPECT_EQ(q.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Dubois,Claire"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("Age"))->AsInteger(), 29);
}
