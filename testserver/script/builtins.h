#pragma once
// The pure built-in $ functions and the clock-reading special variables, in one table.
//
// Each entry has its full name and its abbreviation (matched without case, without the "$"),
// the least and most number of arguments, and whether arguments may be left out ($LB(1,,3),
// $ZDT(h,3,,2)). A call with a wrong count raises <SYNTAX> (the server refuses it when it
// compiles the line); a call of an unknown name raises <FUNCTION>; an argument value a function
// cannot use raises <FUNCTION> or <ILLEGAL VALUE> as the server does.
//
// Functions that need the interpreter's state ($D $G $O $Q $NA $S $T $I $CASE $INCREMENT
// $ISOBJECT $ZOBJREF $TEXT $LISTNEXT ...) are not here; the evaluator provides them.
//
// Supported forms:
//   $A[SCII](s[,n])           code of character n (default 1); -1 when there is none
//   $C[HAR](n,...)            characters; codes outside 0..255 give nothing
//   $E[XTRACT](s[,from[,to]]) characters from..to (default from = to = 1)
//   $F[IND](s,sub[,start])    position after the first sub at or after start; 0 when none
//   $FN / $FNUMBER(n,fmt[,d]) fmt letters: "," thousands, "P" parentheses for negatives,
//                             "T" trailing sign, "+" sign on positives, "-" no minus sign;
//                             d fraction digits, rounded halves away from zero
//   $J[USTIFY](x,w[,d])       right-justified to w; with d, x rounded to d fraction digits
//                             ("0.50" keeps its leading zero)
//   $L[ENGTH](s[,d])          length, or the number of d-delimited pieces
//   $P[IECE](s,d[,from[,to]]) pieces from..to
//   $RE[VERSE](s)             bytes reversed
//   $TR[ANSLATE](s,from[,to]) characters of from replaced by those of to, or removed
//   $ZABS(n) $ZSQR(n)         absolute value, square root (to 19 significant digits)
//   $ZB[OOLEAN](a,b,op)       bitwise op 0..15 on 64-bit integers
//   $ZCVT / $ZCONVERT(s,mode[,table])  "U" "L" "W" "S" "T" case; "O"/"I" with "HTML" or "URL"
//   $ZSTRIP(s,action[,rem[,keep]])  actions "*" "<" ">" "=" with classes A U L N P C W E
//   $ZHEX(x)                  an integer gives hex text (negatives in 64-bit two's complement;
//                             fractions are <FUNCTION>); a string is read as hex digits up to
//                             the first other character ("F.7" is 15, "-F" is 0; "" <FUNCTION>)
//   $ZCRC(s,mode)             mode 0 byte sum mod 256, 1 byte XOR, 7 CRC-32
//   $ZWA/$ZWASCII $ZLA/$ZLASCII $ZWC/$ZWCHAR $ZLC/$ZLCHAR  little-endian 16/32-bit words
//   $ISVALIDNUM(s[,scale[,min[,max]]])  1 when s is a numeric literal (within min..max)
//   $NUMBER / $NUM(s[,fmt[,min[,max]]]) the number s spells, "" when not one; fmt "I" integer
//                             only, "," or "." picks the decimal separator, a signed rounding
//                             factor rounds (negative: left of the point); other letters <SYNTAX>
//   $QL / $QLENGTH(name)      the number of subscripts of a name value ("^G(1,""a"")" has 2)
//   $QS / $QSUBSCRIPT(name,n) -1 the namespace of an extended reference, 0 the name, n the n-th
//                             subscript ("" past the last); a text that is no name is <FUNCTION>
//   $NORMALIZE(n,scale)       rounded to scale fraction digits (negative scale: integer digits)
//   $R[ANDOM](n)              0..n-1 (n >= 1)
//   $LB / $LISTBUILD(v,...)   left-out arguments (and, through the evaluator, variables that are
//                             not defined) give undefined elements
//   $LI / $LIST(l[,pos[,end]])  element pos (default 1, -1 the last); with end a sub-list;
//                             <NULL VALUE> for an undefined element
//   $LG / $LISTGET(l[,pos[,default]])  element, or default ("" ) when missing or undefined;
//                             "*" and "*-n" count from the end (the evaluator), past the first
//                             element is <RANGE>
//   $LL / $LISTLENGTH(l)      number of elements
//   $LF / $LISTFIND(l,v[,after]) position of the first element equal to v after after
//   $LD / $LISTDATA(l[,pos])  1 when element pos exists and is defined
//   $LTS / $LISTTOSTRING(l[,d[,flags]]) elements joined by d (default ","); <NULL VALUE> for an
//                             undefined element unless flags has bit 1
//   $LFS / $LISTFROMSTRING(s[,d]) pieces as string elements
//   $LV / $LISTVALID(l)  $LS / $LISTSAME(a,b)
//   $ZD / $ZDATE(h,f,monthlist,yearopt,startwin,endwin,mindate,maxdate,erropt)
//   $ZDH / $ZDATEH(s,f,...,erropt)     $ZT / $ZTIME(secs,f,precision,erropt)
//   $ZTH / $ZTIMEH(s,f,erropt)         $ZDT / $ZDATETIME(h,df,tf,precision,...,erropt)
//   $ZDTH / $ZDATETIMEH(s,df,tf,...,erropt)
//     Date formats (default 1): 1 "MM/DD/[YY]YY", 2 "DD Mmm [YY]YY", 3 "YYYY-MM-DD",
//     4 and 15 "DD/MM/[YY]YY", 5 "Mmm D, YYYY", 6 "Mmm D YYYY", 7 "Mmm DD YYYY", 8 "YYYYMMDD",
//     9 "Mmmmm D, YYYY", 10 day of week 0-6 (Sunday 0), 11 "Sun", 12 "Sunday",
//     13 "D/M/[YY]YY", 14 day of the year "nnn". [YY] years of the 1900s show two digits unless
//     yearopt is 4; two-digit years read back as the 1900s. Formats 10-12 and 14 only format.
//     $ZDH with formats 5, 6, 7 and 9 reads any usual writing: month name and day ("SEP 21
//     1998"), day and month name ("21 SEP"), numeric month/day/year with "/", "-", "." or blanks
//     ("9/21/1999", "2 29 2000"), "YYYY-MM-DD", "YYYYMMDD"; no year is the current one. With
//     formats 5-9 and 15, "T", "T+n" and "T-n" name today and days from it.
//     Time formats (default 1): 1 "HH:MM:SS", 2 "HH:MM", 3 "HH:MM:SSAM", 4 "HH:MMAM";
//     precision adds fraction digits; $ZTH also reads "NOON" and "MIDNIGHT".
//     $ZDT joins date and time with a blank; $ZDTH answers "day,seconds" (seconds 0 when the
//     text has no time). Days run from 1 Jan 0001 (-672045) to 31 Dec 9999 (2980013): beyond
//     is <VALUE OUT OF RANGE>; an invalid date or time text is <ILLEGAL VALUE>; an unknown
//     format <FUNCTION>. erropt, when given, is answered instead of a value error.
// Special variables: $H[OROLOG] "day,seconds" (local), $ZTS / $ZTIMESTAMP "day,seconds.fff"
// (UTC), $ZH[OROLOG] seconds since the environment started, with fractions.

#include "testserver/script/value.h"

#include <QByteArray>
#include <QDateTime>
#include <functional>
#include <vector>

namespace ts {

// What the pure functions take from the outside world; injectable so tests are repeatable.
struct BuiltinEnv {
    BuiltinEnv();
    // The current time (with its time zone); the default reads the system clock.
    std::function<QDateTime()> clock;
    // A random number in 0..bound-1 for bound >= 1; the default is a seeded generator per env.
    std::function<quint64(quint64 bound)> random;
    // Start of $ZH; the default is when the env was made.
    qint64 startMSecs = 0;
};

using BuiltinFunction = Value (*)(BuiltinEnv &env, const std::vector<Value> &args);

struct Builtin {
    const char *name;   // "LENGTH"
    const char *abbrev; // "L" (same as name when there is none)
    int minArgs;
    int maxArgs;        // -1: no limit
    bool omittable;     // arguments may be left out (passed as Value::absent())
    BuiltinFunction call;
};

// The entry for a function name without "$" (any case), or nullptr.
const Builtin *findBuiltin(const QByteArray &name);
// Checks the argument count and the left-out arguments, then calls.
Value callBuiltin(const Builtin &builtin, BuiltinEnv &env, const std::vector<Value> &args);
// findBuiltin + callBuiltin; <FUNCTION> for an unknown name.
Value callBuiltin(const QByteArray &name, BuiltinEnv &env, const std::vector<Value> &args);

// A special variable ("H", "HOROLOG", "ZTS", ...) served from this table, or false when the
// name is not one of them (the evaluator's own $T, $J, $ZNSPACE ... are not here).
bool specialVariable(const QByteArray &name, BuiltinEnv &env, Value *result);

// Helpers the evaluator may reuse.
QByteArray horologNow(const BuiltinEnv &env);                    // "67206,11045"
QByteArray mPiece(const QByteArray &s, const QByteArray &delim, qint64 from, qint64 to);
// The string s with pieces from..to replaced by value (SET $PIECE).
QByteArray mSetPiece(const QByteArray &s, const QByteArray &delim, qint64 from, qint64 to,
                     const QByteArray &value);
// The string s with characters from..to replaced by value (SET $EXTRACT).
QByteArray mSetExtract(const QByteArray &s, qint64 from, qint64 to, const QByteArray &value);
// SET $LIST(list,pos)=value: element pos (-1 the last) replaced, undefined elements added
// when the list is shorter.
QByteArray mSetListElement(const QByteArray &list, qint64 pos, const Value &value);
// SET $LIST(list,from,to)=valueList: elements from..to replaced by the elements of valueList.
QByteArray mSetListRange(const QByteArray &list, qint64 from, qint64 to, const QByteArray &valueList);
// Same as mSetListRange (a single position passes from == to and a one-element list).
inline QByteArray mSetList(const QByteArray &list, qint64 from, qint64 to, const QByteArray &valueList)
{
    return mSetListRange(list, from, to, valueList);
}

} // namespace ts
