// Arbitrary bytes as what a client sends to the test server. The reader must never fault, must
// frame the same messages whatever pieces the bytes arrive in, and every message it returns must
// be exactly the bytes it consumed.
#include "testserver/protocol/framereader.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Outcome {
    std::vector<QByteArray> raw;
    bool malformed = false;
};

void drain(ts::FrameReader &reader, Outcome &out)
{
    ts::ClientMessage m;
    for (;;) {
        const auto status = reader.next(m);
        if (status == ts::FrameReader::Status::Message) {
            if (m.raw.isEmpty() || (m.hasBody && !m.raw.endsWith(m.body)))
                std::abort();
            out.raw.push_back(m.raw);
            continue;
        }
        if (status == ts::FrameReader::Status::Malformed)
            out.malformed = true;
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the piece size for the second pass.
    const qsizetype piece = 1 + data[0] % 7;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    Outcome whole;
    ts::FrameReader a(4096);
    a.feed(bytes);
    drain(a, whole);

    Outcome pieces;
    ts::FrameReader b(4096);
    for (qsizetype at = 0; at < bytes.size() && !pieces.malformed; at += piece) {
        b.feed(bytes.mid(at, piece));
        drain(b, pieces);
    }

    if (whole.raw != pieces.raw || whole.malformed != pieces.malformed)
        std::abort();
    QByteArray consumed;
    for (const QByteArray &r : whole.raw)
        consumed += r;
    if (!bytes.startsWith(consumed) || consumed.size() + a.buffered() != bytes.size())
        std::abort();
    return 0;
}
