#pragma once
// $$$ macros. Generated and hand-written code use them the way the server's preprocessor does:
// textually. A line is expanded before it is parsed; the definitions come from "#define" lines
// of the routine itself, from the include routines it names ("#include", read from ^rINC) and
// from the system's own table (status macros, and whatever later facilities register).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <functional>

namespace ts {

struct MacroDef {
    bool hasParams = false;
    QList<QByteArray> params;   // "%sc", "%args"
    bool variadic = false;      // the last parameter was written "%args..."
    bool oneArg = false;        // #def1arg: the single parameter takes the whole argument text
    QByteArray body;
};

class MacroTable {
public:
    // Loads the lines of an include routine; returns false when it does not exist.
    using IncludeLoader = std::function<bool(const QByteArray &name, QList<QByteArray> *lines)>;

    MacroTable() = default;

    // The system table (read-only once the server runs; register at start-up).
    static MacroTable &system();
    // Adds to the system table: "#define"-style text after the keyword ("OK 1", "ISERR(%sc) ('%sc)").
    static void registerSystemMacro(const QByteArray &definition);

    void define(const QByteArray &name, MacroDef def) { FDefs.insert(name, std::move(def)); }
    void undefine(const QByteArray &name) { FDefs.remove(name); }
    // Own definitions first, then the system table.
    const MacroDef *find(const QByteArray &name) const;
    bool isDefined(const QByteArray &name) const { return find(name) != nullptr; }

    // Handles one preprocessor line (leading blanks allowed). Returns false when the line is no
    // directive this table deals with (#define, #def1arg, #undef, #include). Include routines
    // are read through loader; a missing one raises <SYNTAX>.
    bool directive(const QByteArray &line, const IncludeLoader &loader);
    // Parses "NAME(params) body" or "NAME body" into the table.
    void defineFromText(const QByteArray &text, bool oneArg);

    // The line with every $$$macro outside string literals and comments replaced by its
    // expansion. An unknown macro raises <SYNTAX> with the macro's name as detail.
    QByteArray expand(const QByteArray &line) const;
    // Cheap test used to skip expansion altogether.
    static bool mayHaveMacros(const QByteArray &line) { return line.contains("$$$"); }

private:
    QByteArray expandDepth(const QByteArray &line, int depth, int &expansions) const;
    QHash<QByteArray, MacroDef> FDefs;
    int FIncludeDepth = 0;
};

} // namespace ts
