// Cutting the server's byte stream into messages, apart from any socket.

#include "core/replyframer.h"
#include "core/tests/connection/fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using conntest::NUL;

struct Cut {
    std::vector<QByteArray> messages;
    bool oversized = false;
    QByteArray left;
};

// Feeds the bytes in pieces of the given size and takes every whole message after each piece.
Cut cutAll(const QByteArray &bytes, int capacity, qsizetype piece)
{
    Cut out;
    ReplyFramer framer(capacity);
    qsizetype at = 0;
    while (!out.oversized) {
        if (at < bytes.size()) {
            const int n = framer.append(bytes.constData() + at, int(qMin(piece, bytes.size() - at)));
            at += n;
            if (n == 0)
                break;
        }
        QByteArray reply;
        for (;;) {
            const auto status = framer.take(reply);
            if (status == ReplyFramer::Status::Oversized)
                out.oversized = true;
            if (status != ReplyFramer::Status::Message)
                break;
            out.messages.push_back(reply);
        }
        if (at >= bytes.size())
            break;
    }
    out.left = framer.buffered().toByteArray();
    return out;
}

TEST(ReplyFramerTest, CutsMessagesByHeaderAndAnnouncedBody)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        std::vector<QByteArray> messages;
        QByteArray left;
    };
    const std::vector<Case> cases = {
        {"a group and <OK>", "<GO ON>:3" + NUL + "abc<OK>" + NUL, {"<GO ON>:3" + NUL + "abc", "<OK>" + NUL}, {}},
        {"a body may hold NUL and tags", "<GO ON>:6" + NUL + "a" + NUL + "<OK><OK>" + NUL,
         {"<GO ON>:6" + NUL + "a" + NUL + "<OK>", "<OK>" + NUL}, {}},
        {"text before the tag stays part of the message", "xx<CALLBACK>7:2" + NUL + "hi",
         {"xx<CALLBACK>7:2" + NUL + "hi"}, {}},
        {"an event with its id", "<ONMSGCALLBACK>5:1" + NUL + "e", {"<ONMSGCALLBACK>5:1" + NUL + "e"}, {}},
        {"error replies have no body whatever follows", "<UNDEFINED>x:5" + NUL + "abc", {"<UNDEFINED>x:5" + NUL},
         "abc"},
        {"a length that is not a number means no body", "<GO ON>:x" + NUL + "rest", {"<GO ON>:x" + NUL}, "rest"},
        {"a negative length means no body", "<GO ON>:-3" + NUL + "<OK>" + NUL, {"<GO ON>:-3" + NUL, "<OK>" + NUL}, {}},
        {"a body still on its way is waited for", "<OK>" + NUL + "<GO ON>:5" + NUL + "ab", {"<OK>" + NUL},
         "<GO ON>:5" + NUL + "ab"},
        {"a lone NUL is a message of its own", NUL + "<OK>" + NUL, {NUL, "<OK>" + NUL}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Whole, and in every piece size down to single bytes: the same messages every time.
        for (qsizetype piece = c.bytes.size(); piece >= 1; --piece) {
            SCOPED_TRACE(piece);
            const Cut cut = cutAll(c.bytes, 4096, piece);
            EXPECT_EQ(cut.messages, c.messages);
            EXPECT_FALSE(cut.oversized);
            EXPECT_EQ(cut.left, c.left);
        }
    }
}

TEST(ReplyFramerTest, MessagesThatCanNeverFitAreReportedNotAwaited)
{
    // A 24-byte buffer: "<GO ON>:13" NUL and 13 body bytes fill it exactly.
    struct Case {
        const char *what;
        QByteArray bytes;
        bool oversized;
        size_t messages;
    };
    const std::vector<Case> cases = {
        {"a message that fills the buffer exactly", "<GO ON>:13" + NUL + QByteArray(13, 'a') + "<OK>" + NUL, false, 2},
        {"one byte more", "<GO ON>:14" + NUL + QByteArray(14, 'a'), true, 0},
        {"a huge announced body, reported before it arrives", "<GO ON>:99999999999" + NUL + "abc", true, 0},
        {"a header that fills the buffer without its NUL", QByteArray(24, 'h'), true, 0},
        {"a header one short of the buffer, NUL last", QByteArray(23, 'h') + NUL, false, 1},
        {"the oversized message after a good one", "<OK>" + NUL + QByteArray(30, 'h'), true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (qsizetype piece : {qsizetype(24), qsizetype(5), qsizetype(1)}) {
            SCOPED_TRACE(piece);
            const Cut cut = cutAll(c.bytes, 24, piece);
            EXPECT_EQ(cut.oversized, c.oversized);
            EXPECT_EQ(cut.messages.size(), c.messages);
        }
    }
}

TEST(ReplyFramerTest, RawOutputRunsToTheFirstNulAndKeepsWhatFollows)
{
    struct Case {
        QByteArray bytes;
        QByteArray text;
        bool ended;
        QByteArray left;
    };
    const std::vector<Case> cases = {
        {"out", "out", false, {}},
        {"out" + NUL + "<OK>" + NUL, "out", true, "<OK>" + NUL},
        {NUL + "<GO ON>:1" + NUL + "x", {}, true, "<GO ON>:1" + NUL + "x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toPercentEncoding().toStdString());
        ReplyFramer framer(64);
        framer.append(c.bytes.constData(), int(c.bytes.size()));
        bool ended = !c.ended;
        EXPECT_EQ(framer.takeRaw(ended), c.text);
        EXPECT_EQ(ended, c.ended);
        EXPECT_EQ(framer.buffered().toByteArray(), c.left);
    }
}

TEST(ReplyFramerTest, ReadingTheParts)
{
    using namespace replyframe;
    struct Case {
        QByteArray reply;
        QByteArray tag;
        QByteArray id;
        int idNumber;
        QByteArray body;
    };
    const std::vector<Case> cases = {
        {"<CALLBACK>7:3" + NUL + "a" + NUL + "b", "<CALLBACK>", "7", 7, "a" + NUL + "b"},
        {"junk<ONMSGCALLBACK>12:0" + NUL, "<ONMSGCALLBACK>", "12", 12, {}},
        {"<CALLBACK>x:1" + NUL + "z", "<CALLBACK>", "x", 0, "z"},
        {"<CALLBACK>9" + NUL, "<CALLBACK>", "9", 9, {}},
        {"no tag at all" + NUL, {}, {}, 0, {}},
        {"<unclosed" + NUL, {}, {}, 0, {}},
        {"a>b<OK>" + NUL, "<OK>", "b<OK>", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.toPercentEncoding().toStdString());
        const QByteArrayView head = header(c.reply);
        EXPECT_EQ(tag(head).toByteArray(), c.tag);
        EXPECT_EQ(callbackId(head).toByteArray(), c.id);
        EXPECT_EQ(idNumber(callbackId(head)), c.idNumber);
        EXPECT_EQ(body(c.reply).toByteArray(), c.body);
    }
}

} // namespace
