// Arbitrary bytes as what the server sends to the client. The framer must never fault, must cut
// the same messages whatever pieces the bytes arrive in (terminal output aside, which is handed on
// per piece but must add up to the same text), every message must be exactly the bytes its
// header announces, and nothing may be lost or invented: what was taken plus what is still
// buffered is exactly what was delivered.
//
// Input: byte 0 the piece size of the second pass, byte 1 the buffer (bit 7: start in terminal
// output; bit 6: the real receive buffer size; otherwise a small one, so that the oversize paths
// are reached), then the server's bytes.
#include "core/cachelist.h"
#include "core/replyframer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Outcome {
    QByteArray terminalText;
    bool terminalEnded = false;
    std::vector<QByteArray> messages;
    bool oversized = false;
    QByteArray taken; // every byte taken out of the buffer, in order
    QByteArray left;  // what is still buffered at the end
};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// What the request loop and the pushed-message handler read from a message.
void inspect(const QByteArray &reply)
{
    using namespace replyframe;
    const QByteArrayView head = header(reply);
    check(head.size() < reply.size() && reply.at(head.size()) == '\0');
    check(!head.contains('\0'));
    const QByteArrayView t = tag(head);
    const qint64 announced = tagHasBody(t) ? bodyLength(head) : 0;
    check(reply.size() == head.size() + 1 + announced);
    check(body(reply).size() == announced);
    if (!t.isEmpty())
        check(t.startsWith('<') && t.endsWith('>') && head.contains(t));
    const QByteArrayView id = callbackId(head);
    check(id.size() <= head.size());
    (void)idNumber(id);
    if (t == "<ONMSGCALLBACK>") {
        const TCacheList list(body(reply).toByteArray());
        (void)list.GetPiece(1);
        (void)list.GetPiece(2);
    }
}

Outcome run(const QByteArray &bytes, int capacity, qsizetype piece, bool terminal)
{
    Outcome out;
    ReplyFramer framer(capacity);
    qsizetype at = 0;
    for (;;) {
        bool progress = false;
        if (at < bytes.size() && framer.freeSize() > 0) {
            const int n = int(std::min<qsizetype>({piece, bytes.size() - at, qsizetype(framer.freeSize())}));
            check(framer.append(bytes.constData() + at, n) == n);
            at += n;
            progress = true;
        }
        // Serve what the pieces so far hold, as a read does.
        for (;;) {
            if (terminal) {
                if (framer.fill() == 0)
                    break;
                bool ended = false;
                const QByteArray text = framer.takeRaw(ended);
                check(!text.contains('\0'));
                out.terminalText += text;
                out.taken += text;
                if (ended) {
                    out.taken += '\0';
                    out.terminalEnded = true;
                    terminal = false;
                }
                progress = true;
                continue;
            }
            QByteArray reply;
            const auto status = framer.take(reply);
            if (status == ReplyFramer::Status::Oversized) {
                out.oversized = true;
                break;
            }
            if (status == ReplyFramer::Status::NeedMore) {
                check(reply.isEmpty());
                break;
            }
            inspect(reply);
            out.messages.push_back(reply);
            out.taken += reply;
            progress = true;
        }
        check(framer.fill() >= 0 && framer.fill() <= framer.capacity());
        if (out.oversized || !progress)
            break;
    }
    // A full buffer that yields no message would be waited on for ever.
    check(out.oversized || framer.freeSize() > 0);
    out.left = framer.buffered().toByteArray();
    check(out.taken + out.left == bytes.first(at));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const qsizetype piece = 1 + data[0] % 13;
    const bool terminal = data[1] & 0x80;
    const int capacity = (data[1] & 0x40) ? 32768 : 8 + (data[1] & 0x3f) * 8;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    const Outcome whole = run(bytes, capacity, bytes.size() + 1, terminal);
    const Outcome pieces = run(bytes, capacity, piece, terminal);

    check(whole.messages == pieces.messages);
    check(whole.oversized == pieces.oversized);
    check(whole.terminalText == pieces.terminalText && whole.terminalEnded == pieces.terminalEnded);
    if (!whole.oversized)
        check(whole.left == pieces.left);
    return 0;
}
