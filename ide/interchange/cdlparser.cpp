#include "ide/interchange/cdlparser.h"

#include "core/classnames.h"
#include "core/errors.h"
#include "core/helpers.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "core/storagedefs.h"
#include "ide/classmodel/cacheclass.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace {

using K = CdlTokenKind;

const QString kClass = QStringLiteral("class");
const QString kNot = QStringLiteral("not");

// Statements whose value is taken from the source as written, up to the ";" that ends it: the
// value may hold characters that the CDL scanner would cut into tokens or treat as comments
// (expressions, URLs, collations with parameters, "INSERT/UPDATE").
bool rawEverywhere(const QString &keyword)
{
    static const QStringList names = {L("initialexpression"), L("default"), L("sqllistdelimiter"),
                                      L("sqlcollation"), L("sqlcomputeonchange"), L("soapnamespace"),
                                      L("sqlroutineprefix")};
    return names.contains(keyword);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

QString arg1(const QString &format, const QString &value)
{
    QString text = format;
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, value);
    return text;
}

} // namespace

// ---- Texts ------------------------------------------------------------------------------------

QString TCDLParser::UnknownClassAttributeMessage() { return L("Unknown class attribute %s, skipped"); }
QString TCDLParser::UnknownPropertyAttributeMessage() { return L("Unknown property attribute %s, skipped"); }
QString TCDLParser::UnknownMethodAttributeMessage() { return L("Unknown method attribute %s, skipped"); }
QString TCDLParser::UnknownParameterAttributeMessage() { return L("Unknown parameter attribute %s, skipped"); }
QString TCDLParser::UnknownQueryAttributeMessage() { return L("Unknown query attribute %s, skipped"); }
QString TCDLParser::UnknownIndexAttributeMessage() { return L("Unknown index attribute %s, skipped"); }
QString TCDLParser::UnknownForeignKeyAttributeMessage() { return L("Unknown foreign key attribute %s, skipped."); }
QString TCDLParser::UnknownTriggerAttributeMessage() { return L("Unknown trigger attribute %s, skipped"); }
QString TCDLParser::UnknownStorageAttributeMessage() { return L("Unknown storage attribute %s, skipped"); }
QString TCDLParser::UnknownStorageDataAttributeMessage()
{
    return L("Unknown storage data definition attribute %s, skipped");
}
QString TCDLParser::UnknownSqlBindingAttributeMessage() { return L("Unknown SqlBinding attribute %s, skipped"); }
QString TCDLParser::UnknownSqlMapAttributeMessage() { return L("Unknown SqlMap attribute %s, skipped"); }
QString TCDLParser::UnknownSqlMapDataAttributeMessage() { return L("Unknown SqlMapData attribute %s, skipped"); }
QString TCDLParser::UnknownInvalidConditionAttributeMessage()
{
    return L("Unknown SqlMapInvalidCondition attribute %s, skipped");
}
QString TCDLParser::UnknownRowIdSpecAttributeMessage() { return L("Unknown SqlMapRowId attribute %s, skipped"); }
QString TCDLParser::UnknownSubscriptAttributeMessage() { return L("Unknown SqlMapSubscript attribute %s, skipped"); }
QString TCDLParser::ImportingMessage() { return L("Importing CDL definition for '%s' class..."); }

const QStringList &TCDLParser::CDLKeywords()
{
    static const QStringList words = QString::fromLatin1(
        "abstract accesstype array attribute attributes binarystream call calculated cardinality "
        "characterstream class classmethod clientdatatype clientname code compileafter data datatype "
        "datalocation ddlallowed default defaultdata delimiter description event expression extent "
        "field final foreign generateafter generator global idexpression idkey idlocation include "
        "index indexlocation initialexpression invalidcondition inverse key language list location map "
        "method multidimensional nextcode node not notforproperty notinheritable objectgenerator "
        "odbctype order ondelete onupdate owner parameter persistent piece placeafter populationpct "
        "populationtype procedureblock primarykey private public publiclist readonly query "
        "relationship required retrievalcode returntype rowidname rowidspec serial serveronly "
        "soapbindingstyle soapbodyuse soapnamespace sql sqlcolumnnumber sqlcomputed sqlcomputecode "
        "sqlfieldname sqlname sqlproc sqltablename sqltrigger sqlrowidprivate sqlrowidname sqlquery "
        "sqlview sqlviewname sqllisttype sqllistdelimiter state startvalue stopvalue stopexpression "
        "storage streamlocation structure subscript super system tablenumber time transient type "
        "unique value webmethod sqlcategory")
                                          .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words;
}

// ---- Construction ------------------------------------------------------------------------------

TCDLParser::TCDLParser(const QByteArray &source, int serverVersion) : ServerVersion(serverVersion)
{
    loadSource(source);
    setupScanner();
}

TCDLParser::TCDLParser(QIODevice *source, int serverVersion) : ServerVersion(serverVersion)
{
    QByteArray bytes;
    if (source) {
        if (!source->isSequential())
            source->seek(0);
        bytes = source->readAll();
    }
    loadSource(bytes);
    setupScanner();
}

TCDLParser::~TCDLParser() = default;

void TCDLParser::loadSource(const QByteArray &source)
{
    FSource = source;
    FLineStarts.clear();
    FLineStarts.push_back(0);
    for (qsizetype i = 0; i < FSource.size(); ++i) {
        const char c = FSource.at(i);
        if (c == '\r' && i + 1 < FSource.size() && FSource.at(i + 1) == '\n')
            ++i;
        if (c == '\r' || c == '\n')
            FLineStarts.push_back(i + 1);
    }
}

void TCDLParser::setupScanner() {}

std::vector<std::unique_ptr<TCacheClass>> TCDLParser::TakeClasses()
{
    FClassList.clear();
    FClass = nullptr;
    resetMembers();
    return std::exchange(FOwned, {});
}

TCacheClass *TCDLParser::FindClass(const QString &name) const
{
    for (TCacheClass *cls : FClassList) {
        if (cls->ClassName() == name)
            return cls;
    }
    return nullptr;
}

TCacheClass *TCDLParser::NewClass(const QString &name)
{
    auto cls = std::make_unique<TCacheClass>();
    cls->Loaded = true;
    cls->SetClassName(name);
    // A new class starts with no current members: statements of a member kind it has not
    // declared must not land in the members of the class before it.
    resetMembers();
    FClass = cls.get();
    FClassName = name;
    FClassList.append(FClass);
    FOwned.push_back(std::move(cls));
    return FClass;
}

void TCDLParser::resetMembers()
{
    FProperty = nullptr;
    FParameter = nullptr;
    FQuery = nullptr;
    FMethod = nullptr;
    FIndex = nullptr;
    FForeignKey = nullptr;
    FTrigger = nullptr;
    FStorage = nullptr;
    FStorageData = nullptr;
    FStorageIndex = nullptr;
    FDataValue = nullptr;
    FMap = nullptr;
    FMapData = nullptr;
    FRowIdSpec = nullptr;
    FSubscript = nullptr;
    FInvalidCondition = nullptr;
}

// ---- Errors and token helpers ---------------------------------------------------------------------

void TCDLParser::syntaxError(const CdlToken &token) const
{
    throw EDravexUserError(QStringLiteral("Error while parsing \"%1\" file!\r\nToken: '%2' Row %3 Column %4")
                               .arg(FileName, token.Text)
                               .arg(token.Line)
                               .arg(token.Column));
}

void TCDLParser::fileError(const QString &detail) const
{
    QString text = QStringLiteral("Error while parsing \"%1\" file!").arg(FileName);
    if (!detail.isEmpty())
        text += QStringLiteral("\r\n") + detail;
    throw EDravexUserError(text);
}

const QString &TCDLParser::innermostSection(const CdlToken &at) const
{
    if (FSections.isEmpty())
        syntaxError(at);
    return FSections.constLast();
}

const QString &TCDLParser::keywordTop(const CdlToken &at) const
{
    if (FKeywordStack.isEmpty())
        syntaxError(at);
    return FKeywordStack.constLast();
}

bool TCDLParser::sectionOpen(const QString &name) const { return FSections.contains(name); }

bool TCDLParser::isSpecial(int index, QChar ch) const
{
    if (index < 0 || index >= int(FTokens.size()))
        return false;
    const CdlToken &t = FTokens[size_t(index)];
    return t.Kind == K::SpecialChar && t.Text.size() == 1 && t.Text.at(0) == ch;
}

int TCDLParser::findSpecial(int from, QChar ch) const
{
    for (int i = from; i < int(FTokens.size()); ++i) {
        if (isSpecial(i, ch))
            return i;
    }
    return -1;
}

QString TCDLParser::sourceText(qint64 from, qint64 to) const
{
    from = qBound<qint64>(0, from, FSource.size());
    to = qBound<qint64>(from, to, FSource.size());
    return fromServer(FSource.mid(from, to - from));
}

bool TCDLParser::rawValueFollows(int equalsIndex) const
{
    if (FKeywordStack.isEmpty())
        return false;
    // A value that starts on the next line is a braced or bracketed block, in every section:
    // storage descriptions written in block form come back whole.
    if (restOfLine(equalsIndex).trimmed().isEmpty())
        return false;
    const QString &top = FKeywordStack.constLast();
    if (sectionOpen(L("storage")) && top != L("retrievalcode") && top != L("nextcode"))
        return true;
    if (rawEverywhere(top))
        return true;
    if (sectionOpen(L("index")) && (top == L("type") || top == L("sqlname") || top == L("condition")))
        return true;
    if (!FSections.isEmpty() && FSections.constLast() == L("sqltrigger") && top == L("event"))
        return true;
    return false;
}

qint64 TCDLParser::lineEnd(int line) const
{
    // The end of a line is the start of the next one less its line break.
    if (line < 1 || size_t(line) >= FLineStarts.size())
        return FSource.size();
    qint64 end = FLineStarts[size_t(line)];
    if (end > 0 && FSource.at(end - 1) == '\n')
        --end;
    if (end > 0 && FSource.at(end - 1) == '\r')
        --end;
    return end;
}

QString TCDLParser::restOfLine(int index) const
{
    const CdlToken &t = FTokens[size_t(index)];
    return sourceText(t.Position + 1, lineEnd(t.Line));
}

// The value between "=" and the ";" that ends the statement, as written in the source (one
// blank after "=" is the separator, not part of the value). The statement ends at the first ";"
// token on the line of "="; when the value opened a comment or string that hid every ";" of
// that line from the scanner ("http://host/x;"), at the last ";" of the line. A statement
// without ";" on its line runs to the next ";" token. *endPosition is the byte after the ";".
QString TCDLParser::RawLineValue(int equalsIndex, qint64 *endPosition) const
{
    const CdlToken &eq = FTokens[size_t(equalsIndex)];
    qint64 from = eq.Position + 1;
    if (from < FSource.size() && isBlank(FSource.at(from)))
        ++from;
    const qint64 end = lineEnd(eq.Line);
    qint64 semicolon = -1;
    const int first = findSpecial(equalsIndex + 1, QLatin1Char(';'));
    if (first >= 0 && FTokens[size_t(first)].Position < end) {
        semicolon = FTokens[size_t(first)].Position;
    } else {
        for (qint64 at = end - 1; at >= from; --at) {
            if (FSource.at(at) == ';') {
                semicolon = at;
                break;
            }
        }
    }
    if (semicolon < 0) {
        if (first < 0)
            fileError();
        semicolon = FTokens[size_t(first)].Position;
    }
    *endPosition = semicolon + 1;
    return sourceText(from, semicolon);
}

// The walk goes on with the first token after position. When the text before it was scanned
// as something that runs past it (a comment or string opened inside a raw value), the rest of
// the source is scanned again from there.
int TCDLParser::resumeAt(qint64 position, int from)
{
    int next = from;
    while (next < int(FTokens.size()) && FTokens[size_t(next)].Position < position)
        ++next;
    const bool clean = next > 0 && FTokens[size_t(next - 1)].Kind == CdlTokenKind::SpecialChar
        && FTokens[size_t(next - 1)].Position == position - 1;
    if (clean)
        return next;
    std::vector<CdlToken> rest = tokenizeCDL(FSource.mid(position), CDLKeywords());
    const auto lineIt = std::upper_bound(FLineStarts.begin(), FLineStarts.end(), position);
    const int line = int(lineIt - FLineStarts.begin());
    const qint64 lineStart = FLineStarts[size_t(line - 1)];
    for (CdlToken &t : rest) {
        if (t.Line == 1)
            t.Column += int(position - lineStart);
        t.Line += line - 1;
        t.Position += position;
    }
    FTokens.erase(FTokens.begin() + next, FTokens.end());
    FTokens.insert(FTokens.end(), rest.begin(), rest.end());
    return next;
}

int TCDLParser::matchingClose(int openIndex, QChar open, QChar close) const
{
    int depth = 0;
    for (int i = openIndex; i < int(FTokens.size()); ++i) {
        if (isSpecial(i, open))
            ++depth;
        else if (isSpecial(i, close) && --depth == 0)
            return i;
    }
    return -1;
}

QString TCDLParser::ParenthesizedText(int openIndex, int *closeIndex) const
{
    const int close = matchingClose(openIndex, QLatin1Char('('), QLatin1Char(')'));
    if (close < 0)
        fileError();
    *closeIndex = close;
    return sourceText(FTokens[size_t(openIndex)].Position + 1, FTokens[size_t(close)].Position);
}

// The closing token of a block: the first one in the opening token's column, else the first one.
int TCDLParser::blockClose(int openIndex, QChar close) const
{
    const int column = FTokens[size_t(openIndex)].Column;
    int first = -1;
    for (int i = openIndex + 1; i < int(FTokens.size()); ++i) {
        if (!isSpecial(i, close))
            continue;
        if (FTokens[size_t(i)].Column == column)
            return i;
        if (first < 0)
            first = i;
    }
    return first;
}

QString TCDLParser::BlockText(int openIndex, QChar close, int *closeIndex) const
{
    const int closing = blockClose(openIndex, close);
    if (closing < 0)
        fileError();
    *closeIndex = closing;
    const CdlToken &open = FTokens[size_t(openIndex)];
    const CdlToken &end = FTokens[size_t(closing)];
    qint64 from = open.Position + 1;
    qint64 to = end.Position;
    if (open.Line != end.Line) {
        // The lines between the bracket lines are the value; the rest of the opening line and
        // the start of the closing line belong to it only when they hold something.
        const qint64 nextLineStart = size_t(open.Line) < FLineStarts.size() ? FLineStarts[size_t(open.Line)] : to;
        if (TrimControlChars(sourceText(from, nextLineStart)).isEmpty())
            from = nextLineStart;
        const qint64 closingLineStart = size_t(end.Line - 1) < FLineStarts.size() ? FLineStarts[size_t(end.Line - 1)] : to;
        if (closingLineStart >= from && TrimControlChars(sourceText(closingLineStart, to)).isEmpty())
            to = closingLineStart;
        QString text = sourceText(from, to);
        // The line break before the closing bracket's line ends the last line; it is not an
        // empty line of its own.
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        return text;
    }
    return sourceText(from, to).trimmed();
}

// ---- The walk ---------------------------------------------------------------------------------------

void TCDLParser::ParseInto(TCacheClass *target)
{
    FClass = target;
    FClassName = target ? target->ClassName() : QString();
    FSections.append(kClass);
    ParseCDL();
}

void TCDLParser::ParseCDL()
{
    FTokens = tokenizeCDL(FSource, CDLKeywords());
    FKeywordStack.clear();
    FEquals = 0;
    FValue.clear();
    FBaseSections = int(FSections.size());

    static const QStringList keepKeyword = {L("foreign"), L("binarystream"), L("characterstream"),
                                            L("array"), L("list"), L("not")};
    int count = int(FTokens.size());
    bool statementStart = true;
    int i = 0;
    while (i < count) {
        CdlToken &p = FTokens[size_t(i)];
        const CdlToken *s = i > 0 ? &FTokens[size_t(i - 1)] : nullptr;
        const CdlToken *r = i > 1 ? &FTokens[size_t(i - 2)] : nullptr;
        if (FClass && OnProgress)
            OnProgress(this, ImportingMessage(), int(std::lround(double(i + 1) / count * 100.0)), FClassName);

        // A number that names a member ("subscript 1") and a keyword used as a member name
        // ("attribute type") are identifiers; so is a keyword given as a value ("= persistent").
        if (s && s->Kind == K::Keyword && p.Kind == K::Integer)
            p.Kind = K::Identifier;
        if (s && s->Kind == K::Keyword && p.Kind == K::Keyword && !keepKeyword.contains(s->Text))
            p.Kind = K::Identifier;
        if (p.Kind == K::Keyword && isSpecial(i - 1, QLatin1Char('=')))
            p.Kind = K::Identifier;
        // A name that begins a statement inside a section ("condition = ...", "colour = red;")
        // names the statement even when it is not a keyword, so that every attribute the
        // setters know can be read and an unknown one is reported under its own name.
        if (p.Kind == K::Identifier && statementStart && !FSections.isEmpty()
            && (isSpecial(i + 1, QLatin1Char('=')) || isSpecial(i + 1, QLatin1Char(';'))))
            p.Kind = K::Keyword;

        const bool wasStatementStart = statementStart;
        statementStart = false;
        int next = i + 1;

        switch (p.Kind) {
        case K::Keyword:
            FKeywordStack.append(p.Text);
            break;
        case K::Identifier:
            if (s && s->Kind == K::Keyword && !wasStatementStart) {
                if (FSections.size() == FBaseSections && FSections.isEmpty()) {
                    // Only a class header opens a class at the top level; any other declaration
                    // there has no class to belong to.
                    if (s->Text != kClass)
                        syntaxError(p);
                    NewClass(p.Text);
                } else if (r && r->Kind == K::Keyword) {
                    OpenSection(p.Text, s->Text, r->Text);
                } else if (s->Text == L("index") && !FSections.isEmpty() && FSections.constLast() == L("storage")) {
                    FKeywordStack.last() = L("storageindex");
                    OpenSection(p.Text, L("storageindex"));
                } else if (s->Text == L("data") && !FSections.isEmpty() && FSections.constLast() == L("map")) {
                    FKeywordStack.last() = L("sqldata");
                    OpenSection(p.Text, L("sqldata"));
                } else {
                    OpenSection(p.Text, s->Text);
                }
            } else if (s && s->Kind == K::Other && r && r->Kind == K::Identifier) {
                FValue += p.Text;
            } else {
                FValue = p.Text;
                FValueLine = p.Line;
                FValueColumn = p.Column;
            }
            break;
        case K::Integer:
        case K::Float:
            FValue = p.Text;
            FValueLine = p.Line;
            FValueColumn = p.Column;
            break;
        case K::String:
            if (s && s->Kind == K::String) {
                FValue += QLatin1Char('"') + p.Text;
            } else {
                FValue = p.Text;
                FValueLine = p.Line;
                FValueColumn = p.Column;
            }
            break;
        case K::Comment:
            handleComment(p.Text);
            statementStart = wasStatementStart;
            break;
        case K::Other: {
            const QString top = FKeywordStack.isEmpty() ? QString() : FKeywordStack.constLast();
            if (top == L("sqllistdelimiter")) {
                FValue = p.Text;
            } else if (top == L("attributes") && FKeywordStack.size() >= 2
                       && FKeywordStack.at(FKeywordStack.size() - 2) == L("index")) {
                FValue += p.Text; // "Name:Exact"
            } else {
                syntaxError(p);
            }
            break;
        }
        case K::HexNumber:
            break;
        case K::End:
            next = count;
            break;
        case K::SpecialChar: {
            const QChar c = p.Text.isEmpty() ? QChar() : p.Text.at(0);
            if (c == QLatin1Char(';')) {
                if (FSections.isEmpty())
                    syntaxError(p);
                const QString section = FSections.constLast();
                if (FEquals == 0) {
                    const QString name = keywordTop(p);
                    if (r && r->Kind == K::Keyword && r->Text == kNot) {
                        SetAttribute(name, L("0"), section);
                        FKeywordStack.removeLast();
                        if (!FKeywordStack.isEmpty())
                            FKeywordStack.removeLast();
                    } else {
                        if (section != L("key")) {
                            FValueLine = p.Line;
                            FValueColumn = p.Column;
                            SetAttribute(name, L("1"), section);
                        }
                        FKeywordStack.removeLast();
                    }
                } else {
                    const QString name = keywordTop(p);
                    SetAttribute(name, FValue, section);
                    --FEquals;
                    FKeywordStack.removeLast();
                }
                FValue.clear();
                statementStart = true;
            } else if (c == QLatin1Char('=')) {
                keywordTop(p);
                ++FEquals;
                if (rawValueFollows(i)) {
                    qint64 end = 0;
                    const QString value = RawLineValue(i, &end);
                    FValueLine = p.Line;
                    FValueColumn = p.Column + 1;
                    SetAttribute(FKeywordStack.constLast(), value, innermostSection(p));
                    --FEquals;
                    FKeywordStack.removeLast();
                    FValue.clear();
                    statementStart = true;
                    next = resumeAt(end, i + 1); // tokens may be replaced: p is not used after this
                }
            } else if (c == QLatin1Char('(')) {
                const QString &section = innermostSection(p);
                int close = 0;
                if (section == L("data")) {
                    const QString name = ParenthesizedText(i, &close);
                    if (FStorageData) {
                        FDataValue = FStorageData->Values.Add();
                        FDataValue->Name = name;
                    }
                    if (!FKeywordStack.isEmpty() && FKeywordStack.constLast() == L("value"))
                        FKeywordStack.last() = L("values");
                    next = close + 1;
                } else if (section == L("attribute") || section == L("relationship")) {
                    SetAttribute(L("propertyparameters"), ParenthesizedText(i, &close), section);
                    next = close + 1;
                } else if (keywordTop(p) == L("method")) {
                    SetAttribute(L("methodparameters"), ParenthesizedText(i, &close), L("method"));
                    next = close + 1;
                } else if (keywordTop(p) == L("query")) {
                    const int from = isSpecial(i + 1, QLatin1Char('(')) ? i + 1 : i;
                    SetAttribute(L("queryparameters"), ParenthesizedText(from, &close), L("query"));
                    next = close + 1;
                } else if (section == L("query")) {
                    SetAttribute(L("querytypeparameters"), ParenthesizedText(i, &close), L("query"));
                    next = close + 1;
                } else {
                    FValue += QLatin1Char('(');
                }
            } else if (c == QLatin1Char('[')) {
                if (FEquals > 0) {
                    const QString &section = innermostSection(p);
                    if (keywordTop(p) == L("key")) {
                        const int close = matchingClose(i, QLatin1Char('['), QLatin1Char(']'));
                        if (close < 0)
                            fileError();
                        const QString key = sourceText(p.Position + 1, FTokens[size_t(close)].Position).trimmed();
                        SetAttribute(L("key"), FValue + QLatin1Char('[') + key + QLatin1Char(']'), section);
                        next = close + 1;
                    } else {
                        int close = 0;
                        const QString block = BlockText(i, QLatin1Char(']'), &close);
                        SetAttribute(keywordTop(p), block, section);
                        FKeywordStack.removeLast();
                        next = close + 1;
                        statementStart = true;
                    }
                    --FEquals;
                    FValue.clear();
                }
            } else if (c == QLatin1Char('{')) {
                if (FEquals == 0) {
                    FSections.append(keywordTop(p));
                } else {
                    const QString &section = innermostSection(p);
                    const QString name = keywordTop(p);
                    int close = 0;
                    FValueLine = p.Line;
                    FValueColumn = p.Column;
                    const QString block = BlockText(i, QLatin1Char('}'), &close);
                    SetAttribute(name, block, section);
                    --FEquals;
                    FKeywordStack.removeLast();
                    FValue.clear();
                    next = close + 1;
                }
                statementStart = true;
            } else if (c == QLatin1Char('}')) {
                if (FSections.size() <= FBaseSections)
                    syntaxError(p);
                FSections.removeLast();
                statementStart = true;
            }
            break;
        }
        }
        i = next;
        count = int(FTokens.size());
    }
    finish();
}

void TCDLParser::finish()
{
    for (TCacheClass *cls : std::as_const(FClassList))
        cls->JoinDesignDefinition();
    // A file that ends inside a section was cut short: importing what was read so far as if it
    // were the whole class would lose the rest without a word.
    if (FSections.size() > FBaseSections)
        fileError(QStringLiteral("Unexpected end of file inside \"%1\".").arg(FSections.constLast()));
}

// ---- Resource blocks in comments ------------------------------------------------------------------

QString TCDLParser::BracedName(const QString &line)
{
    const qsizetype open = line.indexOf(QLatin1Char('{'));
    const qsizetype close = line.indexOf(QLatin1Char('}'));
    if (open < 0 || close < open)
        return QString();
    return line.mid(open + 1, close - open - 1);
}

void TCDLParser::handleComment(const QString &text)
{
    if (WildcardMatch(text, L("*Korvel Form Resource End:*"), true)) {
        if (TCacheClass *cls = FindClass(FFormClassName)) {
            cls->IsForm = true;
            QByteArray design = cls->DesignBytes();
            for (const QString &line : std::as_const(FFormLines))
                design += toServer(line) + "\r\n";
            cls->SetDesignBytes(design);
        }
        FInFormBlock = false;
    }
    if (FInFormBlock)
        FFormLines.append(text);
    if (WildcardMatch(text, L("*Korvel Form Resource Begin:*"), true)) {
        FInFormBlock = true;
        FFormClassName = BracedName(text);
        FFormLines.clear();
    }
    if (WildcardMatch(text, L("*Korvel Report Resource End*"), true)) {
        if (TCacheClass *cls = FindClass(FClassName)) {
            TStreamItem item;
            item.Name = L("KRVReport.") + FReportName;
            try {
                item.Data = HexLinesToBytes(FReportLines);
            } catch (const KorvelError &e) {
                fileError(e.message());
            }
            cls->Resources.append(item);
        }
        FInReportBlock = false;
    }
    if (FInReportBlock)
        FReportLines.append(text);
    if (WildcardMatch(text, L("*Korvel Report Resource Begin:*"), true)) {
        FInReportBlock = true;
        FReportName = BracedName(text);
        FReportLines.clear();
    }
}

// ---- Sections -------------------------------------------------------------------------------------

void TCDLParser::OpenSection(const QString &name, const QString &kind, const QString &modifier)
{
    if (!FClass)
        return;
    if (kind == L("key")) {
        FForeignKey = FClass->AddForeignKey(name);
    } else if (kind == L("attribute")) {
        FProperty = FClass->AddProperty(name);
        if (modifier == L("list"))
            FProperty->Collection = ckList;
        else if (modifier == L("array"))
            FProperty->Collection = ckArray;
        else if (modifier == L("binarystream"))
            FProperty->Collection = ckBinaryStream;
        else if (modifier == L("characterstream"))
            FProperty->Collection = ckCharacterStream;
        else
            FProperty->Collection = ckNone;
        if (modifier == L("relationship"))
            FProperty->Relationship = true;
    } else if (kind == L("relationship")) {
        FProperty = FClass->AddProperty(name);
        FProperty->Relationship = true;
        FProperty->Collection = ckNone;
    } else if (kind == L("method")) {
        FMethod = FClass->AddMethod(name);
        FMethod->FormalSpec.clear();
        FMethod->ProcedureBlock = TOptionalFlag::Unset;
    } else if (kind == L("parameter")) {
        FParameter = FClass->AddParameter(name);
    } else if (kind == L("index")) {
        FIndex = FClass->AddIndex(name);
    } else if (kind == L("query")) {
        FQuery = FClass->AddQuery(name);
    } else if (kind == L("sqltrigger")) {
        FTrigger = FClass->AddTrigger(name);
    } else if (kind == L("storage")) {
        FStorage = FClass->AddStorage(name);
        FStorageData = nullptr;
        FStorageIndex = nullptr;
        FDataValue = nullptr;
        FMap = nullptr;
        FMapData = nullptr;
        FRowIdSpec = nullptr;
        FSubscript = nullptr;
        FInvalidCondition = nullptr;
    } else if (kind == L("data")) {
        if (FStorage) {
            FStorageData = FStorage->DataDefinitions.Add();
            FStorageData->Name = name;
            FStorageData->Structure = L("listnode");
        }
    } else if (kind == L("storageindex")) {
        if (FStorage) {
            FStorageIndex = FStorage->IndexDefinitions.Add();
            FStorageIndex->Name = name;
        }
    } else if (kind == L("map")) {
        // The storage's SQL definition is made when the storage first needs one, so a storage
        // without SQL maps reads back without an empty SQL definition it never had.
        if (FStorage) {
            FMap = FStorage->GetSQLDefinition()->Maps.Add();
            FMap->Name = name;
        }
    } else if (kind == L("sqldata")) {
        if (FMap) {
            FMapData = FMap->Data.Add();
            FMapData->Name = name;
        }
    } else if (kind == L("rowidspec")) {
        if (FMap) {
            FRowIdSpec = FMap->RowIdSpecs.Add();
            FRowIdSpec->Name = name;
        }
    } else if (kind == L("subscript")) {
        if (FMap) {
            FSubscript = FMap->Subscripts.Add();
            FSubscript->Name = name;
        }
    } else if (kind == L("invalidcondition")) {
        if (FSubscript) {
            FInvalidCondition = FSubscript->InvalidConditions.Add();
            FInvalidCondition->Name = name;
        }
    }
}

// ---- Attributes -----------------------------------------------------------------------------------

void TCDLParser::Warning(const QString &text)
{
    InfoMessage(text);
    if (Warnings)
        Warnings->append(text);
}

int TCDLParser::toNumber(const QString &name, const QString &value) const
{
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    if (!ok)
        fileError(QStringLiteral("'%1' is not a valid integer value for \"%2\" Row %3 Column %4")
                      .arg(value, name)
                      .arg(FValueLine)
                      .arg(FValueColumn));
    return number;
}

int TCDLParser::numberOrZero(const QString &value)
{
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    return ok ? number : 0;
}

QString TCDLParser::className(const QString &value) const { return ClassNameForServer(value, ServerVersion); }

void TCDLParser::SetAttribute(const QString &name, const QString &value, const QString &section)
{
    if (section == L("key"))
        SetForeignKeyAttribute(name, value);
    else if (section == kClass || section == L("include"))
        SetClassAttribute(name, value);
    else if (section == L("attribute") || section == L("relationship"))
        SetPropertyAttribute(name, value);
    else if (section == L("method"))
        SetMethodAttribute(name, value);
    else if (section == L("parameter"))
        SetParameterAttribute(name, value);
    else if (section == L("index"))
        SetIndexAttribute(name, value);
    else if (section == L("query"))
        SetQueryAttribute(name, value);
    else if (section == L("sqltrigger"))
        SetTriggerAttribute(name, value);
    else if (section == L("storage"))
        SetStorageAttribute(name, value);
    else if (section == L("data"))
        SetStorageDataAttribute(name, value);
    else if (section == L("storageindex"))
        SetStorageIndexAttribute(name, value);
    else if (section == L("sql"))
        SetSQLBindingAttribute(name, value);
    else if (section == L("map"))
        SetSQLMapAttribute(name, value);
    else if (section == L("sqldata"))
        SetMapDataAttribute(name, value);
    else if (section == L("subscript"))
        SetSubscriptAttribute(name, value);
    else if (section == L("rowidspec"))
        SetRowIdSpecAttribute(name, value);
    else if (section == L("invalidcondition"))
        SetInvalidConditionAttribute(name, value);
}

void TCDLParser::SetClassAttribute(const QString &name, const QString &value)
{
    TCacheClass *c = FClass;
    if (!c)
        return;
    if (name == L("super")) c->Super = value;
    else if (name == L("code")) c->IncludeCode = value;
    else if (name == L("generator")) c->IncludeGenerator = value;
    else if (name == L("language")) c->Language = value;
    else if (name == L("clientdatatype")) c->ClientDataType = value;
    else if (name == L("odbctype")) c->OdbcType = value;
    else if (name == L("abstract")) c->Abstract = toNumber(name, value) != 0;
    else if (name == L("system")) c->System = toNumber(name, value) != 0;
    else if (name == L("datatype")) c->Datatype = toNumber(name, value) != 0;
    else if (name == L("ddlallowed")) c->DdlAllowed = toNumber(name, value) != 0;
    else if (name == L("sqlrowidprivate")) c->SqlRowIdPrivate = toNumber(name, value) != 0;
    else if (name == L("final")) c->Final = toNumber(name, value) != 0;
    else if (name == L("description")) c->Description = TrimLines(value, QString(), false);
    else if (name == L("persistent") || name == L("serial")) {
        const bool persistent = name == L("persistent");
        if (value == L("0")) {
            // "persistent = 0;" takes the type back; it never names a storage strategy.
            (persistent ? c->Persistent : c->Serial) = false;
            return;
        }
        // The flag form is what the writer gives a class without a strategy: it reads back
        // as no strategy.
        c->StorageStrategy = value == L("1") ? QString() : value;
        c->Persistent = persistent;
        c->Serial = !persistent;
        c->Datatype = false;
        c->View = false;
    }
    else if (name == L("compileafter")) c->CompileAfter = value;
    else if (name == L("sqltablename")) c->SqlTableName = value;
    else if (name == L("sqlrowidname")) c->SqlRowIdName = value;
    else if (name == L("owner")) c->Owner = value;
    else if (name == L("procedureblock")) c->ProcedureBlock = OptionalFlag(numberOrZero(value) != 0);
    else if (name == L("soapbodyuse")) c->SoapBodyUse = value;
    else if (name == L("soapbindingstyle")) c->SoapBindingStyle = value;
    else if (name == L("sqlcategory")) c->SqlCategory = value;
    else if (name == L("hidden")) c->Hidden = toNumber(name, value) != 0;
    else if (name == L("classtype")) {
        static const QStringList types = {L("persistent"), L("serial"), L("datatype"), L("view"), L("stream")};
        if (!types.contains(value)) {
            Warning(arg1(UnknownClassAttributeMessage(), name + L(" = ") + value));
            return;
        }
        c->Persistent = value == L("persistent");
        c->Serial = value == L("serial");
        c->Datatype = value == L("datatype");
        c->View = value == L("view");
        if (value == L("stream"))
            c->StreamType = true;
    }
    else if (name == L("sqlroutineprefix")) c->SqlRoutinePrefix = value;
    else if (name == L("viewquery")) c->ViewQuery = TrimLines(value, L(" "), true);
    else Warning(arg1(UnknownClassAttributeMessage(), name));
}

void TCDLParser::SetPropertyAttribute(const QString &name, const QString &value)
{
    TCacheProperty *p = FProperty;
    if (!p)
        return;
    if (name == L("type")) p->SetType(className(value));
    else if (name == L("calculated")) p->Calculated = toNumber(name, value) != 0;
    else if (name == L("final")) p->Final = toNumber(name, value) != 0;
    else if (name == L("multidimensional")) p->MultiDimensional = toNumber(name, value) != 0;
    else if (name == L("private")) p->Private = toNumber(name, value) != 0;
    else if (name == L("required")) p->Required = toNumber(name, value) != 0;
    else if (name == L("transient")) p->Transient = toNumber(name, value) != 0;
    else if (name == L("sqlcomputed")) p->SqlComputed = toNumber(name, value) != 0;
    else if (name == L("public")) p->Private = (toNumber(name, value) ^ 1) != 0;
    else if (name == L("description")) p->Description = TrimLines(value, QString(), false);
    else if (name == L("sqlcomputecode")) p->SqlComputeCode = TrimLines(value, L(" "), true);
    else if (name == L("initialexpression")) p->InitialExpression = value;
    else if (name == L("propertyparameters")) p->Parameters = SplitParameterLines(value);
    else if (name == L("cardinality")) p->Cardinality = value;
    else if (name == L("inverse")) p->Inverse = value;
    else if (name == L("sqlfieldname")) p->SqlFieldName = value;
    else if (name == L("sqlcolumnnumber")) p->SqlColumnNumber = value;
    else if (name == L("sqllisttype")) p->SqlListType = value;
    else if (name == L("sqllistdelimiter")) p->SqlListDelimiter = value;
    else if (name == L("readonly")) p->ReadOnly = numberOrZero(value) != 0;
    else if (name == L("sqlcollation")) p->SqlCollation = value;
    else if (name == L("sqlcomputeonchange")) p->SqlComputeOnChange = value;
    else Warning(arg1(UnknownPropertyAttributeMessage(), name));
}

void TCDLParser::SetMethodAttribute(const QString &name, const QString &value)
{
    TCacheMethod *m = FMethod;
    if (!m)
        return;
    static const QStringList codeModes = {L("code"), L("generator"), L("call"), L("expression"),
                                          L("objectgenerator")};
    if (name == L("soapnamespace")) m->SoapNameSpace = value;
    else if (name == L("clientname")) m->ClientName = value;
    else if (name == L("language")) m->Language = value;
    else if (name == L("publiclist")) m->PublicList = value;
    else if (name == L("soapbodyuse")) m->SoapBodyUse = value;
    else if (name == L("soapbindingstyle")) m->SoapBindingStyle = value;
    else if (name == L("generateafter")) m->GenerateAfter = value;
    else if (name == L("sqlname")) m->SqlName = value;
    else if (name == L("placeafter")) m->PlaceAfter = value;
    else if (name == L("returntype")) m->SetReturnType(value);
    else if (name == L("serveronly")) m->ServerOnly = numberOrZero(value) != 0;
    else if (name == L("webmethod")) m->WebMethod = numberOrZero(value) != 0;
    else if (name == L("abstract")) m->Abstract = numberOrZero(value) != 0;
    else if (name == L("notforproperty")) m->NotForProperty = toNumber(name, value) != 0;
    else if (name == L("notinheritable")) m->NotInheritable = toNumber(name, value) != 0;
    else if (name == L("classmethod")) m->ClassMethod = toNumber(name, value) != 0;
    else if (name == L("final")) m->Final = toNumber(name, value) != 0;
    else if (name == L("private")) m->Private = toNumber(name, value) != 0;
    else if (name == L("public")) m->Private = (toNumber(name, value) ^ 1) != 0;
    else if (name == L("sqlproc")) m->SQLProc = toNumber(name, value) != 0;
    else if (name == L("methodparameters")) m->FormalSpec = value;
    else if (name == L("description")) m->Description = TrimLines(value, QString(), false);
    else if (codeModes.contains(name)) {
        m->CodeMode = name;
        m->Implementation = TrimmedLines(value, L(" "), true);
    }
    else if (name == L("procedureblock")) m->ProcedureBlock = OptionalFlag(numberOrZero(value) != 0);
    else Warning(arg1(UnknownMethodAttributeMessage(), name));
}

void TCDLParser::SetParameterAttribute(const QString &name, const QString &value)
{
    TCacheParameter *p = FParameter;
    if (!p)
        return;
    if (name == L("type")) p->Type = value;
    else if (name == L("default")) p->Default = value;
    else if (name == L("description")) p->Description = TrimLines(value, QString(), false);
    else if (name == L("final")) p->Final = toNumber(name, value) != 0;
    else if (name == L("flags")) p->Flags = value;
    else if (name == L("constraint")) p->Constraint = value;
    else Warning(arg1(UnknownParameterAttributeMessage(), name));
}

void TCDLParser::SetQueryAttribute(const QString &name, const QString &value)
{
    TCacheQuery *q = FQuery;
    if (!q)
        return;
    if (name == L("queryparameters")) q->FormalSpec = value;
    else if (name == L("querytypeparameters")) q->Parameters = SplitParameterLines(value);
    else if (name == L("type")) q->Type = value;
    else if (name == L("description")) q->Description = TrimLines(value, QString(), false);
    else if (name == L("sqlquery")) q->SqlQuery = TrimLines(value, L(" "), true);
    else if (name == L("sqlproc")) q->SqlProc = toNumber(name, value) != 0;
    else if (name == L("sqlview")) q->SqlView = toNumber(name, value) != 0;
    else if (name == L("sqlviewname")) q->SqlViewName = value;
    else if (name == L("sqlname")) q->SqlName = value;
    else Warning(arg1(UnknownQueryAttributeMessage(), name));
}

void TCDLParser::SetIndexAttribute(const QString &name, const QString &value)
{
    TCacheIndex *x = FIndex;
    if (!x)
        return;
    if (name == L("description")) x->Description = TrimLines(value, QString(), false);
    else if (name == L("attributes")) x->Properties = value;
    else if (name == L("data")) x->Data = value;
    else if (name == L("extent")) x->Extent = toNumber(name, value) != 0;
    else if (name == L("idkey")) x->IdKey = toNumber(name, value) != 0;
    else if (name == L("primarykey")) x->PrimaryKey = toNumber(name, value) != 0;
    else if (name == L("unique")) x->Unique = toNumber(name, value) != 0;
    else if (name == L("type")) x->Type = value;
    else if (name == L("sqlname")) x->SqlName = value;
    else if (name == L("condition")) x->Condition = value;
    else Warning(arg1(UnknownIndexAttributeMessage(), name));
}

void TCDLParser::SetForeignKeyAttribute(const QString &name, const QString &value)
{
    TForeignKey *k = FForeignKey;
    if (!k)
        return;
    if (name == L("attributes")) k->Properties = value;
    else if (name == L("description")) k->Description = TrimLines(value, QString(), false);
    else if (name == L("ondelete")) k->OnDelete = value;
    else if (name == L("onupdate")) k->OnUpdate = value;
    else if (name == L("sqlname")) k->SqlName = value;
    else if (name == L("key")) {
        const qsizetype open = value.indexOf(QLatin1Char('['));
        if (open < 0) {
            k->ReferencedClass = value;
            k->ReferencedKey.clear();
        } else {
            k->ReferencedClass = value.left(open);
            const qsizetype close = value.indexOf(QLatin1Char(']'), open);
            k->ReferencedKey = value.mid(open + 1, close < 0 ? -1 : close - open - 1);
        }
    }
    else Warning(arg1(UnknownForeignKeyAttributeMessage(), name));
}

void TCDLParser::SetTriggerAttribute(const QString &name, const QString &value)
{
    TCacheTrigger *t = FTrigger;
    if (!t)
        return;
    if (name == L("description")) t->Description = TrimLines(value, QString(), false);
    else if (name == L("time")) t->Time = value;
    else if (name == L("event")) t->Event = value;
    else if (name == L("order")) t->Order = value;
    else if (name == L("code")) t->Code = TrimLines(value, L(" "), true);
    else Warning(arg1(UnknownTriggerAttributeMessage(), name));
}

void TCDLParser::SetStorageAttribute(const QString &name, const QString &value)
{
    TStorageDefinition *s = FStorage;
    if (!s)
        return;
    if (name == L("type")) s->Type = className(value);
    else if (name == L("datalocation")) s->DataLocation = value;
    else if (name == L("indexlocation")) s->IndexLocation = value;
    else if (name == L("idlocation")) s->IdLocation = value;
    else if (name == L("defaultdata")) s->DefaultData = value;
    else if (name == L("state")) s->State = value;
    else if (name == L("streamlocation")) s->StreamLocation = value;
    else if (name == L("description")) {
        // Values in a storage are raw, so a one-line description arrives in its quotes.
        QString text = value;
        if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
            text = ReplaceAll(text.mid(1, text.size() - 2), L("\"\""), L("\""));
        s->Description = TrimLines(text, QString(), false);
    }
    else Warning(arg1(UnknownStorageAttributeMessage(), name));
}

void TCDLParser::SetStorageDataAttribute(const QString &name, const QString &value)
{
    TStorageDataDefinition *d = FStorageData;
    if (!d)
        return;
    if (name == L("structure")) d->Structure = value;
    else if (name == L("value")) d->Value = value;
    else if (name == L("subscript")) d->Subscript = value;
    else if (name == L("location")) d->Location = value;
    else if (name == L("values")) {
        if (FDataValue)
            FDataValue->Value = value;
    }
    else Warning(arg1(UnknownStorageDataAttributeMessage(), name));
}

void TCDLParser::SetStorageIndexAttribute(const QString &name, const QString &value)
{
    if (!FStorageIndex)
        return;
    if (name == L("location"))
        FStorageIndex->Location = value;
    else
        Warning(arg1(UnknownIndexAttributeMessage(), name));
}

void TCDLParser::SetSQLBindingAttribute(const QString &name, const QString &value)
{
    if (!FStorage)
        return;
    static const QStringList known = {L("idexpression"), L("rowidname"), L("tablenumber"), L("global")};
    if (!known.contains(name)) {
        Warning(arg1(UnknownSqlBindingAttributeMessage(), name));
        return;
    }
    TSQLDefinition *b = FStorage->GetSQLDefinition();
    if (name == L("idexpression")) b->IdExpression = value;
    else if (name == L("rowidname")) b->RowIdName = value;
    else if (name == L("tablenumber")) b->TableNumber = value;
    else b->Global = value;
}

void TCDLParser::SetSQLMapAttribute(const QString &name, const QString &value)
{
    TSQLMapDefinition *m = FMap;
    if (!m)
        return;
    if (name == L("global")) m->Global = value;
    else if (name == L("structure")) m->Structure = value;
    else if (name == L("type")) m->Type = value;
    else if (name == L("populationpct")) m->PopulationPct = value;
    else if (name == L("populationtype")) m->PopulationType = value;
    else Warning(arg1(UnknownSqlMapAttributeMessage(), name));
}

void TCDLParser::SetMapDataAttribute(const QString &name, const QString &value)
{
    TSQLMapDataDefinition *d = FMapData;
    if (!d)
        return;
    if (name == L("delimiter")) d->Delimiter = value;
    else if (name == L("node")) d->Node = value;
    else if (name == L("piece")) d->Piece = value;
    else if (name == L("retrievalcode")) d->RetrievalCode = TrimLines(value, L(" "), true);
    else Warning(arg1(UnknownSqlMapDataAttributeMessage(), name));
}

void TCDLParser::SetInvalidConditionAttribute(const QString &name, const QString &value)
{
    if (!FInvalidCondition)
        return;
    if (name == L("expression"))
        FInvalidCondition->Expression = value;
    else
        Warning(arg1(UnknownInvalidConditionAttributeMessage(), name));
}

void TCDLParser::SetRowIdSpecAttribute(const QString &name, const QString &value)
{
    TSQLMapRowIdSpecDefinition *r = FRowIdSpec;
    if (!r)
        return;
    if (name == L("expression")) r->Expression = value;
    else if (name == L("field")) r->Field = value;
    else Warning(arg1(UnknownRowIdSpecAttributeMessage(), name));
}

void TCDLParser::SetSubscriptAttribute(const QString &name, const QString &value)
{
    TSQLMapSubscriptDefinition *s = FSubscript;
    if (!s)
        return;
    if (name == L("accesstype")) s->AccessType = value;
    else if (name == L("expression")) s->Expression = value;
    else if (name == L("delimiter")) s->Delimiter = value;
    else if (name == L("nextcode")) s->NextCode = TrimLines(value, QString(), true);
    else if (name == L("startvalue")) s->StartValue = value;
    else if (name == L("stopexpression")) s->StopExpression = value;
    else if (name == L("stopvalue")) s->StopValue = value;
    else Warning(arg1(UnknownSubscriptAttributeMessage(), name));
}

// ---- Text helpers -----------------------------------------------------------------------------------

QString TCDLParser::TrimLines(const QString &text, const QString &prefix, bool codeStyle)
{
    return TrimmedLines(text, prefix, codeStyle).join(QStringLiteral("\r\n"));
}

QStringList TCDLParser::TrimmedLines(const QString &text, const QString &prefix, bool codeStyle)
{
    const QStringList lines = SplitTextLines(text);
    QStringList out;
    out.reserve(lines.size());
    for (const QString &raw : lines) {
        const QString line = TrimControlChars(raw);
        if (!codeStyle)
            out.append(prefix + line);
        else if (line.startsWith(QLatin1Char(':')))
            out.append(line.mid(1));
        else if (line.isEmpty())
            out.append(line);
        else
            out.append(prefix + line);
    }
    return out;
}

QStringList TCDLParser::SplitParameterLines(const QString &text)
{
    const std::vector<CdlToken> tokens = tokenizeParameterList(toServer(text));

    QStringList lines;
    QString name;
    QString value;
    bool afterEquals = false;
    bool minus = false;
    bool any = false;
    const CdlToken *previous = nullptr;
    for (const CdlToken &t : tokens) {
        switch (t.Kind) {
        case K::Identifier:
            // Before "=" a name; after it an unquoted value such as a class name.
            if (afterEquals)
                value = t.Text;
            else
                name = t.Text;
            any = true;
            break;
        case K::String:
            if (previous && previous->Kind == K::String)
                value += QLatin1Char('"') + t.Text;
            else
                value = t.Text;
            any = true;
            break;
        case K::Integer:
        case K::Float:
            value = (minus ? QStringLiteral("-") : QString()) + t.Text;
            any = true;
            break;
        case K::SpecialChar:
            if (t.Text == L("=")) {
                afterEquals = true;
            } else if (t.Text == L(",")) {
                lines.append(name + QLatin1Char('=') + value);
                // Each entry has its own value: one left out does not repeat the one before.
                name.clear();
                value.clear();
                afterEquals = false;
                any = false;
            }
            break;
        case K::End:
            if (any || !lines.isEmpty())
                lines.append(name + QLatin1Char('=') + value);
            break;
        default:
            break;
        }
        minus = t.Kind == K::Other && t.Text == L("-");
        previous = &t;
    }
    return lines;
}

QString TCDLParser::SplitParameterList(const QString &text)
{
    QString result;
    for (const QString &line : SplitParameterLines(text))
        result += line + QStringLiteral("\r\n");
    return result;
}
