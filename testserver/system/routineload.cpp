/*
 * Loads XML exports and routine save files from the host into the globals and compiles what they
 * bring. A file's bytes first pass through a parser into plain structures, and only a file that
 * parses completely reaches the store. Parsers return false with a message in *error, which the
 * loaders turn into terminal lines and a %Status, or into a count of 0. Both loaders hand their
 * routines to storeLoadedRoutines; the XML one also stores classes before them, and CSP pages and
 * projects after them.
 */
#include "testserver/system/routineload.h"

#include "testserver/script/objects.h"
#include "testserver/script/process.h"
#include "testserver/script/status.h"
#include "testserver/store/globalstore.h"
#include "testserver/system/dictionarymodel.h"
#include "testserver/system/facilities.h"
#include "testserver/system/fileclass.h"
#include "testserver/system/routineclass.h"
#include "testserver/system/systemcontext.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <algorithm>

namespace ts {

namespace routineload_p {
namespace {

// The comparison is exact, so the extension must already be in upper case, as splitRoutineName
// leaves it; "mac" would fail.
bool validExtension(const QByteArray &ext)
{
    return ext == "INT" || ext == "MAC" || ext == "INC" || ext == "BAS";
}

// "NAME.EXT" checked as a routine name with one of the four kinds.
bool takeName(const QByteArray &full, LoadedRoutine *routine, QByteArray *error)
{
    QByteArray name;
    QByteArray ext;
    // The name is cut at its last dot, so "A.B.mac" gives the name "A.B" and the extension "MAC".
    // On failure the routine stays untouched.
    if (!splitRoutineName(full, &name, &ext)) {
        *error = "not a routine name: " + full.left(300);
        return false;
    }
    routine->name = name;
    routine->extension = ext;
    return true;
}

// Splits at LF and drops one CR from each line's end, so CRLF and LF files give the same lines:
// "a\r\nb\r\n" becomes "a" and "b".
QList<QByteArray> textLines(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // A final newline leaves one empty piece behind it. Just that piece goes, so "a\n\n" keeps its
    // blank second line, and empty text gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Local time as "days,seconds since midnight", with fractions of a second dropped: one in the
// morning on 1 January 1841 would be "1,3600".
QByteArray timeStampNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Days since 31 December 1840, the server's day 0.
    const qint64 day = QDate(1840, 12, 31).daysTo(now.date());
    return QByteArray::number(day) + ',' + QByteArray::number(now.time().msecsSinceStartOfDay() / 1000);
}

// Checks the form alone, two non-empty runs of digits around one comma. "60000,3600" passes;
// "60000" and "60000,3600.5" do not.
bool isTimeStamp(const QByteArray &text)
{
    const QList<QByteArray> parts = text.split(',');
    if (parts.size() != 2)
        return false;
    for (const QByteArray &part : parts) {
        if (part.isEmpty())
            return false;
        for (char c : part) {
            if (c < '0' || c > '9')
                return false;
        }
    }
    return true;
}

// The device of "file:(params)", as OPEN takes it.
QByteArray deviceFile(const QByteArray &device)
{
    // The last ":(" counts, and only with text before it and a closing parenthesis at the end:
    // "/tmp/a.rtn:(80)" gives "/tmp/a.rtn". Any other device string is taken whole as the file
    // name.
    const qsizetype open = device.lastIndexOf(":(");
    if (open > 0 && device.endsWith(')'))
        return device.left(open);
    return device;
}

// The server's name is never opened directly, only the host path that loadableFile grants for it.
// A path not granted and a file that will not open both answer false, so callers cannot tell them
// apart.
bool readHostFile(const SystemContext &system, const QByteArray &serverName, QByteArray *bytes)
{
    const std::optional<QString> path = loadableFile(system, serverName);
    if (!path)
        return false;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return true;
}

// A load's progress as the server writes it to the job's terminal.
void report(Process &process, const QList<QByteArray> &lines)
{
    for (const QByteArray &line : lines)
        process.write(line + "\r\n");
    process.flushOutput();
}

// The element name of a member kind in a Class element.
const char *memberTag(DictKind kind)
{
    // Some kinds share a tag, such as "Data" or "Index". That stays unambiguous because
    // readDictElement searches only the child kinds of the element it is in. With no default case,
    // compilers can warn when a new kind is missing here.
    switch (kind) {
    case DictKind::Property: return "Property";
    case DictKind::Method: return "Method";
    case DictKind::Query: return "Query";
    case DictKind::Parameter: return "Parameter";
    case DictKind::Index: case DictKind::StorageIndex: return "Index";
    case DictKind::ForeignKey: return "ForeignKey";
    case DictKind::Trigger: return "Trigger";
    case DictKind::Projection: return "Projection";
    case DictKind::UDLText: case DictKind::PropertyUDLText: return "UDLText";
    case DictKind::Storage: return "Storage";
    case DictKind::StorageData: case DictKind::SQLMapData: return "Data";
    case DictKind::StorageDataValue: return "Value";
    case DictKind::SQLMap: return "SQLMap";
    case DictKind::SQLMapRowIdSpec: return "RowIdSpec";
    case DictKind::SQLMapSubscript: return "Subscript";
    case DictKind::SQLMapInvalidCondition: return "Invalidcondition";
    case DictKind::SQLMapAccessVar: return "Accessvar";
    case DictKind::XData: return "XData";
    // An XML element always has a name, so the empty tag returned for these kinds matches nothing.
    case DictKind::Class: case DictKind::SQLBinding: break;
    }
    return "";
}

// Pieces are separated by single dots and begin with a letter; "%" may stand only as the very
// first character. "%Lib.Order2" passes, while "Lib.2Order", "Lib..Order" and "Lib%" fail.
bool validClassName(const QByteArray &name)
{
    if (name.isEmpty() || name.size() > 255 || name.startsWith('.') || name.endsWith('.') || name.contains(".."))
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name.at(i);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        // A digit needs a character before it that is not a dot, so it can never open a piece. The
        // test i > 0 also keeps at(i - 1) within the name.
        if (!letter && !(digit && i > 0 && name.at(i - 1) != '.') && c != '.' && !(c == '%' && i == 0))
            return false;
    }
    return true;
}

// The children of the element the reader has just entered, into d (of d->kind): members by their
// tag, a member's parameter array, its text stream, and keywords as fields. Depth is bounded by
// the dictionary's kinds, which nest a few levels only.
bool readDictElement(QXmlStreamReader &xml, DictData *d, QByteArray *error)
{
    const DictKindInfo &info = kindInfo(d->kind);
    // The loop stops at the end tag of the current element or at an XML error. Every branch that
    // goes on must therefore consume its child up to the child's end tag, or the next round would
    // read at the wrong depth.
    while (xml.readNextStartElement()) {
        const QByteArray tag = xml.name().toLatin1();
        const QByteArray name = xml.attributes().value(QLatin1String("name")).toLatin1();
        // Member kinds are tried before the parameter array, so where a kind has "Parameter" among
        // its children, the element becomes a member with its own contents.
        const auto member = std::find_if(info.children.begin(), info.children.end(),
                                         [&](DictKind k) { return tag == memberTag(k); });
        if (member != info.children.end()) {
            if (name.isEmpty()) {
                *error = "a " + tag + " of " + d->name + " has no name";
                return false;
            }
            DictData child;
            child.kind = *member;
            child.name = name;
            if (!readDictElement(xml, &child, error))
                return false;
            // The child joins its parent's list only once it has been read completely.
            d->list(kindInfo(*member).collection).push_back(std::move(child));
        } else if (info.hasParameters && tag == "Parameter") {
            d->parameters[name] = xml.attributes().value(QLatin1String("value")).toLatin1();
            xml.skipCurrentElement();
        } else {
            // A keyword must not take the place where the dictionary keeps members or parameters.
            const bool taken = std::any_of(info.children.begin(), info.children.end(), [&](DictKind k) {
                                   return tag == kindInfo(k).collection;
                               }) || (info.hasParameters && tag == "Parameters");
            if (taken || tag.isEmpty()) {
                *error = tag + " is no keyword of " + d->name;
                return false;
            }
            if (!name.isEmpty()) {
                // A member of a kind the dictionary here does not keep: refused rather than
                // dropped.
                *error = tag + ' ' + name + " of " + d->name + ": this server keeps no such member";
                return false;
            }
            // Nested elements raise an error of their own here instead of being skipped or merged
            // into the text, so that the next check can tell them from malformed XML.
            const QByteArray text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).toLatin1();
            // This comes before the general error test, which would be true here too. The
            // difference matters to parseExport: a false with *error set is a finished message, a
            // false with *error empty means the XML itself broke.
            if (xml.error() == QXmlStreamReader::UnexpectedElementError) {
                *error = tag + " of " + d->name + " holds elements where text belongs";
                return false;
            }
            if (xml.hasError())
                return false;   // the caller reports where the XML breaks
            // CRLF is folded to LF first and then every LF widened to CRLF. Without the first
            // step, a line that already ended in CRLF would end in CR CR LF.
            if (info.stream && tag == info.stream)
                d->stream = exportText(QString::fromLatin1(text)).toLatin1().replace("\r\n", "\n").replace('\n', "\r\n");
            else
                d->setField(tag, Value(text));
        }
    }
    // An XML error ends the loop just as the end tag does, so only this test tells a complete
    // element from a broken one.
    return !xml.hasError();
}

// Compile flags: letters ("ck", "cuk-d": after "-" letters switch off until "+") or qualifiers
// ("/compile", "/nocompile").
bool compileRequested(const QByteArray &flags)
{
    const QByteArray f = flags.toLower();
    // With both qualifiers present, "/nocompile" wins because it is tested first. A qualifier
    // anywhere in the string also overrides the letters.
    if (f.contains("/nocompile"))
        return false;
    if (f.contains("/compile"))
        return true;
    bool on = false;
    bool off = false;
    // The last "c" before a slash decides, since each one sets the result anew: "cuk-d" compiles,
    // "ck-c" does not, and "-c+c" does. Stopping at the slash keeps the letters of a qualifier, as
    // in "k/check", from counting.
    for (char c : f) {
        if (c == '/')
            break;
        if (c == '-' || c == '+')
            off = c == '-';
        else if (c == 'c')
            on = !off;
    }
    return on;
}

} // namespace
} // namespace routineload_p

namespace routineload_p {
namespace {

// Where the document first holds a character that 8-bit server text cannot hold, as "character
// U+XXXX at line L, column C"; empty when it holds none (read once more, only when the export was
// read without a fault). The place of a character in an attribute is its element's line.
QByteArray firstWideCharacter(const QByteArray &bytes)
{
    // The index of the first UTF-16 unit above 0xFF, or -1. It decides by the same limit that
    // toLatin1 has, beyond which characters would be replaced.
    const auto wideAt = [](QStringView text) {
        const auto it = std::find_if(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
        return it == text.end() ? qsizetype(-1) : qsizetype(it - text.begin());
    };
    // A surrogate pair is joined into one code point, so D83D DE00 is named U+1F600. Shorter codes
    // are padded to four digits.
    const auto named = [](QStringView text, qsizetype at) {
        const char32_t code = text.at(at).isHighSurrogate() && at + 1 < text.size()
                                  ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1))
                                  : text.at(at).unicode();
        return "character U+" + QByteArray::number(quint32(code), 16).toUpper().rightJustified(4, '0');
    };
    QXmlStreamReader xml(bytes);
    qint64 line = 1; // where the token read next starts
    qint64 column = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        const QStringView text = xml.text();
        if (const qsizetype at = wideAt(text); at >= 0) {
            if (xml.isCDATA())
                column += 9; // "<![CDATA["
            for (qsizetype i = 0; i < at; ++i) {
                if (text.at(i) == QLatin1Char('\n')) {
                    ++line;
                    column = 0;
                } else {
                    ++column;
                }
            }
            return named(text, at) + " at line " + QByteArray::number(line) + ", column "
                   + QByteArray::number(column + 1);
        }
        for (const QXmlStreamAttribute &a : xml.attributes()) {
            if (const qsizetype at = wideAt(a.value()); at >= 0)
                return named(a.value(), at) + " at line " + QByteArray::number(line);
        }
        // After a token the reader stands where the next one starts, so the position is taken only
        // once the current token has been checked against the old one.
        line = xml.lineNumber();
        column = xml.columnNumber();
    }
    return {};
}

// Routines only when contents is null.
bool parseExport(const QByteArray &bytes, std::vector<LoadedRoutine> *routines, ExportContents *contents,
                 QByteArray *error)
{
    QXmlStreamReader xml(bytes);
    // On failure, routines and contents may already hold the elements read before the fault, so a
    // caller must use them only when the answer is true.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("Export")) {
        *error = xml.hasError() ? "not an XML export: " + xml.errorString().toLatin1() : QByteArray("not an XML export");
        return false;
    }
    while (xml.readNextStartElement()) {
        // This view points into the reader and holds only until the reader moves on, so the tag is
        // compared or reported before the element's contents are read.
        const QStringView tag = xml.name();
        // False when the element was not read: *error says why, or else the XML breaks there.
        bool read = true;
        // With contents null, this test and the two for pages and projects fail, so such an
        // element falls through to the refusal in the last branch.
        if (contents && tag == QLatin1String("Class")) {
            DictData cls;
            cls.name = xml.attributes().value(QLatin1String("name")).toLatin1();
            if (!validClassName(cls.name)) {
                *error = "not a class name: \"" + cls.name.left(300) + '"';
                return false;
            }
            read = readDictElement(xml, &cls, error);
            if (read)
                contents->classes.push_back(std::move(cls));
        } else if (contents && tag == QLatin1String("CSP")) {
            LoadedCspPage page;
            read = readCspPageElement(xml, &page, error);
            if (read)
                contents->cspPages.push_back(std::move(page));
        } else if (contents && tag == QLatin1String("Project")) {
            ProjectData project;
            read = readProjectElement(xml, &project, &contents->notes, error);
            if (read)
                contents->projects.push_back(std::move(project));
        } else if (tag == QLatin1String("Routine")) {
            LoadedRoutine routine;
            const QXmlStreamAttributes attributes = xml.attributes();
            // The two attributes are joined to the form takeName checks: name "A.B" and type "mac"
            // become "A.B.MAC", which is cut again at the last dot.
            const QByteArray full = attributes.value(QLatin1String("name")).toLatin1() + '.'
                                    + attributes.value(QLatin1String("type")).toLatin1().toUpper();
            if (!takeName(full, &routine, error))
                return false;
            const QByteArray mode = attributes.value(QLatin1String("languagemode")).toLatin1();
            if (!mode.isEmpty())
                routine.languageMode = mode;
            const QByteArray stamp = attributes.value(QLatin1String("timestamp")).toLatin1();
            // A time stamp of another form is passed over rather than failing the file. A routine
            // whose stamp is empty gets the current time in storeLoadedRoutines.
            if (isTimeStamp(stamp))
                routine.timeStamp = stamp;
            const QString text = xml.readElementText();
            read = !xml.hasError();
            routine.lines = textLines(exportText(text).toLatin1());
            if (read)
                routines->push_back(std::move(routine));
        } else {
            *error = (contents ? "this server loads routines, classes, CSP pages and projects only, not "
                               : "this server loads routines only, not ") + tag.toLatin1();
            return false;
        }
        if (!read) {
            // A message means the element was refused; none means the XML broke, and leaving the
            // loop lets the check below name the line. This relies on *error being empty when the
            // parse begins.
            if (!error->isEmpty())
                return false;
            break;
        }
    }
    // readNextStartElement answers false both at the end of Export and at an XML error, so the
    // error must be asked for separately.
    if (xml.hasError()) {
        *error = "malformed XML export: " + xml.errorString().toLatin1() + " at line "
                 + QByteArray::number(xml.lineNumber());
        return false;
    }
    // Server text is 8-bit: a file that holds more is refused rather than stored changed.
    if (const QByteArray wide = firstWideCharacter(bytes); !wide.isEmpty()) {
        *error = wide + " is beyond what server text holds";
        return false;
    }
    return true;
}

} // namespace
} // namespace routineload_p

// Null contents limits the parse to Routine elements; any other element in the export makes it
// fail.
bool parseRoutineExportXml(const QByteArray &bytes, std::vector<LoadedRoutine> *routines, QByteArray *error)
{
    return routineload_p::parseExport(bytes, routines, nullptr, error);
}

// The routines go into the same ExportContents as the rest, so both pointers passed on refer to
// one object.
bool parseExportXml(const QByteArray &bytes, ExportContents *contents, QByteArray *error)
{
    return routineload_p::parseExport(bytes, &contents->routines, contents, error);
}

// Expects two leading lines, the first with a "^", then for each routine a header
// "NAME.EXT^EXT^time stamp", its source lines and an empty line. An empty line where a header
// would stand ends the list, and nothing after it is read.
bool parseRoutineSaveFile(const QByteArray &bytes, std::vector<LoadedRoutine> *routines, QByteArray *error)
{
    using namespace routineload_p;
    const QList<QByteArray> lines = textLines(bytes);
    if (lines.size() < 2 || !lines.first().contains('^')) {
        *error = "not a routine save file";
        return false;
    }
    qsizetype i = 2;
    while (i < lines.size() && !lines.at(i).isEmpty()) {
        const QList<QByteArray> header = lines.at(i).split('^');
        LoadedRoutine routine;
        if (header.size() < 3 || !takeName(header.at(0), &routine, error)) {
            // takeName leaves a message, a header of fewer than three fields does not. As in the
            // XML parser, *error must be empty on entry for this to tell them apart. Index i
            // counts from 0, so the reported line is i + 1.
            if (error->isEmpty())
                *error = "line " + QByteArray::number(i + 1) + ": not a routine header";
            else
                *error = "line " + QByteArray::number(i + 1) + ": " + *error;
            return false;
        }
        if (header.at(1).toUpper() != routine.extension || !validExtension(routine.extension)) {
            *error = "line " + QByteArray::number(i + 1) + ": the header's kind does not match its name";
            return false;
        }
        if (isTimeStamp(header.at(2)))
            routine.timeStamp = header.at(2);
        ++i;
        // An empty line ends the routine, so source in this format cannot itself contain one.
        while (i < lines.size() && !lines.at(i).isEmpty())
            routine.lines.append(lines.at(i++));
        // The closing empty line is required even for the last routine. A file ending in "\n\n"
        // has it, because textLines drops only the piece after the final newline; with a single
        // "\n" the load is refused here.
        if (i >= lines.size()) {
            *error = "the file ends inside routine " + routine.name + '.' + routine.extension;
            return false;
        }
        ++i; // the empty line after the routine
        routines->push_back(std::move(routine));
    }
    if (routines->empty()) {
        *error = "the file holds no routine";
        return false;
    }
    return true;
}

// Replaces each routine's source and compiles it, adding the progress to *report. One routine's
// errors do not stop those after it; the answer is false if any had errors and true for an empty
// list.
bool storeLoadedRoutines(GlobalStore &store, const std::vector<LoadedRoutine> &routines, QList<QByteArray> *report)
{
    using namespace routineload_p;
    bool compiled = true;
    for (const LoadedRoutine &routine : routines) {
        const QByteArray global = routineSourceGlobal(routine.extension);
        const QByteArray stamp = routine.timeStamp.isEmpty() ? timeStampNow() : routine.timeStamp;
        // The old source is replaced in one locked step. The compile comes after the lock is
        // released, as compileRoutine goes to the store itself.
        store.withLock([&](GlobalData &data) {
            data.kill(global, {routine.name});
            qint64 n = 0;
            for (const QByteArray &line : routine.lines)
                data.set(global, {routine.name, "0", QByteArray::number(++n)}, StoredValue{line, false});
            // Lines are stored from 1 and node 0 holds their count, so three lines fill nodes 1 to
            // 3 and node 0 gets 3. The node is written even for an empty routine, and Exists looks
            // for it.
            data.set(global, {routine.name, "0", "0"}, StoredValue{QByteArray::number(n), true});
            data.set(global, {routine.name, "0"}, StoredValue{stamp, false});
            data.set(global, {routine.name, "0", "LANG"}, StoredValue{routine.languageMode, false});
        });
        const QByteArray full = routine.name + '.' + routine.extension;
        report->append("Loaded routine " + full);
        // Include files and Basic sources are only stored: the first have no object code, and
        // compileRoutine refuses the second, which would make the load count as failed.
        if (routine.extension == "INT" || routine.extension == "MAC") {
            const RoutineCompileResult result = compileRoutine(store, full);
            *report += result.output;
            compiled = compiled && result.errors.isEmpty();
        }
    }
    return compiled;
}

// Gives the host path for a server file name: a file below one of the load folders if the name is
// absolute, else whatever the sandbox makes of the name.
std::optional<QString> loadableFile(const SystemContext &system, const QByteArray &serverName)
{
    const QString name = QString::fromLatin1(serverName);
    if (QDir::isAbsolutePath(name) && !serverName.contains('\0')) {
        const QFileInfo info(name);
        // The canonical path has symbolic links and ".." resolved, so the comparison is with the
        // file's real place. It is empty for a file that does not exist, which then goes on to the
        // sandbox.
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty()) {
            for (const QString &folder : system.loadFolders()) {
                const QString root = QFileInfo(folder).canonicalFilePath();
                // The added slash makes the match end at a folder boundary: with the root
                // "/data/load", the file "/data/load2/a.xml" does not match.
                if (!root.isEmpty() && canonical.startsWith(root + QLatin1Char('/')))
                    return canonical;
            }
        }
    }
    return FileSandbox(system.sandboxFolder()).hostPath(serverName);
}

void registerRoutineLoaders(NativeRegistry &registry, SystemContext &system)
{
    using namespace routineload_p;
    // The handlers below keep this pointer after the function returns, so the system context must
    // live as long as they can be called.
    SystemContext *context = &system;

    // $System.OBJ.Load(file[,flags]): an XML export; answers a %Status. Routines are always
    // compiled, classes when the flags ask for it. Nothing is stored from a file that is
    // malformed, holds a CSP page this server may not write or text server text cannot hold.
    ClassDef obj("%SYSTEM.OBJ");
    obj.classMethod("Load", [context](MethodCall &call) -> Value {
        const QByteArray file = call.args.value(0).toBytes();
        Process &process = call.process;
        QList<QByteArray> lines{"Load started on " + QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1(),
                                "Loading file " + file + " as xml"};
        // Ends a load before anything is stored. The lines gathered so far are written with the
        // error after them, while the %Status carries its own wording.
        const auto refuse = [&](const QByteArray &what, const QByteArray &status) {
            lines.append("ERROR: " + what);
            report(process, lines);
            return Value(errorStatus(status));
        };
        QByteArray bytes;
        if (!readHostFile(*context, file, &bytes))
            return refuse("cannot open file " + file, "File " + file + " cannot be opened");
        ExportContents contents;
        QByteArray error;
        if (!parseExportXml(bytes, &contents, &error))
            return refuse(error, "File " + file + ": " + error);
        // All pages are given their host files before the first write, so one refused page stops
        // the load with the store unchanged. Entry i belongs to cspPages[i], which the writing
        // loop below relies on.
        std::vector<QString> pageFiles;
        for (const LoadedCspPage &page : contents.cspPages) {
            const std::optional<QString> host = cspPageHostFile(*context, page, &error);
            if (!host)
                return refuse(error, "File " + file + ": " + error);
            pageFiles.push_back(*host);
        }

        QList<QByteArray> classNames;
        for (DictData &cls : contents.classes) {
            // The name is copied for the report and the later compile before the class is moved
            // into the store.
            classNames.append(cls.name);
            lines.append("Imported class: " + cls.name);
            process.store().withLock([&](GlobalData &data) { dictstore::writeClassLocked(data, std::move(cls)); });
        }
        bool compiled = storeLoadedRoutines(process.store(), contents.routines, &lines);
        QList<QByteArray> failed;
        for (size_t i = 0; i < contents.cspPages.size(); ++i) {
            const QByteArray url = contents.cspPages[i].url();
            // Classes and routines are already stored by now, so a page that cannot be written is
            // noted in failed and the load goes on.
            if (writeCspPage(pageFiles[i], contents.cspPages[i].text, &error)) {
                lines.append("Loaded CSP page " + url);
            } else {
                lines.append("ERROR: CSP page " + url + ": " + error);
                failed.append("CSP page " + url);
            }
        }
        for (const ProjectData &project : contents.projects) {
            // An MError from one project is caught here so that the remaining projects are still
            // stored and the load still reaches its summary.
            try {
                writeProject(process.store(), project);
                lines.append("Imported project: " + project.name);
            } catch (const MError &e) {
                lines.append("ERROR: project " + project.name.left(300) + ": " + e.name + ' ' + e.detail);
                failed.append("project " + project.name.left(300));
            }
        }
        lines += contents.notes;
        // Classes are compiled last, when everything else in the file has been stored.
        if (!classNames.isEmpty() && compileRequested(call.args.value(1).toBytes())) {
            // The progress so far goes out first, so that anything the class compile writes
            // follows it. Clearing the list keeps those lines from being written again at the end.
            report(process, lines);
            lines.clear();
            // The call stands to the left of &&, so the classes are compiled even when a routine
            // has already failed.
            compiled = compileClassList(process, *context, classNames.join(',')) == 0 && compiled;
        }
        const bool ok = compiled && failed.isEmpty();
        lines.append(ok ? QByteArray("Load finished successfully.") : QByteArray("Load finished with errors."));
        report(process, lines);
        if (ok)
            return Value(QByteArray("1"));
        // Pages or projects that were not stored take precedence in the %Status; compile errors
        // are then visible only in the terminal report.
        if (!failed.isEmpty())
            return Value(errorStatus("File " + file + ": " + failed.join(", ") + " could not be stored"));
        return Value(errorStatus("File " + file + ": " + (classNames.isEmpty() ? "routines" : "routines or classes")
                                 + " did not compile"));
    });
    registry.addClass(std::move(obj));

    // $$rload^%Wr(device,kind,...): a routine save file; answers the number of routines loaded.
    // A file that cannot be opened raises <NOTOPEN>; one that is no save file loads nothing.
    NativeRoutine wr("%Wr");
    wr.label("rload", [context](RoutineCall &call) -> Value {
        const QByteArray file = deviceFile(call.args.value(0).toBytes());
        QByteArray bytes;
        if (!readHostFile(*context, file, &bytes))
            throw MError("<NOTOPEN>", file);
        std::vector<LoadedRoutine> routines;
        QByteArray error;
        QList<QByteArray> lines;
        // Parsing fails before anything is stored, so the 0 returned here leaves the globals as
        // they were.
        if (!parseRoutineSaveFile(bytes, &routines, &error)) {
            report(call.process, {"ERROR: " + file + ": " + error});
            return Value(qint64(0));
        }
        const bool compiled = storeLoadedRoutines(call.process.store(), routines, &lines);
        report(call.process, lines);
        // The count is given only when all the routines compiled. With three routines and an error
        // in one, the answer is 0, although the source of all three has been stored.
        return Value(compiled ? qint64(routines.size()) : qint64(0));
    });
    registry.addRoutine(std::move(wr));
}

} // namespace ts
