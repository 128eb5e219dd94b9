#include "ide/designer/dfmanalyzer.h"

#include "core/classnames.h"
#include "core/delphifloat.h"
#include "core/errors.h"
#include "core/helpers.h"
#include "core/servertext.h"
#include "ide/designer/dfmvalues.h"
#include "ide/designer/dfmwalk.h"
#include "platform/designer/formbinary.h"

#include <algorithm>

namespace dfmanalyzer_p {
namespace {

const QString MenuItemClass = QStringLiteral("TMenuItem");
const QString DesignerMenuItemClass = QStringLiteral("CMenuItem");
constexpr int RemovedParts = 100;

bool isMenuItemClass(const QString &cls) { return cls == MenuItemClass || cls == DesignerMenuItemClass; }

// A property line split as the generator reads it: the name before the first " =", the value
// after the first "= " (empty when there is none).
void splitPropertyLine(const QString &line, QString *name, QString *value)
{
    const qsizetype eq = line.indexOf(QLatin1String(" ="));
    *name = eq < 0 ? line : line.left(eq);
    const qsizetype v = line.indexOf(QLatin1String("= "));
    *value = v < 0 ? QString() : line.mid(v + 2);
}

bool startsWithObject(const QString &trimmed)
{
    return trimmed.left(7).compare(QLatin1String("object "), Qt::CaseInsensitive) == 0;
}

// The string literal at the start of a line and what follows it (" +", ")" or nothing).
bool splitLiteral(const QString &line, QString *literal, QString *rest)
{
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\'')) {
            ++i;
            while (true) {
                if (i >= n)
                    return false;
                if (line.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && line.at(i + 1) == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else if (c == QLatin1Char('#')) {
            ++i;
            if (i < n && line.at(i) == QLatin1Char('$'))
                ++i;
            while (i < n && line.at(i).isLetterOrNumber() && line.at(i).unicode() < 128)
                ++i;
        } else {
            break;
        }
    }
    if (i == 0)
        return false;
    *literal = line.left(i);
    *rest = line.mid(i).trimmed();
    return true;
}

} // namespace
} // namespace dfmanalyzer_p

// ---- The analyser -------------------------------------------------------------------------------

TDFMAnalyzer::TDFMAnalyzer(QIODevice *design, bool isText, bool optimized)
    : TDFMAnalyzer([design] {
          if (!design)
              return QByteArray();
          const qint64 keep = design->pos();
          design->seek(0);
          const QByteArray all = design->readAll();
          design->seek(keep);
          return all;
      }(),
                   isText, optimized)
{
}

TDFMAnalyzer::TDFMAnalyzer(const QByteArray &design, bool isText, bool optimized) : FOptimized(optimized)
{
    const QByteArray text = isText ? design : formBinaryToText(design);
    FLines = SplitTextLines(fromServer(text));
}

TDFMAnalyzer::~TDFMAnalyzer() = default;

QString TDFMAnalyzer::GetFormClassName() const
{
    if (FLines.isEmpty())
        return QString();
    const QString first = FLines.first();
    const qsizetype colon = first.indexOf(QLatin1String(": "));
    return colon < 0 ? QString() : first.mid(colon + 2).trimmed();
}

void TDFMAnalyzer::ListReportForms(QStringList &list) const
{
    QStringList classes; // the class of each open block
    for (const QString &raw : FLines) {
        const QString t = raw.trimmed();
        if (dfmanalyzer_p::startsWithObject(t)) {
            const qsizetype colon = t.indexOf(QLatin1String(": "));
            classes.append(colon < 0 ? t.mid(7).trimmed() : t.mid(colon + 2).trimmed());
        } else if (t == QLatin1String("end")) {
            if (!classes.isEmpty())
                classes.removeLast();
        } else if (!classes.isEmpty() && classes.last() == QLatin1String("CFReport")) {
            QString name;
            QString value;
            dfmanalyzer_p::splitPropertyLine(t, &name, &value);
            if (name == QLatin1String("ReportForm")) {
                QString text;
                list.append(parseDesignString(value, &text) ? text : value);
            }
        }
    }
}

void TDFMAnalyzer::GenerateFormCode(TCacheClass &cls, bool warn)
{
    FWarnings.clear();
    if (FLines.isEmpty())
        throw EDravexUserError(QStringLiteral("The form design is empty"));
    Walk w(*this, cls, warn, false);
    w.firstPass();
    w.walkObject(QString(), QString(), true);
    w.init.append(QStringLiteral(" s MApplication.ClientState=\"Wait\""));
    w.init.append(QStringLiteral(" q"));
    w.commit();
}

// ---- The walk -----------------------------------------------------------------------------------

TDFMAnalyzer::Walk::Walk(TDFMAnalyzer &analyzer, TCacheClass &c, bool w, bool l)
    : a(analyzer), cls(c), warn(w), legacy(l), lines(analyzer.FLines)
{
    majorVersion = cls.ServerMajorVersion();
    // Where each design line starts in the stored DesignDefinition: "#if 0" and CR LF, then every
    // line as " ;" + line + CR LF. The class model stores the design surface's header as line 0.
    qint64 sum = 0;
    lineStarts.reserve(lines.size());
    for (qsizetype k = 0; k < lines.size(); ++k) {
        lineStarts.append(7 + sum + 3);
        const qint64 length = k == 0 ? TCacheClass::DesignHeaderLine().size() : lines.at(k).size();
        sum += length + 4;
    }
}

QString TDFMAnalyzer::Walk::nextLine() { return lines.at(lineIndex++); }

void TDFMAnalyzer::Walk::firstPass()
{
    for (const QString &raw : lines) {
        const QString t = raw.trimmed();
        if (dfmanalyzer_p::startsWithObject(t)) {
            const qsizetype blank = t.indexOf(QLatin1Char(' '));
            const qsizetype colon = t.indexOf(QLatin1String(": "));
            if (colon > blank) {
                const QString name = t.mid(blank + 1, colon - blank - 1);
                componentNames.append(name);
                componentKeys.insert(name.toLower());
            }
            continue;
        }
        QString name;
        QString value;
        dfmanalyzer_p::splitPropertyLine(t, &name, &value);
        if (name == QLatin1String("Static") && value == QLatin1String("True") && !componentNames.isEmpty())
            staticNames.insert(componentNames.last());
    }
    componentNames.append(QStringLiteral("Form"));
    componentKeys.insert(QStringLiteral("form"));
}

QString TDFMAnalyzer::Walk::controlRef(const QString &name) const
{
    return staticNames.contains(name) ? QStringLiteral("StaticControl(\"%1\")").arg(name) : name;
}

bool TDFMAnalyzer::Walk::isComponentName(const QString &text) const { return componentKeys.contains(text.toLower()); }

void TDFMAnalyzer::Walk::refuse(const QString &path, const QString &value) const
{
    const QString owner = currentControlRef.isEmpty() ? QStringLiteral("Form") : currentControlRef;
    throw EDravexUserError(QStringLiteral("The design value %1 of %2.%3 cannot be used in server code")
                               .arg(value, owner, path));
}

void TDFMAnalyzer::Walk::walkObject(const QString &parentRef, const QString &parentClass, bool isForm)
{
    QString name;
    QString className;
    QString ref;
    if (isForm) {
        lineIndex = 1;
        name = QStringLiteral("Form");
        className = QStringLiteral("TForm");
        ref = name;
        const QString formClass = ClassNameForServer(QStringLiteral("%TMForm"), majorVersion);
        createCursor = 0;
        init.insert(createCursor++, QStringLiteral(" s MApplication.ClientState=\"Loading\""));
        init.insert(createCursor++, QStringLiteral(" d ..LoadResources()"));
        if (a.FOptimized) {
            init.insert(createCursor++, QStringLiteral(" $$$STARTBINDING"));
            init.insert(createCursor, QStringLiteral(" $$$CREATECONTROL(%1,%this.Form,0,KRVCLParentAddress,0)").arg(formClass));
            init.append(QStringLiteral(" $$$FINISHBINDING"));
        } else {
            init.insert(createCursor, QStringLiteral(" s %this.Form=##class(%1).%New(initvalue)").arg(formClass));
        }
        init.append(QStringLiteral(" s MApplication.ClientState=\"NoWait\""));
        afterCreateCount = 1;
        ++createCursor;
    } else {
        const QString t = nextLine().trimmed();
        const qsizetype blank = t.indexOf(QLatin1Char(' '));
        const qsizetype colon = t.indexOf(QLatin1String(": "));
        if (colon > blank) {
            name = t.mid(blank + 1, colon - blank - 1);
            className = t.mid(colon + 2).trimmed();
        } else {
            className = t.mid(blank + 1).trimmed();
            name = QStringLiteral("Notebook%1%2").arg(className.mid(1)).arg(++notebookCount);
        }
        const qsizetype order = className.indexOf(QLatin1Char(' '));
        if (order > 0)
            className = className.left(order); // "TButton [2]"
        currentControlRef = name;
        if (!IsServerMemberName(name))
            throw EDravexUserError(QStringLiteral("The component name %1 cannot be used in server code").arg(name));
        if (!IsDesignIdentifier(className))
            throw EDravexUserError(QStringLiteral("The class name %1 of %2 cannot be used in server code").arg(className, name));
        // An unknown class stops the walk here, before anything reaches the class.
        TDesignRegistry::instance().ClassByName(className);
        const bool isStatic = staticNames.contains(name);
        ref = controlRef(name);
        const QString server = ServerClassForVclClass(className);
        components.append(ComponentProperty{name, server, isStatic});
        const bool menuItem = dfmanalyzer_p::isMenuItemClass(className);
        const QString parent = menuItem ? QStringLiteral("Form") : parentRef;
        QString creation;
        if (a.FOptimized)
            creation = QStringLiteral(" $$$CREATECONTROL(%1,%this.%2,%this.%3,0,%4)")
                           .arg(server, ref, parent)
                           .arg(isStatic ? 1 : 0);
        else
            creation = QStringLiteral(" s %this.%1=##class(%2).%New($lb(%this.%3.Address,0))").arg(ref, server, parent);
        init.insert(createCursor++, creation);
        if (menuItem) {
            const QString add = dfmanalyzer_p::isMenuItemClass(parentClass)
                                    ? QStringLiteral(" d %this.%1.Add(%this.%2)").arg(parentRef, ref)
                                    : QStringLiteral(" d %this.%1.Items.Add(%this.%2)").arg(parentRef, ref);
            init.insert(createCursor + afterCreateCount, add);
            ++afterCreateCount;
        }
    }
    const QString objectRef = isForm ? QStringLiteral("%this.Form") : QStringLiteral("%this.") + ref;
    while (true) {
        currentObjectRef = objectRef;
        currentControlRef = ref;
        if (atEnd()) {
            flush(currentObjectRef);
            blockEnded();
            return;
        }
        const QString t = lines.at(lineIndex).trimmed();
        if (t.isEmpty()) {
            ++lineIndex;
            if (legacy)
                outLines.append(lines.at(lineIndex - 1));
            continue;
        }
        if (dfmanalyzer_p::startsWithObject(t)) {
            flush(currentObjectRef);
            if (legacy)
                outLines.append(lines.at(lineIndex));
            walkObject(ref, className, false);
            continue;
        }
        if (t == QLatin1String("end")) {
            if (legacy)
                outLines.append(lines.at(lineIndex));
            ++lineIndex;
            flush(currentObjectRef);
            blockEnded();
            return;
        }
        ++lineIndex;
        readProperty(t, className, name);
    }
}

void TDFMAnalyzer::Walk::blockEnded()
{
    if (versionPlaced)
        return;
    components.append(ComponentProperty{});
    versionPlaced = true;
}

void TDFMAnalyzer::Walk::readProperty(const QString &line, const QString &className, const QString &componentName)
{
    const int first = lineIndex - 1;
    QString name;
    QString value;
    dfmanalyzer_p::splitPropertyLine(line, &name, &value);
    const Converted c = convert(className, name, name, value, 0);
    if (legacy) {
        if (c.unpublished || legacyProperty(name, c, first))
            return;
        for (int i = first; i < lineIndex; ++i)
            outLines.append(lines.at(i));
        return;
    }
    switch (c.kind) {
    case Kind::Plain:
        if (name == QLatin1String("Data") && className == QLatin1String("CFReport")) {
            reportData.append(componentName + QLatin1Char('=') + c.r.mid(1, c.r.size() - 2));
        } else if (name.contains(QLatin1String(".Strings"))) {
            flush(currentObjectRef);
            addPending(name, c.r, QStringLiteral("0"));
            flush(currentObjectRef);
        } else if (name == QLatin1String("Static") && value == QLatin1String("True")) {
            // Static decides how the component is reached; it is nothing the client sets.
        } else {
            addPending(name, c.r, isComponentName(value) ? QStringLiteral("1") : QStringLiteral("0"));
        }
        break;
    case Kind::Commented:
        init.append(QStringLiteral(" ;s %1.%2=%3").arg(currentObjectRef, name, value));
        break;
    case Kind::Handled:
        break;
    case Kind::Resource:
        storeResource(name, componentName, c);
        break;
    }
}

TDFMAnalyzer::Walk::Converted TDFMAnalyzer::Walk::convert(const QString &className, const QString &path,
                                                          const QString &fullPath, const QString &value, int depth)
{
    const TDesignClass &cls = TDesignRegistry::instance().ClassByName(className);
    Converted c;
    if (path == QLatin1String("Visible") && className == QLatin1String("TForm")) {
        c.kind = Kind::Commented;
        return c;
    }
    if (path == QLatin1String("ColWidths")) {
        c.r = integerList(value);
        return c;
    }
    if (path == QLatin1String("Bitmap") || path == QLatin1String("ReportForm")
        || (path == QLatin1String("Data") && className != QLatin1String("CFReport")))
        return readResource(value);
    if (path == QLatin1String("ControlClass") && cls.FindPublished(path)) {
        QString target;
        if (!parseDesignString(value, &target) || !IsServerClassName(target))
            refuse(fullPath, value);
        // The creation line names the server class between "##class(" (or the macro's first
        // argument) and the next ")"/","; a static component's reference holds parentheses of
        // its own, so the line is searched by its whole prefix.
        const QString plain = QStringLiteral(" s %this.%1=##class(").arg(currentControlRef);
        const QString macro = QStringLiteral(" $$$CREATECONTROL(");
        const QString macroTarget = QStringLiteral(",%this.%1,").arg(currentControlRef);
        for (QString &line : init) {
            if (line.startsWith(plain)) {
                const qsizetype close = line.indexOf(QLatin1Char(')'), plain.size());
                if (close > 0) {
                    line.replace(plain.size(), close - plain.size(), target);
                    c.kind = Kind::Handled;
                    return c;
                }
            }
            if (line.startsWith(macro)) {
                const qsizetype comma = line.indexOf(QLatin1Char(','), macro.size());
                if (comma > 0 && line.mid(comma).startsWith(macroTarget)) {
                    line.replace(macro.size(), comma - macro.size(), target);
                    c.kind = Kind::Handled;
                    return c;
                }
            }
        }
    }
    if (cls.InheritsFrom(u"TStrings") && path == QLatin1String("Strings")) {
        c.r = readStringList(value);
        return c;
    }
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const TDesignProperty *p = cls.FindPublished(path.left(dot));
        if (!p || p->Kind() != TDesignKind::Class || !p->ClassType()) {
            skipContinuation(value);
            c.kind = Kind::Handled;
            c.unpublished = true;
            return c;
        }
        return convert(p->ClassType()->Name(), path.mid(dot + 1), fullPath, value, depth + 1);
    }
    const TDesignProperty *p = cls.FindPublished(path);
    if (!p) {
        skipContinuation(value);
        c.kind = Kind::Handled;
        c.unpublished = true;
        return c;
    }
    return convertTyped(*p, className, fullPath, value);
}

TDFMAnalyzer::Walk::Converted TDFMAnalyzer::Walk::convertTyped(const TDesignProperty &p, const QString &className,
                                                               const QString &fullPath, const QString &value)
{
    Converted c;
    switch (p.Kind()) {
    case TDesignKind::Integer:
    case TDesignKind::Int64: {
        if (isPlainInteger(value)) {
            c.r = value;
            break;
        }
        const QString ident = QString(value).remove(QLatin1Char('_'));
        if (!IsDesignIdentifier(value) || !IsServerMemberName(ident))
            refuse(fullPath, value);
        c.r = QStringLiteral("$$$") + ident;
        if (warn)
            a.FWarnings.append(TDFMWarning{QStringLiteral("[Warning]Initialization(%1) Value of property %2.%3 converted to define value")
                                               .arg(init.size())
                                               .arg(className, p.Name()),
                                           QStringLiteral("Initialization")});
        break;
    }
    case TDesignKind::Char: {
        QString text;
        if (!parseDesignString(value, &text) || text.size() != 1)
            refuse(fullPath, value);
        c.r = serverCharExpression(text.at(0));
        break;
    }
    case TDesignKind::Boolean:
    case TDesignKind::Enumeration:
        if (!IsDesignIdentifier(value))
            refuse(fullPath, value);
        c.r = QLatin1Char('"') + value + QLatin1Char('"');
        break;
    case TDesignKind::Float: {
        QString number = value;
        const QChar separator = QLatin1Char(korvelDecimalSeparator());
        if (separator != QLatin1Char('.'))
            number.replace(separator, QLatin1Char('.'));
        if (!isDesignFloat(number))
            refuse(fullPath, value);
        c.r = number;
        break;
    }
    case TDesignKind::String: {
        QString text;
        if (value.isEmpty() ? !readMultiLineString(&text) : !parseDesignString(value, &text))
            refuse(fullPath, value.isEmpty() ? lines.value(lineIndex - 1).trimmed() : value);
        c.r = serverStringExpression(text);
        break;
    }
    case TDesignKind::Set: {
        if (!value.startsWith(QLatin1Char('[')) || !value.endsWith(QLatin1Char(']')))
            refuse(fullPath, value);
        QStringList members;
        const QString inner = value.mid(1, value.size() - 2).trimmed();
        if (!inner.isEmpty()) {
            for (const QString &m : inner.split(QLatin1Char(','))) {
                const QString member = m.trimmed();
                if (!IsDesignIdentifier(member) && !isPlainInteger(member))
                    refuse(fullPath, value);
                members.append(QLatin1Char('"') + member + QLatin1Char('"'));
            }
        }
        c.r = QStringLiteral("$lb(") + members.join(QLatin1Char(',')) + QLatin1Char(')');
        break;
    }
    case TDesignKind::Class: {
        const TDesignClass *type = p.ClassType();
        if (type && type->ClassRole() == TDesignClass::Role::Collection) {
            readCollection(*type->ItemClass(), fullPath, value);
            c.kind = Kind::Handled;
            break;
        }
        if (value.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0) {
            c.kind = Kind::Handled;
            break;
        }
        QStringList parts = value.split(QLatin1Char('.'));
        for (const QString &part : parts) {
            if (!IsServerMemberName(part))
                refuse(fullPath, value);
        }
        parts[0] = controlRef(parts.at(0));
        c.r = QStringLiteral("%this.") + parts.join(QLatin1Char('.'));
        break;
    }
    case TDesignKind::Method:
        if (!IsServerMemberName(value))
            refuse(fullPath, value);
        c.r = QStringLiteral("$lb(%this,\"%1\")").arg(value);
        events.append(EventAction{value, p.EventType()});
        break;
    default: {
        QString text;
        if (isPlainInteger(value) || isDesignFloat(value))
            c.r = value;
        else if (parseDesignString(value, &text))
            c.r = serverStringExpression(text);
        else
            refuse(fullPath, value);
        break;
    }
    }
    return c;
}

QString TDFMAnalyzer::Walk::integerList(const QString &value)
{
    // "(" then one number a line, the last one followed by ")"; a short list may stand on the
    // property's own line.
    QString text = value.trimmed();
    if (!text.startsWith(QLatin1Char('(')))
        refuse(QStringLiteral("ColWidths"), value);
    text = text.mid(1);
    QStringList numbers;
    while (true) {
        const bool last = text.endsWith(QLatin1Char(')'));
        if (last)
            text.chop(1);
        for (const QString &n : text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (!isPlainInteger(n))
                refuse(QStringLiteral("ColWidths"), n);
            numbers.append(n);
        }
        if (last)
            break;
        if (atEnd())
            refuse(QStringLiteral("ColWidths"), value);
        text = nextLine().trimmed();
    }
    return QStringLiteral("$lb(") + numbers.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString TDFMAnalyzer::Walk::readStringList(const QString &value)
{
    const QString v = value.trimmed();
    if (v == QLatin1String("()"))
        return QStringLiteral("\"\"");
    if (v != QLatin1String("("))
        refuse(QStringLiteral("Strings"), value);
    QStringList items;
    QStringList pieces; // the converted pieces of a string written over several lines
    bool inLongItem = false;
    while (true) {
        if (atEnd())
            refuse(QStringLiteral("Strings"), value);
        const QString t = nextLine().trimmed();
        if (t.isEmpty()) {
            inLongItem = true;
            continue;
        }
        QString literal;
        QString rest;
        QString text;
        if (!dfmanalyzer_p::splitLiteral(t, &literal, &rest) || !parseDesignString(literal, &text))
            refuse(QStringLiteral("Strings"), t);
        pieces.append(serverStringExpression(text));
        const bool continued = rest == QLatin1String("+");
        const bool closing = rest == QLatin1String(")");
        if (!continued && !closing && !rest.isEmpty())
            refuse(QStringLiteral("Strings"), t);
        if (continued && inLongItem)
            continue;
        items.append(pieces.join(QLatin1Char('_')));
        pieces.clear();
        inLongItem = false;
        if (closing)
            break;
    }
    return items.join(QLatin1String("_$C(13,10)_"));
}

bool TDFMAnalyzer::Walk::readMultiLineString(QString *text)
{
    // Each line holds one piece, followed by " +" while more pieces follow; the pieces are read
    // one by one (two pieces joined as they stand would read their quotes as a doubled one).
    QString joined;
    bool any = false;
    while (!atEnd()) {
        const QString t = lines.at(lineIndex).trimmed();
        if (!t.startsWith(QLatin1Char('\'')) && !t.startsWith(QLatin1Char('#')))
            break;
        ++lineIndex;
        QString literal;
        QString rest;
        QString piece;
        if (!dfmanalyzer_p::splitLiteral(t, &literal, &rest) || !parseDesignString(literal, &piece))
            return false;
        joined += piece;
        any = true;
        if (rest != QLatin1String("+"))
            break;
    }
    *text = joined;
    return any;
}

void TDFMAnalyzer::Walk::skipContinuation(const QString &value)
{
    // The lines a value written over several lines occupies, so that they are not read as
    // properties of the component.
    const QString v = value.trimmed();
    if (v.isEmpty()) {
        QString ignored;
        readMultiLineString(&ignored);
    } else if (v.startsWith(QLatin1Char('{')) && !v.contains(QLatin1Char('}'))) {
        while (!atEnd() && !nextLine().contains(QLatin1Char('}'))) {
        }
    } else if (v == QLatin1String("(")) {
        while (!atEnd()) {
            const QString t = nextLine().trimmed();
            QString literal;
            QString rest;
            if (t.endsWith(QLatin1Char(')')) && (!dfmanalyzer_p::splitLiteral(t, &literal, &rest) || rest == QLatin1String(")")))
                break;
        }
    } else if (v == QLatin1String("<")) {
        int depth = 1;
        while (!atEnd() && depth > 0) {
            const QString t = nextLine().trimmed();
            if (t.endsWith(QLatin1String("= <")))
                ++depth;
            else if (t == QLatin1String("end>"))
                --depth;
        }
    }
}

void TDFMAnalyzer::Walk::readCollection(const TDesignClass &itemClass, const QString &path, const QString &value)
{
    const QString v = value.trimmed();
    if (v == QLatin1String("<>"))
        return;
    if (v != QLatin1String("<"))
        refuse(path, value);
    // The component's own properties read so far belong to the component, not to an item.
    flush(currentObjectRef);
    while (!atEnd()) {
        const QString t = nextLine().trimmed();
        if (t == QLatin1String("item") || t.startsWith(QLatin1String("item ["))) {
            flush(QStringLiteral("item"));
            init.append(QStringLiteral(" n item s item=%1.%2.Add()").arg(currentObjectRef, path));
            continue;
        }
        if (t == QLatin1String("end") || t.isEmpty())
            continue;
        if (t == QLatin1String("end>"))
            break;
        QString name;
        QString itemValue;
        dfmanalyzer_p::splitPropertyLine(t, &name, &itemValue);
        const Converted c = convert(itemClass.Name(), name, name, itemValue, 1);
        if (c.kind == Kind::Plain) {
            addPending(name, c.r, QStringLiteral("0"));
        } else if (c.unpublished) {
            // Sent as written when it is a plain literal; anything else has no safe form.
            QString text;
            if (isPlainInteger(itemValue) || isDesignFloat(itemValue))
                addPending(name, itemValue, QStringLiteral("0"));
            else if (parseDesignString(itemValue, &text))
                addPending(name, serverStringExpression(text), QStringLiteral("0"));
        }
    }
    flush(QStringLiteral("item"));
}

void TDFMAnalyzer::Walk::addPending(const QString &path, const QString &value, const QString &flag)
{
    pendingPaths.append(path);
    pendingValues.append(value);
    pendingFlags.append(flag);
}

void TDFMAnalyzer::Walk::flush(const QString &target)
{
    if (pendingPaths.isEmpty())
        return;
    QStringList names;
    QStringList values;
    QStringList flags;
    QStringList prefixes;
    for (int i = 0; i < pendingPaths.size(); ++i) {
        const QString &path = pendingPaths.at(i);
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        if (dot < 0) {
            names.append(QLatin1Char('"') + path + QLatin1Char('"'));
            values.append(pendingFlags.at(i) == QLatin1String("1") ? QLatin1Char('+') + pendingValues.at(i)
                                                                   : pendingValues.at(i));
            flags.append(pendingFlags.at(i));
        } else if (!prefixes.contains(path.left(dot))) {
            prefixes.append(path.left(dot));
        }
    }
    if (!names.isEmpty())
        init.append(QStringLiteral(" d %1.SetMultiProperty($lb(%2),$lb(%3),$lb(%4))")
                        .arg(target, names.join(QLatin1Char(',')), values.join(QLatin1Char(',')),
                             flags.join(QLatin1Char(','))));
    // Sub-objects one line each, sorted by their path; a path of two or more points is written to
    // the sub-object the whole path before its last part names (Title.Font for Title.Font.Color).
    std::stable_sort(prefixes.begin(), prefixes.end(),
                     [](const QString &x, const QString &y) { return x.compare(y, Qt::CaseInsensitive) < 0; });
    for (const QString &prefix : prefixes) {
        QStringList subNames;
        QStringList subValues;
        for (int i = 0; i < pendingPaths.size(); ++i) {
            const QString &path = pendingPaths.at(i);
            const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0 && path.left(dot) == prefix) {
                subNames.append(QLatin1Char('"') + path.mid(dot + 1) + QLatin1Char('"'));
                subValues.append(pendingValues.at(i));
            }
        }
        init.append(QStringLiteral(" d %1.%2.SetMultiProperty($lb(%3),$lb(%4))")
                        .arg(target, prefix, subNames.join(QLatin1Char(',')), subValues.join(QLatin1Char(','))));
    }
    pendingPaths.clear();
    pendingValues.clear();
    pendingFlags.clear();
}

// ---- Applying -----------------------------------------------------------------------------------

void TDFMAnalyzer::Walk::commit()
{
    // Methods the class may hold on the server are fetched before the first change, so that no
    // request can fail half-way through.
    const QStringList touched = {QStringLiteral("Initialization"), QStringLiteral("Destroy"), QStringLiteral("%OnNew"),
                                 QStringLiteral("OnCreate"), QStringLiteral("LoadResources")};
    for (const QString &m : touched)
        cls.FindMethod(m);
    QSet<QString> existing;
    for (const EventAction &e : events) {
        if (cls.FindMethod(e.method))
            existing.insert(e.method);
    }
    const QString stringType = ClassNameForServer(QStringLiteral("%String"), majorVersion);
    const QString formType = ClassNameForServer(QStringLiteral("%TMForm"), majorVersion);
    const QString qualified = QualifyClassName(cls.ClassName(), majorVersion);

    cls.ClearResources();
    for (const TStreamItem &r : resources)
        cls.Resources.append(r);
    for (int part = 1; part <= dfmanalyzer_p::RemovedParts; ++part) {
        cls.DeleteProperty(QStringLiteral("NotebookPage%1").arg(part));
        cls.DeleteMethod(QStringLiteral("Initialization%1").arg(part));
    }

    TCacheMethod *initMethod = cls.FindLoadedMethod(QStringLiteral("Initialization"));
    if (!initMethod)
        initMethod = cls.AddMethod(QStringLiteral("Initialization"));
    initMethod->FormalSpec = QStringLiteral("initvalue:%String");
    initMethod->PublicList = QStringLiteral("MApplication");
    initMethod->Implementation = init;

    TCacheMethod *destroy = cls.FindLoadedMethod(QStringLiteral("Destroy"));
    if (!destroy)
        destroy = cls.AddMethod(QStringLiteral("Destroy"));
    destroy->Implementation = destroyTop;
    destroy->Implementation.append(QStringLiteral(" q"));

    TCacheMethod *onNew = cls.FindLoadedMethod(QStringLiteral("%OnNew"));
    if (!onNew)
        onNew = cls.AddMethod(QStringLiteral("%OnNew"));
    onNew->FormalSpec = QStringLiteral("initvalue:%String");
    onNew->SetReturnType(QStringLiteral("%Status"));
    onNew->Implementation = {QStringLiteral(" n result"), QStringLiteral(" i initvalue=\"\" q $$$OK"),
                             QStringLiteral(" d %this.Initialization(initvalue)"),
                             QStringLiteral(" s result=%this.OnCreate(initvalue)"), QStringLiteral(" i result'=$$$OK  d"),
                             QStringLiteral(" e  d %this.Form.SetContainer(+%this)"), QStringLiteral(" q result")};

    if (!cls.FindLoadedMethod(QStringLiteral("OnCreate"))) {
        TCacheMethod *onCreate = cls.AddMethod(QStringLiteral("OnCreate"));
        onCreate->FormalSpec = QStringLiteral("initvalue:%String");
        onCreate->SetReturnType(QStringLiteral("%Status"));
        onCreate->Implementation = {QStringLiteral(" q $$$OK")};
    }

    TCacheProperty *staticControl = cls.FindProperty(QStringLiteral("StaticControl"));
    if (!staticControl)
        staticControl = cls.AddProperty(QStringLiteral("StaticControl"));
    staticControl->SetType(stringType);
    staticControl->Collection = 4;
    staticControl->MultiDimensional = true;

    TCacheProperty *form = cls.FindProperty(QStringLiteral("Form"));
    if (!form)
        form = cls.AddProperty(QStringLiteral("Form"));
    form->SetType(formType);
    form->Collection = 4;
    form->InitialExpression = QStringLiteral("\"\"");

    for (const ComponentProperty &c : components) {
        if (c.name.isEmpty()) {
            EnsureDesignVersionProperty(cls);
            continue;
        }
        TCacheProperty *p = cls.FindProperty(c.name);
        if (!c.isStatic && !p)
            p = cls.AddProperty(c.name);
        if (c.isStatic && p) {
            cls.DeleteProperty(c.name);
            p = nullptr;
        }
        if (p) {
            p->SetType(c.type);
            p->Collection = 4;
            p->InitialExpression = QStringLiteral("\"\"");
        }
    }
    EnsureDesignVersionProperty(cls);

    for (const EventAction &e : events) {
        if (!e.event)
            continue;
        TCacheMethod *m = cls.FindLoadedMethod(e.method);
        if (warn && !m)
            CreateEventMethod(cls, e.method, *e.event);
        else if (!warn && m && existing.contains(e.method))
            RefreshEventMethodHeader(*m, *e.event);
    }

    SplitLongMethod(cls, initMethod, QStringLiteral("initvalue"));

    TCacheMethod *load = cls.FindLoadedMethod(QStringLiteral("LoadResources"));
    if (!load)
        load = cls.AddMethod(QStringLiteral("LoadResources"));
    load->Implementation = LoadResourcesCode(cls, lines, qualified);
}

// ---- Free functions -----------------------------------------------------------------------------

void TDFMAnalyzer::SplitLongMethod(TCacheClass &cls, TCacheMethod *method, const QString &args)
{
    if (!method)
        return;
    qint64 whole = 0;
    for (const QString &line : method->Implementation)
        whole += line.size() + 2;
    if (whole <= MethodPartLimit)
        return;
    const QString baseName = method->Name;
    const QString formalSpec = method->FormalSpec;
    const QStringList all = method->Implementation;
    method->Implementation.clear();
    TCacheMethod *part = method;
    qint64 total = 0;
    int number = 0;
    for (const QString &line : all) {
        const qint64 size = line.size() + 2;
        if (total + size > MethodPartLimit && !part->Implementation.isEmpty()) {
            ++number;
            part->Implementation.append(QStringLiteral(" d ..%1%2(%3)").arg(baseName).arg(number).arg(args));
            part->Implementation.append(QStringLiteral(" q"));
            part = cls.AddMethod(baseName + QString::number(number));
            part->FormalSpec = formalSpec;
            part->PublicList = QStringLiteral("MApplication");
            total = 0;
        }
        part->Implementation.append(line);
        total += size;
    }
}

void EnsureDesignVersionProperty(TCacheClass &cls)
{
    if (cls.FindProperty(QStringLiteral("KorvelDesignVersion")))
        return;
    TCacheProperty *p = cls.AddProperty(QStringLiteral("KorvelDesignVersion"));
    p->SetType(ClassNameForServer(QStringLiteral("%String"), cls.ServerMajorVersion()));
    p->Collection = 4;
    p->InitialExpression = QStringLiteral("3");
}
