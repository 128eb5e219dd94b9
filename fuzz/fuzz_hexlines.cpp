// Binary data kept as hexadecimal lines in text files. The first input byte picks the line
// length, the rest is the payload. Any payload must survive encoding and decoding byte for byte,
// through the list and through a device. The payload read as text lines (Latin-1 and UTF-8) must
// either decode to exactly its digit pairs or raise EConvertError, and a refused text must leave
// the target device untouched. Any other exception, or a broken promise, aborts.
#include "fuzz/fuzzcheck.h"
#include "core/errors.h"
#include "core/helpers.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

bool isHexDigit(QChar ch)
{
    const char16_t c = ch.unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

bool isUpperHexDigit(QChar ch)
{
    const char16_t c = ch.unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

bool isBlank(QChar ch)
{
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\r');
}

// The digit pairs a line stands for once its surrounding blanks are gone, an odd last
// character dropped; false when one of those characters is no hexadecimal digit.
bool pairsOfLine(const QString &line, QString &pairs)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isBlank(line.at(begin)))
        ++begin;
    while (end > begin && isBlank(line.at(end - 1)))
        --end;
    pairs = line.mid(begin, (end - begin) / 2 * 2);
    for (const QChar ch : std::as_const(pairs)) {
        if (!isHexDigit(ch))
            return false;
    }
    return true;
}

QByteArray decodeThroughDevice(const QStringList &lines)
{
    QByteArray target;
    QBuffer device(&target);
    require(device.open(QIODevice::ReadWrite));
    HexLinesToStream(&device, lines);
    device.close();
    return target;
}

void checkRoundTrip(const QByteArray &payload, int lineLength)
{
    // The source is read from its start even when someone has already read part of it.
    QByteArray sourceBytes = payload;
    QBuffer source(&sourceBytes);
    require(source.open(QIODevice::ReadOnly));
    source.read(payload.size() / 2);

    // Lines are appended after what the list already holds.
    QStringList lines{QStringLiteral("7f")};
    StreamToHexLines(&source, lines, lineLength);
    require(lines.first() == QStringLiteral("7f"));

    const qsizetype full = qsizetype(qMax(2, lineLength) + 1) / 2 * 2;
    require(lines.size() == 1 + payload.size() * 2 / full + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        require(line.size() % 2 == 0);
        require(i + 1 < lines.size() ? line.size() == full : line.size() < full);
        for (const QChar ch : line)
            require(isUpperHexDigit(ch));
    }

    const QByteArray expected = QByteArray(1, '\x7f') + payload;
    require(HexLinesToBytes(lines) == expected);
    require(decodeThroughDevice(lines) == expected);

    // Lower-case digits and blanks around the lines read the same.
    QStringList loose;
    for (const QString &line : std::as_const(lines))
        loose.append(QStringLiteral(" \t") + line.toLower() + QStringLiteral("\r "));
    require(HexLinesToBytes(loose) == expected);

    // A device longer than the data is overwritten from position 0 and keeps its tail.
    QByteArray longer(expected.size() + 3, '\xA5');
    QBuffer device(&longer);
    require(device.open(QIODevice::ReadWrite));
    device.seek(device.size());
    HexLinesToStream(&device, lines);
    device.close();
    require(longer.left(expected.size()) == expected);
    require(longer.mid(expected.size()) == QByteArray(3, '\xA5'));
}

void checkText(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool valid = true;
    QString allPairs;
    for (const QString &line : lines) {
        QString pairs;
        if (!pairsOfLine(line, pairs))
            valid = false;
        allPairs += pairs;
    }

    QByteArray bytes;
    bool refused = false;
    try {
        bytes = HexLinesToBytes(lines);
    } catch (const EConvertError &) {
        refused = true;
    }
    require(refused == !valid);
    if (valid) {
        // Encoding the result again gives the very digits that were read, in upper case.
        QStringList encoded;
        BytesToHexLines(bytes, encoded, int(bytes.size() * 2 + 2));
        require(encoded.size() == 1);
        require(encoded.first() == allPairs.toUpper());
    }

    const QByteArray original = QByteArrayLiteral("untouched device contents");
    QByteArray target = original;
    QBuffer device(&target);
    require(device.open(QIODevice::ReadWrite));
    device.seek(5);
    bool deviceRefused = false;
    try {
        HexLinesToStream(&device, lines);
    } catch (const EConvertError &) {
        deviceRefused = true;
    }
    device.close();
    require(deviceRefused == refused);
    if (refused) {
        require(target == original);
    } else {
        require(target.left(bytes.size()) == bytes);
        if (bytes.size() < original.size())
            require(target.mid(bytes.size()) == original.mid(bytes.size()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // Signed, so that lengths below 2 (also negative ones) are exercised as well.
    const int lineLength = int(int8_t(data[0]));
    const QByteArray payload(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    checkRoundTrip(payload, lineLength);
    checkText(QString::fromLatin1(payload));
    checkText(QString::fromUtf8(payload));
    return 0;
}
