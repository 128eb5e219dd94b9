#include "platform/designer/formbinary.h"

#include "core/delphifloat.h"
#include "platform/designer/formtext.h"

#include <QtEndian>

#include <cmath>
#include <limits>

namespace formbinary_p {
namespace {

constexpr int MaxDepth = 256;

enum ValueType : quint8 {
    vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaExtended = 5, vaString = 6,
    vaIdent = 7, vaFalse = 8, vaTrue = 9, vaBinary = 10, vaSet = 11, vaLString = 12, vaNil = 13,
    vaCollection = 14, vaSingle = 15, vaCurrency = 16, vaDate = 17, vaWString = 18, vaInt64 = 19,
    vaUTF8String = 20, vaDouble = 21
};

constexpr quint8 ffInherited = 1;
constexpr quint8 ffChildPos = 2;
constexpr quint8 ffInline = 4;

const QByteArray Signature = QByteArrayLiteral("TPF0");

QString floatText(long double x) { return QString::fromLatin1(formatFloatGeneral(x, 15, '.')); }

class Reader {
public:
    Reader(const QByteArray &bytes, qsizetype start) : FBytes(bytes), FPos(start) {}

    [[noreturn]] void fail(const QString &what) const
    {
        throw EFormStreamError(QStringLiteral("Binary form, offset %1: %2").arg(FPos).arg(what));
    }

    qsizetype position() const { return FPos; }
    bool atEnd() const { return FPos >= FBytes.size(); }

    const char *take(qsizetype n)
    {
        if (n < 0 || n > FBytes.size() - FPos)
            fail(QStringLiteral("Stream read error"));
        const char *p = FBytes.constData() + FPos;
        FPos += n;
        return p;
    }
    quint8 byte() { return quint8(*take(1)); }
    quint8 peek() const
    {
        if (atEnd())
            return 0xFF; // no end marker: reading on fails with the read error
        return quint8(FBytes.at(FPos));
    }
    quint32 u32() { return qFromLittleEndian<quint32>(take(4)); }

    QString shortString()
    {
        const quint8 n = byte();
        return QString::fromLatin1(take(n), n);
    }

    qint64 integerOf(quint8 type)
    {
        switch (type) {
        case vaInt8:
            return qint8(byte());
        case vaInt16:
            return qFromLittleEndian<qint16>(take(2));
        case vaInt32:
            return qFromLittleEndian<qint32>(take(4));
        case vaInt64:
            return qFromLittleEndian<qint64>(take(8));
        default:
            fail(QStringLiteral("Integer expected"));
        }
    }

    FormObject object(int depth)
    {
        if (depth > MaxDepth)
            fail(QStringLiteral("Components nested too deeply"));
        FormObject o;
        if ((peek() & 0xF0) == 0xF0) {
            const quint8 flags = byte() & 0x0F;
            if (flags & ffInline)
                o.header = FormObject::Header::Inline;
            else if (flags & ffInherited)
                o.header = FormObject::Header::Inherited;
            if (flags & ffChildPos)
                o.childPos = integerOf(byte());
        }
        o.className = shortString();
        o.name = shortString();
        while (peek() != 0) {
            FormProperty p;
            p.name = shortString();
            p.value = value(depth);
            o.properties.push_back(std::move(p));
        }
        byte();
        while (peek() != 0)
            o.children.push_back(object(depth + 1));
        byte();
        return o;
    }

    FormValue value(int depth)
    {
        if (depth > MaxDepth)
            fail(QStringLiteral("Values nested too deeply"));
        const quint8 type = byte();
        switch (type) {
        case vaNull:
            return FormValue::identifier(QStringLiteral("Null"));
        case vaNil:
            return FormValue::identifier(QStringLiteral("nil"));
        case vaFalse:
            return FormValue::identifier(QStringLiteral("False"));
        case vaTrue:
            return FormValue::identifier(QStringLiteral("True"));
        case vaIdent:
            return FormValue::identifier(shortString());
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64:
            return FormValue::integerValue(integerOf(type));
        case vaExtended:
            return FormValue::floatValue(floatText(extendedValue(take(10))));
        case vaDouble:
            return FormValue::floatValue(floatText(qFromLittleEndian<double>(take(8))));
        case vaSingle:
            return FormValue::floatValue(floatText(qFromLittleEndian<float>(take(4))), FormValue::FloatType::Single);
        case vaCurrency:
            // The text form carries the currency's 1/10000 units.
            return FormValue::floatValue(floatText(static_cast<long double>(qFromLittleEndian<qint64>(take(8)))),
                                         FormValue::FloatType::Currency);
        case vaDate:
            return FormValue::floatValue(floatText(qFromLittleEndian<double>(take(8))), FormValue::FloatType::Date);
        case vaString: {
            FormValue v = FormValue::stringValue(shortString());
            v.wide = false;
            return v;
        }
        case vaLString: {
            const quint32 n = u32();
            FormValue v = FormValue::stringValue(QString::fromLatin1(take(qsizetype(n)), qsizetype(n)));
            v.wide = false;
            return v;
        }
        case vaWString: {
            const quint32 n = u32();
            if (n > quint32(std::numeric_limits<qsizetype>::max() / 2))
                fail(QStringLiteral("Stream read error"));
            const char *p = take(qsizetype(n) * 2);
            QString s(qsizetype(n), Qt::Uninitialized);
            for (quint32 i = 0; i < n; ++i)
                s[qsizetype(i)] = QChar(qFromLittleEndian<quint16>(p + 2 * i));
            FormValue v = FormValue::stringValue(s);
            v.wide = true;
            return v;
        }
        case vaUTF8String: {
            const quint32 n = u32();
            FormValue v = FormValue::stringValue(QString::fromUtf8(take(qsizetype(n)), qsizetype(n)));
            v.wide = true;
            return v;
        }
        case vaBinary: {
            const quint32 n = u32();
            return FormValue::binary(QByteArray(take(qsizetype(n)), qsizetype(n)));
        }
        case vaSet: {
            QStringList members;
            while (true) {
                const QString m = shortString();
                if (m.isEmpty())
                    break;
                members.append(m);
            }
            return FormValue::set(members);
        }
        case vaList: {
            std::vector<FormValue> items;
            while (peek() != 0)
                items.push_back(value(depth + 1));
            byte();
            return FormValue::list(std::move(items));
        }
        case vaCollection: {
            FormValue v = FormValue::emptyCollection();
            while (peek() != 0) {
                FormCollectionItem item;
                const quint8 t = byte();
                if (t == vaInt8 || t == vaInt16 || t == vaInt32 || t == vaInt64) {
                    item.order = integerOf(t);
                    if (byte() != vaList)
                        fail(QStringLiteral("Collection item expected"));
                } else if (t != vaList) {
                    fail(QStringLiteral("Collection item expected"));
                }
                while (peek() != 0) {
                    FormProperty p;
                    p.name = shortString();
                    p.value = value(depth + 1);
                    item.properties.push_back(std::move(p));
                }
                byte();
                v.collection.push_back(std::move(item));
            }
            byte();
            return v;
        }
        default:
            fail(QStringLiteral("Unknown value type %1").arg(type));
        }
    }

private:
    const QByteArray &FBytes;
    qsizetype FPos;
};

// Where "TPF0" starts: at 0, after a 16-bit resource header, or in the first entry of a 32-bit
// resource file; -1 when none of these.
qsizetype signatureOffset(const QByteArray &bytes)
{
    if (bytes.startsWith(Signature))
        return 0;
    if (bytes.size() > 3 && quint8(bytes.at(0)) == 0xFF) {
        qsizetype p = 3; // 0xFF and the type number
        if (p < bytes.size() && quint8(bytes.at(p)) == 0xFF) {
            p += 3;
        } else {
            while (p < bytes.size() && bytes.at(p) != '\0')
                ++p;
            ++p;
        }
        p += 2 + 4; // flags, size
        if (p <= bytes.size() && bytes.mid(p, 4) == Signature)
            return p;
        return -1;
    }
    static const char emptyEntry[] = {0, 0, 0, 0, 0x20, 0, 0, 0};
    if (bytes.size() >= 40 && bytes.startsWith(QByteArray(emptyEntry, 8))) {
        const quint32 headerSize = qFromLittleEndian<quint32>(bytes.constData() + 36);
        const qint64 p = 32 + qint64(headerSize);
        if (headerSize >= 8 && p + 4 <= bytes.size() && bytes.mid(qsizetype(p), 4) == Signature)
            return qsizetype(p);
    }
    return -1;
}

class Writer {
public:
    QByteArray out;

    void shortString(const QString &s)
    {
        if (s.size() > 255)
            throw EFormStreamError(QStringLiteral("Name too long for a binary form: %1").arg(s.left(40)));
        out.append(char(s.size())).append(s.toLatin1());
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    void integer(qint64 v)
    {
        if (v >= -128 && v <= 127) {
            out.append(char(vaInt8)).append(char(qint8(v)));
        } else if (v >= -32768 && v <= 32767) {
            char b[2];
            qToLittleEndian(qint16(v), b);
            out.append(char(vaInt16)).append(b, 2);
        } else if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max()) {
            char b[4];
            qToLittleEndian(qint32(v), b);
            out.append(char(vaInt32)).append(b, 4);
        } else {
            char b[8];
            qToLittleEndian(v, b);
            out.append(char(vaInt64)).append(b, 8);
        }
    }

    void object(const FormObject &o)
    {
        quint8 flags = 0;
        if (o.header == FormObject::Header::Inherited)
            flags |= ffInherited;
        if (o.header == FormObject::Header::Inline)
            flags |= ffInline;
        if (o.childPos)
            flags |= ffChildPos;
        if (flags) {
            out.append(char(0xF0 | flags));
            if (o.childPos)
                integer(*o.childPos);
        }
        shortString(o.className);
        shortString(o.name);
        for (const FormProperty &p : o.properties) {
            shortString(p.name);
            value(p.value);
        }
        out.append('\0');
        for (const FormObject &child : o.children)
            object(child);
        out.append('\0');
    }

    void value(const FormValue &v)
    {
        switch (v.kind) {
        case FormValue::Kind::Integer:
            integer(v.integer);
            break;
        case FormValue::Kind::Float:
            floatNumber(v);
            break;
        case FormValue::Kind::String:
            string(v);
            break;
        case FormValue::Kind::Identifier:
            if (v.text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                out.append(char(vaFalse));
            else if (v.text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                out.append(char(vaTrue));
            else if (v.text.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
                out.append(char(vaNil));
            else if (v.text.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
                out.append(char(vaNull));
            else {
                out.append(char(vaIdent));
                shortString(v.text);
            }
            break;
        case FormValue::Kind::Set:
            out.append(char(vaSet));
            for (const QString &m : v.members)
                shortString(m);
            out.append('\0');
            break;
        case FormValue::Kind::List:
            out.append(char(vaList));
            for (const FormValue &item : v.items)
                value(item);
            out.append('\0');
            break;
        case FormValue::Kind::Binary:
            out.append(char(vaBinary));
            u32(quint32(v.bytes.size()));
            out.append(v.bytes);
            break;
        case FormValue::Kind::Collection:
            out.append(char(vaCollection));
            for (const FormCollectionItem &item : v.collection) {
                if (item.order)
                    integer(*item.order);
                out.append(char(vaList));
                for (const FormProperty &p : item.properties) {
                    shortString(p.name);
                    value(p.value);
                }
                out.append('\0');
            }
            out.append('\0');
            break;
        }
    }

    void floatNumber(const FormValue &v)
    {
        long double x = 0;
        if (!parseFloat(v.text.toLatin1(), '.', &x))
            throw EFormStreamError(QStringLiteral("Invalid floating point number: %1").arg(v.text));
        switch (v.floatType) {
        case FormValue::FloatType::Extended:
            out.append(char(vaExtended)).append(extendedBytes(x));
            break;
        case FormValue::FloatType::Single: {
            char b[4];
            qToLittleEndian(float(x), b);
            out.append(char(vaSingle)).append(b, 4);
            break;
        }
        case FormValue::FloatType::Currency: {
            char b[8];
            qToLittleEndian(qint64(std::llround(double(x))), b);
            out.append(char(vaCurrency)).append(b, 8);
            break;
        }
        case FormValue::FloatType::Date: {
            char b[8];
            qToLittleEndian(double(x), b);
            out.append(char(vaDate)).append(b, 8);
            break;
        }
        }
    }

    void string(const FormValue &v)
    {
        if (v.wide) {
            out.append(char(vaWString));
            u32(quint32(v.text.size()));
            for (QChar c : v.text) {
                char b[2];
                qToLittleEndian(quint16(c.unicode()), b);
                out.append(b, 2);
            }
        } else if (v.text.size() <= 255) {
            out.append(char(vaString));
            shortString(v.text);
        } else {
            out.append(char(vaLString));
            u32(quint32(v.text.size()));
            out.append(v.text.toLatin1());
        }
    }
};

} // namespace
} // namespace formbinary_p

bool isBinaryForm(const QByteArray &bytes)
{
    return formbinary_p::signatureOffset(bytes) >= 0;
}

FormObject readFormBinary(const QByteArray &bytes)
{
    const qsizetype start = formbinary_p::signatureOffset(bytes);
    if (start < 0)
        throw EFormStreamError(QStringLiteral("Invalid stream format"));
    formbinary_p::Reader reader(bytes, start + 4);
    FormObject root = reader.object(0);
    // A resource may be padded to a multiple of its alignment; nothing but zero bytes may follow.
    for (qsizetype i = reader.position(); i < bytes.size(); ++i) {
        if (bytes.at(i) != '\0')
            throw EFormStreamError(QStringLiteral("Binary form, offset %1: bytes after the form").arg(i));
    }
    return root;
}

QByteArray writeFormBinary(const FormObject &root, bool withHeader)
{
    formbinary_p::Writer w;
    w.out.append(formbinary_p::Signature);
    w.object(root);
    if (!withHeader)
        return w.out;
    QByteArray header;
    header.append(char(0xFF)).append(char(10)).append('\0');
    header.append(root.className.toUpper().toLatin1()).append('\0');
    header.append(char(0x30)).append(char(0x10));
    char size[4];
    qToLittleEndian(quint32(w.out.size()), size);
    header.append(size, 4);
    return header + w.out;
}

QByteArray formBinaryToText(const QByteArray &bytes)
{
    return writeFormText(readFormBinary(bytes));
}

// The 80-bit extended layout: a 64-bit mantissa with its integer bit, then the sign and a 15-bit
// exponent biased by 16383. Built with frexp/ldexp so no particular long double layout is assumed.
QByteArray extendedBytes(long double x)
{
    quint64 mantissa = 0;
    quint16 exponentField = 0;
    const bool negative = std::signbit(x);
    if (std::isnan(x)) {
        exponentField = 0x7FFF;
        mantissa = 0xC000000000000000ULL;
    } else if (std::isinf(x)) {
        exponentField = 0x7FFF;
        mantissa = 0x8000000000000000ULL;
    } else if (x != 0) {
        int e = 0;
        const long double m = std::frexp(std::fabs(x), &e); // x = m * 2^e, 0.5 <= m < 1
        int biased = e - 1 + 16383;
        long double scaled = std::ldexp(m, 64);
        if (biased <= 0) { // subnormal
            scaled = std::ldexp(scaled, biased - 1);
            biased = 0;
        }
        mantissa = quint64(scaled);
        exponentField = quint16(biased);
    }
    QByteArray out(10, '\0');
    qToLittleEndian(mantissa, out.data());
    qToLittleEndian(quint16(exponentField | (negative ? 0x8000 : 0)), out.data() + 8);
    return out;
}

long double extendedValue(const char *tenBytes)
{
    const quint64 mantissa = qFromLittleEndian<quint64>(tenBytes);
    const quint16 field = qFromLittleEndian<quint16>(tenBytes + 8);
    const bool negative = (field & 0x8000) != 0;
    const int exponent = field & 0x7FFF;
    long double value;
    if (exponent == 0x7FFF)
        value = (mantissa << 1) == 0 ? std::numeric_limits<long double>::infinity()
                                     : std::numeric_limits<long double>::quiet_NaN();
    else if (exponent == 0)
        value = std::ldexp((long double)mantissa, -16382 - 63);
    else
        value = std::ldexp((long double)mantissa, exponent - 16383 - 63);
    return negative ? -value : value;
}
