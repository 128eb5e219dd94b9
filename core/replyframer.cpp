#include "core/replyframer.h"

#include <algorithm>
#include <cstring>

ReplyFramer::ReplyFramer(int capacity) : FBuffer(qMax(capacity, 1), '\0'), FCapacity(qMax(capacity, 1)) {}

int ReplyFramer::append(const char *data, int size)
{
    const int count = std::clamp(size, 0, freeSize());
    if (count > 0)
        std::memcpy(freeSpace(), data, size_t(count));
    FFill += count;
    return count;
}

void ReplyFramer::consume(int count)
{
    std::memmove(FBuffer.data(), FBuffer.constData() + count, size_t(FFill - count));
    FFill -= count;
}

ReplyFramer::Status ReplyFramer::take(QByteArray &reply)
{
    if (FFill == 0)
        return Status::NeedMore;
    const char *b = FBuffer.constData();
    const auto *nul = static_cast<const char *>(std::memchr(b, 0, size_t(FFill)));
    if (!nul)
        return FFill >= FCapacity ? Status::Oversized : Status::NeedMore;
    const int headerLength = int(nul - b);
    const QByteArrayView header(b, headerLength);
    const qint64 bodyLength = replyframe::tagHasBody(replyframe::tag(header)) ? replyframe::bodyLength(header) : 0;
    // A message that cannot fit would be waited for for ever.
    if (bodyLength > FCapacity - headerLength - 1)
        return Status::Oversized;
    const int total = headerLength + 1 + int(bodyLength);
    if (total > FFill)
        return Status::NeedMore;
    // The end of every request needs no allocation.
    static const QByteArray ok = QByteArrayLiteral("<OK>\0");
    reply = total == ok.size() && std::memcmp(b, ok.constData(), size_t(total)) == 0 ? ok : QByteArray(b, total);
    consume(total);
    return Status::Message;
}

QByteArray ReplyFramer::takeRaw(bool &ended)
{
    const char *b = FBuffer.constData();
    const auto *nul = static_cast<const char *>(std::memchr(b, 0, size_t(FFill)));
    ended = nul != nullptr;
    const int length = nul ? int(nul - b) : FFill;
    QByteArray text(b, length);
    consume(nul ? length + 1 : length);
    return text;
}

namespace replyframe {

QByteArrayView header(QByteArrayView reply)
{
    const qsizetype nul = reply.indexOf('\0');
    return nul < 0 ? reply : reply.first(nul);
}

QByteArrayView body(QByteArrayView reply)
{
    const qsizetype nul = reply.indexOf('\0');
    return nul < 0 ? QByteArrayView() : reply.sliced(nul + 1);
}

QByteArrayView tag(QByteArrayView header)
{
    const qsizetype lt = header.indexOf('<');
    if (lt < 0)
        return QByteArrayView();
    const qsizetype gt = header.indexOf('>', lt);
    return gt < 0 ? QByteArrayView() : header.sliced(lt, gt - lt + 1);
}

QByteArrayView callbackId(QByteArrayView header)
{
    const qsizetype gt = header.indexOf('>');
    if (gt < 0)
        return QByteArrayView();
    const qsizetype colon = header.indexOf(':', gt + 1);
    return colon < 0 ? header.sliced(gt + 1) : header.sliced(gt + 1, colon - gt - 1);
}

int idNumber(QByteArrayView id)
{
    bool ok = false;
    const int n = id.toInt(&ok);
    return ok ? n : 0;
}

bool tagHasBody(QByteArrayView tag)
{
    return tag == "<GO ON>" || tag == "<CALLBACK>" || tag == "<ONMSGCALLBACK>";
}

qint64 bodyLength(QByteArrayView header)
{
    const qsizetype gt = header.indexOf('>');
    if (gt < 0)
        return 0;
    const qsizetype colon = header.indexOf(':', gt + 1);
    if (colon < 0)
        return 0;
    bool ok = false;
    const qint64 n = header.sliced(colon + 1).toLongLong(&ok);
    return ok && n >= 0 ? n : 0;
}

} // namespace replyframe
