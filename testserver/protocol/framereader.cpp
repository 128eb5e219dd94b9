#include "testserver/protocol/framereader.h"

#include <QList>

#include <algorithm>
#include <utility>

namespace ts {

namespace {

// A body length or an id: decimal digits only, no sign, no blanks. The client writes them with
// IntToStr, so anything else is not a message of ours.
bool readCount(QByteArrayView text, qsizetype limit, qsizetype &value)
{
    if (text.isEmpty() || text.size() > 10)
        return false;
    qint64 v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v > limit)
        return false;
    value = qsizetype(v);
    return true;
}

int readId(const QByteArray &text)
{
    qsizetype v = 0;
    if (!readCount(text, 0x7fffffff, v))
        return -1;
    return int(v);
}

} // namespace

char *FrameReader::room(qsizetype &size)
{
    // Small messages come a few at a time; a long body comes in as few receives as possible.
    constexpr qsizetype Least = 16384;
    const qsizetype at = FBuffer.size();
    // The rest of a long message whose length is known, and no more: the buffer is then just
    // the message, which takes it over when it is taken (see next()) instead of a copy.
    const qsizetype rest = FNeeded - at;
    size = rest >= Least / 4 ? rest : Least;
    if (size == rest && FBuffer.capacity() < FNeeded)
        FBuffer.reserve(FNeeded);
    FBuffer.resize(at + size);
    FRoomAt = at;
    return FBuffer.data() + at;
}

void FrameReader::received(qsizetype count)
{
    if (FRoomAt < 0)
        return;
    FBuffer.resize(FRoomAt + std::max<qsizetype>(count, 0));
    FRoomAt = -1;
}

FrameReader::Status FrameReader::next(ClientMessage &message, QByteArray *error)
{
    auto fail = [&](const char *why) {
        if (error)
            *error = QByteArray(why);
        return Status::Malformed;
    };

    if (FBuffer.isEmpty())
        return Status::NeedMore;

    // "qt" is the one message without a NUL; no other message starts with it.
    if (FBuffer.startsWith("qt")) {
        message = ClientMessage();
        message.kind = ClientMessage::Kind::Quit;
        message.raw = QByteArray(FBuffer.constData(), 2);
        FBuffer.remove(0, 2);
        return Status::Message;
    }
    if (FBuffer.size() == 1 && FBuffer.at(0) == 'q')
        return Status::NeedMore;

    const qsizetype nul = FBuffer.indexOf('\0');
    if (nul < 0) {
        if (FBuffer.size() > kMaxClientHeader)
            return fail("header without NUL");
        return Status::NeedMore;
    }
    if (nul > kMaxClientHeader)
        return fail("header too long");
    if (nul == 0)
        return fail("empty header");

    // A view: only the parts a message keeps are copied out of the buffer.
    const QByteArrayView header(FBuffer.constData(), nul);
    ClientMessage m;
    qsizetype bodyLength = 0;

    if (header.startsWith("<CALLBACK>")) {
        const qsizetype colon = header.indexOf(':');
        if (colon < 0)
            return fail("callback answer without length");
        m.kind = ClientMessage::Kind::CallbackAnswer;
        m.text = header.sliced(10, colon - 10).toByteArray();
        m.id = readId(m.text);
        if (!readCount(header.sliced(colon + 1), FMaxBody, bodyLength))
            return fail("callback answer with a bad length");
        m.hasBody = true;
    } else if (header.startsWith("QR:")) {
        // "QR:" type ":" namespace, then ":" n when a log-on list follows.
        const QList<QByteArray> parts = header.toByteArray().split(':');
        if (parts.size() < 3 || parts.size() > 4)
            return fail("malformed connect message");
        m.kind = ClientMessage::Kind::Connect;
        m.name = parts.at(1);
        m.text = parts.at(2);
        if (parts.size() == 4) {
            if (!readCount(parts.at(3), FMaxBody, bodyLength))
                return fail("connect message with a bad length");
            m.hasBody = true;
        }
    } else if (header.startsWith("lg:")) {
        m.kind = ClientMessage::Kind::Login;
        m.text = header.sliced(3).toByteArray();
    } else {
        const qsizetype colon = header.indexOf(':');
        if (colon <= 0)
            return fail("request without kind or length");
        m.kind = ClientMessage::Kind::Request;
        m.name = header.first(colon).toByteArray();
        if (!readCount(header.sliced(colon + 1), FMaxBody, bodyLength))
            return fail("request with a bad length");
        m.hasBody = true;
    }

    const qsizetype total = nul + 1 + bodyLength;
    if (FBuffer.size() < total) {
        FNeeded = total;
        return Status::NeedMore;
    }
    FNeeded = 0;
    // A message that is all the buffer holds takes the buffer over instead of a copy, unless
    // the buffer is much larger than the message (the room of a receive): a message may be kept
    // (in a transcript, as a value) and would keep all of it, and the buffer serves the next
    // receive instead.
    const bool handOver = FBuffer.size() == total && FBuffer.capacity() <= total + total / 4 + 256;
    if (handOver && !FKeepRaw) {
        // Dropping the header in front moves no bytes.
        m.body = std::exchange(FBuffer, QByteArray());
        m.body.remove(0, nul + 1);
    } else if (handOver) {
        m.body = FBuffer.mid(nul + 1, bodyLength);
        m.raw = std::exchange(FBuffer, QByteArray());
    } else {
        m.body = FBuffer.mid(nul + 1, bodyLength);
        // A copy of its own (left() would share the whole buffer when the message fills it).
        if (FKeepRaw)
            m.raw = QByteArray(FBuffer.constData(), total);
        FBuffer.remove(0, total);
    }
    message = std::move(m);
    return Status::Message;
}

} // namespace ts
