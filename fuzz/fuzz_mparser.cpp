// Arbitrary bytes as ObjectScript: one expression, a command line, the arguments of a command
// word, an entry reference, a pattern and a whole routine. Each parses or fails with an M error:
// no crash, no other exception, no endless loop, and no nesting deep enough to overflow the stack.
#include "testserver/script/merror.h"
#include "testserver/script/parser.h"

#include <cstdint>

namespace {

template <class Parse>
void attempt(Parse &&parse)
{
    try {
        parse();
    } catch (const ts::MError &) {
    }
}

const char *const CommandWords[] = {"S", "K", "N", "D", "W", "L", "M", "X", "G", "F", "I", "Q"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    attempt([&] { ts::Parser::parseExpression(input); });
    attempt([&] { ts::Parser::parseCommandLines(input); });
    attempt([&] { ts::Parser::parsePattern(input); });
    attempt([&] {
        ts::EntryRef entry;
        std::vector<ts::ExprPtr> actuals;
        bool hasActuals = false;
        ts::Parser::parseEntryWithActuals(input, &entry, &actuals, &hasActuals);
    });
    if (!input.isEmpty()) {
        const char *word = CommandWords[uchar(input.at(0)) % (sizeof CommandWords / sizeof *CommandWords)];
        attempt([&] { ts::Parser::parseCommandWithArgs(word, input.mid(1)); });
    }
    // A routine: its lines, with an include routine that is this routine again.
    const QList<QByteArray> lines = input.split('\n');
    attempt([&] {
        ts::Parser::parseRoutine("Fuzz", lines, [&lines](const QByteArray &name, QList<QByteArray> *out) {
            if (name != "Fuzz")
                return false;
            *out = lines;
            return true;
        });
    });
    return 0;
}
