// Feeds arbitrary bytes to the list codec as received data: count, read every element (and a few
// past the end) in both directions, replace elements at several places, and put texts through
// the typing rule. Besides the sanitizers, it checks the codec's own promises and aborts when one
// breaks: reading order does not matter, kept counts equal fresh counts, a whole element lands
// where it was put, and every text reads back byte for byte.
#include "fuzz/fuzzcheck.h"
#include "core/cachelist.h"

#include <QByteArrayList>

#include <cstdint>
#include <cstdlib>

namespace {

void readAll(const TCacheList &list)
{
    const int count = list.Count();
    require(count == TCacheList(list.Data()).Count());
    QByteArrayList texts;
    for (int i = 1; i <= count + 2; ++i)
        texts.append(list.GetPiece(i));
    for (int i = count + 2; i >= 1; --i)
        require(list.GetPiece(i) == texts.at(i - 1));
    for (int i = count + 1; i <= count + 2; ++i)
        require(texts.at(i - 1).isEmpty());
    (void)list.GetPieceInt(1);
    (void)list.GetPiece(0);
    require(list.QuotedData().size() == list.Data().size() + list.Data().count('"'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TCacheList list(bytes);
    readAll(list);
    const int count = list.Count();

    // An arbitrary piece of the input as an element, likely malformed, and the same bytes as a
    // proper string element.
    const QByteArray raw = bytes.left(qsizetype(size % 9));
    const QByteArray text = bytes.mid(qsizetype(size / 2), 40);
    for (const int index : {-1, 0, 1, 2, count, count + 1, count + 3}) {
        TCacheList changed(bytes);
        changed.SetPiece(index, raw);
        readAll(changed);

        TCacheList placed(bytes);
        placed.SetPiece(index, TCacheList::EncodeString(raw));
        readAll(placed);
        if (index >= 1) {
            require(placed.Count() >= index);
            require(placed.GetPiece(index) == raw);
        } else {
            require(placed.Data() == bytes);
        }

        TCacheList typed(bytes);
        (void)typed.GetPiece(count); // leave the read position at the end
        typed.SetPieceText(index, text);
        readAll(typed);
        if (index >= 1)
            require(typed.GetPiece(index) == text);
    }

    // The input cut at every comma into texts, appended one after another the way lists are built
    // text by text (the short ones are written in place): the bytes must be those the typing rule
    // gives each text, and every text must read back.
    if (bytes.size() < 65535) {
        TCacheList built;
        QByteArray expected;
        const QByteArrayList parts = bytes.split(',');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            built.SetPieceText(int(i) + 1, parts.at(i));
            expected += TCacheList::encodeText(parts.at(i));
        }
        require(built.Data() == expected);
        require(built.Count() == parts.size());
        for (qsizetype i = 0; i < parts.size(); ++i)
            require(built.GetPiece(int(i) + 1) == parts.at(i));
    }

    // Short texts of every shape through the typing rule: numbers must read back unchanged.
    for (qsizetype length = 0; length <= qMin<qsizetype>(bytes.size(), 24); ++length) {
        const QByteArray candidate = bytes.left(length);
        const TCacheList one(TCacheList::encodeText(candidate) + TCacheList::EncodeEmpty());
        require(one.Count() == 2);
        require(one.GetPiece(1) == candidate);
    }
    return 0;
}
