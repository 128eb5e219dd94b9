/*
 * Checks how FrameReader cuts a client's byte stream into messages and how it manages its buffer.
 * Bytes enter either through feed() or by being written into the memory that room() offers and
 * then reported with received(); next() hands out one message at a time until it says NeedMore or
 * Malformed. The table test sends the same inputs through three ways of delivery and expects the
 * same messages from each. The other tests look at the size of the room, at bytes left over
 * between messages and at whether a long body is copied. Within a test the steps build on what the
 * reader still holds, so their order matters.
 */
#include "testserver/protocol/framereader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using ts::ClientMessage;
using ts::FrameReader;
using Kind = ClientMessage::Kind;

namespace {

// The size is passed explicitly because the literals contain NUL bytes; without it QByteArray
// would stop at the first one.
QByteArray bytes(const char *text, qsizetype size)
{
    return QByteArray(text, size);
}

// The fields the table compares. ClientMessage's raw is left out, because it depends on setKeepRaw
// and not on the input. An id of -1 is expected wherever the message carries no numeric id.
struct Expected {
    Kind kind;
    QByteArray name;
    QByteArray text;
    int id;
    QByteArray body;
};

// The messages listed must come out even when malformedAtEnd is set: junk spoils only what follows
// it, not the good messages before it.
struct FrameCase {
    const char *what;
    QByteArray input;
    std::vector<Expected> messages;
    bool malformedAtEnd;
};

// Takes messages until next() returns anything else. NeedMore and Malformed both end the loop, and
// only malformed tells them apart. It is overwritten on each call, so a caller that feeds in steps
// has to look at it after every step.
std::vector<ClientMessage> readAll(FrameReader &reader, bool &malformed)
{
    std::vector<ClientMessage> out;
    ClientMessage m;
    FrameReader::Status status;
    while ((status = reader.next(m)) == FrameReader::Status::Message)
        out.push_back(m);
    malformed = status == FrameReader::Status::Malformed;
    return out;
}

void check(const FrameCase &c, const std::vector<ClientMessage> &got, bool malformed, const char *how)
{
    SCOPED_TRACE(std::string(c.what) + " (" + how + ")");
    // Stops this function before the loop could index past the shorter list. An ASSERT returns
    // only from check(), so the caller still goes on to the next way of delivery.
    ASSERT_EQ(got.size(), c.messages.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(int(got[i].kind), int(c.messages[i].kind));
        EXPECT_EQ(got[i].name, c.messages[i].name);
        EXPECT_EQ(got[i].text, c.messages[i].text);
        EXPECT_EQ(got[i].id, c.messages[i].id);
        EXPECT_EQ(got[i].body, c.messages[i].body);
    }
    EXPECT_EQ(malformed, c.malformedAtEnd);
}

} // namespace

TEST(FrameReader, CutsEveryClientMessageWholeOrInPieces)
{
    // Written as two literals because a, b and c are hex digits: in one literal the escape \x01
    // would swallow them. The first byte, 5, counts the whole element: itself, the type byte and
    // the three characters.
    const QByteArray list = bytes("\x05\x01" "abc", 5);
    const QByteArray logon = bytes("\x03\x01u\x03\x01p\x03\x01" "a", 9);
    // A bad length makes the input malformed, but a bad callback id does not: "<CALLBACK>x:0"
    // still gives a message with id -1 and the text "x". The log-on case announces 9, the size of
    // the list above, which then becomes the connect's body.
    const std::vector<FrameCase> cases = {
        {"connect without log-on", "QR:cr:USER" + bytes("\0", 1), {{Kind::Connect, "cr", "USER", -1, {}}}, false},
        {"connect with log-on", "QR:cr:%SYS:9" + bytes("\0", 1) + logon,
         {{Kind::Connect, "cr", "%SYS", -1, logon}}, false},
        {"login", "lg:1001" + bytes("\0", 1), {{Kind::Login, {}, "1001", -1, {}}}, false},
        {"request", "r:5" + bytes("\0", 1) + list, {{Kind::Request, "r", {}, -1, list}}, false},
        {"two-letter request with NUL in its list", "fl:3" + bytes("\0\x03\x01\0", 4),
         {{Kind::Request, "fl", {}, -1, bytes("\x03\x01\0", 3)}}, false},
        {"empty request list", "x:0" + bytes("\0", 1), {{Kind::Request, "x", {}, -1, {}}}, false},
        {"callback answer", "<CALLBACK>7:2" + bytes("\0", 1) + "ok", {{Kind::CallbackAnswer, {}, "7", 7, "ok"}}, false},
        {"event answer", "<CALLBACK>12:0" + bytes("\0", 1), {{Kind::CallbackAnswer, {}, "12", 12, {}}}, false},
        {"callback answer with an id that is no number", "<CALLBACK>x:0" + bytes("\0", 1),
         {{Kind::CallbackAnswer, {}, "x", -1, {}}}, false},
        {"quit", "qt", {{Kind::Quit, {}, {}, -1, {}}}, false},
        {"request then quit", "k:0" + bytes("\0", 1) + "qt",
         {{Kind::Request, "k", {}, -1, {}}, {Kind::Quit, {}, {}, -1, {}}}, false},
        {"length that is no number", "x:abc" + bytes("\0", 1), {}, true},
        {"signed length", "x:-1" + bytes("\0", 1), {}, true},
        {"length beyond the limit", "x:99999999999" + bytes("\0", 1), {}, true},
        {"request without length", "x" + bytes("\0", 1), {}, true},
        {"lone NUL", bytes("\0", 1), {}, true},
        {"callback answer without length", "<CALLBACK>7" + bytes("\0", 1), {}, true},
        {"connect with too many parts", "QR:cr:A:1:2" + bytes("\0", 1), {}, true},
        {"junk without NUL", QByteArray(ts::kMaxClientHeader + 1, 'a'), {}, true},
        {"good message, then junk", "x:0" + bytes("\0", 1) + ":" + bytes("\0", 1),
         {{Kind::Request, "x", {}, -1, {}}}, true},
    };
    for (const FrameCase &c : cases) {
        FrameReader whole(1000);
        whole.feed(c.input);
        bool malformed = false;
        const auto got = readAll(whole, malformed);
        check(c, got, malformed, "at once");

        // Byte by byte must give the same messages: the socket may deliver any split.
        FrameReader trickle(1000);
        std::vector<ClientMessage> pieces;
        bool bad = false;
        for (char ch : c.input) {
            trickle.feed(&ch, 1);
            const auto more = readAll(trickle, bad);
            pieces.insert(pieces.end(), more.begin(), more.end());
            // The next readAll() would overwrite bad, so the loop stops at the first Malformed and
            // keeps that verdict for check().
            if (bad)
                break;
        }
        check(c, pieces, bad, "byte by byte");

        // Received straight into the reader's room in uneven pieces, and without the whole
        // message kept: the same messages, their bodies intact.
        FrameReader direct(1000);
        direct.setKeepRaw(false);
        std::vector<ClientMessage> received;
        bad = false;
        // The steps run 1, 3, 5, 2, 4, 6 and then 3, 5, 2, 4, 6 again, so the cuts fall at
        // changing places in headers and bodies. The last piece is clamped to what is left of the
        // input.
        for (qsizetype at = 0, step = 1; at < c.input.size(); at += step, step = step % 5 + 2) {
            const qsizetype count = std::min(step, c.input.size() - at);
            qsizetype size = 0;
            char *room = direct.room(size);
            // Must hold before the memcpy, which would otherwise write past the room offered.
            ASSERT_GE(size, count);
            std::memcpy(room, c.input.constData() + at, size_t(count));
            direct.received(count);
            const auto more = readAll(direct, bad);
            for (const ClientMessage &m : more)
                EXPECT_TRUE(m.raw.isEmpty() || m.kind == Kind::Quit);
            received.insert(received.end(), more.begin(), more.end());
            if (bad)
                break;
        }
        check(c, received, bad, "into its room");
    }
}

// The room for a receive: a long body announced in a header gets room for all of it at once, a
// failed receive leaves the buffered bytes as they were, and what stays behind a message is kept
// for the next one.
TEST(FrameReader, ReceivesStraightIntoItsRoom)
{
    FrameReader reader(1 << 20);
    ClientMessage m;
    const QByteArray body(200000, 'b');
    const QByteArray message = "w:" + QByteArray::number(body.size()) + bytes("\0", 1) + body;
    const auto put = [&reader](const QByteArray &piece) {
        qsizetype size = 0;
        char *room = reader.room(size);
        EXPECT_GE(size, piece.size());
        std::memcpy(room, piece.constData(), size_t(piece.size()));
        reader.received(piece.size());
    };
    put(message.left(100));
    EXPECT_EQ(reader.next(m), FrameReader::Status::NeedMore);
    // The header "w:200000" with its NUL is 9 bytes, so the message has 200009. With 100 of them
    // buffered the room must be exactly 199909.
    qsizetype size = 0;
    reader.room(size);
    EXPECT_EQ(size, message.size() - 100) << "room for the whole rest of the body";
    reader.received(0);
    EXPECT_EQ(reader.buffered(), 100);
    put(message.mid(100));
    // The reader now holds the rest of the long message, a whole short request and a lone "q". The
    // loop below takes the first two, and the "q" waits for its "t".
    put("r:1" + bytes("\0", 1) + "x" + "q");
    // The second message is already buffered when raw is switched off, so the setting takes effect
    // when a message is cut, not when its bytes arrive.
    for (const bool keep : {true, false}) {
        reader.setKeepRaw(keep);
        ASSERT_EQ(reader.next(m), FrameReader::Status::Message);
        if (keep) {
            EXPECT_EQ(m.body, body);
            EXPECT_EQ(m.raw, message);
        } else {
            EXPECT_EQ(m.body, "x");
            EXPECT_TRUE(m.raw.isEmpty());
        }
    }
    EXPECT_EQ(reader.next(m), FrameReader::Status::NeedMore);
    put("t");
    ASSERT_EQ(reader.next(m), FrameReader::Status::Message);
    EXPECT_EQ(m.kind, Kind::Quit);

    // A short message does not keep the whole room of the receive that brought it.
    for (const bool keep : {true, false}) {
        reader.setKeepRaw(keep);
        put("r:1" + bytes("\0", 1) + "y");
        ASSERT_EQ(reader.next(m), FrameReader::Status::Message);
        EXPECT_EQ(m.body, "y");
        EXPECT_LT(m.body.capacity(), 1024);
        EXPECT_LT(m.raw.capacity(), 1024);
    }
    put("qt");
    ASSERT_EQ(reader.next(m), FrameReader::Status::Message);
    EXPECT_EQ(m.kind, Kind::Quit);
    EXPECT_EQ(reader.buffered(), 0);
}

// A body that comes in several receives and is all the reader holds becomes the message's body
// as it lies in the reader's room, without a copy, whether the first receive was short or not.
TEST(FrameReader, LongBodyIsHandedOverWithoutACopy)
{
    for (const qsizetype firstPart : {qsizetype(10), qsizetype(16384)}) {
        SCOPED_TRACE(firstPart);
        FrameReader reader;
        reader.setKeepRaw(false);
        QByteArray body(40000, Qt::Uninitialized);
        // As 13 is odd, the pattern passes through all 256 byte values before it repeats, so a
        // body shifted by a few bytes does not compare equal.
        for (qsizetype i = 0; i < body.size(); ++i)
            body[i] = char(i * 13);
        const QByteArray message = "x:" + QByteArray::number(body.size()) + bytes("\0", 1) + body;
        const qsizetype header = message.size() - body.size();
        qsizetype size = 0;
        char *room = reader.room(size);
        ASSERT_GE(size, firstPart);
        std::memcpy(room, message.constData(), size_t(firstPart));
        reader.received(firstPart);
        ClientMessage m;
        ASSERT_EQ(reader.next(m), FrameReader::Status::NeedMore);
        room = reader.room(size);
        // The room is exactly the rest of the message, so this receive cannot bring in bytes of a
        // following one. With a first part of 10 it is 39998 bytes of the 40008.
        ASSERT_EQ(size, message.size() - firstPart);
        std::memcpy(room, message.constData() + firstPart, size_t(size));
        reader.received(size);
        ASSERT_EQ(reader.next(m), FrameReader::Status::Message);
        EXPECT_EQ(m.body, body);
        // The second receive landed behind the body bytes that came with the first. With a first
        // part of 10 and a header of 8 that is 2 bytes, so the body must start at room - 2.
        EXPECT_EQ(m.body.constData(), room - (firstPart - header)) << "the body was copied";
        EXPECT_EQ(reader.buffered(), 0);
    }
}

// Stops the input at each place where a message can be incomplete: before the header's NUL, inside
// the body, and between the two letters of a quit. Raw is kept here without being asked for.
TEST(FrameReader, WaitsForAnnouncedBodyAndHeaderEnd)
{
    FrameReader reader;
    ClientMessage m;
    reader.feed(QByteArray("r:3"));
    EXPECT_EQ(reader.next(m), FrameReader::Status::NeedMore);
    reader.feed(bytes("\0ab", 3));
    EXPECT_EQ(reader.next(m), FrameReader::Status::NeedMore);
    reader.feed(QByteArray("c"));
    ASSERT_EQ(reader.next(m), FrameReader::Status::Message);
    EXPECT_EQ(m.body, "abc");
    EXPECT_EQ(m.raw, bytes("r:3\0abc", 7));
    EXPECT_EQ(reader.buffered(), 0);

    // A lone "q" may still become "qt".
    reader.feed(QByteArray("q"));
    EXPECT_EQ(reader.next(m), FrameReader::Status::NeedMore);
    reader.feed(QByteArray("t"));
    ASSERT_EQ(reader.next(m), FrameReader::Status::Message);
    EXPECT_EQ(m.kind, Kind::Quit);
}
