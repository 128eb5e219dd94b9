#include "core/helpers.h"
#include "core/errors.h"
#include "core/servertext.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QVariant>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

// ---- Text functions ---------------------------------------------------------------------------

QString ReplaceAll(const QString &text, const QString &oldText, const QString &newText)
{
    if (oldText.isEmpty())
        return text;
    QString result = text;
    result.replace(oldText, newText); // scans left to right and skips what it inserted
    return result;
}

QString ReplaceChar(const QString &text, QChar oldChar, QChar newChar)
{
    QString result = text;
    result.replace(oldChar, newChar);
    return result;
}

QString DoubleQuotes(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return result;
}

QByteArray doubleQuotes(const QByteArray &bytes)
{
    if (!bytes.contains('"'))
        return bytes;
    QByteArray result;
    appendDoubleQuoted(result, bytes);
    return result;
}

void appendDoubleQuoted(QByteArray &out, QByteArrayView bytes)
{
    // Every block of a BLOB passes here: one allocation, then sixteen (or eight) bytes at a
    // time, copied as they are up to the first quote among them.
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    const qsizetype at = out.size();
    out.resize(at + 2 * bytes.size());
    char *w = out.data() + at;
#if defined(__SSE2__)
    // All sixteen are stored at once, whatever follows the quote: the room for every byte
    // doubled is always more than sixteen ahead, and the bytes past the quote are written
    // again from the next load.
    const __m128i quote = _mm_set1_epi8('"');
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(w), chunk);
        const unsigned found = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, quote)));
        if (found == 0) {
            p += 16;
            w += 16;
            continue;
        }
        const int before = __builtin_ctz(found);
        w += before + 1;
        *w++ = '"';
        p += before + 1;
    }
#endif
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 quotes = ones * quint64('"');
    while (end - p >= 8) {
        quint64 chunk;
        std::memcpy(&chunk, p, 8);
        const quint64 x = chunk ^ quotes; // a zero byte where a quote was
        if (((x - ones) & ~x & (ones << 7)) == 0) {
            std::memcpy(w, p, 8);
            w += 8;
            p += 8;
            continue;
        }
        for (const char *stop = p + 8; p < stop; ++p) {
            *w++ = *p;
            if (*p == '"')
                *w++ = '"';
        }
    }
    for (; p < end; ++p) {
        *w++ = *p;
        if (*p == '"')
            *w++ = '"';
    }
    out.resize(w - out.constData());
}

QByteArray serverQuoted(const QString &text)
{
    return toServer(DoubleQuotes(text));
}

QString UndoubleQuotes(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('"')) {
            result += ch;
        } else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
            result += ch;
            ++i;
        }
        // a lone double quote is dropped
    }
    return result;
}

QString RepeatChar(QChar ch, int count)
{
    return count > 0 ? QString(count, ch) : QString();
}

QString TextAfterLastChar(const QString &text, QChar ch)
{
    const qsizetype pos = text.lastIndexOf(ch);
    return pos < 0 ? text : text.mid(pos + 1);
}

void CutAtComma(QString &text)
{
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text.truncate(comma);
}

bool ListHasPrefix(const QStringList &lines, const QString &text)
{
    for (const QString &line : lines) {
        if (line.startsWith(text))
            return true;
    }
    return false;
}

QString ExtractFileNameOf(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar ch = path.at(i);
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch == QLatin1Char(':'))
            return path.mid(i + 1);
    }
    return path;
}

QString StripExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.left(dot);
}

QString StripLastExtension(const QString &text)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.left(dot);
}

int MinInt(int a, int b)
{
    return a < b ? a : b;
}

QString FormatThousands(const QString &numberText, bool grouping)
{
    return FormatThousands(numberText, grouping, QLocale());
}

QString FormatThousands(const QString &numberText, bool grouping, const QLocale &locale)
{
    if (!grouping)
        return numberText;
    qsizetype begin = 0;
    if (!numberText.isEmpty() && (numberText.at(0) == QLatin1Char('-') || numberText.at(0) == QLatin1Char('+')))
        begin = 1;
    qsizetype end = numberText.size();
    const QString decimal = locale.decimalPoint();
    if (!decimal.isEmpty()) {
        const qsizetype pos = numberText.indexOf(decimal, begin);
        if (pos >= 0)
            end = pos;
    }
    for (qsizetype i = begin; i < end; ++i) {
        if (numberText.at(i) == QLatin1Char('E') || numberText.at(i) == QLatin1Char('e')) {
            end = i;
            break;
        }
    }
    const QString separator = locale.groupSeparator();
    QString digits = numberText.mid(begin, end - begin);
    for (qsizetype pos = digits.size() - 3; pos > 0; pos -= 3)
        digits.insert(pos, separator);
    return numberText.left(begin) + digits + numberText.mid(end);
}

bool WildcardMatch(const QString &text, const QString &mask, bool caseSensitive, QChar anyRun, QChar anyOne)
{
    // Which mask positions are wildcards is read from the mask as given, so that folding the case
    // can never turn a wildcard into a literal or the other way round.
    const qsizetype n = text.size();
    const qsizetype m = mask.size();
    auto same = [&](qsizetype i, qsizetype j) {
        return caseSensitive ? text.at(i) == mask.at(j) : text.at(i).toUpper() == mask.at(j).toUpper();
    };
    // Matching table filled from the end of the mask: next[i] tells whether text from i matches
    // mask from j + 1. Linear memory and n * m steps, whatever the number of runs in the mask.
    std::vector<char> next(static_cast<size_t>(n) + 1, 0);
    std::vector<char> current(static_cast<size_t>(n) + 1, 0);
    next[static_cast<size_t>(n)] = 1; // empty text, empty mask
    for (qsizetype j = m - 1; j >= 0; --j) {
        const QChar maskChar = mask.at(j);
        // An exhausted text matches only an empty rest of the mask or a rest of one run.
        current[static_cast<size_t>(n)] = (j == m - 1 && maskChar == anyRun) ? 1 : 0;
        if (maskChar == anyRun) {
            // A run takes any number of characters: some later start matches the mask's rest.
            char any = next[static_cast<size_t>(n)];
            for (qsizetype i = n - 1; i >= 0; --i) {
                any = any || next[static_cast<size_t>(i)];
                current[static_cast<size_t>(i)] = any;
            }
        } else {
            for (qsizetype i = n - 1; i >= 0; --i) {
                const bool step = maskChar == anyOne || same(i, j);
                current[static_cast<size_t>(i)] = step ? next[static_cast<size_t>(i) + 1] : 0;
            }
        }
        next.swap(current);
    }
    return next[0] != 0;
}

// ---- Binary data as hexadecimal lines ---------------------------------------------------------

namespace {

int hexDigitValue(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

bool isLineBlank(QChar ch)
{
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n');
}

} // namespace

QString ByteToHex(quint8 value)
{
    static const char digits[] = "0123456789ABCDEF";
    QString result(2, QLatin1Char('0'));
    result[0] = QLatin1Char(digits[value >> 4]);
    result[1] = QLatin1Char(digits[value & 0x0F]);
    return result;
}

quint8 HexToByte(QStringView twoDigits)
{
    const int high = twoDigits.size() == 2 ? hexDigitValue(twoDigits.at(0)) : -1;
    const int low = twoDigits.size() == 2 ? hexDigitValue(twoDigits.at(1)) : -1;
    if (high < 0 || low < 0)
        throw EConvertError(QStringLiteral("'%1' is not a hexadecimal byte").arg(twoDigits.toString()));
    return static_cast<quint8>(high * 16 + low);
}

void BytesToHexLines(const QByteArray &bytes, QStringList &lines, int lineLength)
{
    if (lineLength < 2)
        lineLength = 2;
    QString line;
    for (const char byte : bytes) {
        line += ByteToHex(static_cast<quint8>(byte));
        if (line.size() >= lineLength) {
            lines.append(line);
            line.clear();
        }
    }
    lines.append(line);
}

void StreamToHexLines(QIODevice *stream, QStringList &lines, int lineLength)
{
    QByteArray bytes;
    if (stream) {
        if (!stream->isSequential())
            stream->seek(0);
        bytes = stream->readAll();
    }
    BytesToHexLines(bytes, lines, lineLength);
}

QByteArray HexLinesToBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (qsizetype lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
        const QString &line = lines.at(lineIndex);
        qsizetype begin = 0;
        qsizetype end = line.size();
        while (begin < end && isLineBlank(line.at(begin)))
            ++begin;
        while (end > begin && isLineBlank(line.at(end - 1)))
            --end;
        for (qsizetype i = begin; i + 1 < end; i += 2) {
            const int high = hexDigitValue(line.at(i));
            const int low = hexDigitValue(line.at(i + 1));
            if (high < 0 || low < 0) {
                throw EConvertError(QStringLiteral("Invalid hexadecimal data in line %1: \"%2\"")
                                        .arg(lineIndex + 1)
                                        .arg(line.mid(i, 2)));
            }
            bytes.append(static_cast<char>(high * 16 + low));
        }
    }
    return bytes;
}

void HexLinesToStream(QIODevice *stream, const QStringList &lines)
{
    const QByteArray bytes = HexLinesToBytes(lines); // decode all first: a bad line writes nothing
    if (!stream)
        return;
    if (!stream->isSequential())
        stream->seek(0);
    if (stream->write(bytes) != bytes.size())
        throw EDravexUserError(QStringLiteral("Cannot write data: %1").arg(stream->errorString()));
}

// ---- Name buffers -----------------------------------------------------------------------------

struct TNameBuffer {
    QByteArray bytes;
};

TNameBuffer *NewNameBuffer(const QString &text)
{
    auto *buffer = new TNameBuffer;
    StrToNameBuffer(text, buffer);
    return buffer;
}

void StrToNameBuffer(const QString &text, TNameBuffer *buffer)
{
    if (!buffer)
        return;
    const QByteArray name = toServer(text);
    buffer->bytes = QByteArray(qMax<qsizetype>(NameBufferSize, name.size()), '\0');
    std::copy(name.cbegin(), name.cend(), buffer->bytes.begin());
}

QString NameBufferToStr(const TNameBuffer *buffer)
{
    if (!buffer)
        return QString();
    const QByteArray &bytes = buffer->bytes;
    auto padding = [](char c) { return c == ' ' || c == '\0'; };
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && padding(bytes.at(begin)))
        ++begin;
    while (end > begin && padding(bytes.at(end - 1)))
        --end;
    return fromServer(bytes.mid(begin, end - begin));
}

void FreeNameBuffer(TNameBuffer *buffer)
{
    delete buffer;
}

// ---- Routines ---------------------------------------------------------------------------------

int RoutineKindByExt(const QString &routineName, QString &global, int &imageIndex, int &selectedImageIndex)
{
    struct Kind {
        const char *extension;
        int kind;
        const char *global;
        int image;
        int selectedImage;
    };
    static const Kind kinds[] = {
        {".INC", 2, "rINC", 0, 1},
        {".INT", 3, "ROUTINE", 2, 3},
        {".BAS", 5, "ROUTINE", 4, 5},
        {".MAC", 4, "rMAC", 6, 7},
    };
    const qsizetype dot = routineName.lastIndexOf(QLatin1Char('.'));
    const QStringView extension = dot < 0 ? QStringView() : QStringView(routineName).mid(dot);
    for (const Kind &k : kinds) {
        if (extension == QLatin1String(k.extension)) {
            global = QLatin1String(k.global);
            imageIndex = k.image;
            selectedImageIndex = k.selectedImage;
            return k.kind;
        }
    }
    global.clear();
    imageIndex = -1;
    selectedImageIndex = -1;
    return 0;
}

int UserCodeStart(const QStringList &lines)
{
    const qsizetype start = lines.indexOf(QStringLiteral(" ;Beginning of user code"));
    if (start >= 0)
        return static_cast<int>(start);
    return static_cast<int>(lines.indexOf(QStringLiteral(" ;Begining of user code")));
}

bool UserCodeBlockEmpty(const QStringList &lines)
{
    const int start = UserCodeStart(lines);
    return start >= 0 && start + 1 < lines.size() && lines.at(start + 1) == QLatin1String(" ;End of user code");
}

// ---- Environment ------------------------------------------------------------------------------

quint32 TickCount()
{
    const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<quint32>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot).count());
}

QString TickCountText()
{
    return QString::number(TickCount());
}

void AppendLineToFile(const QString &fileName, const QString &line)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EDravexUserError(QStringLiteral("Cannot open file %1: %2").arg(fileName, file.errorString()));
    const QByteArray bytes = line.toUtf8() + '\n';
    if (file.write(bytes) != bytes.size())
        throw EDravexUserError(QStringLiteral("Cannot write file %1: %2").arg(fileName, file.errorString()));
}

bool ReadVersionInfo(QStringList &lines)
{
    // The version strings come from the application object: a dynamic property named after the
    // key wins (programs set "LegalCopyright", "Comments" or a build number in "FileVersion" that
    // way); otherwise the organisation, name and version that every program sets at start-up
    // fill the keys they correspond to. A program without a version has no version block.
    lines.clear();
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QCoreApplication::applicationVersion().isEmpty())
        return false;
    const QString name = QCoreApplication::applicationName();
    const QString version = QCoreApplication::applicationVersion();
    const struct {
        const char *key;
        QString fallback;
    } keys[] = {
        {"CompanyName", QCoreApplication::organizationName()},
        {"FileDescription", name},
        {"FileVersion", version},
        {"InternalName", name},
        {"LegalCopyright", QString()},
        {"LegalTradeMarks", QString()},
        {"OriginalFileName", QFileInfo(QCoreApplication::applicationFilePath()).fileName()},
        {"ProductName", name},
        {"ProductVersion", version},
        {"Comments", QString()},
    };
    for (const auto &entry : keys) {
        const QVariant property = app->property(entry.key);
        const QString value = property.isValid() ? property.toString() : entry.fallback;
        if (!value.isEmpty())
            lines.append(QLatin1String(entry.key) + QLatin1Char('=') + value);
    }
    return true;
}

QStringList SplitTextLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QString TrimControlChars(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() <= 32)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(start, end - start);
}
