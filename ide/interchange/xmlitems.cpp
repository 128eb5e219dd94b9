#include "ide/interchange/xmlitems.h"

#include "ide/classmodel/cachecsp.h"
#include "ide/interchange/xmldocument.h"

#include "core/cachelist.h"
#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"

#include <QDateTime>
#include <QIODevice>

#include <exception>

namespace {

// The body of a string literal for a command.
QByteArray literal(const QString &text) { return '"' + toServer(DoubleQuotes(text)) + '"'; }

TMConnect &checked(TMConnect *connection)
{
    if (!connection)
        throw EDravexUserError(QStringLiteral("No server connection"));
    return *connection;
}

bool holdsControl(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 32)
            return true;
    }
    return false;
}

QDomElement firstChildNamed(const QDomNode &parent, const QString &name)
{
    for (QDomNode n = parent.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement() && n.nodeName() == name)
            return n.toElement();
    }
    return {};
}

QDomElement firstElement(const QDomNode &parent)
{
    for (QDomNode n = parent.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement())
            return n.toElement();
    }
    return {};
}

// ---- Global references --------------------------------------------------------------------------

bool isNameStart(QChar c) { return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')); }
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Reads one subscript at pos: a string literal or a number. Answers the position after it, or
// -1.
qsizetype readSubscript(const QString &s, qsizetype pos)
{
    if (pos >= s.size())
        return -1;
    if (s.at(pos) == QLatin1Char('"')) {
        ++pos;
        while (pos < s.size()) {
            if (s.at(pos) == QLatin1Char('"')) {
                if (pos + 1 < s.size() && s.at(pos + 1) == QLatin1Char('"')) {
                    pos += 2;
                    continue;
                }
                return pos + 1;
            }
            ++pos;
        }
        return -1;
    }
    if (s.at(pos) == QLatin1Char('-'))
        ++pos;
    const qsizetype digitsStart = pos;
    while (pos < s.size() && isDigit(s.at(pos)))
        ++pos;
    bool any = pos > digitsStart;
    if (pos < s.size() && s.at(pos) == QLatin1Char('.')) {
        ++pos;
        const qsizetype fraction = pos;
        while (pos < s.size() && isDigit(s.at(pos)))
            ++pos;
        any = any || pos > fraction;
    }
    return any ? pos : -1;
}

// Exports below one subscript level of prefix (which ends with "(" or with a subscript).
void exportGlobalNodes(TMConnect &c, const QString &prefix, QDomElement &parent)
{
    const QString sep = prefix.endsWith(QLatin1Char('(')) ? QString() : QStringLiteral(",");
    QString last;
    for (;;) {
        const QString next = QStringLiteral("$O(%1%2%3))").arg(prefix, sep, QuoteSubscript(last));
        const QString d = QStringLiteral("$D(%1%2%3))").arg(prefix, sep, next);
        const QString g = QStringLiteral("$g(%1%2%3),\"\")").arg(prefix, sep, next);
        const QString expression =
            QStringLiteral("$lb(%1,$s(%1'=\"\":%2,1:\"\"),$s(%1'=\"\":%3,1:\"\"))").arg(next, d, g);
        const TCacheList reply(c.Eval(toServer(expression)));
        const QString sub = fromServer(reply.GetPiece(1));
        if (sub.isEmpty())
            return;
        const QByteArray defined = reply.GetPiece(2);
        const QString value = fromServer(reply.GetPiece(3));
        if (defined == "1") {
            AddGlobalNode(parent, sub, value, value.isEmpty());
        } else if (defined == "10" || defined == "11") {
            QDomElement node = defined == "11" ? AddGlobalNode(parent, sub, value, value.isEmpty())
                                               : AddGlobalNode(parent, sub, std::nullopt, false);
            exportGlobalNodes(c, prefix + sep + QuoteSubscript(sub), node);
        }
        last = sub;
    }
}

QString subscriptText(const QDomElement &e)
{
    return e.nodeName() == L("SubBase64") ? fromServer(MimeDecode(ElementText(e))) : ElementText(e);
}

QByteArray dataBytes(const QDomElement &e)
{
    return e.nodeName() == L("DataBase64") ? MimeDecode(ElementText(e)) : toServer(ElementText(e));
}

void importGlobalNode(TMConnect &c, const QDomElement &node, const QString &prefix)
{
    QString subscript = QuoteSubscript(QString());
    for (QDomNode n = node.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement())
            continue;
        const QDomElement e = n.toElement();
        const QString name = e.tagName();
        if (name == L("Sub") || name == L("SubBase64"))
            subscript = QuoteSubscript(subscriptText(e));
        else if (name == L("Data") || name == L("DataBase64"))
            c.SetLocal(toServer(BuildGlobalRef(prefix, subscript, true)), dataBytes(e));
        else if (name == L("Node"))
            importGlobalNode(c, e, BuildGlobalRef(prefix, subscript, false));
    }
}

} // namespace

// ---- Routines -----------------------------------------------------------------------------------

bool ExportRoutineXML(TMConnect *connection, QDomElement &element, const QString &fileName)
{
    try {
        TMConnect &c = checked(connection);
        QString global;
        int image = 0;
        int selected = 0;
        if (RoutineKindByExt(fileName, global, image, selected) == 0)
            throw EDravexUserError(QStringLiteral("Unknown routine extension: %1").arg(fileName));
        const QString name = fileName.left(fileName.size() - 4);
        const QByteArray node = '^' + toServer(global) + '(' + literal(name);
        element.setAttribute(QStringLiteral("name"), name);
        element.setAttribute(QStringLiteral("type"), fileName.right(3));
        element.setAttribute(QStringLiteral("languagemode"), fromServer(c.Eval("$G(" + node + ",0,\"LANG\"),\"0\")")));
        const QString timestamp = fromServer(c.Eval("$G(" + node + ",0))"));
        if (!timestamp.isEmpty())
            element.setAttribute(QStringLiteral("timestamp"), timestamp);
        bool ok = false;
        const int count = c.Eval("$G(" + node + ",0,0),0)").trimmed().toInt(&ok);
        QStringList lines;
        for (int i = 1; ok && i <= count; ++i)
            lines.append(fromServer(c.Eval("$G(" + node + ",0," + QByteArray::number(i) + "),\"\")")));
        element.appendChild(element.ownerDocument().createCDATASection(lines.join(QLatin1Char('\n'))));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool ImportRoutineXML(TMConnect *connection, const QDomElement &element, QStringList *log)
{
    try {
        TMConnect &c = checked(connection);
        const QString name = element.attribute(QStringLiteral("name"));
        const QString type = element.attribute(QStringLiteral("type"));
        QString languageMode = element.attribute(QStringLiteral("languagemode"));
        if (languageMode.isEmpty())
            languageMode = QStringLiteral("0");
        QString timestamp = element.attribute(QStringLiteral("timestamp"));
        if (timestamp.isEmpty())
            timestamp = DateTimeToHorolog(DateTimeFromQt(QDateTime::currentDateTime()));
        const QString text = element.hasChildNodes() ? ElementText(element) : QString();

        QString global;
        int image = 0;
        int selected = 0;
        if (RoutineKindByExt(name + QLatin1Char('.') + type, global, image, selected) == 0)
            throw EDravexUserError(QStringLiteral("Unknown routine type: %1").arg(type));
        // Without a name the kill below would take the whole routine global with it.
        if (name.isEmpty())
            throw EDravexUserError(QStringLiteral("The routine has no name"));

        const QByteArray node = '^' + toServer(global) + '(' + literal(name);
        c.KillLocal(node + ')');
        const QStringList lines = SplitTextLines(text);
        c.SetLocal(node + ",0,0)", QByteArray::number(lines.size()));
        for (int i = 0; i < lines.size(); ++i) {
            QString line = lines.at(i);
            line.replace(QLatin1Char('\t'), QLatin1Char(' '));
            c.SetLocal(node + ",0," + QByteArray::number(i + 1) + ')', toServer(line));
        }
        c.Execute("s " + node + ",0)=" + literal(timestamp));
        c.Execute("s " + node + ",0,\"LANG\")=" + literal(languageMode));
        if (log && !log->isEmpty())
            log->last() = QStringLiteral("Imported routine: ") + name + QLatin1Char('.') + type;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// ---- CSP pages ----------------------------------------------------------------------------------

bool ExportCSPXML(TMConnect *connection, QDomElement &element, const QString &url, const QString &fileName)
{
    try {
        TMConnect &c = checked(connection);
        element.setAttribute(QStringLiteral("name"), url);
        // The text goes exactly as stored: the document writer keeps every CR, so the page comes
        // back with the line ends it had.
        const QString text = TCacheCSP::ReadFile(&c, fileName);
        AddClosingText(element, QStringLiteral("\n"));
        element.appendChild(element.ownerDocument().createCDATASection(text));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool ImportCSPXML(TMConnect *connection, const QDomElement &element, QStringList *)
{
    try {
        TMConnect &c = checked(connection);
        const QString url = element.attribute(QStringLiteral("name"));
        const QString text = ElementText(element);
        // No file for the URL: either no CSP application serves it or it would leave the
        // application's folder; nothing is written in either case.
        const QString fileName = TCacheCSP::GetFileNameByUrl(&c, url);
        if (fileName.isEmpty())
            throw EDravexUserError(QStringLiteral("No CSP file for the URL %1").arg(url));
        return TCacheCSP::WriteFile(&c, fileName, text);
    } catch (const std::exception &) {
        return false;
    }
}

// ---- Globals ------------------------------------------------------------------------------------

bool IsValidGlobalReference(const QString &reference)
{
    const QString &s = reference;
    qsizetype pos = 0;
    if (pos >= s.size() || s.at(pos) != QLatin1Char('^'))
        return false;
    ++pos;
    if (pos < s.size() && s.at(pos) == QLatin1Char('%'))
        ++pos;
    if (pos >= s.size() || !isNameStart(s.at(pos)))
        return false;
    ++pos;
    while (pos < s.size() && (isNameStart(s.at(pos)) || isDigit(s.at(pos)) || s.at(pos) == QLatin1Char('.')))
        ++pos;
    if (s.at(pos - 1) == QLatin1Char('.'))
        return false;
    if (pos == s.size())
        return true;
    if (s.at(pos) != QLatin1Char('('))
        return false;
    ++pos;
    for (;;) {
        pos = readSubscript(s, pos);
        if (pos < 0 || pos >= s.size())
            return false;
        if (s.at(pos) == QLatin1Char(')'))
            return pos + 1 == s.size();
        if (s.at(pos) != QLatin1Char(','))
            return false;
        ++pos;
    }
}

QString QuoteSubscript(const QString &text)
{
    return QLatin1Char('"') + DoubleQuotes(text) + QLatin1Char('"');
}

QString BuildGlobalRef(const QString &prefix, const QString &subscript, bool closed)
{
    QString ref = prefix;
    if (!ref.endsWith(QLatin1Char('(')))
        ref += QLatin1Char(',');
    ref += subscript;
    if (closed)
        ref += QLatin1Char(')');
    return ref;
}

QDomElement AddGlobalNode(QDomElement &parent, const QString &sub, const std::optional<QString> &data, bool always)
{
    QDomElement node = AddChildElement(parent, QStringLiteral("Node"));
    if (!sub.isEmpty()) {
        if (holdsControl(sub))
            AddTextElement(node, QStringLiteral("SubBase64"), MimeEncode(toServer(sub)));
        else
            AddTextElement(node, QStringLiteral("Sub"), sub);
    }
    if (!data || (data->isEmpty() && !always))
        return node;
    if (holdsControl(*data))
        AddCDataElement(node, QStringLiteral("DataBase64"), MimeEncode(toServer(*data)));
    else
        AddTextElement(node, QStringLiteral("Data"), *data);
    return node;
}

bool ExportGlobalXML(TMConnect *connection, QDomElement &element, const QString &reference)
{
    try {
        TMConnect &c = checked(connection);
        // The reference goes into expressions as it is, so it must be a reference and nothing
        // more.
        if (!IsValidGlobalReference(reference))
            throw EDravexUserError(QStringLiteral("Invalid global reference: %1").arg(reference));
        const QByteArray ref = toServer(reference);
        const QByteArray defined = c.Eval("$D(" + ref + ')');
        if (defined != "1" && defined != "10" && defined != "11")
            return true;
        std::optional<QString> value;
        if (defined != "10")
            value = fromServer(c.Eval(ref));
        QDomElement node = AddGlobalNode(element, reference, value, value && value->isEmpty());
        if (defined == "1")
            return true;
        const QString prefix = reference.endsWith(QLatin1Char(')')) ? reference.chopped(1)
                                                                     : reference + QLatin1Char('(');
        exportGlobalNodes(c, prefix, node);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QString GlobalNameFromXML(const QDomElement &element)
{
    const QDomElement node = firstElement(element);
    if (node.isNull() || node.tagName() != L("Node"))
        return QString();
    const QDomElement sub = firstChildNamed(node, QStringLiteral("Sub"));
    return sub.isNull() ? QString() : ElementText(sub);
}

bool ImportGlobalXML(TMConnect *connection, const QDomElement &element, QStringList *)
{
    try {
        TMConnect &c = checked(connection);
        const QDomElement top = firstElement(element);
        QString name;
        for (QDomNode n = top.firstChild(); !n.isNull(); n = n.nextSibling()) {
            if (!n.isElement())
                continue;
            const QDomElement e = n.toElement();
            const QString tag = e.tagName();
            if (tag == L("Sub")) {
                // The first Sub names what the document replaces; a further one must not kill
                // another global.
                if (!name.isEmpty())
                    continue;
                name = ElementText(e);
                if (name.isEmpty())
                    return true;
                if (!IsValidGlobalReference(name))
                    throw EDravexUserError(QStringLiteral("Invalid global name: %1").arg(name));
                c.KillLocal(toServer(name));
            } else if (name.isEmpty()) {
                continue;
            } else if (tag == L("Data") || tag == L("DataBase64")) {
                c.SetLocal(toServer(name), dataBytes(e));
            } else if (tag == L("Node")) {
                const QString prefix = name.endsWith(QLatin1Char(')')) ? name.chopped(1) : name + QLatin1Char('(');
                importGlobalNode(c, e, prefix);
            }
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// ---- Pictures -----------------------------------------------------------------------------------

bool ExportPictureXML(QDomElement &element, const QString &name, QIODevice *stream)
{
    try {
        element.setAttribute(QStringLiteral("name"), name);
        QString text;
        if (stream) {
            QStringList lines;
            StreamToHexLines(stream, lines, 80);
            for (const QString &line : lines) {
                text += line;
                text += QLatin1Char('\n');
            }
        }
        AddClosingText(element, QStringLiteral("\n"));
        element.appendChild(element.ownerDocument().createCDATASection(text));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool ImportPictureXML(const QDomElement &element, QString &name, QIODevice *stream)
{
    try {
        name = element.attribute(QStringLiteral("name"));
        const QStringList lines = SplitTextLines(ElementText(element));
        if (stream)
            HexLinesToStream(stream, lines);
        else
            HexLinesToBytes(lines); // still tells a damaged picture apart
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
