/*
 * Fills completion lists and answers template and type lookups from fixed tables, scanned macro
 * lines and class names. The two table constructors copy static rows into records, which are
 * turned once into display texts and keys or searched directly for a template. Macros take another
 * path: a scan of lines supplied by a reader callback appends a display text and a key per
 * definition, and a separate cache keeps include lines under a time stamp. Object members stay in
 * insertion order and are appended to lists the caller owns. Position alone links a display text
 * to its key, so both lists of a pair must grow together.
 */
#include "ide/codeeditor/insighttables.h"

#include <QRegularExpression>

namespace insighttables_p {
namespace {

// Rows hold plain pointers to literals, so the tables are constant data and strings are made only
// when a table object is constructed. Abbreviation or Template may be null, because latin() turns
// null into an empty string.
struct TBuiltinRow {
    const char *Name;
    const char *Abbreviation;
    // Arguments are separated by commas. The first "{" has a meaning for the code, as
    // ShortTemplate cuts there, so an argument that must show in the popup has to stand before it.
    const char *Template;
};

// Row order is both the popup order and the search order of FindTemplate. "$ZP" abbreviates
// $ZPOSITION and $ZPREVIOUS, so looking it up gives the template of $ZPOSITION, the earlier row.
// Short forms such as "$LB" have a row of their own beside the long name, which gives them their
// own line in the popup.
const TBuiltinRow kObjectScriptFunctions[] = {
    {"$ASCII", "$A", "expression,{position}"},
    {"$BIT", "$BIT", "bitstring,position,{bitvalue}"},
    {"$BITCOUNT", "$BITCOUNT", "bitstring,{bitvalue}"},
    {"$BITFIND", "$BITFIND", "bitstring,bitvalue,{position}"},
    {"$BITLOGIC", "$BITLOGIC", "string_expression"},
    {"$CASE", "$CASE", "expression,case:value,{case:value},{...},{default}"},
    {"$CHAR", "$C", "expression,{...}"},
    {"$DATA", "$D", "variable,{target}"},
    {"$EXTRACT", "$E", "expression,{from},{to}"},
    {"$FIND", "$F", "string,substring,{position}"},
    {"$FNUMBER", "$FN", "inumber,format,{decimal}"},
    {"$GET", "$G", "variable,{default}"},
    {"$INCREMENT", "$I", "variable,{num}"},
    {"$INUMBER", "$IN", "fnumber,format,{erropt}"},
    {"$JUSTIFY", "$J", "expression,width,{decimal}"},
    {"$LENGTH", "$L", "expression,{delimiter}"},
    {"$LIST", "$LI", "list,{position},{end}"},
    {"$LISTBUILD", "$LB", "element,{...}"},
    {"$LB", "$LB", "element,{...}"},
    {"$LISTDATA", "$LD", "list,{position}"},
    {"$LD", "$LD", "list,{position}"},
    {"$LISTFIND", "$LF", "list,value,{startafter}"},
    {"$LF", "$LF", "list,value,{startafter}"},
    {"$LISTGET", "$LG", "list,{position},{default}"},
    {"$LG", "$LG", "list,{position},{default}"},
    {"$LISTLENGTH", "$LL", "list"},
    {"$NAME", "$NA", "variable,{integer}"},
    {"$NEXT", "$N", "variable"},
    {"$NUMBER", "$NUM", "number,{format},{min},{max}"},
    {"$ORDER", "$O", "variable,{direction},{target}"},
    {"$PIECE", "$P", "plist,delimiter,{from},{to}"},
    {"$QLENGTH", "$QL", "namevalue"},
    {"$QSUBSCRIPT", "$QS", "namevalue,intexpr"},
    {"$QUERY", "$Q", "reference,[{-1}],{target}"},
    {"$RANDOM", "$R", "range"},
    {"$REVERSE", "$RE", "string"},
    {"$SELECT", "$S", "expression:value,{...}"},
    {"$STACK", "$ST", "context_level,{code_string}"},
    {"$TEXT", "$T", "location"},
    {"$TRANSLATE", "$TR", "string,identifier,{associator}"},
    {"$VIEW", "$VI", "offset,{mode},{length}"},
    {"$ZABS", "$ZABS", "n"},
    {"$ZARCCOS", "$ZARCCOS", "n"},
    {"$ZARCSIN", "$ZARCSIN", "n"},
    {"$ZARCTAN", "$ZARCTAN", "n"},
    {"$ZBITAND", "$ZBITAND", "bitstring1,bitstring2"},
    {"$ZBITCOUNT", "$ZBITCOUNT", "bitstring"},
    {"$ZBITFIND", "$ZBITFIND", "bitstring,truthval,{position}"},
    {"$ZBITGET", "$ZBITGET", "bitstring,position"},
    {"$ZBITLEN", "$ZBITLEN", "bitstring"},
    {"$ZBITNOT", "$ZBITNOT", "bitstring"},
    {"$ZBITOR", "$ZBITOR", "bitstring1,bitstring2"},
    {"$ZBITSET", "$ZBITSET", "bitstring,position,truthval"},
    {"$ZBITSTR", "$ZBITSTR", "size,{truthval}"},
    {"$ZBITXOR", "$ZBITXOR", "bitstring1,bitstring2"},
    {"$ZBOOLEAN", "$ZBOOLEAN", "arg1,arg2,bit_op"},
    {"$ZCONVERT", "$ZCONVERT", "string,mode,{trans}"},
    {"$ZCVT", "$ZCVT", "string,mode,{trans}"},
    {"$ZCOS", "$ZCOS", "n"},
    {"$ZCOT", "$ZCOT", "n"},
    {"$ZCRC", "$ZCRC", "string,mode,{expression}"},
    {"$ZCSC", "$ZCSC", "n"},
    {"$ZCYC", "$ZC", "string"},
    {"$ZDATE", "$ZD", "Hdate,{dformat},{monthlist},{yearopt},{startwin},{endwin},{mindate},{maxdate},{erropt}"},
    {"$ZDATEH", "$ZDATEH", "date,{dformat},{monthlist},{yearopt},{startwin},{endwin},{mindate},{maxdate},{erropt}"},
    {"$ZDH", "$ZDH", "date,{dformat},{monthlist},{yearopt},{startwin},{endwin},{mindate},{maxdate},{erropt}"},
    {"$ZDATETIME", "$ZDATETIME", "Hdatetime,{dformat},{tformat},{precision},{monthlist},{yearopt},{startwin},{endwin},{mindate},{maxdate},{erropt}"},
    {"$ZDT", "$ZDT", "Hdatetime,{dformat},{tformat},{precision},{monthlist},{yearopt},{startwin},{endwin},{mindate},{maxdate},{erropt}"},
    {"$ZDATETIMEH", "$ZDATETIMEH", "datetime,{dformat},{tformat},{monthlist},{yearopt},{startwin},{endwin},{mindate},{maxdate},{erropt}"},
    {"$ZDTH", "$ZDTH", "datetime,{dformat},{tformat},{monthlist},{yearopt},{startwin},{endwin},{mindate},{maxdate},{erropt}"},
    {"$ZEXP", "$ZEXP", "n"},
    {"$ZF", "$ZF", "\"function_name\",{args}"},
    {"$ZHEX", "$ZH", "arg"},
    {"$ZINCREMENT", "$ZINCR", "variable,{num}"},
    {"$ZISWIDE", "$ZIS", "\"char\""},
    {"$ZLASCII", "$ZLA", "string,{position}"},
    {"$ZLCHAR", "$ZLC", "n"},
    {"$ZLN", "$ZLN", "n"},
    {"$ZLOG", "$ZLOG", "n"},
    {"$ZNAME", "$ZNAME", "string"},
    {"$ZNEXT", "$ZNEXT", "global-reference"},
    {"$ZORDER", "$ZORDER", "variable"},
    {"$ZPOSITION", "$ZP", "expression,field,{pitch}"},
    {"$ZPOWER", "$ZPOWER", "num,n"},
    {"$ZPREVIOUS", "$ZP", "variable"},
    {"$ZSEARCH", "$ZSE", "target"},
    {"$ZSEC", "$ZSEC", "n"},
    {"$ZSEEK", "$ZSEEK", "offset,{mode}"},
    {"$ZSIN", "$ZSIN", "n"},
    {"$ZSORT", "$ZSORT", "variable,{direction}"},
    {"$ZSQR", "$ZSQR", "n"},
    {"$ZSTRIP", "$ZSTRIP", "string,action,{removechar},{keepchar}"},
    {"$ZTAN", "$ZTAN", "n"},
    {"$ZTIME", "$ZT", "Htime,{format},{precision},{erropt}"},
    {"$ZTIMEH", "$ZTIMEH", "time,{format},{erropt}"},
    {"$ZTH", "$ZTH", "time,{format},{erropt}"},
    {"$ZU", "$ZU", "index,{params}"},
    {"$ZWCHAR", "$ZWC", "n"},
    {"$ZWASCII", "$ZWA", "string,{position}"},
    {"$ZWIDTH", "$ZW", "expression,{pitch}"},
    {"$ZWPACK", "$ZWP", "\"string\""},
    {"$ZWBPACK", "$ZWBP", "\"string\""},
    {"$ZWUNPACK", "$ZWUNP", "\"string\""},
    {"$ZWBUNPACK", "$ZWBUNP", "\"string\""},
    {"$ZZDEC", "$ZZDEC", "hex-string"},
    {"$ZZENKAKU", "$ZZ", "expression,{flag1},{flag2}"},
    {"$ZZHEX", "$ZZHEX", "expression"},
};
// Some names and abbreviations also occur among the functions: $STACK and $ZORDER are in both
// tables, and "$P" stands for $PIECE as well as $PRINCIPAL. These rows are added after the
// functions, so a lookup of such a text finds the function and its template.
const TBuiltinRow kObjectScriptVariables[] = {
    {"$DEVICE", "$DEVICE", nullptr},
    {"$ECODE", "$EC", nullptr},
    {"$ESTACK", "$ES", nullptr},
    {"$ETRAP", "$ET", nullptr},
    {"$HOROLOG", "$H", nullptr},
    {"$IO", "$I", nullptr},
    {"$JOB", "$J", nullptr},
    {"$KEY", "$K", nullptr},
    {"$PRINCIPAL", "$P", nullptr},
    {"$QUIT", "$Q", nullptr},
    {"$STACK", "$ST", nullptr},
    {"$STORAGE", "$S", nullptr},
    {"$TEST", "$T", nullptr},
    {"$TLEVEL", "$TL", nullptr},
    {"$X", "$X", nullptr},
    {"$Y", "$Y", nullptr},
    {"$ZA", "$ZA", nullptr},
    {"$ZB", "$ZB", nullptr},
    {"$ZCHILD", "$ZC", nullptr},
    {"$ZEOF", "$ZEOF", nullptr},
    {"$ZERR", "$ZERR", nullptr},
    {"$ZHOROLOG", "$ZH", nullptr},
    {"$ZIO", "$ZI", nullptr},
    {"$ZJOB", "$ZJOB", nullptr},
    {"$ZMODE", "$ZMODE", nullptr},
    {"$ZN", "$ZN", nullptr},
    {"$ZNSPACE", "$ZNSPACE", nullptr},
    {"$ZORDER", "$ZO", nullptr},
    {"$ZPARENT", "$ZP", nullptr},
    {"$ZPI", "$ZPI", nullptr},
    {"$ZPOS", "$ZPOS", nullptr},
    {"$ZREFERENCE", "$ZR", nullptr},
    {"$ZSTORAGE", "$ZS", nullptr},
    {"$ZTIMESTAMP", "$ZTIMESTAMP", nullptr},
    {"$ZTS", "$ZTS", nullptr},
    {"$ZTRAP", "$ZT", nullptr},
    {"$ZVERSION", "$ZV", nullptr},
};
// A null abbreviation marks rows without a short form, and an empty template is a call without
// arguments, listed as "now=function ()". WeekdayName has two rows for its two argument forms.
// Both are listed, and FindTemplate answers with the first, "weekday,{firstdayofweek}".
const TBuiltinRow kBasicFunctions[] = {
    {"Abs", nullptr, "number"},
    {"Asc", nullptr, "string"},
    {"Atn", nullptr, "number"},
    {"Chr", nullptr, "charcode"},
    {"Cos", nullptr, "number"},
    {"Date", nullptr, ""},
    {"DateAdd", nullptr, "interval,number,date"},
    {"DateConvert", nullptr, "date"},
    {"DateDiff", nullptr, "interval,date1,date2,{firstdayofweek},{firstweekofyear}"},
    {"DatePart", nullptr, "interval,date,{firstdayofweek},{firstweekofyear}"},
    {"DateSerial", nullptr, "year,month,day"},
    {"DateTimeConvert", nullptr, "datetime"},
    {"Day", nullptr, "date"},
    {"Exists", nullptr, "varname"},
    {"Exp", nullptr, "number"},
    {"Int", nullptr, "number"},
    {"Fix", nullptr, "number"},
    {"Hex", nullptr, "number"},
    {"Hour", nullptr, "time"},
    {"Increment", nullptr, "varname,change"},
    {"InStr", nullptr, "start,{string1},{string2},{compare}"},
    {"InStrRev", nullptr, "string1,string2,{start},{compare}"},
    {"IsObject", nullptr, "expression"},
    {"Join", nullptr, "list,{delimiter}"},
    {"LCase", nullptr, "string"},
    {"Left", nullptr, "string,length"},
    {"Len", nullptr, "string,{delimiter}"},
    {"List", nullptr, "list,to,{from}"},
    {"ListBuild", nullptr, "element,{element},{...}"},
    {"ListExists", nullptr, "list,position"},
    {"ListFind", nullptr, "list,value,{start}"},
    {"ListGet", nullptr, "list,position,{default}"},
    {"ListLength", nullptr, "list"},
    {"Lock", nullptr, "varname,{timeout}"},
    {"Log", nullptr, "number"},
    {"Mid", nullptr, "string,start,{length}"},
    {"Minute", nullptr, "time"},
    {"Month", nullptr, "date"},
    {"MonthName", nullptr, "month,{abbreviate}"},
    {"Now", nullptr, ""},
    {"Oct", nullptr, "number"},
    {"Piece", nullptr, "varname,delimiter,{from},{to}"},
    {"Replace", nullptr, "expression,find,replacewith,{start},{count},{compare}"},
    {"Right", nullptr, "string,length"},
    {"Rnd", nullptr, "number"},
    {"Round", nullptr, "expression,{numdecimalplaces}"},
    {"Second", nullptr, "time"},
    {"Sgn", nullptr, "number"},
    {"Sin", nullptr, "number"},
    {"Space", nullptr, "number"},
    {"Split", nullptr, "expression,{delimiter},{count},{compare}"},
    {"Sqr", nullptr, "number"},
    {"StrComp", nullptr, "string1,string2,{compare}"},
    {"String", nullptr, "number,character"},
    {"StrReverse", nullptr, "string1"},
    {"Tan", nullptr, "number"},
    {"Time", nullptr, ""},
    {"TimeConvert", nullptr, "time"},
    {"Timer", nullptr, ""},
    {"TimeSerial", nullptr, "hour,minute,second"},
    {"Traverse", nullptr, "varname,{direction},{target}"},
    {"LTrim", nullptr, "string"},
    {"RTrim", nullptr, "string"},
    {"Trim", nullptr, "string"},
    {"UCase", nullptr, "string"},
    {"Unlock", nullptr, "varname"},
    {"WeekdayName", nullptr, "weekday,{firstdayofweek}"},
    {"WeekdayName", nullptr, "weekday,{abbreviate},{firstdayofweek}"},
    {"Year", nullptr, "date"},
};

// Accepts null, which the tables use for an absent abbreviation or template, and gives a null
// QString for it. Callers can treat that like an empty one, since isEmpty() is true for both.
QString latin(const char *text) { return text ? QString::fromLatin1(text) : QString(); }

} // namespace
} // namespace insighttables_p

// Name and abbreviation are folded to lower case while the template keeps its case. Add every
// record before the first ItemList() or InsertList() call, because lists that are already filled
// are not rebuilt.
void TCustomFuncInfo::AddFunction(const QString &name, const QString &abbreviation, const QString &templ)
{
    FFuncs.push_back(TCFunc{name.toLower(), abbreviation.toLower(), templ, 0});
}

void TCustomFuncInfo::AddVariable(const QString &name, const QString &abbreviation)
{
    // The empty template makes FindTemplate answer the same for a known variable as for an unknown
    // text. A caller that has to tell them apart must look at Kind through At().
    FFuncs.push_back(TCFunc{name.toLower(), abbreviation.toLower(), QString(), 1});
}

const QStringList &TCustomFuncInfo::ItemList()
{
    // An empty list serves as the "not built yet" mark. With no records it stays empty and each
    // call builds again, which costs nothing.
    if (FItems.isEmpty())
        BuildLists();
    return FItems;
}

const QStringList &TCustomFuncInfo::InsertList()
{
    // Whichever list is asked for first, BuildLists fills both, so index n means the same record
    // in each of them.
    if (FKeys.isEmpty())
        BuildLists();
    return FKeys;
}

void TCustomFuncInfo::BuildLists()
{
    // Both lists are emptied together before refilling, otherwise a rebuild would append to old
    // entries and shift keys against their texts.
    FItems.clear();
    FKeys.clear();
    for (const TCFunc &f : FFuncs) {
        // A function shows its shortened template and a variable only its kind: "$piece=function
        // (plist,delimiter,...)" against "$horolog=var ". The two-argument arg() fills both places
        // in one pass, so a "%1" inside a value is not replaced again.
        if (f.Kind == 0)
            FItems.append(QStringLiteral("%1=function (%2)").arg(f.Name, ShortTemplate(f.Template)));
        else
            FItems.append(QStringLiteral("%1=var ").arg(f.Name));
        // Appended outside the branch so that functions and variables alike get a key at the index
        // of their display text. The key of "$piece" is "$p".
        FKeys.append(f.Abbreviation);
    }
}

// Linear search over the records in the order they were added. The whole text must match: "$pi"
// finds nothing, while "$P" and "$Piece" both find the $PIECE row.
QString TCustomFuncInfo::FindTemplate(const QString &text) const
{
    const QString wanted = text.toUpper();
    for (const TCFunc &f : FFuncs) {
        // Records are stored in lower case and the wanted text is in upper case, so both fields
        // are raised here before comparing.
        if (f.Name.toUpper() == wanted || f.Abbreviation.toUpper() == wanted)
            return f.Template;
    }
    return QString();
}

QString TCustomFuncInfo::ShortTemplate(const QString &templ)
{
    // Everything from the first brace on is dropped, even arguments behind it.
    // "string,substring,{position}" becomes "string,substring,...", and "list" has no brace and
    // comes back unchanged.
    const qsizetype brace = templ.indexOf(QLatin1Char('{'));
    return brace < 0 ? templ : templ.left(brace) + QStringLiteral("...");
}

TCacheFuncInfo::TCacheFuncInfo()
{
    using insighttables_p::latin;
    // Functions go in before variables. This order decides which record wins when a function and a
    // variable share a name or an abbreviation.
    for (const auto &row : insighttables_p::kObjectScriptFunctions)
        AddFunction(latin(row.Name), latin(row.Abbreviation), latin(row.Template));
    for (const auto &row : insighttables_p::kObjectScriptVariables)
        AddVariable(latin(row.Name), latin(row.Abbreviation));
}

TCacheBasicFuncInfo::TCacheBasicFuncInfo()
{
    using insighttables_p::latin;
    // The abbreviation is passed as an empty string because the Basic rows have none; the
    // Abbreviation pointer of the row is not read here.
    for (const auto &row : insighttables_p::kBasicFunctions)
        AddFunction(latin(row.Name), QString(), latin(row.Template));
}

// Returns the stored lines while the stamp is unchanged and otherwise reads and replaces the
// entry. An empty result is stored as well, so a routine without lines is not read again until its
// stamp changes or Clear() is called.
QStringList TIncludeCache::Lines(const QString &routineName)
{
    // The stamp is taken before the lines. If the routine changes between the two requests, the
    // entry keeps the older stamp and the next call reads again. Without a TimeStamp callback the
    // stamp is empty each time, so an entry then stays valid until Clear().
    const QString stamp = TimeStamp ? TimeStamp(routineName) : QString();
    auto it = FEntries.find(routineName);
    if (it != FEntries.end() && it->Stamp == stamp)
        return it->Lines;
    TEntry entry;
    entry.Stamp = stamp;
    // FReads counts calls of the reader, not lookups. Without a reader an entry with no lines is
    // stored under the stamp, so ReadLines should be set before the first request.
    if (ReadLines) {
        entry.Lines = ReadLines(routineName);
        ++FReads;
    }
    // Inserting under an existing key replaces the outdated entry, so there is at most one per
    // routine name.
    FEntries.insert(routineName, entry);
    return entry.Lines;
}

TCacheDefineInfo::TCacheDefineInfo(TLineReader reader, const QString &text, const QString &includes)
    : FReader(std::move(reader))
{
    // FReader is already set by the initialiser list, which Reload depends on. Mind the order of
    // the strings: the constructor takes text then includes, Reload takes includes then text.
    Reload(includes, text);
}

void TCacheDefineInfo::Reload(const QString &includes, const QString &text)
{
    // Starts from nothing, so repeated calls do not pile up macros. The macros of the text come
    // first, then those of the includes in the order of the list. Equal names from two sources are
    // both kept.
    Items.clear();
    Keys.clear();
    if (!text.isEmpty())
        ScanDefines(QString(), text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))));
    for (const QString &piece : includes.split(QLatin1Char(','))) {
        // Splitting an empty include list still gives one empty piece, which is skipped here.
        // Pieces are not trimmed, so names must be separated by bare commas. Without a reader only
        // the macros of the text are listed.
        if (piece.isEmpty() || !FReader)
            continue;
        // The reader gets the routine name with its extension, for example "Util.INC", while the
        // popup shows the name without it.
        ScanDefines(piece, FReader(piece + QStringLiteral(".INC")));
    }
}

// Appends to Items and Keys without clearing them, so it can be called once per source. A line
// "#define Max(%a) 5" from include Util gives the item "$$$Max(%a)=define    (Util)" and the key
// "Max".
void TCacheDefineInfo::ScanDefines(const QString &includeName, const QStringList &lines)
{
    static const QString keyword = QStringLiteral("#define");
    for (const QString &line : lines) {
        // The search runs on a lower-case copy so "#Define" is found too, and the name is then cut
        // from the original line to keep its case.
        const qsizetype at = line.toLower().indexOf(keyword);
        if (at < 0)
            continue;
        QString rest = line.mid(at + keyword.size());
        qsizetype start = 0;
        while (start < rest.size() && (rest.at(start) == QLatin1Char(' ') || rest.at(start) == QLatin1Char('\t')))
            ++start;
        rest = rest.mid(start);
        qsizetype end = 0;
        // The name ends at the first blank or tab, so a parameter list written without blanks
        // stays part of it and appears in the display text.
        while (end < rest.size() && rest.at(end) != QLatin1Char(' ') && rest.at(end) != QLatin1Char('\t'))
            ++end;
        const QString name = rest.left(end);
        // An empty include name means the macro comes from the edited text itself, and no origin
        // is shown.
        if (includeName.isEmpty())
            Items.append(QStringLiteral("$$$%1=define     ").arg(name));
        else
            Items.append(QStringLiteral("$$$%1=define    (%2)").arg(name, includeName));
        // The key leaves out the parameter list, and the "$$$" prefix stands in the display text
        // only.
        const qsizetype paren = name.indexOf(QLatin1Char('('));
        Keys.append(paren < 0 ? name : name.left(paren));
    }
}

void TCacheSystemObjectHolder::AddProperty(const QString &name, const QString &type)
{
    FMembers.push_back(TComponent{name, 0, type});
}

void TCacheSystemObjectHolder::AddMethod(const QString &name, const QString &templ)
{
    FMembers.push_back(TComponent{name, 1, templ});
}

// Appends to the caller's lists without clearing them, so several holders can fill the same pair.
// The lists must have equal length beforehand, or keys and texts will not line up.
void TCacheSystemObjectHolder::FillLists(QStringList &items, QStringList &keys) const
{
    for (const TComponent &m : FMembers) {
        // Signature is a type for a property and an argument template for a method. The template
        // is shown in full here, not shortened as in the function tables: "Raise=method
        // (number,{description},{source})".
        if (m.Kind == 0)
            items.append(m.Signature.isEmpty() ? QStringLiteral("%1=property ").arg(m.Name)
                                               : QStringLiteral("%1=property : %2").arg(m.Name, m.Signature));
        else
            items.append(m.Signature.isEmpty() ? QStringLiteral("%1=method ").arg(m.Name)
                                               : QStringLiteral("%1=method (%2)").arg(m.Name, m.Signature));
        keys.append(m.Name);
    }
}

QString TCacheSystemObjectHolder::PropertyType(const QString &name) const
{
    for (const TComponent &m : FMembers) {
        // Methods are passed over even if the name fits, and case matters, unlike in FindTemplate.
        if (m.Kind == 0 && m.Name == name)
            return m.Signature.isEmpty() ? QStringLiteral("(none)") : m.Signature;
    }
    return QString();
}

TCacheSystemObjectErr::TCacheSystemObjectErr()
{
    // The properties carry no type, so PropertyType("Number") answers "(none)" and the popup line
    // ends after "property ".
    AddProperty(QStringLiteral("Number"), QString());
    AddProperty(QStringLiteral("Description"), QString());
    AddProperty(QStringLiteral("Source"), QString());
    AddMethod(QStringLiteral("Clear"), QString());
    AddMethod(QStringLiteral("Raise"), QStringLiteral("number,{description},{source}"));
}

TCacheSystemObjectSystem::TCacheSystemObjectSystem(const QStringList &classList)
{
    static const QString prefix = QStringLiteral("%SYSTEM.");
    for (const QString &cls : classList) {
        // The prefix includes the dot and is compared with case, so other classes of the list are
        // passed over.
        if (!cls.startsWith(prefix))
            continue;
        const QString rest = cls.mid(prefix.size());
        // "%SYSTEM.Process" becomes property "Process" of type "%SYSTEM.Process". A name with
        // another dot after the prefix, like "%SYSTEM.A.B", is left out.
        if (!rest.contains(QLatin1Char('.')))
            AddProperty(rest, cls);
    }
}
