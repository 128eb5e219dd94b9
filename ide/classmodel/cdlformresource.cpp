#include "ide/classmodel/cdlformresource.h"

#include "core/errors.h"
#include "core/servertext.h"

#include <QString>

#include <cmath>
#include <cstring>

namespace {

enum ValueType : quint8 {
    vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaExtended = 5, vaString = 6,
    vaIdent = 7, vaFalse = 8, vaTrue = 9, vaBinary = 10, vaSet = 11, vaLString = 12, vaNil = 13,
    vaCollection = 14, vaSingle = 15, vaCurrency = 16, vaDate = 17, vaWString = 18, vaInt64 = 19,
    vaUTF8String = 20, vaDouble = 21,
};

// Deep nesting is refused rather than recursed into without end.
constexpr int kMaxNesting = 200;

class Converter {
public:
    explicit Converter(const QByteArray &data) : FData(data) {}

    QStringList run()
    {
        skipResourceHeader();
        if (FData.mid(FPos, 4) != "TPF0")
            fail(QStringLiteral("the form resource has no signature"));
        FPos += 4;
        convertObject();
        flushLine();
        return FLines;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw EConvertError(QStringLiteral("Invalid form resource: %1 (offset %2)").arg(what).arg(FPos));
    }

    void need(qsizetype n) const
    {
        if (n < 0 || FPos + n > FData.size())
            fail(QStringLiteral("unexpected end of data"));
    }
    quint8 byte()
    {
        need(1);
        return quint8(FData.at(FPos++));
    }
    quint8 peek() const
    {
        need(1);
        return quint8(FData.at(FPos));
    }
    template <typename T>
    T fixed()
    {
        need(qsizetype(sizeof(T)));
        T value;
        std::memcpy(&value, FData.constData() + FPos, sizeof(T)); // the stream is little-endian, as is this machine
        FPos += qsizetype(sizeof(T));
        return value;
    }
    QByteArray bytes(qsizetype n)
    {
        need(n);
        const QByteArray out = FData.mid(FPos, n);
        FPos += n;
        return out;
    }
    QString shortString() { return fromServer(bytes(byte())); }

    void skipResourceHeader()
    {
        if (FData.size() >= 3 && quint8(FData.at(0)) == 0xFF && FData.at(1) == 10 && FData.at(2) == 0) {
            FPos = 3;
            while (byte() != 0) {
            }
            need(6);
            FPos += 6; // flags and size
        }
    }

    void write(const QString &text) { FCurrent += text; }
    void flushLine()
    {
        if (!FCurrent.isEmpty())
            FLines.append(FCurrent);
        FCurrent.clear();
    }
    void newLine()
    {
        FLines.append(FCurrent);
        FCurrent = QString(FNesting * 2, QLatin1Char(' '));
    }
    void enter()
    {
        if (++FNesting > kMaxNesting)
            fail(QStringLiteral("nesting too deep"));
    }

    bool endOfList() const { return peek() == vaNull; }
    void listEnd()
    {
        if (byte() != vaNull)
            fail(QStringLiteral("list end expected"));
    }

    qint64 integer()
    {
        switch (byte()) {
        case vaInt8: return fixed<qint8>();
        case vaInt16: return fixed<qint16>();
        case vaInt32: return fixed<qint32>();
        case vaInt64: return fixed<qint64>();
        default: fail(QStringLiteral("integer expected"));
        }
    }

    double extended()
    {
        const quint64 mantissa = fixed<quint64>();
        const quint16 signExponent = fixed<quint16>();
        const int exponent = signExponent & 0x7FFF;
        if (exponent == 0 && mantissa == 0)
            return (signExponent & 0x8000) ? -0.0 : 0.0;
        const double value = std::ldexp(double(mantissa), exponent - 16383 - 63);
        return (signExponent & 0x8000) ? -value : value;
    }

    static QString number(double value)
    {
        QString text = QString::number(value, 'g', 15);
        return text.replace(QLatin1String("e+"), QLatin1String("E")).replace(QLatin1String("e-"), QLatin1String("E-"));
    }

    // A string as the text form writes it: quoted runs of printable characters, #nn for the
    // others, cut into pieces of 64 characters joined with " +" at line ends.
    void writeString(const QString &text)
    {
        if (text.isEmpty()) {
            write(QStringLiteral("''"));
            return;
        }
        for (qsizetype start = 0; start < text.size(); start += 64) {
            if (start > 0) {
                write(QStringLiteral(" +"));
                newLine();
            }
            bool inQuote = false;
            for (const QChar c : text.mid(start, 64)) {
                if (c.unicode() >= 32 && c.unicode() < 127) {
                    if (!inQuote) {
                        write(QStringLiteral("'"));
                        inQuote = true;
                    }
                    write(c == QLatin1Char('\'') ? QStringLiteral("''") : QString(c));
                } else {
                    if (inQuote) {
                        write(QStringLiteral("'"));
                        inQuote = false;
                    }
                    write(QLatin1Char('#') + QString::number(c.unicode()));
                }
            }
            if (inQuote)
                write(QStringLiteral("'"));
        }
    }

    void convertValue()
    {
        const quint8 type = peek();
        switch (type) {
        case vaList:
            byte();
            write(QStringLiteral("("));
            enter();
            while (!endOfList()) {
                newLine();
                convertValue();
            }
            listEnd();
            --FNesting;
            write(QStringLiteral(")"));
            break;
        case vaInt8: case vaInt16: case vaInt32: case vaInt64:
            write(QString::number(integer()));
            break;
        case vaExtended:
            byte();
            write(number(extended()));
            break;
        case vaSingle:
            byte();
            write(number(fixed<float>()) + QLatin1Char('s'));
            break;
        case vaDouble:
            byte();
            write(number(fixed<double>()));
            break;
        case vaCurrency:
            byte();
            write(number(double(fixed<qint64>()) / 10000.0) + QLatin1Char('c'));
            break;
        case vaDate:
            byte();
            write(number(fixed<double>()) + QLatin1Char('d'));
            break;
        case vaString:
            byte();
            writeString(shortString());
            break;
        case vaLString: {
            byte();
            const qint32 length = fixed<qint32>();
            writeString(fromServer(bytes(length)));
            break;
        }
        case vaUTF8String: {
            byte();
            const qint32 length = fixed<qint32>();
            writeString(QString::fromUtf8(bytes(length)));
            break;
        }
        case vaWString: {
            byte();
            const qint32 length = fixed<qint32>();
            if (length < 0 || length > (FData.size() - FPos) / 2)
                fail(QStringLiteral("unexpected end of data"));
            const QByteArray raw = bytes(qsizetype(length) * 2);
            QString text(length, Qt::Uninitialized);
            for (qint32 i = 0; i < length; ++i)
                text[i] = QChar(quint16(quint8(raw.at(2 * i)) | (quint8(raw.at(2 * i + 1)) << 8)));
            writeString(text);
            break;
        }
        case vaIdent:
            byte();
            write(shortString());
            break;
        case vaFalse: byte(); write(QStringLiteral("False")); break;
        case vaTrue: byte(); write(QStringLiteral("True")); break;
        case vaNil: byte(); write(QStringLiteral("nil")); break;
        case vaNull: byte(); write(QStringLiteral("Null")); break;
        case vaBinary: {
            byte();
            const qint32 length = fixed<qint32>();
            const QByteArray data = bytes(length);
            write(QStringLiteral("{"));
            enter();
            for (qsizetype at = 0; at < data.size(); at += 32) {
                newLine();
                write(QString::fromLatin1(data.mid(at, 32).toHex().toUpper()));
            }
            --FNesting;
            write(QStringLiteral("}"));
            break;
        }
        case vaSet: {
            byte();
            write(QStringLiteral("["));
            bool first = true;
            for (QString item = shortString(); !item.isEmpty(); item = shortString()) {
                if (!first)
                    write(QStringLiteral(", "));
                write(item);
                first = false;
            }
            write(QStringLiteral("]"));
            break;
        }
        case vaCollection:
            byte();
            write(QStringLiteral("<"));
            enter();
            while (!endOfList()) {
                newLine();
                write(QStringLiteral("item"));
                const quint8 next = peek();
                if (next == vaInt8 || next == vaInt16 || next == vaInt32)
                    write(QStringLiteral(" [") + QString::number(integer()) + QLatin1Char(']'));
                if (byte() != vaList)
                    fail(QStringLiteral("collection item expected"));
                enter();
                while (!endOfList())
                    convertProperty();
                listEnd();
                --FNesting;
                newLine();
                write(QStringLiteral("end"));
            }
            listEnd();
            --FNesting;
            write(QStringLiteral(">"));
            break;
        default:
            fail(QStringLiteral("unknown value type %1").arg(type));
        }
    }

    void convertProperty()
    {
        const QString name = shortString();
        newLine();
        write(name + QStringLiteral(" = "));
        convertValue();
    }

    void convertObject()
    {
        int flags = 0;
        qint64 position = 0;
        if ((peek() & 0xF0) == 0xF0) {
            flags = byte() & 0x0F;
            if (flags & 2)
                position = integer();
        }
        const QString className = shortString();
        const QString objectName = shortString();
        if (!FLines.isEmpty() || !FCurrent.isEmpty())
            newLine();
        else
            FCurrent = QString(FNesting * 2, QLatin1Char(' '));
        write((flags & 1) ? QStringLiteral("inherited ") : (flags & 4) ? QStringLiteral("inline ") : QStringLiteral("object "));
        if (!objectName.isEmpty())
            write(objectName + QStringLiteral(": "));
        write(className);
        if (flags & 2)
            write(QStringLiteral(" [") + QString::number(position) + QLatin1Char(']'));
        enter();
        while (!endOfList())
            convertProperty();
        listEnd();
        while (!endOfList())
            convertObject();
        listEnd();
        --FNesting;
        newLine();
        write(QStringLiteral("end"));
    }

    const QByteArray &FData;
    qsizetype FPos = 0;
    int FNesting = 0;
    QStringList FLines;
    QString FCurrent;
};

} // namespace

QStringList FormResourceToText(const QByteArray &resource) { return Converter(resource).run(); }

bool IsBinaryFormResource(const QByteArray &bytes)
{
    return bytes.startsWith("TPF0")
        || (bytes.size() >= 3 && quint8(bytes.at(0)) == 0xFF && bytes.at(1) == 10 && bytes.at(2) == 0);
}
