// BLOB transfer against the in-process test server: block layout, bytes that need care inside
// a string literal, compressed reading, the lock frame, and writes that fail half-way.

#include "fixture.h"

#include "core/cachelist.h"
#include "core/servertext.h"
#include "testserver/script/process.h"
#include "testserver/system/blobstore.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>

using namespace servertest;

namespace {

QByteArray pattern(int size, int seed = 0)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + seed) % 26);
    return bytes;
}

QByteArray readBack(TMConnect &c, int id, int *result = nullptr)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    const int r = c.ReadBlob(id, &buffer);
    if (result)
        *result = r;
    return buffer.data();
}

int writeBytes(TMConnect &c, int id, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return c.WriteBlob(id, &buffer);
}

// A stream whose read of the given block (1-based; 0: none) fails.
class FailingStream : public QIODevice {
public:
    FailingStream(QByteArray bytes, int failingBlock) : FBytes(std::move(bytes)), FFailingBlock(failingBlock)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return FBytes.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const int block = int(pos() / TMConnect::BlobBlockSize) + 1;
        if (block == FFailingBlock && pos() % TMConnect::BlobBlockSize == 0 && pos() < FBytes.size()) {
            setErrorString(QStringLiteral("disk gone"));
            return -1;
        }
        const qint64 n = qMin<qint64>(maxSize, FBytes.size() - pos());
        memcpy(data, FBytes.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray FBytes;
    int FFailingBlock;
};

class BlobTest : public ServerTest {
protected:
    // The AddBLOBBlock calls sent with the block's bytes as a string literal.
    int literalBlockCalls()
    {
        static const QRegularExpression call(QStringLiteral("AddBLOBBlock\\(\\d+,\""));
        int n = 0;
        for (const QByteArray &m : sent()) {
            for (auto it = call.globalMatch(QString::fromLatin1(m)); it.hasNext(); it.next())
                ++n;
        }
        return n;
    }
};

} // namespace

TEST_F(BlobTest, BlockCountFollowsTheSizeAndContentReadsBack)
{
    const struct {
        int size;
        int blocks;
        int lastBlock;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2048, 1, 2048}, {2049, 2, 1}, {4096, 2, 2048}, {4097, 3, 1}};
    for (const auto &c : cases) {
        const int id = connection->CreateBlob("Memo");
        ASSERT_GT(id, 0);
        // A previous, longer content must go entirely.
        ASSERT_EQ(writeBytes(*connection, id, pattern(9000, 3)), id);
        transcript().clear();
        const QByteArray content = pattern(c.size);
        ASSERT_EQ(writeBytes(*connection, id, content), id) << c.size;
        // Block calls carry the bytes as a literal; the final copy into place does not.
        EXPECT_EQ(literalBlockCalls(), c.blocks) << c.size;
        const QByteArray idText = QByteArray::number(id);
        EXPECT_EQ(global("BLOB", {idText}).split('~').value(1), QByteArray::number(c.blocks)) << c.size;
        EXPECT_FALSE(hasNode("BLOB", {idText, QByteArray::number(c.blocks + 1)})) << c.size;
        if (c.blocks > 0) {
            EXPECT_EQ(global("BLOB", {idText, QByteArray::number(c.blocks)}).size(), c.lastBlock) << c.size;
        }
        int result = 0;
        EXPECT_EQ(readBack(*connection, id, &result), content) << c.size;
        EXPECT_EQ(result, id);
        // The filing under the kind stays; the scratch BLOB of the write is gone.
        EXPECT_TRUE(hasNode("BLOB", {"Memo", idText}));
        EXPECT_EQ(server->store().order("BLOB", {TMConnect::blobScratchKind(), ""}), QByteArray()) << c.size;
    }
}

TEST_F(BlobTest, BlocksTravelSeveralToARequestAndAReply)
{
    // 100 blocks, a tenth of them all quotes, so the literals differ in length.
    QByteArray content;
    for (int b = 0; b < 100; ++b)
        content += b % 10 == 3 ? QByteArray(2048, '"') : pattern(2048, b);
    const int id = connection->CreateBlob("Memo");
    transcript().clear();
    ASSERT_EQ(writeBytes(*connection, id, content), id);
    EXPECT_EQ(literalBlockCalls(), 100);
    int carrying = 0;
    for (const QByteArray &m : sent()) {
        EXPECT_LE(m.size() - m.indexOf('\0') - 1, TCacheList::MaxListLength);
        carrying += m.contains("AddBLOBBlock(") && !m.contains(",^BLOB(") ? 1 : 0;
    }
    EXPECT_GT(carrying, 1);
    EXPECT_LE(carrying, 10) << "the blocks were not batched";
    // Stored as before: one node of 2048 bytes per block.
    const QByteArray idText = QByteArray::number(id);
    EXPECT_EQ(global("BLOB", {idText}).split('~').value(1), "100");
    for (int b = 1; b <= 100; ++b)
        ASSERT_EQ(global("BLOB", {idText, QByteArray::number(b)}), content.mid((b - 1) * 2048, 2048)) << b;

    transcript().clear();
    EXPECT_EQ(readBack(*connection, id), content);
    EXPECT_LE(countSent("^BLOB(" + idText + ","), 12) << "the blocks were not read several at a time";
}

TEST_F(BlobTest, BlocksOfAnySizeTheServerHoldsReadBack)
{
    // Blocks as another writer may have left them: long ones that cannot share a reply, short
    // ones, an empty one.
    const int sizes[] = {20000, 10, 20000, 0, 31000, 700, 700, 18000, 1};
    const int id = connection->CreateBlob("Memo");
    const QByteArray idText = QByteArray::number(id);
    QByteArray content;
    int n = 0;
    for (const int size : sizes) {
        const QByteArray block = pattern(size, n);
        server->store().set("BLOB", {idText, QByteArray::number(++n)}, ts::StoredValue{block, false});
        content += block;
    }
    server->store().set("BLOB", {idText}, ts::StoredValue{"Memo~" + QByteArray::number(n) + "~0", false});
    EXPECT_EQ(readBack(*connection, id), content);
    // The server's loop over the blocks leaves none of its variables behind.
    EXPECT_EQ(connection->Eval("$d(KRVBlk)_$d(KRVMax)"), "00");

    // A block that is missing is an error, as reading it alone is.
    server->store().kill("BLOB", {idText, "5"});
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    EXPECT_THROW(connection->ReadBlob(id, &buffer), EMConnectError);
    EXPECT_FALSE(connection->IsBusy());
    EXPECT_EQ(connection->Eval("$d(LockResult)"), "0");
    EXPECT_EQ(connection->Eval("$d(KRVBlk)_$d(KRVMax)"), "00");
}

TEST_F(BlobTest, BlocksReadBackInRequestsAndRepliesOfBoundedSize)
{
    // The longest block sets how many share a reply; the request that names them stays within
    // one message as well, however short the blocks are.
    const struct {
        const char *name;
        int blocks;
        int size;
        int mostRequests; // block requests at most, besides the few of the frame
    } cases[] = {
        {"many one-byte blocks", 3000, 1, 3},
        {"written blocks", 40, 2048, 3},
        {"blocks that fill a reply alone", 3, 31000, 3},
    };
    for (const auto &c : cases) {
        const int id = connection->CreateBlob("Memo");
        const QByteArray idText = QByteArray::number(id);
        QByteArray content;
        for (int b = 1; b <= c.blocks; ++b) {
            const QByteArray block = pattern(c.size, b);
            server->store().set("BLOB", {idText, QByteArray::number(b)}, ts::StoredValue{block, false});
            content += block;
        }
        server->store().set("BLOB", {idText}, ts::StoredValue{"Memo~" + QByteArray::number(c.blocks) + "~0", false});
        transcript().clear();
        EXPECT_EQ(readBack(*connection, id), content) << c.name;
        int blockRequests = 0;
        for (const QByteArray &m : sent()) {
            EXPECT_LE(m.size() - m.indexOf('\0') - 1, TCacheList::MaxListLength) << c.name;
            blockRequests += m.contains("^BLOB(" + idText + ",") && !m.contains("KRVBlk") ? 1 : 0;
        }
        EXPECT_LE(blockRequests, c.mostRequests) << c.name;
        EXPECT_GT(blockRequests, 0) << c.name;
    }
}

TEST_F(BlobTest, BytesThatNeedCareInsideALiteralSurvive)
{
    QByteArray everyByteButLineFeed;
    for (int i = 0; i < 256; ++i)
        everyByteButLineFeed += char(i == '\n' ? '"' : i);
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"a block full of double quotes", QByteArray(2048, '"')},
        {"quotes across block ends", QByteArray(4097, '"')},
        {"quote pairs and a trailing quote", QByteArray("\"\"x\"\"\"")},
        {"every byte value but line feed", everyByteButLineFeed.repeated(9)},
        {"CR and NUL", QByteArray("a\r\0b\r\0\0\"c\r", 11)},
    };
    for (const auto &c : cases) {
        const int id = connection->CreateBlob("Blob");
        ASSERT_EQ(writeBytes(*connection, id, c.bytes), id) << c.name;
        EXPECT_EQ(readBack(*connection, id), c.bytes) << c.name;
    }
}

// The client sends line feeds as they are inside the block's string literal.
TEST_F(BlobTest, BlockWithLineFeedsSurvives)
{
    const QByteArray text("line 1\nline \"2\"\r\n\0end\n", 23);
    const int id = connection->CreateBlob("Memo");
    ASSERT_EQ(writeBytes(*connection, id, text), id);
    EXPECT_EQ(readBack(*connection, id), text);
}

TEST_F(BlobTest, CompressedBlobIsInflatedAndTheEventSeesTheStoredBytes)
{
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += "row " + QByteArray::number(i) + " \"quoted\"\n";
    const int id = int(ts::blob::createWith(server->store(), "FRC", text, true));
    QByteArray seen;
    connection->OnBlobRead = [&](TMConnect *, QIODevice *&stream) {
        EXPECT_EQ(stream->pos(), 0);
        seen = stream->readAll();
    };
    int result = 0;
    EXPECT_EQ(readBack(*connection, id, &result), text);
    EXPECT_EQ(result, id);
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(uchar(seen.at(0)), 0x78) << "the handler sees the zlib stream as stored";
    EXPECT_LT(seen.size(), text.size());

    // A handler may hand over another stream: its bytes are what gets inflated.
    QBuffer replacement;
    replacement.setData(ts::blob::read(server->store(), id)->bytes);
    replacement.open(QIODevice::ReadOnly);
    const int plain = connection->CreateBlob("Memo");
    writeBytes(*connection, plain, "not zlib at all");
    server->store().set("BLOB", {QByteArray::number(plain)}, ts::StoredValue{"Memo~1~1", false});
    connection->OnBlobRead = [&](TMConnect *, QIODevice *&stream) { stream = &replacement; };
    EXPECT_EQ(readBack(*connection, plain), text);
}

TEST_F(BlobTest, CorruptCompressedBlobRaisesAndReleasesTheLock)
{
    const int id = connection->CreateBlob("FRC");
    writeBytes(*connection, id, QByteArray(300, 'z'));
    server->store().set("BLOB", {QByteArray::number(id)}, ts::StoredValue{"FRC~1~1", false});
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    EXPECT_THROW(connection->ReadBlob(id, &buffer), EZDecompressionError);
    // Cut zlib data is corrupt as well.
    const int cut = int(ts::blob::createWith(server->store(), "FRC", pattern(5000), true));
    const QByteArray packed = global("BLOB", {QByteArray::number(cut), "1"});
    server->store().set("BLOB", {QByteArray::number(cut), "1"}, ts::StoredValue{packed.left(packed.size() / 2), false});
    EXPECT_THROW(connection->ReadBlob(cut, &buffer), EZDecompressionError);

    EXPECT_FALSE(connection->IsBusy());
    auto other = connect();
    other->Execute("l +^BLOB(" + QByteArray::number(id) + "):0");
    EXPECT_EQ(other->Eval("$t"), "1") << "the lock was released";
    EXPECT_EQ(connection->Eval("$d(LockResult)"), "0");
}

namespace {

class FlagTest : public BlobTest {
protected:
    // A server whose compression flag is the header's third piece as stored, whatever it is.
    void prepareServer(ts::TestServer &s) override
    {
        ts::NativeRegistry &registry = s.system().registry();
        ts::NativeRoutine dispatcher = *registry.findRoutine("%ZQRVXD");
        dispatcher.label("ReadBLOBCompression", [](ts::RoutineCall &call) {
            const auto header = call.process.store().get("BLOB", {call.args.value(0).toBytes()});
            return ts::Value(header ? header->text.split('~').value(2) : QByteArray());
        });
        registry.addRoutine(dispatcher);
    }
};

} // namespace

TEST_F(FlagTest, CompressionFlagThatIsNoNumberIsAnError)
{
    const int id = connection->CreateBlob("Memo");
    writeBytes(*connection, id, "plain text");
    const struct {
        QByteArray flag;
        bool raises;
        QByteArray content;
    } cases[] = {{"0", false, "plain text"}, {"", true, {}}, {"yes", true, {}}, {"x1", true, {}}};
    for (const auto &c : cases) {
        server->store().set("BLOB", {QByteArray::number(id)}, ts::StoredValue{"Memo~1~" + c.flag, false});
        QBuffer buffer;
        buffer.setData("untouched");
        buffer.open(QIODevice::ReadWrite);
        transcript().clear();
        if (c.raises) {
            EXPECT_THROW(connection->ReadBlob(id, &buffer), EMConnectError) << c.flag.constData();
            EXPECT_EQ(buffer.data(), "untouched");
            EXPECT_FALSE(anySent("l +")) << "nothing locked for a refused flag";
        } else {
            EXPECT_EQ(connection->ReadBlob(id, &buffer), id);
            EXPECT_EQ(buffer.data(), c.content);
        }
    }
}

TEST_F(BlobTest, LockHeldByAnotherJobGivesMinusOneAndStillUnlocks)
{
    const int id = connection->CreateBlob("Memo");
    writeBytes(*connection, id, "old content");
    const QByteArray idText = QByteArray::number(id);
    auto other = connect();
    other->Execute("l +^BLOB(" + idText + ")");
    connection->setBlobLockTimeout(1);

    const struct {
        const char *name;
        std::function<int()> run;
    } cases[] = {
        {"read",
         [&] {
             QBuffer buffer;
             buffer.setData("untouched");
             buffer.open(QIODevice::ReadWrite);
             const int r = connection->ReadBlob(id, &buffer);
             EXPECT_EQ(buffer.data(), "untouched");
             return r;
         }},
        {"write", [&] { return writeBytes(*connection, id, pattern(5000)); }},
        {"delete", [&] { return connection->DeleteBlob(id); }},
    };
    for (const auto &c : cases) {
        transcript().clear();
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(c.run(), -1) << c.name;
        EXPECT_GE(timer.elapsed(), 900) << c.name;
        EXPECT_TRUE(anySent("l +^BLOB(" + idText + "):1 e  s LockResult(\"")) << c.name;
        EXPECT_TRUE(anySent("l -^BLOB(" + idText + ")")) << c.name;
        EXPECT_EQ(connection->Eval("$d(LockResult)"), "0") << c.name;
        EXPECT_FALSE(anySent("AddBLOBBlock") || anySent("ClearBLOB") || anySent("DeleteBLOB")) << c.name;
        EXPECT_EQ(ts::blob::read(server->store(), id)->bytes, "old content") << c.name;
    }
    // Once the other job lets go, the same operations go through.
    other->Execute("l -^BLOB(" + idText + ")");
    EXPECT_EQ(writeBytes(*connection, id, "new"), id);
    EXPECT_EQ(readBack(*connection, id), "new");
    transcript().clear();
    EXPECT_EQ(connection->DeleteBlob(id), id);
    EXPECT_TRUE(anySent("s LockResult(\"")) << "delete sets the result by a command";
    EXPECT_FALSE(hasNode("BLOB", {idText}));
    EXPECT_FALSE(hasNode("BLOB", {"Memo", idText}));
}

TEST_F(BlobTest, WriteFailingHalfWayLeavesTheOldContentWhole)
{
    const QByteArray old = pattern(5000, 1);
    enum class Fault { StreamFails, ErrorReply, BreakFlowReply, Drop };
    // Three blocks go in one command; forty need several, each made while the server runs the
    // one before it, so a failure there comes while a request is outstanding. The server's
    // faults are set on the request that carries the batch named, whatever the client prepares
    // meanwhile; the stream's on the read of the block named.
    const struct {
        const char *name;
        int blocks;
        Fault fault;
        int at;     // the block whose read fails, or the command (1: the first) the server fails
        bool later; // block commands went out whole before the failure
    } cases[] = {
        {"the stream fails", 3, Fault::StreamFails, 2, false},
        {"the server answers an error", 3, Fault::ErrorReply, 1, false},
        {"the server breaks the flow, not raised", 3, Fault::BreakFlowReply, 1, false},
        {"the connection drops", 3, Fault::Drop, 1, false},
        {"the stream fails in a later command", 40, Fault::StreamFails, 30, true},
        {"the server answers a later command with an error", 40, Fault::ErrorReply, 2, true},
        {"the server breaks the flow in a later command, not raised", 40, Fault::BreakFlowReply, 2, true},
        {"the connection drops in a later command", 40, Fault::Drop, 2, true},
    };
    const auto isBlockCommand = [](const QByteArray &request) {
        return request.contains("AddBLOBBlock(") && request.contains(",\"");
    };
    // The places of the block commands among the requests of a write of that many blocks.
    const auto blockRequests = [&](int blocks) {
        const int id = connection->CreateBlob("Memo");
        transcript().clear();
        EXPECT_EQ(writeBytes(*connection, id, pattern(blocks * 2048, 2)), id);
        std::vector<int> places;
        const std::vector<QByteArray> requests = sent();
        for (int i = 0; i < int(requests.size()); ++i) {
            if (isBlockCommand(requests[i]))
                places.push_back(i);
        }
        return places;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!connection->Active())
            connection = connect();
        const bool serverFault = c.fault != Fault::StreamFails;
        const std::vector<int> places = serverFault ? blockRequests(c.blocks) : std::vector<int>{};
        if (serverFault) {
            ASSERT_GE(int(places.size()), c.at);
        }
        const int id = connection->CreateBlob("Memo");
        ASSERT_EQ(writeBytes(*connection, id, old), id);
        const int currentJob = job();
        // A dropped connection leaves its scratch BLOB behind (it may hold the only copy).
        const auto lastScratch = [&] { return server->store().order("BLOB", {TMConnect::blobScratchKind(), ""}, -1); };
        const QByteArray scratchBefore = lastScratch();
        connection->SetRaiseBreakFlowError(c.fault != Fault::BreakFlowReply);
        transcript().clear();
        if (serverFault) {
            const int skip = places[c.at - 1];
            if (c.fault == Fault::Drop)
                server->protocol().dropAfterNextRequest(currentJob, skip);
            else
                server->protocol().answerNextRequestWith(
                    currentJob, c.fault == Fault::ErrorReply ? "<STORE>zz+1^%ZQRVXD" : "<ZBRKF>zz+1^%ZQRVXD", skip);
        }
        FailingStream stream(pattern(c.blocks * 2048, 2), c.fault == Fault::StreamFails ? c.at : 0);
        QString error;
        try {
            connection->WriteBlob(id, &stream);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        connection->SetRaiseBreakFlowError(true);
        EXPECT_FALSE(error.isEmpty()) << "the write must fail";
        if (c.fault == Fault::BreakFlowReply) {
            EXPECT_TRUE(error.contains(QStringLiteral("BLOB %1 was not written").arg(id))) << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("<ZBRKF>"))) << error.toStdString();
        }
        EXPECT_EQ(ts::blob::read(server->store(), id)->bytes, old);
        EXPECT_FALSE(connection->IsBusy());
        const std::vector<QByteArray> requests = sent();
        const int blockCommands = int(std::count_if(requests.begin(), requests.end(), isBlockCommand));
        if (serverFault) {
            // The fault hit the command named, and no block command went after it.
            ASSERT_GT(int(requests.size()), places[c.at - 1]);
            EXPECT_TRUE(isBlockCommand(requests[places[c.at - 1]]));
            EXPECT_EQ(blockCommands, c.at);
        } else {
            // No block from the one that failed on went out.
            EXPECT_LT(literalBlockCalls(), c.at);
        }
        EXPECT_EQ(blockCommands - (serverFault ? 1 : 0) > 0, c.later);
        if (c.fault != Fault::Drop) {
            // Nothing is left behind: no lock, no scratch BLOB.
            auto other = connect();
            other->Execute("l +^BLOB(" + QByteArray::number(id) + "):0");
            EXPECT_EQ(other->Eval("$t"), "1");
            EXPECT_EQ(lastScratch(), scratchBefore);
            // The connection goes on working: no reply was left unread.
            EXPECT_EQ(connection->Eval("1+1"), "2");
        }
    }
}

// The copy into place is answered like the block commands: when it does not run through (a break
// of the flow that is not raised, an error reply), the write fails and says where the new content is.
TEST_F(BlobTest, WriteWhoseCopyIntoPlaceFailsSaysWhereTheNewContentIs)
{
    const auto isCopy = [](const QByteArray &request) { return request.contains("f KRVBlk=1:1:"); };
    for (const QByteArray &fault : {QByteArray("<ZBRKF>zz+1^%ZQRVXD"), QByteArray("<STORE>zz+1^%ZQRVXD")}) {
        SCOPED_TRACE(fault.constData());
        const bool quiet = fault.startsWith("<ZBRKF>");
        const QByteArray content = pattern(5 * 2048 + 7, 3);
        // Where the copy goes among the requests of such a write.
        const int probe = connection->CreateBlob("Memo");
        transcript().clear();
        ASSERT_EQ(writeBytes(*connection, probe, content), probe);
        const std::vector<QByteArray> requests = sent();
        const auto copyAt = std::find_if(requests.begin(), requests.end(), isCopy);
        ASSERT_NE(copyAt, requests.end());

        const int id = connection->CreateBlob("Memo");
        ASSERT_EQ(writeBytes(*connection, id, "old"), id);
        connection->SetRaiseBreakFlowError(!quiet);
        server->protocol().answerNextRequestWith(job(), fault, int(copyAt - requests.begin()));
        QString error;
        try {
            writeBytes(*connection, id, content);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        connection->SetRaiseBreakFlowError(true);
        ASSERT_FALSE(error.isEmpty()) << "the write must fail";
        EXPECT_TRUE(error.contains(QString::fromLatin1(fault.left(7)))) << error.toStdString();
        if (quiet) {
            // The scratch BLOB named holds the whole new content.
            const QRegularExpressionMatch kept = QRegularExpression(QStringLiteral("kept in BLOB (\\d+)")).match(error);
            ASSERT_TRUE(kept.hasMatch()) << error.toStdString();
            EXPECT_EQ(ts::blob::read(server->store(), kept.captured(1).toInt())->bytes, content);
        }
        EXPECT_EQ(connection->Eval("1+1"), "2");
    }
}

TEST_F(BlobTest, WriteEventMayReplaceTheStream)
{
    const int id = connection->CreateBlob("Memo");
    QBuffer replacement;
    replacement.setData("from the handler");
    replacement.open(QIODevice::ReadOnly);
    int fired = 0;
    connection->OnBlobWrite = [&](TMConnect *, QIODevice *&stream) {
        ++fired;
        EXPECT_EQ(stream->pos(), 0);
        stream = &replacement;
    };
    QBuffer original;
    original.setData("from the caller");
    original.open(QIODevice::ReadOnly);
    original.seek(5);
    EXPECT_EQ(connection->WriteBlob(id, &original), id);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(original.pos(), 0);
    connection->OnBlobWrite = nullptr;
    EXPECT_EQ(readBack(*connection, id), "from the handler");
}

TEST_F(BlobTest, ObjectStreamIsReadWholeAndAnExhaustedOneEnds)
{
    connection->Execute("s S=##class(%GlobalCharacterStream).%New() f i=1:1:70 d S.Write($j(i,1000))");
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    connection->ReadObjectStream(connection->Eval("S"), &buffer);
    ASSERT_EQ(buffer.size(), 70000);
    EXPECT_EQ(buffer.pos(), 0);
    EXPECT_EQ(buffer.data().mid(999, 1), "1");
    EXPECT_EQ(buffer.data().right(2), "70");

    // A stream already read to its end still says its size, but hands out nothing more.
    connection->Execute("s T=##class(%GlobalCharacterStream).%New() d T.Write(\"abc\") s x=T.Read()");
    QBuffer rest;
    rest.open(QIODevice::ReadWrite);
    transcript().clear();
    connection->ReadObjectStream(connection->Eval("T"), &rest);
    EXPECT_EQ(rest.size(), 0);
    EXPECT_LE(countSent(".Read(.TempStream)"), 1);

    // Only an oref's own form reaches a command.
    for (const QByteArray &bad : {QByteArray("1\")_$$Evil()_(\""), QByteArray("abc"), QByteArray(""), QByteArray("1@x\"y")}) {
        transcript().clear();
        EXPECT_THROW(connection->ReadObjectStream(bad, &rest), EMConnectError) << bad.constData();
        EXPECT_TRUE(sent().empty()) << bad.constData();
    }
}

TEST_F(BlobTest, CreateBlobQuotesTheKindAndFilesIt)
{
    const int id = connection->CreateBlob("Odd\"Kind");
    ASSERT_GT(id, 0);
    EXPECT_TRUE(hasNode("BLOB", {"Odd\"Kind", QByteArray::number(id)}));
}
