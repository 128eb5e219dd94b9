// Arbitrary bytes through the ObjectScript scanner and the macro preprocessor. Every read the
// parser makes moves forward (or not at all), stays inside the text and returns the bytes it
// passed; "#define" lines and "$$$" expansion end with a text or an M error, and an expansion
// never grows past the longest string a value may hold.
#include "fuzzcheck.h"

#include "testserver/script/lexer.h"
#include "testserver/script/macros.h"
#include "testserver/script/merror.h"
#include "testserver/script/value.h"

#include <cstdint>

namespace {

void scan(const QByteArray &text)
{
    ts::Scanner s(text);
    while (!s.atEnd()) {
        const int before = s.pos();
        const char c = s.peek();
        QByteArray got;
        bool passedBytes = true; // got is exactly the bytes the read moved over
        if (c == '"') {
            QByteArray value;
            const bool closed = s.readString(&value);
            require(closed || s.atEnd());
            require(value.size() <= s.pos() - before);
            passedBytes = false;
        } else if (ts::Scanner::isDigit(c) || c == '.') {
            got = s.readNumber();
            if (got.isEmpty())
                got = s.readDigits();
        } else if (c == '%' && s.peek(1) == '.') {
            got = s.readDottedName();
        } else if (ts::Scanner::isNameStart(c)) {
            got = (before & 1) ? s.readName() : s.readDottedName();
        } else if (c == '(') {
            s.get();
            const int start = s.pos();
            got = s.readBalancedArgument();
            require(got == text.mid(start, s.pos() - start));
            passedBytes = false;
        } else if (ts::Scanner::isBlank(c)) {
            require(s.skipBlanks() > 0);
        } else {
            const QByteArray upper = s.upperWordAhead();
            require(upper.isEmpty());
            s.get();
        }
        require(s.pos() >= before && s.pos() <= text.size());
        if (passedBytes && !got.isEmpty())
            require(got == text.mid(before, s.pos() - before));
        if (s.pos() == before)
            s.get(); // a read that took nothing: the walk goes on with the next byte
    }
}

void preprocess(const QByteArray &text)
{
    ts::MacroTable table;
    // An include routine that includes itself must end at the nesting limit.
    const QList<QByteArray> lines = text.split('\n');
    const ts::MacroTable::IncludeLoader loader = [&lines](const QByteArray &name, QList<QByteArray> *out) {
        if (name != "SELF")
            return false;
        *out = lines;
        return true;
    };
    for (const QByteArray &line : lines) {
        try {
            if (table.directive(line, loader))
                continue;
            const QByteArray out = table.expand(line);
            require(out.size() <= ts::MaxStringLength);
            if (!ts::MacroTable::mayHaveMacros(line))
                require(out == line);
        } catch (const ts::MError &) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    scan(input);
    preprocess(input);
    return 0;
}
