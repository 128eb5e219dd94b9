#pragma once
// Writes one class definition as CDL text, the format in which classes are exported to files and
// which the CDL parser reads back. The text goes entry by entry into a string list that the
// caller saves (CDLText joins it): most entries are one line; an entry that carries a braced
// value holds several lines separated by CR LF.
//
// Every statement written here is one the parser reads back into the same field, so a class
// written and parsed again keeps what it had. What no CDL statement carries (compile order
// hints, projections, UDL texts, dictionary bookkeeping) is left out.
//
// The writer consults the server only for the version (cached in the class) and, for a form
// class not fully loaded, for its design method (FindMethod).

#include <QString>
#include <QStringList>

class TCacheClass;
struct TCacheProperty;
struct TCacheMethod;
struct TCacheQuery;
struct TCacheParameter;
struct TCacheIndex;
struct TForeignKey;
struct TCacheTrigger;
class TStorageDefinition;
class TStorageDataDefinition;
class TStorageIndexDefinition;
class TSQLDefinition;
class TSQLMapDefinition;
class TSQLMapDataDefinition;
class TSQLMapRowIdSpecDefinition;
class TSQLMapSubscriptDefinition;

class TCDLWriter {
public:
    explicit TCDLWriter(TCacheClass &cls);

    // The whole class, then its form resource block when it has one.
    void WriteCDL(QStringList &lines);

    // Member blocks; level is the indentation of the header (tabs).
    void WriteCDLForeignKey(int level, const TForeignKey &key, QStringList &lines);
    void WriteCDLIndex(int level, const TCacheIndex &index, QStringList &lines);
    void WriteCDLTrigger(int level, const TCacheTrigger &trigger, QStringList &lines);
    void WriteCDLParameter(int level, const TCacheParameter &parameter, QStringList &lines);
    void WriteCDLProperty(int level, const TCacheProperty &property, QStringList &lines);
    void WriteCDLMethod(int level, const TCacheMethod &method, QStringList &lines);
    void WriteCDLQuery(int level, const TCacheQuery &query, QStringList &lines);
    void WriteCDLStorages(int level, QStringList &lines);
    void WriteCDLStorage(int level, const TStorageDefinition &storage, QStringList &lines);
    void WriteCDLStorageData(int level, const TStorageDataDefinition &data, QStringList &lines);
    void WriteCDLStorageIndex(int level, const TStorageIndexDefinition &index, QStringList &lines);
    void WriteCDLSQLStorage(int level, const TStorageDefinition &storage, QStringList &lines);
    void WriteCDLSQLBinding(int level, const TSQLDefinition &binding, QStringList &lines);
    void WriteCDLSQLMap(int level, const TSQLMapDefinition &map, QStringList &lines);
    void WriteCDLSQLMapData(int level, const TSQLMapDataDefinition &data, QStringList &lines);
    void WriteCDLRowIdSpec(int level, const TSQLMapRowIdSpecDefinition &spec, QStringList &lines);
    void WriteCDLSubscript(int level, const TSQLMapSubscriptDefinition &subscript, QStringList &lines);
    // The form resource block after the class; nothing for a class that has none.
    void WriteCDLFormResource(QStringList &lines);

    // A text value: inline ("text";) when it is one line and block is clear, else a braced block
    // on the lines after the keyword line, each line one level deeper, after ":" with colon.
    static QString FormatCDLValue(const QString &text, int level, const QString &brackets, bool colon, bool block);
    // "keyword" when set, else "keyword = 0".
    static QString FlagOrZero(const QString &keyword, bool value);
    // "keyword" when set, else "not keyword".
    static QString FlagOrNot(const QString &keyword, bool value);
    static QString Indent(int level) { return QString(level, QLatin1Char('\t')); }

private:
    TCacheClass &FClass;
    int FVersion = 0; // major*10+minor
    int FMajor = 0;
};

// Appends the class as CDL entries (TCDLWriter(cls).WriteCDL(lines)).
void WriteCDL(TCacheClass &cls, QStringList &lines);
// The saved text of a list of entries: each entry followed by CR LF.
QString CDLText(const QStringList &lines);

// The form-resource marker lines; "%s" is the class name.
QString FormResourceBeginMarker(); // "/******** Korvel Form Resource Begin: {%s} **********\"
QString FormResourceEndMarker();   // "/******** Korvel Form Resource End: {%s} **********/"
