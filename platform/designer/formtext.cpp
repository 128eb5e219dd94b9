#include "platform/designer/formtext.h"

#include <limits>

namespace formtext_p {
namespace {

constexpr int MaxDepth = 256;
constexpr int LineLength = 64;     // characters of a string per line
constexpr int BytesPerHexLine = 32; // bytes of binary data per line

enum class Tok { End, Symbol, Integer, Float, String, Char };

struct Token {
    Tok kind = Tok::End;
    QByteArray text;   // Symbol (dotted), Integer/Float as written, Char
    QString string;    // String value
    bool wide = false; // String written with a #code above 127
    qint64 integer = 0;
    char suffix = 0;   // Float: 's', 'c', 'd' or 0
    int line = 1;
};

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

class Lexer {
public:
    explicit Lexer(const QByteArray &text) : FText(text) {}

    [[noreturn]] void fail(const QString &what) const
    {
        throw EFormStreamError(QStringLiteral("Line %1: %2").arg(FToken.line).arg(what));
    }

    const Token &token() const { return FToken; }

    void next()
    {
        skipBlanks();
        FToken = Token();
        FToken.line = FLine;
        if (FPos >= FText.size())
            return;
        const char c = FText.at(FPos);
        if (isLetter(c)) {
            readSymbol();
        } else if (c == '\'' || c == '#') {
            readString();
        } else if (isDigit(c) || c == '$'
                   || ((c == '-' || c == '+') && FPos + 1 < FText.size()
                       && (isDigit(FText.at(FPos + 1)) || FText.at(FPos + 1) == '$'))) {
            readNumber();
        } else {
            FToken.kind = Tok::Char;
            FToken.text = QByteArray(1, c);
            ++FPos;
        }
    }

    bool isChar(char c) const { return FToken.kind == Tok::Char && FToken.text.at(0) == c; }
    bool isSymbol(const char *word) const
    {
        return FToken.kind == Tok::Symbol && FToken.text.compare(word, Qt::CaseInsensitive) == 0;
    }
    void expectChar(char c)
    {
        if (!isChar(c))
            fail(QStringLiteral("'%1' expected").arg(QLatin1Char(c)));
        next();
    }
    QByteArray expectSymbol()
    {
        if (FToken.kind != Tok::Symbol)
            fail(QStringLiteral("Identifier expected"));
        QByteArray s = FToken.text;
        next();
        return s;
    }

    // The hexadecimal digits up to "}" (blanks and line breaks between them are skipped); the
    // current token must be the "{". Leaves the token after the "}".
    QByteArray readHexBlock()
    {
        QByteArray bytes;
        int high = -1;
        while (true) {
            if (FPos >= FText.size())
                fail(QStringLiteral("'}' expected"));
            const char c = FText.at(FPos++);
            if (c == '}')
                break;
            if (c == '\n')
                ++FLine;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                continue;
            if (!isHex(c)) {
                FToken.line = FLine;
                fail(QStringLiteral("Invalid binary value"));
            }
            if (high < 0) {
                high = hexValue(c);
            } else {
                bytes.append(char((high << 4) | hexValue(c)));
                high = -1;
            }
        }
        if (high >= 0)
            fail(QStringLiteral("Invalid binary value"));
        next();
        return bytes;
    }

private:
    void skipBlanks()
    {
        while (FPos < FText.size()) {
            const char c = FText.at(FPos);
            if (c == '\n')
                ++FLine;
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\0')
                break;
            ++FPos;
        }
    }

    void readSymbol()
    {
        const qsizetype start = FPos;
        while (FPos < FText.size()) {
            const char c = FText.at(FPos);
            if (isLetter(c) || isDigit(c)) {
                ++FPos;
            } else if (c == '.' && FPos + 1 < FText.size() && isLetter(FText.at(FPos + 1))) {
                ++FPos;
            } else {
                break;
            }
        }
        FToken.kind = Tok::Symbol;
        FToken.text = FText.mid(start, FPos - start);
    }

    void readString()
    {
        FToken.kind = Tok::String;
        while (FPos < FText.size()) {
            const char c = FText.at(FPos);
            if (c == '\'') {
                ++FPos;
                while (true) {
                    if (FPos >= FText.size() || FText.at(FPos) == '\r' || FText.at(FPos) == '\n')
                        fail(QStringLiteral("Unterminated string"));
                    const char s = FText.at(FPos++);
                    if (s == '\'') {
                        if (FPos < FText.size() && FText.at(FPos) == '\'') {
                            FToken.string.append(QLatin1Char('\''));
                            ++FPos;
                            continue;
                        }
                        break;
                    }
                    FToken.string.append(QChar(uchar(s)));
                }
            } else if (c == '#') {
                ++FPos;
                qint64 code = 0;
                bool any = false;
                if (FPos < FText.size() && FText.at(FPos) == '$') {
                    ++FPos;
                    while (FPos < FText.size() && isHex(FText.at(FPos))) {
                        code = code * 16 + hexValue(FText.at(FPos++));
                        any = true;
                        if (code > 0xFFFF)
                            fail(QStringLiteral("Invalid character code"));
                    }
                } else {
                    while (FPos < FText.size() && isDigit(FText.at(FPos))) {
                        code = code * 10 + (FText.at(FPos++) - '0');
                        any = true;
                        if (code > 0xFFFF)
                            fail(QStringLiteral("Invalid character code"));
                    }
                }
                if (!any)
                    fail(QStringLiteral("Invalid character code"));
                if (code > 127)
                    FToken.wide = true;
                FToken.string.append(QChar(char16_t(code)));
            } else {
                break;
            }
        }
    }

    void readNumber()
    {
        const qsizetype start = FPos;
        bool negative = false;
        if (FText.at(FPos) == '-' || FText.at(FPos) == '+') {
            negative = FText.at(FPos) == '-';
            ++FPos;
        }
        if (FText.at(FPos) == '$') {
            ++FPos;
            quint64 value = 0;
            bool any = false;
            while (FPos < FText.size() && isHex(FText.at(FPos))) {
                if (value > (std::numeric_limits<quint64>::max() >> 4))
                    fail(QStringLiteral("Number out of range"));
                value = (value << 4) | quint64(hexValue(FText.at(FPos++)));
                any = true;
            }
            if (!any)
                fail(QStringLiteral("Invalid number"));
            FToken.kind = Tok::Integer;
            FToken.integer = negative ? -qint64(value) : qint64(value);
            FToken.text = FText.mid(start, FPos - start);
            return;
        }
        bool isFloat = false;
        while (FPos < FText.size() && isDigit(FText.at(FPos)))
            ++FPos;
        if (FPos + 1 < FText.size() && FText.at(FPos) == '.' && isDigit(FText.at(FPos + 1))) {
            isFloat = true;
            ++FPos;
            while (FPos < FText.size() && isDigit(FText.at(FPos)))
                ++FPos;
        }
        if (FPos < FText.size() && (FText.at(FPos) == 'E' || FText.at(FPos) == 'e')) {
            qsizetype e = FPos + 1;
            if (e < FText.size() && (FText.at(e) == '+' || FText.at(e) == '-'))
                ++e;
            if (e < FText.size() && isDigit(FText.at(e))) {
                isFloat = true;
                FPos = e;
                while (FPos < FText.size() && isDigit(FText.at(FPos)))
                    ++FPos;
            }
        }
        FToken.text = FText.mid(start, FPos - start);
        if (FPos < FText.size()) {
            const char s = FText.at(FPos);
            if (s == 's' || s == 'S' || s == 'c' || s == 'C' || s == 'd' || s == 'D') {
                if (FPos + 1 >= FText.size() || !(isLetter(FText.at(FPos + 1)) || isDigit(FText.at(FPos + 1)))) {
                    FToken.suffix = char(s | 0x20);
                    isFloat = true;
                    ++FPos;
                }
            }
        }
        if (FPos < FText.size() && (isLetter(FText.at(FPos)) || FText.at(FPos) == '.'))
            fail(QStringLiteral("Invalid number"));
        if (isFloat) {
            FToken.kind = Tok::Float;
            return;
        }
        bool ok = false;
        FToken.integer = FToken.text.toLongLong(&ok);
        if (!ok)
            fail(QStringLiteral("Number out of range"));
        FToken.kind = Tok::Integer;
    }

    const QByteArray &FText;
    qsizetype FPos = 0;
    int FLine = 1;
    Token FToken;
};

class Parser {
public:
    explicit Parser(const QByteArray &text) : FLex(text) { FLex.next(); }

    bool atEnd() const { return FLex.token().kind == Tok::End; }

    FormObject readObject(int depth)
    {
        if (depth > MaxDepth)
            FLex.fail(QStringLiteral("Components nested too deeply"));
        FormObject object;
        if (FLex.isSymbol("object"))
            object.header = FormObject::Header::Object;
        else if (FLex.isSymbol("inherited"))
            object.header = FormObject::Header::Inherited;
        else if (FLex.isSymbol("inline"))
            object.header = FormObject::Header::Inline;
        else
            FLex.fail(QStringLiteral("'object' expected"));
        FLex.next();
        QByteArray first = FLex.expectSymbol();
        if (FLex.isChar(':')) {
            FLex.next();
            object.name = QString::fromLatin1(first);
            object.className = QString::fromLatin1(FLex.expectSymbol());
        } else {
            object.className = QString::fromLatin1(first);
        }
        if (FLex.isChar('[')) {
            FLex.next();
            if (FLex.token().kind != Tok::Integer)
                FLex.fail(QStringLiteral("Integer expected"));
            object.childPos = FLex.token().integer;
            FLex.next();
            FLex.expectChar(']');
        }
        while (!FLex.isSymbol("end") && !FLex.isSymbol("object") && !FLex.isSymbol("inherited")
               && !FLex.isSymbol("inline")) {
            if (atEnd())
                FLex.fail(QStringLiteral("'end' expected"));
            object.properties.push_back(readProperty(depth));
        }
        while (!FLex.isSymbol("end")) {
            if (atEnd())
                FLex.fail(QStringLiteral("'end' expected"));
            object.children.push_back(readObject(depth + 1));
        }
        FLex.next();
        return object;
    }

private:
    FormProperty readProperty(int depth)
    {
        FormProperty p;
        p.name = QString::fromLatin1(FLex.expectSymbol());
        FLex.expectChar('=');
        p.value = readValue(depth);
        return p;
    }

    FormValue readValue(int depth)
    {
        if (depth > MaxDepth)
            FLex.fail(QStringLiteral("Values nested too deeply"));
        const Token &t = FLex.token();
        switch (t.kind) {
        case Tok::Integer: {
            FormValue v = FormValue::integerValue(t.integer);
            FLex.next();
            return v;
        }
        case Tok::Float: {
            FormValue::FloatType type = FormValue::FloatType::Extended;
            if (t.suffix == 's')
                type = FormValue::FloatType::Single;
            else if (t.suffix == 'c')
                type = FormValue::FloatType::Currency;
            else if (t.suffix == 'd')
                type = FormValue::FloatType::Date;
            FormValue v = FormValue::floatValue(QString::fromLatin1(t.text), type);
            FLex.next();
            return v;
        }
        case Tok::String: {
            FormValue v;
            v.kind = FormValue::Kind::String;
            v.text = t.string;
            v.wide = t.wide || formStringNeedsWide(t.string);
            FLex.next();
            while (FLex.isChar('+')) {
                FLex.next();
                if (FLex.token().kind != Tok::String)
                    FLex.fail(QStringLiteral("String expected"));
                v.text += FLex.token().string;
                v.wide = v.wide || FLex.token().wide || formStringNeedsWide(FLex.token().string);
                FLex.next();
            }
            return v;
        }
        case Tok::Symbol: {
            FormValue v = FormValue::identifier(QString::fromLatin1(t.text));
            FLex.next();
            return v;
        }
        case Tok::Char:
            break;
        case Tok::End:
            FLex.fail(QStringLiteral("Value expected"));
        }
        if (FLex.isChar('[')) {
            FLex.next();
            QStringList members;
            if (!FLex.isChar(']')) {
                while (true) {
                    const Token &m = FLex.token();
                    if (m.kind != Tok::Symbol && m.kind != Tok::Integer)
                        FLex.fail(QStringLiteral("Identifier expected"));
                    members.append(QString::fromLatin1(m.text));
                    FLex.next();
                    if (FLex.isChar(']'))
                        break;
                    FLex.expectChar(',');
                }
            }
            FLex.next();
            return FormValue::set(members);
        }
        if (FLex.isChar('(')) {
            FLex.next();
            std::vector<FormValue> items;
            while (!FLex.isChar(')')) {
                if (atEnd())
                    FLex.fail(QStringLiteral("')' expected"));
                items.push_back(readValue(depth + 1));
            }
            FLex.next();
            return FormValue::list(std::move(items));
        }
        if (FLex.isChar('{'))
            return FormValue::binary(FLex.readHexBlock());
        if (FLex.isChar('<')) {
            FLex.next();
            FormValue v = FormValue::emptyCollection();
            while (!FLex.isChar('>')) {
                if (!FLex.isSymbol("item"))
                    FLex.fail(QStringLiteral("'item' expected"));
                FLex.next();
                FormCollectionItem item;
                if (FLex.isChar('[')) {
                    FLex.next();
                    if (FLex.token().kind != Tok::Integer)
                        FLex.fail(QStringLiteral("Integer expected"));
                    item.order = FLex.token().integer;
                    FLex.next();
                    FLex.expectChar(']');
                }
                while (!FLex.isSymbol("end")) {
                    if (atEnd())
                        FLex.fail(QStringLiteral("'end' expected"));
                    item.properties.push_back(readProperty(depth + 1));
                }
                FLex.next();
                v.collection.push_back(std::move(item));
            }
            FLex.next();
            return v;
        }
        FLex.fail(QStringLiteral("Invalid property value"));
    }

    Lexer FLex;
};

// ---- Writing ------------------------------------------------------------------------------------

class Writer {
public:
    QByteArray out;

    void indent(int level) { out.append(QByteArray(2 * level, ' ')); }
    void newLine(int level)
    {
        out.append("\r\n");
        indent(level);
    }

    void object(const FormObject &o, int level)
    {
        indent(level);
        switch (o.header) {
        case FormObject::Header::Object:
            out.append("object ");
            break;
        case FormObject::Header::Inherited:
            out.append("inherited ");
            break;
        case FormObject::Header::Inline:
            out.append("inline ");
            break;
        }
        if (!o.name.isEmpty())
            out.append(o.name.toLatin1()).append(": ");
        out.append(o.className.toLatin1());
        if (o.childPos)
            out.append(" [").append(QByteArray::number(*o.childPos)).append(']');
        out.append("\r\n");
        for (const FormProperty &p : o.properties)
            property(p, level + 1);
        for (const FormObject &child : o.children)
            object(child, level + 1);
        indent(level);
        out.append("end\r\n");
    }

    void property(const FormProperty &p, int level)
    {
        indent(level);
        out.append(p.name.toLatin1()).append(" = ");
        value(p.value, level);
        out.append("\r\n");
    }

    void value(const FormValue &v, int level)
    {
        switch (v.kind) {
        case FormValue::Kind::Integer:
            out.append(QByteArray::number(v.integer));
            break;
        case FormValue::Kind::Float:
            out.append(v.text.toLatin1());
            if (v.floatType == FormValue::FloatType::Single)
                out.append('s');
            else if (v.floatType == FormValue::FloatType::Currency)
                out.append('c');
            else if (v.floatType == FormValue::FloatType::Date)
                out.append('d');
            break;
        case FormValue::Kind::String:
            string(v.text, v.wide, level);
            break;
        case FormValue::Kind::Identifier:
            out.append(v.text.toLatin1());
            break;
        case FormValue::Kind::Set:
            out.append('[');
            for (qsizetype i = 0; i < v.members.size(); ++i) {
                if (i > 0)
                    out.append(", ");
                out.append(v.members.at(i).toLatin1());
            }
            out.append(']');
            break;
        case FormValue::Kind::List:
            out.append('(');
            for (const FormValue &item : v.items) {
                newLine(level + 1);
                value(item, level + 1);
            }
            out.append(')');
            break;
        case FormValue::Kind::Binary: {
            static const char digits[] = "0123456789ABCDEF";
            out.append('{');
            for (qsizetype from = 0; from < v.bytes.size(); from += BytesPerHexLine) {
                newLine(level + 1);
                const qsizetype to = std::min<qsizetype>(v.bytes.size(), from + BytesPerHexLine);
                for (qsizetype i = from; i < to; ++i) {
                    const uchar b = uchar(v.bytes.at(i));
                    out.append(digits[b >> 4]).append(digits[b & 15]);
                }
            }
            out.append('}');
            break;
        }
        case FormValue::Kind::Collection:
            out.append('<');
            for (const FormCollectionItem &item : v.collection) {
                newLine(level + 1);
                out.append("item");
                if (item.order)
                    out.append(" [").append(QByteArray::number(*item.order)).append(']');
                out.append("\r\n");
                for (const FormProperty &p : item.properties)
                    property(p, level + 2);
                indent(level + 1);
                out.append("end");
            }
            out.append('>');
            break;
        }
    }

    // Printable runs between quotes, other characters as #codes; a text longer than one line
    // starts on a line of its own and is cut after every 64 characters with " +".
    void string(const QString &s, bool wide, int level)
    {
        const qsizetype length = s.size();
        if (length == 0) {
            out.append("''");
            return;
        }
        const int inner = level + 1;
        if (length > LineLength)
            newLine(inner);
        qsizetype i = 0;
        qsizetype lineStart = 0;
        auto literal = [wide](QChar c) {
            const char16_t u = c.unicode();
            return u >= 32 && u != '\'' && u <= (wide ? 127 : 255);
        };
        while (i < length) {
            bool lineBreak = false;
            if (literal(s.at(i))) {
                const qsizetype from = i;
                do {
                    ++i;
                } while (i < length && literal(s.at(i)) && i - lineStart < LineLength);
                if (i - lineStart >= LineLength)
                    lineBreak = true;
                out.append('\'').append(s.mid(from, i - from).toLatin1()).append('\'');
            } else {
                out.append('#').append(QByteArray::number(int(s.at(i).unicode())));
                ++i;
                if (i - lineStart >= LineLength)
                    lineBreak = true;
            }
            if (lineBreak && i < length) {
                out.append(" +");
                newLine(inner);
                lineStart = i;
            }
        }
    }
};

} // namespace
} // namespace formtext_p

FormObject readFormText(const QByteArray &text)
{
    formtext_p::Parser parser(text);
    FormObject root = parser.readObject(0);
    if (!parser.atEnd())
        throw EFormStreamError(QStringLiteral("Text after the end of the form"));
    return root;
}

std::vector<FormObject> readFormTextBlocks(const QByteArray &text)
{
    formtext_p::Parser parser(text);
    std::vector<FormObject> blocks;
    while (!parser.atEnd())
        blocks.push_back(parser.readObject(0));
    return blocks;
}

QByteArray writeFormText(const FormObject &root)
{
    formtext_p::Writer w;
    w.object(root, 0);
    return w.out;
}

QByteArray writeFormValue(const FormValue &value, int level)
{
    formtext_p::Writer w;
    w.value(value, level);
    return w.out;
}
