// A reply's group framed for the client: a list built for the reply takes its header in front
// of its own bytes; any other body is copied behind the header. Either way the client reads the
// same message.

#include "core/cachelist.h"
#include "testserver/protocol/job.h"
#include "testserver/script/mlist.h"
#include "testserver/script/value.h"

#include <gtest/gtest.h>

using namespace ts;

namespace {

// The header and body of one framed message, as the client splits it.
struct Framed {
    QByteArray tag;
    qsizetype announced = -1;
    QByteArray body;
};

Framed split(const QByteArray &message)
{
    Framed f;
    const qsizetype nul = message.indexOf('\0');
    const qsizetype colon = message.lastIndexOf(':', nul);
    if (nul < 0 || colon < 0)
        return f;
    f.tag = message.left(colon);
    f.announced = message.mid(colon + 1, nul - colon - 1).toLongLong();
    f.body = message.mid(nul + 1);
    return f;
}

std::vector<Value> blocks(int count, qsizetype size)
{
    std::vector<Value> out;
    for (int i = 0; i < count; ++i)
        out.push_back(Value(QByteArray(size, char('a' + i % 26))));
    return out;
}

} // namespace

TEST(ReplyFraming, ListsTakeTheirHeaderInPlaceOtherBodiesAreCopied)
{
    struct Case {
        const char *name;
        QByteArray tag, id;
        QByteArray body;
        bool shared;      // another holder keeps the body's bytes
        bool inPlace;     // the header goes in front of the body's own bytes
    };
    const QByteArray list = listBuild(blocks(15, 2048));
    Case cases[] = {
        {"a list of blocks", "<GO ON>", "", listBuild(blocks(15, 2048)), false, true},
        {"a list of one short element", "<GO ON>", "", listBuild({Value("x")}), false, true},
        {"a list with a long callback id", "<CALLBACK>", "123456", listBuild(blocks(2, 10)), false, true},
        {"a list another holder keeps", "<GO ON>", "", list, true, false},
        {"a plain string", "<GO ON>", "", QByteArray(5000, 'p'), false, false},
        {"the empty string", "<GO ON>", "", QByteArray(), false, false},
        {"the empty list", "<GO ON>", "", listBuild({}), false, false},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray expected = QByteArray(c.body.constData(), c.body.size()); // a copy of its own
        QByteArray body = std::move(c.body);
        const QByteArray keeper = c.shared ? body : QByteArray();
        const char *bytesAt = body.constData();
        const QByteArray message = framedMessage(c.tag, c.id, std::move(body));
        const Framed f = split(message);
        EXPECT_EQ(f.tag, c.tag + c.id);
        EXPECT_EQ(f.announced, expected.size());
        EXPECT_EQ(f.body, expected);
        if (!expected.isEmpty()) {
            const char *bodyAt = message.constData() + (message.size() - expected.size());
            EXPECT_EQ(bodyAt == bytesAt, c.inPlace);
        }
        if (c.shared) {
            EXPECT_EQ(keeper, expected) << "the other holder's bytes changed";
        }
    }
    // The client reads the framed list back element by element.
    const Framed f = split(framedMessage("<GO ON>", {}, listBuild(blocks(15, 2048))));
    const TCacheList read(f.body);
    ASSERT_EQ(read.Count(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(read.GetPiece(i + 1), QByteArray(2048, char('a' + i % 26))) << i;
}
