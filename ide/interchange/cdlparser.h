#pragma once
// TCDLParser: reads class-definition text (CDL, the block-structured format in which classes are
// exported) and builds one TCacheClass for every "class" block it finds. It never talks to the
// server; the caller saves the classes it takes over.
//
// The walk runs over the tokens of a TScanner configured for CDL. Values that are not plain
// tokens (initial expressions, storage values, parameter lists, multi-line blocks) are cut out
// of the source by the byte positions of the tokens that delimit them, so a file reads the same
// whichever line ends it was saved with.
//
// Unknown attributes give a warning through the prompt interface (core/prompts.h), which decides
// whether anyone sees a box, and the warning is appended to Warnings; the parse goes on.
// Malformed text raises EDravexUserError naming the file, the token and its row and column.

#include "ide/interchange/cdltokens.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class TCacheClass;
struct TCacheProperty;
struct TCacheParameter;
struct TCacheQuery;
struct TCacheMethod;
struct TCacheIndex;
struct TForeignKey;
struct TCacheTrigger;
class TStorageDefinition;
class TStorageDataDefinition;
class TStorageDataValueDefinition;
class TStorageIndexDefinition;
class TSQLMapDefinition;
class TSQLMapDataDefinition;
class TSQLMapRowIdSpecDefinition;
class TSQLMapSubscriptDefinition;
class TSQLMapInvalidCondition;

// Progress of a parse (the same type as the scanner's): MessageStr is an unformatted message
// with "%s" for ClassName, Progress a percentage.
using TScannerProgress =
    std::function<void(void *Sender, const QString &MessageStr, int Progress, const QString &ClassName)>;

class TCDLParser {
public:
    // The source is copied whole (a device is read from its start). serverVersion is the
    // server's major version: property and storage type names are put into its form.
    TCDLParser(const QByteArray &source, int serverVersion);
    TCDLParser(QIODevice *source, int serverVersion);
    ~TCDLParser();
    TCDLParser(const TCDLParser &) = delete;
    TCDLParser &operator=(const TCDLParser &) = delete;

    // Raised at every step while a class is current: MessageStr is the unformatted
    // "Importing CDL definition for '%s' class...", Progress the share of tokens walked.
    TScannerProgress OnProgress;
    // Shown in parse errors.
    QString FileName;
    // Not owned, may be null: every warning is appended here too.
    QStringList *Warnings = nullptr;
    int ServerVersion = 0;

    // Parses the whole text; every class found is appended to Classes().
    void ParseCDL();
    // Member text without a class header is added to target, which is not added to Classes().
    void ParseInto(TCacheClass *target);

    // The classes created so far, in the order of their headers. The parser owns them until
    // TakeClasses hands them over; those not taken are freed with the parser.
    const QList<TCacheClass *> &Classes() const { return FClassList; }
    std::vector<std::unique_ptr<TCacheClass>> TakeClasses();
    // The parsed class with exactly this name (letter case counts), or null.
    TCacheClass *FindClass(const QString &name) const;

    // The words the CDL scanner knows as keywords (lower case; the scanner compares them with
    // letter case).
    static const QStringList &CDLKeywords();

    // A parameter list (MAXLEN=50,TRUNCATE=1 or NAME="value") as lines name=value.
    static QStringList SplitParameterLines(const QString &text);
    // The same lines as one text, CR LF after each.
    static QString SplitParameterList(const QString &text);
    // Splits into lines, trims each of blanks and control characters; without codeStyle every
    // line gets the prefix; with codeStyle a line starting with ":" loses it and keeps the rest,
    // an empty line stays empty and any other line gets the prefix. The lines are joined with
    // CR LF between them.
    static QString TrimLines(const QString &text, const QString &prefix, bool codeStyle);
    // The same lines as a list (a method's code lines).
    static QStringList TrimmedLines(const QString &text, const QString &prefix, bool codeStyle);

    // Member creation and attribute setting, as the walk calls them.
    void OpenSection(const QString &name, const QString &kind, const QString &modifier = QString());
    void SetAttribute(const QString &name, const QString &value, const QString &section);
    // Reports a skipped attribute through the prompt interface and appends it to Warnings.
    void Warning(const QString &text);

    // The warning formats.
    static QString UnknownClassAttributeMessage();         // "Unknown class attribute %s, skipped"
    static QString UnknownPropertyAttributeMessage();      // "Unknown property attribute %s, skipped"
    static QString UnknownMethodAttributeMessage();        // "Unknown method attribute %s, skipped"
    static QString UnknownParameterAttributeMessage();     // "Unknown parameter attribute %s, skipped"
    static QString UnknownQueryAttributeMessage();         // "Unknown query attribute %s, skipped"
    static QString UnknownIndexAttributeMessage();         // "Unknown index attribute %s, skipped"
    static QString UnknownForeignKeyAttributeMessage();    // "Unknown foreign key attribute %s, skipped."
    static QString UnknownTriggerAttributeMessage();       // "Unknown trigger attribute %s, skipped"
    static QString UnknownStorageAttributeMessage();       // "Unknown storage attribute %s, skipped"
    static QString UnknownStorageDataAttributeMessage();   // "Unknown storage data definition attribute %s, skipped"
    static QString UnknownSqlBindingAttributeMessage();    // "Unknown SqlBinding attribute %s, skipped"
    static QString UnknownSqlMapAttributeMessage();        // "Unknown SqlMap attribute %s, skipped"
    static QString UnknownSqlMapDataAttributeMessage();    // "Unknown SqlMapData attribute %s, skipped"
    static QString UnknownInvalidConditionAttributeMessage(); // "Unknown SqlMapInvalidCondition attribute %s, skipped"
    static QString UnknownRowIdSpecAttributeMessage();     // "Unknown SqlMapRowId attribute %s, skipped"
    static QString UnknownSubscriptAttributeMessage();     // "Unknown SqlMapSubscript attribute %s, skipped"
    static QString ImportingMessage();                     // "Importing CDL definition for '%s' class..."

private:
    void setupScanner();
    void loadSource(const QByteArray &source);
    TCacheClass *NewClass(const QString &name);
    void resetMembers();
    void finish();

    // The walk's helpers.
    [[noreturn]] void syntaxError(const CdlToken &token) const;
    [[noreturn]] void fileError(const QString &detail = QString()) const;
    const QString &innermostSection(const CdlToken &at) const;
    const QString &keywordTop(const CdlToken &at) const;
    bool sectionOpen(const QString &name) const;
    bool isSpecial(int index, QChar ch) const;
    bool rawValueFollows(int equalsIndex) const;
    int findSpecial(int from, QChar ch) const;
    int matchingClose(int openIndex, QChar open, QChar close) const;
    int blockClose(int openIndex, QChar close) const;
    QString sourceText(qint64 from, qint64 to) const;
    QString RawLineValue(int equalsIndex, qint64 *endPosition) const;
    qint64 lineEnd(int line) const;
    QString restOfLine(int index) const;
    int resumeAt(qint64 position, int from);
    QString ParenthesizedText(int openIndex, int *closeIndex) const;
    QString BlockText(int openIndex, QChar close, int *closeIndex) const;
    void handleComment(const QString &text);
    static QString BracedName(const QString &line);

    // Value conversions of the setters.
    int toNumber(const QString &name, const QString &value) const;
    static int numberOrZero(const QString &value);
    QString className(const QString &value) const;

    void SetClassAttribute(const QString &name, const QString &value);
    void SetPropertyAttribute(const QString &name, const QString &value);
    void SetMethodAttribute(const QString &name, const QString &value);
    void SetParameterAttribute(const QString &name, const QString &value);
    void SetQueryAttribute(const QString &name, const QString &value);
    void SetIndexAttribute(const QString &name, const QString &value);
    void SetForeignKeyAttribute(const QString &name, const QString &value);
    void SetTriggerAttribute(const QString &name, const QString &value);
    void SetStorageAttribute(const QString &name, const QString &value);
    void SetStorageDataAttribute(const QString &name, const QString &value);
    void SetStorageIndexAttribute(const QString &name, const QString &value);
    void SetSQLBindingAttribute(const QString &name, const QString &value);
    void SetSQLMapAttribute(const QString &name, const QString &value);
    void SetMapDataAttribute(const QString &name, const QString &value);
    void SetInvalidConditionAttribute(const QString &name, const QString &value);
    void SetRowIdSpecAttribute(const QString &name, const QString &value);
    void SetSubscriptAttribute(const QString &name, const QString &value);

    // Source and tokens.
    QByteArray FSource;
    std::vector<qint64> FLineStarts; // byte offset of every line's start, lines as the scanner counts them
    std::vector<CdlToken> FTokens;

    // Classes.
    std::vector<std::unique_ptr<TCacheClass>> FOwned;
    QList<TCacheClass *> FClassList;

    // Parse state.
    TCacheClass *FClass = nullptr;
    QString FClassName;
    TCacheProperty *FProperty = nullptr;
    TCacheParameter *FParameter = nullptr;
    TCacheQuery *FQuery = nullptr;
    TCacheMethod *FMethod = nullptr;
    TCacheIndex *FIndex = nullptr;
    TForeignKey *FForeignKey = nullptr;
    TCacheTrigger *FTrigger = nullptr;
    TStorageDefinition *FStorage = nullptr;
    TStorageDataDefinition *FStorageData = nullptr;
    TStorageIndexDefinition *FStorageIndex = nullptr;
    TStorageDataValueDefinition *FDataValue = nullptr;
    TSQLMapDefinition *FMap = nullptr;
    TSQLMapDataDefinition *FMapData = nullptr;
    TSQLMapRowIdSpecDefinition *FRowIdSpec = nullptr;
    TSQLMapSubscriptDefinition *FSubscript = nullptr;
    TSQLMapInvalidCondition *FInvalidCondition = nullptr;

    bool FInFormBlock = false;
    QString FFormClassName;
    QStringList FFormLines;
    bool FInReportBlock = false;
    QString FReportName;
    QStringList FReportLines;

    QStringList FSections;
    QStringList FKeywordStack;
    int FEquals = 0;
    QString FValue;
    int FValueLine = 1;   // where the pending value began, for conversion errors
    int FValueColumn = 1;
    int FBaseSections = 0; // sections open before the walk (ParseInto's "class")
};
