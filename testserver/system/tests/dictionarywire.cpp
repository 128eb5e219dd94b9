/*
 * Plays the client's side of the class dictionary: it loads a class from the server into a tree of
 * Node objects and writes such a tree back, using the commands of the chosen server generation.
 * Everything passes through three requests, x to run a command, r to evaluate an expression and w
 * to set a local, and the objects themselves live in named locals on the server between requests.
 * Loading opens the class, asks for counts and then fetches member after member into one shared
 * local, so what is needed from it must be read before the next fetch. Saving deletes the class,
 * stores its keywords, adds the members, saves again and then writes the storages. The major
 * number decides names and shapes for loading, while saving also looks at the full number, because
 * 4.2 mixes both class families.
 */
#include "dictionarywire.h"

#include "testserver/script/mlist.h"

namespace dictwire {

namespace {

// The server local that holds the member being worked on. Nearly every fetch overwrites it, so
// code that still needs an outer member goes back to it by its full path from the class object.
const QByteArray M = QByteArrayLiteral("MOREFTEMP");
// The server local in which list() collects the values of one member.
const QByteArray I = QByteArrayLiteral("MITEMINFO");

// Doubles the quotes, so that the text can stand in a string literal on the server; the caller
// adds the outer quotes. The text a"b becomes a""b. Text placed in a command without this would
// end the literal early.
QByteArray q(const QByteArray &text)
{
    QByteArray out = text;
    out.replace('"', "\"\"");
    return out;
}

QByteArray n(qint64 v)
{
    return QByteArray::number(v);
}

// "s M.A=""x"",M.B=""y""" from pairs; values quoted unless flagged numeric.
QByteArray setLine(const QByteArray &local, const QList<std::pair<QByteArray, QByteArray>> &pairs, bool quoteAll)
{
    // With the local MOREFTEMP and the pairs Type = %String and #Final = 1 the result is s
    // MOREFTEMP.Type="%String",MOREFTEMP.Final=1, or Final="1" when quoteAll is set.
    QByteArray line = "s ";
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        if (i)
            line += ',';
        // A leading # in the name marks a number and isn't part of the property's name.
        const bool numeric = pairs[i].first.startsWith('#');
        const QByteArray name = numeric ? pairs[i].first.mid(1) : pairs[i].first;
        QByteArray value = pairs[i].second;
        if (numeric) {
            // Converting first means that an empty or unreadable value is sent as 0. Flags missing
            // from a node therefore arrive as switched off and never as an empty text.
            value = n(value.toLongLong());
            if (quoteAll)
                value = '"' + value + '"';
        } else {
            value = '"' + q(value) + '"';
        }
        line += local + '.' + name + '=' + value;
    }
    return line;
}

// Builds the arguments of a $lb call. Ordinary names get the local put in front; the empty
// literal, 0 and expressions starting with $ go in as they stand. These placeholders keep later
// values at the same positions when a generation lacks a property, so one list of field names can
// serve several generations.
QByteArray items(const QByteArray &local, const QList<QByteArray> &names)
{
    QByteArray out;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i)
            out += ',';
        if (names[i] == "\"\"" || names[i] == "0" || names[i].startsWith('$'))
            out += names[i];
        else
            out += local + '.' + names[i];
    }
    return out;
}

// Turns a server list into byte arrays, one for each element and in the same order. The callers
// then pick values by position.
QList<QByteArray> decode(const QByteArray &list)
{
    QList<QByteArray> out;
    for (const ts::Value &v : ts::listElements(list))
        out.append(v.toBytes());
    return out;
}

// Pairs values with field names by position. An empty name skips its value, which is how counts,
// names and placeholders are passed over. A value missing at the end is stored as an empty field,
// so the set of fields depends on the names and not on how much the server sent; extra values are
// ignored.
void setFields(Node &node, const QList<QByteArray> &values, const QList<QByteArray> &fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (!fields[i].isEmpty())
            node.f[fields[i]] = values.value(i);
    }
}

// Splits at CR LF. A line break at the very end closes the last line and doesn't open another:
// both "a", CR LF, "b" and the same text with a final CR LF give a and b. Empty lines in between
// are kept, and an empty text gives no lines.
QList<QByteArray> splitLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    if (text.isEmpty())
        return lines;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = text.indexOf("\r\n", from);
        // No further line break: the rest is a last line without an end of its own.
        if (end < 0) {
            lines.append(text.mid(from));
            break;
        }
        lines.append(text.mid(from, end - from));
        from = end + 2;
    }
    return lines;
}

// The reverse of splitLines, with a line end after every line. A text that had none after its last
// line comes back with one, which is why expressions and calls are trimmed before they are saved.
QByteArray joinLines(const QList<QByteArray> &lines)
{
    QByteArray text;
    for (const QByteArray &l : lines)
        text += l + "\r\n";
    return text;
}

} // namespace

namespace {

void print(const Node &node, std::ostream &out, int depth)
{
    // Two spaces for each level of the tree.
    const std::string indent(size_t(depth) * 2, ' ');
    out << indent << "[" << node.name.constData() << "]";
    for (const auto &[k, v] : node.f) {
        // Empty fields are left out to keep the output short. Two nodes that differ only in
        // whether an empty field exists therefore print alike, even if they compare as different.
        // Control characters and other unusual bytes come out percent-encoded, which keeps a field
        // on its line.
        if (!v.isEmpty())
            out << ' ' << k.constData() << '=' << v.toPercentEncoding(" =,:;%^$.\"\'()[]{}<>*/-_").constData();
    }
    for (const QByteArray &p : node.params)
        out << " param:" << p.constData();
    for (const QByteArray &l : node.lines)
        out << "\n" << indent << "  | " << l.constData();
    out << '\n';
    // Each collection is printed under its name with its members one level deeper, down to the
    // innermost subscript conditions.
    for (const auto &[k, kids] : node.kids) {
        out << indent << " " << k.constData() << ":\n";
        for (const Node &kid : kids)
            print(kid, out, depth + 1);
    }
}

} // namespace

// Found by googletest through the namespace of Node and used when a comparison fails, so that the
// message shows both trees instead of raw bytes.
void PrintTo(const Node &node, std::ostream *out)
{
    *out << '\n';
    print(node, *out, 0);
}

// Makes the name of the server local for a class object: "Sample.Person" gives
// CClassSampleaPerson. Spaces and points become the letter a and the first percent sign is
// dropped, so "%Library.String" gives CClassLibraryaString. Different class names can end up with
// the same local, which is harmless only while one of them is in use at a time.
QByteArray Client::objectVarName(const QByteArray &className)
{
    QByteArray name = className;
    name.replace(' ', 'a').replace('.', 'a');
    const qsizetype percent = name.indexOf('%');
    if (percent >= 0)
        name.remove(percent, 1);
    return "CClass" + name;
}

// Runs a command for its effect. An error reply becomes an exception that carries the command, so
// the failing step of a long sequence can be seen. A refused save or close isn't an error of this
// kind; it shows only in the returned status.
void Client::x(const QByteArray &command)
{
    ++FRequests;
    const ts::RawClient::Reply reply = FRaw.request("x", {command});
    if (!reply.ok)
        throw std::runtime_error((command + " -> " + reply.error).toStdString());
}

// Evaluates an expression and returns the last group of the reply. Like x, it throws on an error
// reply.
QByteArray Client::r(const QByteArray &expression)
{
    ++FRequests;
    const ts::RawClient::Reply reply = FRaw.request("r", {expression});
    if (!reply.ok)
        throw std::runtime_error((expression + " -> " + reply.error).toStdString());
    return reply.last();
}

// Sets a server local, or a property of the object in it, to a value sent as an argument of its
// own. As the value isn't part of a command text, it needs no doubled quotes; this is how method
// code is sent.
void Client::w(const QByteArray &local, const QByteArray &value)
{
    ++FRequests;
    const ts::RawClient::Reply reply = FRaw.request("w", {local, value});
    // The value is left out of the message, since it can be a whole piece of method code.
    if (!reply.ok)
        throw std::runtime_error((local + " := -> " + reply.error).toStdString());
}

// Fetches several values in two requests: the list is first stored in a server local and then
// read. The items come from items(), and the answer keeps their order.
QList<QByteArray> Client::list(const QByteArray &itemText)
{
    x("s " + I + "=$lb(" + itemText + ")");
    return decode(r(I));
}

// The same in a single request, without the local. The load uses it mostly for the groups of
// properties that only the newer dictionary has.
QList<QByteArray> Client::direct(const QByteArray &itemText)
{
    return decode(r("$lb(" + itemText + ")"));
}

// Walks a parameter array with Next, starting from the empty key and ending when the server
// returns an empty one. The lines follow the server's key order and look like MAXLEN=50. The array
// is addressed by its full path and not through the shared local, which may hold another object by
// then.
QList<QByteArray> Client::parameters(const QByteArray &path)
{
    QList<QByteArray> lines;
    for (QByteArray key = r(path + ".Parameters.Next(\"\")"); !key.isEmpty();
         key = r(path + ".Parameters.Next(\"" + q(key) + "\")"))
        lines.append(key + '=' + r(path + ".Parameters.GetAt(\"" + q(key) + "\")"));
    return lines;
}

// Reads a whole stream of the object in local, in as many pieces as the server needs.
QByteArray Client::readStream(const QByteArray &local, const QByteArray &stream)
{
    // Stores the size and rewinds in one command. Without the rewind a stream that had been read
    // before would continue from where it stood.
    x("s TempStream=" + local + '.' + stream + ".Size d " + local + '.' + stream + ".Rewind()");
    const qint64 size = r("TempStream").toLongLong();
    QByteArray text;
    // The size fetched before the loop is the target; Read gets the server's variable by reference
    // and may return less than was asked for.
    while (size != 0 && text.size() < size) {
        const QByteArray piece = r(local + '.' + stream + ".Read(.TempStream)");
        // An empty piece ends the loop, which would otherwise never finish if the stream held less
        // than its stated size.
        if (piece.isEmpty())
            break;
        text += piece;
    }
    return text;
}

// Reads the method that the caller has already put into the local o and appends it to the class.
// Keywords shared by all generations come first; the code and the rest depend on the major number.
void Client::loadMethod(Node &cls, const QByteArray &o)
{
    Node m;
    // The code mode has to be among these values, because on the older servers it decides which
    // property holds the code.
    const QList<QByteArray> first = list(items(o, {"Name", "Description", "\"\"", "ClassMethod", "Private", "Final",
                                                   FMajor >= 5 ? "SqlProc" : "SQLProc", "ReturnType", "FormalSpec",
                                                   "CodeMode"}));
    m.name = first.value(0);
    // The first position is the name, kept in the node itself, and the third is a placeholder. The
    // flag spelled SqlProc or SQLProc on the server is stored as SQLProc either way, and that is
    // the key the save reads.
    setFields(m, first, {"", "Description", "", "ClassMethod", "Private", "Final", "SQLProc", "ReturnType",
                         "FormalSpec", "CodeMode"});
    if (FMajor >= 5) {
        // Here the code is a stream that can be longer than one read, so it goes through the loop
        // in readStream.
        m.lines = splitLines(readStream(o, "Implementation"));
        const QList<QByteArray> second = direct(items(
            o, {"Abstract", "ProcedureBlock", "SequenceNumber", "ServerOnly", "SoapBindingStyle", "SoapBodyUse",
                "SqlProc", "SoapNameSpace", "GenerateAfter", "NotForProperty", "NotInheritable", "SqlName",
                "PlaceAfter", "Language", "ClientName", "WebMethod", "PublicList"}));
        setFields(m, second, {"Abstract", "ProcedureBlock", "SequenceNumber", "ServerOnly", "SoapBindingStyle",
                              "SoapBodyUse", "SqlProc", "SoapNameSpace", "GenerateAfter", "NotForProperty",
                              "NotInheritable", "SqlName", "PlaceAfter", "Language", "ClientName", "WebMethod",
                              "PublicList"});
    } else {
        // Older servers keep the code in a property named after the mode, and both generator modes
        // share one. For a mode not listed here nothing is asked for and the method has no lines.
        const QByteArray mode = m.get("CodeMode");
        QByteArray property;
        if (mode == "code")
            property = "Code";
        else if (mode == "generator" || mode == "objectgenerator")
            property = "Generator";
        else if (mode == "call")
            property = "Call";
        else if (mode == "expression")
            property = "Expression";
        if (!property.isEmpty())
            m.lines = splitLines(r(o + '.' + property));
    }
    cls.kids["Methods"].append(m);
}

// Loads one class and closes it again on the server. The class object stays open in its local for
// the whole run, because every member is reached through it.
Node Client::load(const QByteArray &className)
{
    Node cls;
    cls.name = className;
    const QByteArray v = objectVarName(className);
    // The test for more than 4 equals the test for 5 and up used below: 4.2 still opens classes
    // through the older family.
    x("s " + v + "=##class(" + (FMajor > 4 ? "%Dictionary.ClassDefinition" : "%ClassDefinition") + ").%OpenId(\""
      + q(className) + "\")");
    // An object that couldn't be opened leaves the local empty. This has to be checked before the
    // first property is read from it.
    if (r(v).isEmpty())
        throw std::runtime_error("Can't load information about '" + className.toStdString() + "' class");
    const bool dict = FMajor >= 5;
    // Twenty-seven values in one fixed order. Positions 0 to 16 are keywords, 17 to 23 are counts,
    // 24 is the owner, 25 the number of foreign keys and 26 the hidden flag. Adding an item in the
    // middle would move all the positions read below.
    const QList<QByteArray> header = list(items(
        v, {dict ? "\"\"" : "Persistent", dict ? "\"\"" : "Serial", "Super", "Description", "Final",
            dict ? "\"\"" : "Datatype", "Abstract", "System", "IncludeCode", "IncludeGenerator", "CompileAfter",
            "StorageStrategy", "SqlCategory", "SqlRowIdName", "SqlRowIdPrivate", "SqlTableName",
            dict ? "DdlAllowed" : "DDLAllowed", "Properties.Count()", "Methods.Count()", "Queries.Count()",
            "Parameters.Count()", "Indices.Count()", "Storages.Count()", "Triggers.Count()", "Owner",
            "ForeignKeys.Count()", "Hidden"}));
    // Covers the first seventeen positions. The three flags that the newer dictionary replaces
    // with ClassType get an empty name there, so the node doesn't have them at all.
    setFields(cls, header, {dict ? "" : "Persistent", dict ? "" : "Serial", "Super", "Description", "Final",
                            dict ? "" : "Datatype", "Abstract", "System", "IncludeCode", "IncludeGenerator",
                            "CompileAfter", "StorageStrategy", "SqlCategory", "SqlRowIdName", "SqlRowIdPrivate",
                            "SqlTableName", "DdlAllowed"});
    cls.f["Owner"] = header.value(24);
    cls.f["Hidden"] = header.value(26);
    // A count that is missing or unreadable becomes 0, and its loop is skipped.
    const int properties = header.value(17).toInt(), methods = header.value(18).toInt(),
              queries = header.value(19).toInt(), parameterCount = header.value(20).toInt(),
              indices = header.value(21).toInt(), storages = header.value(22).toInt(),
              triggers = header.value(23).toInt(), foreignKeys = header.value(25).toInt();
    int projections = 0, udlTexts = 0;
    if (dict) {
        const QList<QByteArray> type = direct(items(v, {"ClassType", "Language", "ClientDataType", "OdbcType",
                                                        "SqlRoutinePrefix", "ViewQuery", "ProcedureBlock"}));
        setFields(cls, type, {"ClassType", "Language", "ClientDataType", "OdbcType", "SqlRoutinePrefix", "ViewQuery",
                              "ProcedureBlock"});
        // Positions 6 to 9 get no field name here: the change time and the two counts are picked
        // out by hand below, and the creation time isn't kept. Name is stored as DictionaryName,
        // apart from the name the class was asked for by.
        const QList<QByteArray> extras = direct(items(
            v, {"ClassDefinitionError", "Import", "ModificationAuxiliary", "Name", "NoContext", "PropertyClass",
                "TimeChanged", "TimeCreated", "Projections.Count()", "UDLTexts.Count()", "Dynamic",
                "SoapBindingStyle", "SoapBodyUse"}));
        setFields(cls, extras, {"ClassDefinitionError", "Import", "ModificationAuxiliary", "DictionaryName",
                                "NoContext", "PropertyClass", "", "", "", "", "Dynamic", "SoapBindingStyle",
                                "SoapBodyUse"});
        cls.f["TimeChanged"] = extras.value(6);
        projections = extras.value(8).toInt();
        udlTexts = extras.value(9).toInt();
    }
    // Collections on the server count from 1, hence the bounds of this loop and of all those
    // below. For older generations the count stays 0, so their servers are never asked for
    // projections.
    for (int i = 1; i <= projections; ++i) {
        x("s " + M + '=' + v + ".Projections.GetAt(" + n(i) + ')');
        const QList<QByteArray> p = list(items(M, {"Description", "Name", "SequenceNumber", "Type"}));
        Node node;
        node.name = p.value(1);
        setFields(node, p, {"Description", "", "SequenceNumber", "Type"});
        // The path goes through the class object again, as parameters() expects an expression that
        // leads to the member.
        node.params = parameters(v + ".Projections.GetAt(" + n(i) + ')');
        cls.kids["Projections"].append(node);
    }
    // Reads one text block with its lines. The select command puts it into the shared local, so a
    // caller that was working on another member there has lost it afterwards and must continue by
    // path.
    auto readUdl = [&](const QByteArray &select) {
        x(select);
        const QList<QByteArray> u = list(items(M, {"Name", "SequenceNumber", "TextType"}));
        Node node;
        node.name = u.value(0);
        setFields(node, u, {"", "SequenceNumber", "TextType"});
        // The size is stored first and the content then taken with a single Read, without the loop
        // of readStream; a text block has to fit into one read.
        x("s TempStream=" + M + ".Content.Size d " + M + ".Content.Rewind()");
        node.lines = splitLines(r(M + ".Content.Read(.TempStream)"));
        return node;
    };
    for (int i = 1; i <= udlTexts; ++i)
        cls.kids["UDLTexts"].append(readUdl("s " + M + '=' + v + ".UDLTexts.GetAt(" + n(i) + ')'));
    for (int i = 1; i <= methods; ++i) {
        x("s " + M + '=' + v + ".Methods.GetAt(" + n(i) + ')');
        loadMethod(cls, M);
    }
    for (int i = 1; i <= properties; ++i) {
        x("s " + M + '=' + v + ".Properties.GetAt(" + n(i) + ')');
        // Twenty-three values for a property. ClassName is asked for only on older servers and the
        // last three only on newer ones, with a placeholder otherwise, so the field list that
        // follows fits both.
        const QList<QByteArray> p = list(items(
            M, {"Name", "Description", dict ? "\"\"" : "ClassName", "Collection", "Type", "InitialExpression",
                "Private", "Calculated", "Required", "Final", "MultiDimensional", "Transient", "SqlCollation",
                "SqlColumnNumber", "SqlComputeCode", "SqlComputeOnChange", "SqlComputed", "SqlFieldName",
                "SqlListDelimiter", "SqlListType", dict ? "ClientName" : "\"\"", dict ? "NotInheritable" : "\"\"",
                dict ? "ReadOnly" : "\"\""}));
        Node node;
        node.name = p.value(0);
        setFields(node, p, {"", "Description", "", "Collection", "Type", "InitialExpression", "Private", "Calculated",
                            "Required", "Final", "MultiDimensional", "Transient", "SqlCollation", "SqlColumnNumber",
                            "SqlComputeCode", "SqlComputeOnChange", "SqlComputed", "SqlFieldName",
                            "SqlListDelimiter", "SqlListType", "ClientName", "NotInheritable", "ReadOnly"});
        // Set before the question below, because generation 3 has no such property and would
        // answer with an error. Its nodes still get a definite value this way.
        node.f["Relationship"] = "0";
        if (FMajor >= 4) {
            const QList<QByteArray> rel = list(items(M, {"Relationship", "Cardinality", "Inverse"}));
            setFields(node, rel, {"Relationship", "Cardinality", "Inverse"});
        }
        if (dict) {
            // The number of text blocks is fetched together with the sequence number while the
            // shared local still holds the property; the first call of readUdl replaces it.
            const QList<QByteArray> seq = direct(items(M, {"SequenceNumber", "UDLTexts.Count()"}));
            node.f["SequenceNumber"] = seq.value(0);
            // Each block is selected by the full path through class and property, which doesn't
            // depend on what the previous turn left in the shared local.
            for (int j = 1; j <= seq.value(1).toInt(); ++j)
                node.kids["UDLTexts"].append(
                    readUdl("s " + M + '=' + v + ".Properties.GetAt(" + n(i) + ").UDLTexts.GetAt(" + n(j) + ')'));
        }
        node.params = parameters(v + ".Properties.GetAt(" + n(i) + ')');
        cls.kids["Properties"].append(node);
    }
    for (int i = 1; i <= queries; ++i) {
        x("s " + M + '=' + v + ".Queries.GetAt(" + n(i) + ')');
        // The SQL properties differ only in spelling between the families, SQLQuery against
        // SqlQuery. In the node they have the newer spelling.
        QList<QByteArray> names{"Name", "Description", dict ? "\"\"" : "ClassName", "Type", "FormalSpec",
                                dict ? "SqlProc" : "SQLProc", dict ? "SqlQuery" : "SQLQuery",
                                dict ? "SqlView" : "SQLView", dict ? "SqlViewName" : "SQLViewName"};
        if (dict)
            names += {"SqlName", "Private", "Final", "NotInheritable", "WebMethod"};
        const QList<QByteArray> p = list(items(M, names));
        Node node;
        node.name = p.value(0);
        // On older servers only nine values come back, and setFields leaves the five remaining
        // fields empty.
        setFields(node, p, {"", "Description", "", "Type", "FormalSpec", "SqlProc", "SqlQuery", "SqlView",
                            "SqlViewName", "SqlName", "Private", "Final", "NotInheritable", "WebMethod"});
        node.params = parameters(v + ".Queries.GetAt(" + n(i) + ')');
        cls.kids["Queries"].append(node);
    }
    for (int i = 1; i <= parameterCount; ++i) {
        x("s " + M + '=' + v + ".Parameters.GetAt(" + n(i) + ')');
        const QList<QByteArray> p = list(items(M, {"Name", "Description", "\"\"", "Default", "Final"}));
        Node node;
        node.name = p.value(0);
        setFields(node, p, {"", "Description", "", "Default", "Final"});
        // The newer properties are read while the shared local still holds the same parameter.
        if (dict)
            setFields(node, direct(items(M, {"Type", "Flags", "Constraint", "SequenceNumber"})),
                      {"Type", "Flags", "Constraint", "SequenceNumber"});
        cls.kids["Parameters"].append(node);
    }
    for (int i = 1; i <= indices; ++i) {
        x("s " + M + '=' + v + ".Indices.GetAt(" + n(i) + ')');
        // The list starts with two placeholders after the description, and the second is removed
        // below. That moves Properties or Attributes to position 3, where the field list expects
        // it.
        QList<QByteArray> names{"Name",      "Description", "\"\"",       "\"\"",
                                dict ? "Properties" : "Attributes", "Condition", "Data", "Extent",
                                "IdKey",     "PrimaryKey",  "Unique"};
        names.removeAt(3);
        if (dict)
            names += {"SqlName", "Type", "SequenceNumber"};
        const QList<QByteArray> p = list(items(M, names));
        Node node;
        node.name = p.value(0);
        setFields(node, p, {"", "Description", "", "Properties", "Condition", "Data", "Extent", "IdKey", "PrimaryKey",
                            "Unique", "SqlName", "Type", "SequenceNumber"});
        // Index parameters are read and written only with the newer classes.
        if (dict)
            node.params = parameters(v + ".Indices.GetAt(" + n(i) + ')');
        cls.kids["Indices"].append(node);
    }
    for (int i = 1; i <= foreignKeys; ++i) {
        x("s " + M + '=' + v + ".ForeignKeys.GetAt(" + n(i) + ')');
        QList<QByteArray> names;
        // Three spellings of the same ten positions. Generation 3 doesn't name the referenced
        // class, so a placeholder stands there; generation 4 calls it FClass. Both older forms
        // send a literal 0 as the sequence number.
        if (FMajor == 3)
            names = {"\"\"", "Description", "Name", "OnDelete", "OnUpdate", "Attributes", "\"\"", "Key", "SQLName", "0"};
        else if (FMajor == 4)
            names = {"\"\"", "Description", "Name", "OnDelete", "OnUpdate", "Attributes", "FClass", "Key", "SQLName", "0"};
        else
            names = {"\"\"",       "Description",     "Name",          "OnDelete", "OnUpdate",
                     "Properties", "ReferencedClass", "ReferencedKey", "SqlName",  "SequenceNumber"};
        const QList<QByteArray> p = list(items(M, names));
        Node node;
        node.name = p.value(2);
        // From here on the generations look alike: Attributes has become Properties, and Key has
        // become ReferencedKey.
        setFields(node, p, {"", "Description", "", "OnDelete", "OnUpdate", "Properties", "ReferencedClass",
                            "ReferencedKey", "SqlName", "SequenceNumber"});
        cls.kids["ForeignKeys"].append(node);
    }
    for (int i = 1; i <= triggers; ++i) {
        x("s " + M + '=' + v + ".Triggers.GetAt(" + n(i) + ')');
        QList<QByteArray> names{"\"\"", "Code", "Description", "Event", "Name", "Order", "Time"};
        // Generation 3 has neither of these properties, and asking for them would fail, so two
        // placeholders keep the sequence number at position 9.
        if (FMajor == 3)
            names += {"\"\"", "\"\""};
        else
            names += {"Final", "SqlName"};
        names += FMajor >= 5 ? QByteArray("SequenceNumber") : QByteArray("\"\"");
        const QList<QByteArray> p = list(items(M, names));
        Node node;
        node.name = p.value(4);
        // Code is stored as one field and not split into lines, unlike the code of a method.
        setFields(node, p, {"", "Code", "Description", "Event", "", "Order", "Time", "Final", "SqlName",
                            "SequenceNumber"});
        cls.kids["Triggers"].append(node);
    }
    // Must run before the close below, since it reaches the storages through the open class
    // object.
    loadStorages(cls, v, storages);
    // A close that doesn't answer with 1 makes the whole load fail, even though all values have
    // been read by then.
    x("s CacheConnectClosing=" + v + ".%Close()");
    if (!r("CacheConnectClosing").startsWith('1'))
        throw Refused("Cannot close object with reference " + v);
    return cls;
}

// Loads the storages of the open class object with all they contain. The two server families build
// them differently, but the resulting tree has one shape, in which the SQL maps always stand below
// a node in the SQL collection.
void Client::loadStorages(Node &cls, const QByteArray &v, int count)
{
    const bool dict = FMajor >= 5;
    // An unfinished path: every use adds the index and the closing bracket.
    const QByteArray s = v + ".Storages.GetAt(";
    for (int i = 1; i <= count; ++i) {
        Node st;
        x("s " + M + '=' + s + n(i) + ')');
        // The lists of both families line up, so that counts stand at 1, 6 and 11 and the name at
        // 8. The last older item asks for the number of maps only if there is a binding and gives
        // 0 otherwise, which avoids a call on an object that isn't there.
        const QList<QByteArray> p = list(
            dict ? items(M, {"\"\"", "Data.Count()", "DataLocation", "DefaultData", "Description", "IdLocation",
                             "Indices.Count()", "IndexLocation", "Name", "State", "Type", "SQLMaps.Count()"})
                 : items(M, {"ClassName", "DataDefinitions.Count()", "DataLocation", "DefaultData", "Description",
                             "IdLocation", "IndexDefinitions.Count()", "IndexLocation", "Name", "StateSerial", "Type",
                             "$S(+" + M + ".SQLBinding:" + M + ".SQLBinding.Maps.Count(),1:0)"}));
        // What the older family calls StateSerial is stored as State.
        setFields(st, p, {"", "", "DataLocation", "DefaultData", "Description", "IdLocation", "", "IndexLocation", "",
                          "State", "Type"});
        st.name = p.value(8);
        const int data = p.value(1).toInt(), idx = p.value(6).toInt();
        // Not constant, because for older servers the count is read again from the binding object
        // below.
        int maps = p.value(11).toInt();
        if (dict)
            setFields(st, direct(items(M, {"Final", "IdExpression", "SqlChildSub", "SqlIdExpression", "SqlRowIdName",
                                           "SqlRowIdProperty", "SqlTableNumber", "SequenceNumber", "StreamLocation"})),
                      {"Final", "IdExpression", "SqlChildSub", "SqlIdExpression", "SqlRowIdName", "SqlRowIdProperty",
                       "SqlTableNumber", "SequenceNumber", "StreamLocation"});
        // The location is at position 1 in both lists, under the name IndexLocation in the older
        // family.
        for (int j = 1; j <= idx; ++j) {
            x("s " + M + '=' + s + n(i) + (dict ? ").Indices.GetAt(" : ").IndexDefinitions.GetAt(") + n(j) + ')');
            const QList<QByteArray> ip = list(dict ? items(M, {"\"\"", "Location", "Name", "\"\""})
                                                   : items(M, {"ClassName", "IndexLocation", "Name", "StorageName"}));
            Node node;
            node.name = ip.value(2);
            node.f["Location"] = ip.value(1);
            st.kids["Indices"].append(node);
        }
        for (int j = 1; j <= data; ++j) {
            // The path is kept, because fetching the values overwrites the shared local that held
            // the data definition.
            const QByteArray path = s + n(i) + (dict ? ").Data.GetAt(" : ").DataDefinitions.GetAt(") + n(j) + ')';
            x("s " + M + '=' + path);
            // The name is at 2 and the number of values at 8 in both lists. Location, Type and
            // Value have placeholders for the newer family; the older list stops before Attribute,
            // so that field stays empty.
            const QList<QByteArray> dp = list(
                dict ? items(M, {"\"\"", "\"\"", "Name", "\"\"", "Structure", "Subscript", "\"\"", "\"\"",
                                 "Values.Count()", "Attribute"})
                     : items(M, {"ClassName", "Location", "Name", "StorageName", "Structure", "Subscript", "Type",
                                 "Value", "ValueList.Count()"}));
            Node node;
            node.name = dp.value(2);
            setFields(node, dp, {"", "Location", "", "", "Structure", "Subscript", "Type", "Value", "", "Attribute"});
            // The bound is read from the list already on this side, so it isn't affected by what
            // the loop does to the server's local.
            for (int k = 1; k <= dp.value(8).toInt(); ++k) {
                x("s " + M + '=' + path + (dict ? ".Values.GetAt(" : ".ValueList.GetAt(") + n(k) + ')');
                const QList<QByteArray> vp =
                    list(dict ? items(M, {"\"\"", "\"\"", "Name", "\"\"", "Value"})
                              : items(M, {"ClassName", "DataName", "Name", "StorageName", "Value"}));
                // A value keeps just its name and its text; the older family's references to
                // class, data and storage only repeat where it stands in the tree.
                Node value;
                value.name = vp.value(2);
                value.f["Value"] = vp.value(4);
                node.kids["Values"].append(value);
            }
            st.kids["Data"].append(node);
        }
        // A fresh node for each storage. For the newer family it has no fields of its own and only
        // collects the maps.
        Node sql;
        QByteArray mapPath;
        if (!dict) {
            x("s " + M + '=' + s + n(i) + ").SQLBinding");
            // No binding means that this isn't an SQL storage. It is added without an SQL entry,
            // and the rest of the loop is left out.
            if (r(M).isEmpty()) {
                cls.kids["Storages"].append(st);
                continue;
            }
            const QList<QByteArray> bp = list(items(M, {"ClassName", "Global", "IdExpression", "Maps.Count()",
                                                        "NodeStructure", "RowIdName", "StorageName", "StorageType",
                                                        "TableNumber"}));
            // These fields belong to the older binding object alone. The newer family has the maps
            // directly in the storage, and the matching details are read with the storage itself.
            setFields(sql, bp, {"", "Global", "IdExpression", "", "NodeStructure", "RowIdName", "", "", "TableNumber"});
            maps = bp.value(3).toInt();
            mapPath = s + n(i) + ").SQLBinding.Maps.GetAt(";
        } else {
            mapPath = s + n(i) + ").SQLMaps.GetAt(";
        }
        for (int k = 1; k <= maps; ++k) {
            const QByteArray path = mapPath + n(k) + ')';
            x("s " + M + '=' + path);
            Node map;
            // Set in both branches below, each from its own positions.
            int dataCount, rowCount, subCount;
            if (dict) {
                const QList<QByteArray> mp = list(items(M, {"Condition", "ConditionFields", "ConditionalWithHostVars",
                                                            "Global", "Name", "PopulationPct", "PopulationType",
                                                            "RowReference", "Structure", "Type"}));
                setFields(map, mp, {"Condition", "ConditionFields", "ConditionalWithHostVars", "Global", "",
                                    "PopulationPct", "PopulationType", "RowReference", "Structure", "Type"});
                map.name = mp.value(4);
                // The newer map has its counts read in a second request, while the shared local
                // still holds the map.
                const QList<QByteArray> counts = list(items(M, {"Data.Count()", "RowIdSpecs.Count()", "Subscripts.Count()"}));
                dataCount = counts.value(0).toInt();
                rowCount = counts.value(1).toInt();
                subCount = counts.value(2).toInt();
            } else {
                // The older map gives everything in one list, with the counts at 1, 6 and 9
                // between the other values and the name at 3.
                const QList<QByteArray> mp = list(items(M, {"ClassName", "Data.Count()", "Global", "Name",
                                                            "PopulationPct", "PopulationType", "RowIdSpec.Count()",
                                                            "StorageName", "Structure", "Subscript.Count()", "Type"}));
                setFields(map, mp, {"", "", "Global", "", "PopulationPct", "PopulationType", "", "", "Structure", "",
                                    "Type"});
                map.name = mp.value(3);
                dataCount = mp.value(1).toInt();
                rowCount = mp.value(6).toInt();
                subCount = mp.value(9).toInt();
            }
            for (int d = 1; d <= dataCount; ++d) {
                // The path to the map is repeated for each part, since the first fetch has already
                // replaced the map in the shared local.
                x("s " + M + '=' + path + ".Data.GetAt(" + n(d) + ')');
                const QList<QByteArray> dp = list(
                    dict ? items(M, {"\"\"", "Delimiter", "\"\"", "Name", "Node", "Piece", "RetrievalCode", "\"\""})
                         : items(M, {"ClassName", "Delimiter", "MapName", "Name", "Node", "Piece", "RetrievalCode",
                                     "StorageName"}));
                Node node;
                node.name = dp.value(3);
                setFields(node, dp, {"", "Delimiter", "", "", "Node", "Piece", "RetrievalCode"});
                map.kids["Data"].append(node);
            }
            for (int d = 1; d <= rowCount; ++d) {
                x("s " + M + '=' + path + (dict ? ".RowIdSpecs.GetAt(" : ".RowIdSpec.GetAt(") + n(d) + ')');
                // The name is at position 4 in both families; the collection is called RowIdSpecs
                // in one and RowIdSpec in the other.
                const QList<QByteArray> rp =
                    list(dict ? items(M, {"\"\"", "Expression", "Field", "\"\"", "Name", "\"\""})
                              : items(M, {"ClassName", "Expression", "Field", "MapName", "Name", "StorageName"}));
                Node node;
                node.name = rp.value(4);
                setFields(node, rp, {"", "Expression", "Field"});
                map.kids["RowIdSpecs"].append(node);
            }
            for (int d = 1; d <= subCount; ++d) {
                const QByteArray subPath = path + (dict ? ".Subscripts.GetAt(" : ".Subscript.GetAt(") + n(d) + ')';
                x("s " + M + '=' + subPath);
                // The two lists don't line up here. The newer one has the name at 5 and its counts
                // at 11 and 12, the older one the name at 6 and its single count at 4, so each
                // branch has its own positions.
                const QList<QByteArray> sp = list(
                    dict ? items(M, {"AccessType", "DataAccess", "Delimiter", "Expression", "LoopInitValue", "Name",
                                     "NextCode", "NullMarker", "StartValue", "StopExpression", "StopValue",
                                     "Invalidconditions.Count()", "Accessvars.Count()"})
                         : items(M, {"AccessType", "ClassName", "Delimiter", "Expression", "InvalidCondition.Count()",
                                     "MapName", "Name", "NextCode", "StartValue", "StopExpression", "StopValue",
                                     "StorageName"}));
                Node sub;
                // Stays 0 for the older family, which isn't asked for access variables.
                int conditions, vars = 0;
                if (dict) {
                    setFields(sub, sp, {"AccessType", "DataAccess", "Delimiter", "Expression", "LoopInitValue", "",
                                        "NextCode", "NullMarker", "StartValue", "StopExpression", "StopValue"});
                    sub.name = sp.value(5);
                    conditions = sp.value(11).toInt();
                    vars = sp.value(12).toInt();
                } else {
                    // Empty names pass over the class name, the count, the map name and the
                    // subscript's own name, so that NextCode is taken from position 7.
                    setFields(sub, sp, {"AccessType", "", "Delimiter", "Expression", "", "", "", "NextCode",
                                        "StartValue", "StopExpression", "StopValue"});
                    sub.name = sp.value(6);
                    conditions = sp.value(4).toInt();
                }
                // The subscript is reached by its full path, as each turn puts a condition into
                // the shared local.
                for (int c = 1; c <= conditions; ++c) {
                    x("s " + M + '=' + subPath + (dict ? ".Invalidconditions.GetAt(" : ".InvalidCondition.GetAt(") + n(c)
                      + ')');
                    // Expression is at 1 and the name at 3 in both families, so one piece of code
                    // below serves both.
                    const QList<QByteArray> cp = list(dict ? items(M, {"\"\"", "Expression", "\"\"", "Name"})
                                                           : items(M, {"ClassName", "Expression", "MapName", "Name",
                                                                       "StorageName", "SubscriptName"}));
                    Node node;
                    node.name = cp.value(3);
                    node.f["Expression"] = cp.value(1);
                    sub.kids["InvalidConditions"].append(node);
                }
                for (int a = 1; a <= vars; ++a) {
                    x("s " + M + '=' + subPath + ".Accessvars.GetAt(" + n(a) + ')');
                    const QList<QByteArray> ap = list(items(M, {"Code", "Name", "Variable"}));
                    Node node;
                    node.name = ap.value(1);
                    setFields(node, ap, {"Code", "", "Variable"});
                    sub.kids["AccessVars"].append(node);
                }
                map.kids["Subscripts"].append(sub);
            }
            sql.kids["Maps"].append(map);
        }
        // A newer storage without maps gets no SQL entry. An older one that comes this far has a
        // binding and gets the entry even with no maps, because the binding has fields of its own.
        if (!dict || maps > 0)
            st.kids["SQL"].append(sql);
        cls.kids["Storages"].append(st);
    }
}

// --- saving --------------------------------------------------------------------------------------

void Client::saveObject(const QByteArray &local)
{
    // Saves the object in the given local. The status is kept on the server in CacheConnectSaving,
    // so that its text can be asked for if needed.
    x("s CacheConnectSaving=" + local + ".%Save()");
    // A status of success begins with 1. Otherwise the exception's text is the fixed words, the
    // local and the server's message, for example "Cannot save object with reference
    // CClassSampleaAddressERROR #5001: disk full".
    if (!r("CacheConnectSaving").startsWith('1'))
        throw Refused("Cannot save object with reference " + local + r("$system.Status.GetErrorText(CacheConnectSaving)"));
}

// Closes the object in the given local and checks the status as saveObject does. From major 5 on
// the local is then also set to an empty value.
void Client::closeObject(const QByteArray &local)
{
    x("s CacheConnectClosing=" + local + ".%Close()");
    if (!r("CacheConnectClosing").startsWith('1'))
        throw Refused("Cannot close object with reference " + local
                      + r("$system.Status.GetErrorText(CacheConnectClosing)"));
    if (FMajor >= 5)
        w(local, "");
}

// Joins the parts of a member's id: Sample.Person and Name give "Sample.Person:Name" from major 4
// on, while Person and Name give "Person.Name" on generation 3. An empty last part leaves the
// separator at the end. Quotes are already doubled in the result, so it can go straight into a
// literal and mustn't pass through q again.
QByteArray Client::id(const QList<QByteArray> &parts) const
{
    QByteArray out;
    for (const QByteArray &p : parts) {
        if (!out.isEmpty())
            out += FMajor >= 4 ? ':' : '.';
        out += p;
    }
    return q(out);
}

void Client::saveMember(const QByteArray &v, const QByteArray &kind, const Node &m, const QByteArray &cls)
{
    // Tells the families apart by number and not by major: 3 and 4.1 use the older member classes,
    // while 4.2 and 5 use those of %Dictionary. The class object that the member goes into still
    // follows the major number.
    const bool legacy = FNumber < 42;
    // Creates the new member in the shared local, in the class that fits the generation. The id
    // has to be quoted already, as id() returns it.
    auto create = [&](const QByteArray &legacyClass, const QByteArray &dictClass, const QByteArray &memberId) {
        x("s " + M + "=##class(" + (legacy ? legacyClass : dictClass) + ").%New(\"" + memberId + "\")");
    };
    auto params = [&](bool skipEmpty) {
        for (const QByteArray &line : m.params) {
            // Only the first equals sign separates name and value, so a value may contain further
            // ones. In SetAt the value comes first and the key second.
            const qsizetype eq = line.indexOf('=');
            const QByteArray name = line.left(eq), value = line.mid(eq + 1);
            if (skipEmpty && name.isEmpty())
                continue;
            x("d " + M + ".Parameters.SetAt(\"" + q(value) + "\",\"" + q(name) + "\")");
        }
    };
    if (kind == "Properties") {
        // class, property and an empty third part: the id ends with a separator
        QByteArray memberId = id({cls, m.name});
        // For Sample.Person and Name this gives "Sample.Person:Name:", or "Person.Name." for the
        // short name on generation 3.
        memberId += FMajor >= 4 ? ':' : '.';
        create("%PropertyDefinition", "%Dictionary.PropertyDefinition", memberId);
        // Inserted before its keywords are set. The lines that follow still reach it, because the
        // collection and the local refer to the same object.
        x("d " + v + ".Properties.Insert(" + M + ')');
        x(setLine(M, {{"Type", m.get("Type")}, {"Collection", m.get("Collection")}, {"Description", m.get("Description")},
                       {"#Private", m.get("Private")}, {"#Calculated", m.get("Calculated")},
                       {"#Required", m.get("Required")}, {"#Final", m.get("Final")},
                       {"#MultiDimensional", m.get("MultiDimensional")}, {"#Transient", m.get("Transient")}},
                  false));
        // An empty initial expression isn't sent at all, so the new object keeps whatever it
        // started with.
        if (!m.get("InitialExpression").isEmpty())
            x(setLine(M, {{"InitialExpression", m.get("InitialExpression")}}, false));
        x(setLine(M, {{"SqlCollation", m.get("SqlCollation")}, {"SqlColumnNumber", m.get("SqlColumnNumber")},
                       {"SqlComputeCode", m.get("SqlComputeCode")}, {"SqlComputeOnChange", m.get("SqlComputeOnChange")},
                       {"#SqlComputed", m.get("SqlComputed")}, {"SqlFieldName", m.get("SqlFieldName")},
                       {"SqlListDelimiter", m.get("SqlListDelimiter")}, {"SqlListType", m.get("SqlListType")}},
                  false));
        // Sent only for real relationships and never to generation 3, which has no such property
        // and would answer with an error.
        if (FMajor > 3 && m.get("Relationship").toInt())
            x(setLine(M, {{"#Relationship", m.get("Relationship")}, {"Cardinality", m.get("Cardinality")},
                           {"Inverse", m.get("Inverse")}},
                      false));
        // Entries without a name are skipped for the newer classes and sent as they are to the
        // older ones.
        params(!legacy);
        if (!legacy) {
            x(setLine(M, {{"ClientName", m.get("ClientName")}, {"#NotInheritable", m.get("NotInheritable")},
                           {"#SequenceNumber", m.get("SequenceNumber")}, {"#ReadOnly", m.get("ReadOnly")}},
                      true));
            // The choice yields a copy of the list that lives as long as the loop, so a missing
            // collection is simply an empty loop. The storage code below uses the same form
            // throughout.
            for (const Node &u : m.kids.count("UDLTexts") ? m.kids.at("UDLTexts") : QList<Node>()) {
                // A second local is used here, because the shared one still holds the property
                // that the text is inserted into.
                x("s MOREFTEMPUDL=##class(%Dictionary.PropertyUDLTextDefinition).%New(\"" + id({cls, m.name, u.name})
                  + "\")");
                x("d " + M + ".UDLTexts.Insert(MOREFTEMPUDL)");
                x("s MOREFTEMPUDL.Name=\"" + q(u.name) + "\",MOREFTEMPUDL.SequenceNumber=\""
                  + n(u.get("SequenceNumber").toInt()) + "\",MOREFTEMPUDL.TextType=" + n(u.get("TextType").toInt()));
                // The lines travel inside the command text, so their quotes are doubled, unlike
                // the method code sent through w.
                x("d MOREFTEMPUDL.Content.Write(\"" + q(joinLines(u.lines)) + "\")");
                closeObject("MOREFTEMPUDL");
                // Removed after every text, so the next one starts with an unused name.
                x("k MOREFTEMPUDL");
            }
        }
    } else if (kind == "Methods") {
        const QByteArray text = joinLines(m.lines);
        if (legacy) {
            create("%MethodDefinition", "", id({cls, m.name}));
            x("d " + v + ".Methods.Insert(" + M + ')');
            x(setLine(M, {{"CodeMode", m.get("CodeMode")}, {"FormalSpec", m.get("FormalSpec")},
                           {"ReturnType", m.get("ReturnType")}, {"Description", m.get("Description")},
                           {"#Private", m.get("Private")}, {"#Final", m.get("Final")},
                           {"#ClassMethod", m.get("ClassMethod")}, {"#SQLProc", m.get("SQLProc")}},
                      false));
            // The reverse of the choice in loadMethod, except that a mode not listed here goes to
            // Code.
            const QByteArray mode = m.get("CodeMode");
            QByteArray property = "Code";
            if (mode == "call")
                property = "Call";
            else if (mode == "generator" || mode == "objectgenerator")
                property = "Generator";
            else if (mode == "expression")
                property = "Expression";
            QByteArray value = text;
            // Expressions and calls are a single line of text. The line end that joinLines added
            // is removed again, so "x*2" is stored without one.
            if (mode == "expression" || mode == "call")
                value = value.replace("\r\n", "").trimmed();
            // Sets the property directly with the text as an argument, so neither quotes nor line
            // breaks in the code need any treatment.
            w(M + '.' + property, value);
        } else {
            // The newer method is filled completely first and inserted into the class at the end,
            // the other way round from the other members.
            x("s " + M + "=##class(%Dictionary.MethodDefinition).%New(\"" + q(cls + ':' + m.name) + "\")");
            x(setLine(M, {{"CodeMode", m.get("CodeMode")}, {"FormalSpec", m.get("FormalSpec")},
                           {"ReturnType", m.get("ReturnType")}, {"Description", m.get("Description")},
                           {"#Private", m.get("Private")}, {"#Final", m.get("Final")},
                           {"#ClassMethod", m.get("ClassMethod")}, {"#SqlProc", m.get("SQLProc")}},
                      false));
            // Sends the code in pieces of 16000 bytes, each through a local that is then appended
            // to the stream. A text of 40000 bytes takes three rounds, of 16000, 16000 and 8000.
            qsizetype from = 0;
            do {
                w("TmpMethodVar", text.mid(from, 16000));
                x("d " + M + ".Implementation.Write(TmpMethodVar)");
                // The check comes after the step, so at least one round is made: a method without
                // code still gets one write with an empty piece.
                from += 16000;
            } while (from < text.size());
            x("k TmpMethodVar");
            // The procedure flag is taken from the key SQLProc, the one that loadMethod fills from
            // its first list, although the server's property is spelled SqlProc here.
            x(setLine(M, {{"GenerateAfter", m.get("GenerateAfter")}, {"#NotForProperty", m.get("NotForProperty")},
                           {"#NotInheritable", m.get("NotInheritable")}, {"SqlName", m.get("SqlName")},
                           {"PlaceAfter", m.get("PlaceAfter")}, {"Language", m.get("Language")},
                           {"ClientName", m.get("ClientName")}, {"#WebMethod", m.get("WebMethod")},
                           {"PublicList", m.get("PublicList")}, {"#Abstract", m.get("Abstract")},
                           {"ProcedureBlock", m.get("ProcedureBlock")}, {"#SequenceNumber", m.get("SequenceNumber")},
                           {"#ServerOnly", m.get("ServerOnly")}, {"SoapBindingStyle", m.get("SoapBindingStyle")},
                           {"SoapBodyUse", m.get("SoapBodyUse")}, {"#SqlProc", m.get("SQLProc")},
                           {"SoapNameSpace", m.get("SoapNameSpace")}},
                      true));
            x("d " + v + ".Methods.Insert(" + M + ')');
        }
    } else if (kind == "Parameters") {
        create("%ParameterDefinition", "%Dictionary.ParameterDefinition", id({cls, m.name}));
        x("d " + v + ".Parameters.Insert(" + M + ')');
        x(setLine(M, {{"#Final", m.get("Final")}, {"Description", m.get("Description")}, {"Default", m.get("Default")}},
                  false));
        // Type, flags, constraint and sequence number exist only in the newer class, so the older
        // generations aren't sent them.
        if (!legacy)
            x(setLine(M, {{"Type", m.get("Type")}, {"Flags", m.get("Flags")}, {"Constraint", m.get("Constraint")},
                           {"#SequenceNumber", m.get("SequenceNumber")}},
                      true));
    } else if (kind == "Queries") {
        create("%QueryDefinition", "%Dictionary.QueryDefinition", id({cls, m.name}));
        x("d " + v + ".Queries.Insert(" + M + ')');
        // Completes the four property names that differ in spelling: with the number mark in front
        // this gives #SQLProc or #SqlProc.
        const QByteArray p = legacy ? "SQL" : "Sql";
        x(setLine(M, {{"Description", m.get("Description")}, {"FormalSpec", m.get("FormalSpec")},
                       {'#' + p + "Proc", m.get("SqlProc")}, {p + "Query", m.get("SqlQuery")},
                       {'#' + p + "View", m.get("SqlView")}, {p + "ViewName", m.get("SqlViewName")},
                       {"Type", m.get("Type")}},
                  false));
        params(false);
        if (!legacy)
            x(setLine(M, {{"SqlName", m.get("SqlName")}, {"#Private", m.get("Private")}, {"#Final", m.get("Final")},
                           {"#NotInheritable", m.get("NotInheritable")}, {"#WebMethod", m.get("WebMethod")}},
                      true));
    } else if (kind == "Indices") {
        create("%IndexDefinition", "%Dictionary.IndexDefinition", id({cls, m.name}));
        x("d " + v + ".Indices.Insert(" + M + ')');
        // The older class calls the indexed properties Attributes and is told the class name as
        // well. It gets no SQL name, type, sequence number or parameters.
        if (legacy) {
            x(setLine(M, {{"Attributes", m.get("Properties")}, {"ClassName", cls}, {"Condition", m.get("Condition")},
                           {"Description", m.get("Description")}, {"Data", m.get("Data")}, {"#Extent", m.get("Extent")},
                           {"#IdKey", m.get("IdKey")}, {"#PrimaryKey", m.get("PrimaryKey")}, {"#Unique", m.get("Unique")}},
                      false));
        } else {
            x(setLine(M, {{"Description", m.get("Description")}, {"Properties", m.get("Properties")},
                           {"Condition", m.get("Condition")}, {"Data", m.get("Data")}, {"#Extent", m.get("Extent")},
                           {"#IdKey", m.get("IdKey")}, {"#PrimaryKey", m.get("PrimaryKey")},
                           {"#Unique", m.get("Unique")}, {"SqlName", m.get("SqlName")}, {"Type", m.get("Type")},
                           {"#SequenceNumber", m.get("SequenceNumber")}},
                      true));
            params(false);
        }
    } else if (kind == "ForeignKeys") {
        // Chosen by the major number and not by the family flag used for the other members, so 4.2
        // still creates the older kind of foreign key.
        x("s " + M + "=##class(" + (FMajor >= 5 ? "%Dictionary.ForeignKeyDefinition" : "%ForeignKeyDefinition")
          + ").%New(\"" + id({cls, m.name}) + "\")");
        x("d " + v + ".ForeignKeys.Insert(" + M + ')');
        // Generation 3 has no property for the referenced class, so it isn't sent there;
        // generation 4 gets it as FClass. The names used here have to match those in the load.
        if (FMajor == 3)
            x(setLine(M, {{"ClassName", cls}, {"Description", m.get("Description")}, {"Name", m.name},
                           {"OnDelete", m.get("OnDelete")}, {"OnUpdate", m.get("OnUpdate")},
                           {"Attributes", m.get("Properties")}, {"Key", m.get("ReferencedKey")},
                           {"SQLName", m.get("SqlName")}},
                      false));
        else if (FMajor == 4)
            x(setLine(M, {{"ClassName", cls}, {"Description", m.get("Description")}, {"Name", m.name},
                           {"OnDelete", m.get("OnDelete")}, {"OnUpdate", m.get("OnUpdate")},
                           {"Attributes", m.get("Properties")}, {"FClass", m.get("ReferencedClass")},
                           {"Key", m.get("ReferencedKey")}, {"SQLName", m.get("SqlName")}},
                      false));
        else
            x(setLine(M, {{"#SequenceNumber", m.get("SequenceNumber")}, {"Description", m.get("Description")},
                           {"OnDelete", m.get("OnDelete")}, {"OnUpdate", m.get("OnUpdate")},
                           {"Properties", m.get("Properties")}, {"ReferencedClass", m.get("ReferencedClass")},
                           {"ReferencedKey", m.get("ReferencedKey")}, {"SqlName", m.get("SqlName")}, {"Name", m.name}},
                      true));
    } else if (kind == "Triggers") {
        create("%TriggerDefinition", "%Dictionary.TriggerDefinition", id({cls, m.name}));
        x("d " + v + ".Triggers.Insert(" + M + ')');
        // Final and the SQL name aren't part of this line, so a trigger loses them when it is
        // saved; asSaved in the tests expects exactly that.
        QList<std::pair<QByteArray, QByteArray>> line{{"Code", m.get("Code")}, {"Description", m.get("Description")},
                                                      {"Event", m.get("Event")}, {"Order", m.get("Order")},
                                                      {"Time", m.get("Time")}};
        if (!legacy)
            line.append({"#SequenceNumber", m.get("SequenceNumber")});
        x(setLine(M, line, true));
        // Triggers are closed with a plain command whose status isn't read. The return below then
        // skips the common ending, which would close the same local a second time.
        x("d " + M + ".%Close()");
        x("k " + M);
        return;
    } else if (kind == "Projections") {
        // Written with the newer class alone. A tree loaded from an older generation has no
        // projections, so this branch isn't reached for it.
        x("s " + M + "=##class(%Dictionary.ProjectionDefinition).%New(\"" + id({cls, m.name}) + "\")");
        x("d " + v + ".Projections.Insert(" + M + ')');
        x(setLine(M, {{"Description", m.get("Description")}, {"Name", m.name}, {"#SequenceNumber", m.get("SequenceNumber")},
                       {"Type", m.get("Type")}},
                  false));
        params(false);
    } else if (kind == "UDLTexts") {
        x("s " + M + "=##class(%Dictionary.UDLTextDefinition).%New(\"" + id({cls, m.name}) + "\")");
        x("d " + v + ".UDLTexts.Insert(" + M + ')');
        // Both numbers pass through toInt, so an empty value is sent as 0 and the command stays
        // valid.
        x("s " + M + ".Name=\"" + q(m.name) + "\"," + M + ".SequenceNumber=\"" + n(m.get("SequenceNumber").toInt())
          + "\"," + M + ".TextType=" + n(m.get("TextType").toInt()));
        x("d " + M + ".Content.Write(\"" + q(joinLines(m.lines)) + "\")");
    }
    // The common ending for all kinds but triggers. The member already belongs to the class
    // object's collection; it is stored when the class is saved, not here.
    closeObject(M);
    x("k " + M);
}

// Replaces the stored class with the given tree. The order is fixed: delete, keywords, first save,
// members, second save, storages, close. The sequence isn't one unit, so an exception halfway
// leaves the class as the last successful step wrote it.
void Client::save(const Node &cls)
{
    const QByteArray name = cls.name;
    // Called without looking at the status, so deleting a class that doesn't exist yet doesn't
    // stop the save.
    x("d Delete^%apiOBJ(\"" + q(name) + "\")");
    const QByteArray v = objectVarName(name);
    if (FMajor >= 5) {
        // After the delete a new object is the usual case. If the class is still there it is
        // opened instead, since creating it under a name already taken would be refused at the
        // save.
        const bool exists = r("##class(%Dictionary.ClassDefinition).%ExistsId(\"" + q(name) + "\")") != "0";
        x("s " + v + "=##class(%Dictionary.ClassDefinition)." + (exists ? "%OpenId(\"" + q(name) + "\",0)"
                                                                         : "%New(\"" + q(name) + "\")"));
        QByteArray type;
        // A tree from an older generation has flags in place of a class type. They are tried in
        // the order serial, persistent, datatype, and only if none is set does ClassType count,
        // which is what a tree from generation 5 has.
        if (cls.get("Serial").toInt())
            type = "serial";
        else if (cls.get("Persistent").toInt())
            type = "persistent";
        else if (cls.get("Datatype").toInt())
            type = "datatype";
        else
            type = cls.get("ClassType");
        // All keywords go out in one command with the numbers quoted. The two SOAP keywords never
        // go out empty: they become "literal" and "document", and the tests have to allow for
        // that.
        x(setLine(v,
                  {{"Super", cls.get("Super")}, {"Description", cls.get("Description")}, {"#Final", cls.get("Final")},
                   {"#Abstract", cls.get("Abstract")}, {"#System", cls.get("System")},
                   {"IncludeCode", cls.get("IncludeCode")}, {"IncludeGenerator", cls.get("IncludeGenerator")},
                   {"CompileAfter", cls.get("CompileAfter")}, {"StorageStrategy", cls.get("StorageStrategy")},
                   {"SqlCategory", cls.get("SqlCategory")}, {"SqlRowIdName", cls.get("SqlRowIdName")},
                   {"#SqlRowIdPrivate", cls.get("SqlRowIdPrivate")}, {"SqlTableName", cls.get("SqlTableName")},
                   {"#DdlAllowed", cls.get("DdlAllowed")}, {"Owner", cls.get("Owner")}, {"#Hidden", cls.get("Hidden")},
                   {"ClassType", type}, {"Language", cls.get("Language")},
                   {"ClientDataType", cls.get("ClientDataType")}, {"OdbcType", cls.get("OdbcType")},
                   {"SqlRoutinePrefix", cls.get("SqlRoutinePrefix")}, {"ViewQuery", cls.get("ViewQuery")},
                   {"ProcedureBlock", cls.get("ProcedureBlock")},
                   {"#ClassDefinitionError", cls.get("ClassDefinitionError")}, {"Import", cls.get("Import")},
                   {"ModificationAuxiliary", cls.get("ModificationAuxiliary")}, {"#NoContext", cls.get("NoContext")},
                   {"PropertyClass", cls.get("PropertyClass")}, {"#Dynamic", cls.get("Dynamic")},
                   {"SoapBodyUse", cls.get("SoapBodyUse").isEmpty() ? "literal" : cls.get("SoapBodyUse")},
                   {"SoapBindingStyle", cls.get("SoapBindingStyle").isEmpty() ? "document" : cls.get("SoapBindingStyle")}},
                  true));
    } else {
        // Used for 4.2 as well, whose members are saved through the newer family further down.
        x("s " + v + "=##class(%ClassDefinition).%New(\"" + q(name) + "\")");
        x(setLine(v,
                  {{"Super", cls.get("Super")}, {"#Persistent", cls.get("Persistent")}, {"#Serial", cls.get("Serial")},
                   {"IncludeCode", cls.get("IncludeCode")}, {"IncludeGenerator", cls.get("IncludeGenerator")},
                   {"CompileAfter", cls.get("CompileAfter")}, {"Description", cls.get("Description")},
                   {"#Abstract", cls.get("Abstract")}, {"#Datatype", cls.get("Datatype")}, {"#Final", cls.get("Final")},
                   {"#System", cls.get("System")}, {"StorageStrategy", cls.get("StorageStrategy")}},
                  false));
        x(setLine(v,
                  {{"SqlCategory", cls.get("SqlCategory")}, {"SqlRowIdName", cls.get("SqlRowIdName")},
                   {"#SqlRowIdPrivate", cls.get("SqlRowIdPrivate")}, {"SqlTableName", cls.get("SqlTableName")},
                   {"#DDLAllowed", cls.get("DdlAllowed")}},
                  false));
        x(setLine(v, {{"Owner", cls.get("Owner")}}, false));
    }
    // The first save stores the class with its keywords alone, before a member is added. The
    // second, after the loop, stores the members that the loop inserted.
    saveObject(v);
    // The order is set by this list and not by the tree, so the command sequence is the same
    // whatever order the tree was filled in. Storages are missing here because they have their own
    // routine.
    for (const char *kind : {"Projections", "UDLTexts", "Properties", "Methods", "Parameters", "Queries", "Indices",
                             "ForeignKeys", "Triggers"}) {
        auto it = cls.kids.find(kind);
        if (it == cls.kids.end())
            continue;
        for (const Node &m : it->second)
            saveMember(v, kind, m, name);
    }
    saveObject(v);
    // Runs after the class and its members have been stored. No save of the class object follows;
    // each storage is saved by a command of its own.
    saveStorages(v, cls);
    closeObject(v);
}

// Writes all storages of the class through the class object in v, which must still be open.
// Numbers below 42 save every part separately, while the newer writer builds the storage in memory
// and then saves it together with its data and indices.
void Client::saveStorages(const QByteArray &v, const Node &cls)
{
    const QByteArray c = cls.name;
    // Empties the collection in the class object even when the tree has no storages, so that the
    // inserts below start from nothing.
    x("d " + v + ".Storages.Clear()");
    auto it = cls.kids.find("Storages");
    if (it == cls.kids.end())
        return;
    int p = 0;
    for (const Node &st : it->second) {
        ++p;
        const QByteArray S = "CClassStorage";
        // A state names one of the storage's data definitions, so it is sent only if the tree has
        // some.
        const QByteArray state = st.kids.count("Data") ? st.get("State") : QByteArray();
        if (FNumber < 42) {
            x("s " + S + "=##class(%StorageDefinition).%New(\"" + id({c, st.name}) + "\")");
            x(setLine(S, {{"DataLocation", st.get("DataLocation")}, {"DefaultData", st.get("DefaultData")},
                          {"Description", st.get("Description")}, {"IdLocation", st.get("IdLocation")},
                          {"IndexLocation", st.get("IndexLocation")}, {"Name", st.name}, {"Type", st.get("Type")}},
                      false));
            // A second line that repeats the locations and adds the state, here under its older
            // name StateSerial.
            x(setLine(S, {{"DataLocation", st.get("DataLocation")}, {"DefaultData", st.get("DefaultData")},
                          {"Description", st.get("Description")}, {"IdLocation", st.get("IdLocation")},
                          {"IndexLocation", st.get("IndexLocation")}, {"StateSerial", state}, {"Type", st.get("Type")}},
                      false));
            // The storage is saved here, before its data, values and indices, whose ids all begin
            // with the class and this storage.
            x("d " + S + ".%Save()");
            // Looks only at the end of the type, so a name with a package in front matches too.
            // saveSql then continues with the storage held in the same server local.
            if (st.get("Type").endsWith("CacheSQLStorage"))
                saveSql(c, st);
            int d = 0;
            for (const Node &data : st.kids.count("Data") ? st.kids.at("Data") : QList<Node>()) {
                ++d;
                x("s CClassStorageData=##class(%StorageDataDefinition).%New(\"" + id({c, st.name, data.name}) + "\")");
                x(setLine("CClassStorageData", {{"Location", data.get("Location")}, {"Structure", data.get("Structure")},
                                                {"Subscript", data.get("Subscript")}, {"Type", data.get("Type")},
                                                {"Value", data.get("Value")}},
                          false));
                for (const Node &value : data.kids.count("Values") ? data.kids.at("Values") : QList<Node>()) {
                    // The older writer doesn't store the value that stands for the class name. A
                    // copy made this way lacks it, and withoutClassNameValues in the tests removes
                    // it from the expected tree.
                    if (value.get("Value") == "%%CLASSNAME")
                        continue;
                    x("s CClassStorageDataValue=##class(%StorageDataValueDefinition).%New(\""
                      + id({c, st.name, data.name, value.name}) + "\")");
                    x(setLine("CClassStorageDataValue", {{"Value", value.get("Value")}}, false));
                    // The shared local only takes the result of the insert here; no member is
                    // being worked on in it at this point.
                    x("s " + M + "=CClassStorageData.ValueList.Insert(CClassStorageDataValue)");
                    x("d CClassStorageDataValue.%Save()");
                    x("d CClassStorageDataValue.%Close()");
                }
                // InsertAt takes a position counted from 1, hence the counter raised at the start
                // of each turn.
                x("d " + S + ".DataDefinitions.InsertAt(CClassStorageData," + n(d) + ')');
                x("d CClassStorageData.%Save()");
                x("d CClassStorageData.%Close()");
            }
            int xi = 0;
            for (const Node &index : st.kids.count("Indices") ? st.kids.at("Indices") : QList<Node>()) {
                ++xi;
                x("s CClassStorageIndex=##class(%StorageIndexDefinition).%New(\"" + id({c, st.name, index.name}) + "\")");
                x(setLine("CClassStorageIndex", {{"IndexLocation", index.get("Location")}}, false));
                x("d " + S + ".IndexDefinitions.InsertAt(CClassStorageIndex," + n(xi) + ')');
                x("d CClassStorageIndex.%Save()");
                x("d CClassStorageIndex.%Close()");
            }
            // The position is the storage's place in the tree, so the order of the storages is
            // kept.
            x("d " + v + ".Storages.InsertAt(" + S + ',' + n(p) + ')');
            x("d " + S + ".%Close()");
        } else {
            x("s " + S + "=##class(%Dictionary.StorageDefinition).%New(\"" + id({c, st.name}) + "\")");
            x(setLine(S, {{"DataLocation", st.get("DataLocation")}, {"DefaultData", st.get("DefaultData")},
                          {"Description", st.get("Description")}, {"IdLocation", st.get("IdLocation")},
                          {"IndexLocation", st.get("IndexLocation")}, {"Name", st.name}, {"Type", st.get("Type")},
                          {"StreamLocation", st.get("StreamLocation")}},
                      false));
            // From 4.2 on the state is called State. This second line holds the properties that
            // the older storage class isn't sent.
            x(setLine(S, {{"State", state}, {"#Final", st.get("Final")}, {"IdExpression", st.get("IdExpression")},
                          {"SqlChildSub", st.get("SqlChildSub")}, {"SqlIdExpression", st.get("SqlIdExpression")},
                          {"SqlRowIdName", st.get("SqlRowIdName")}, {"SqlRowIdProperty", st.get("SqlRowIdProperty")},
                          {"SqlTableNumber", st.get("SqlTableNumber")}, {"#SequenceNumber", st.get("SequenceNumber")}},
                      true));
            if (st.get("Type").endsWith("CacheSQLStorage"))
                saveSql(c, st);
            for (const Node &data : st.kids.count("Data") ? st.kids.at("Data") : QList<Node>()) {
                // A tree from an older generation has its attribute in Value, so that is used when
                // Attribute is empty.
                const QByteArray attribute = data.get("Attribute").isEmpty() ? data.get("Value") : data.get("Attribute");
                // An empty structure is sent as "listnode", which asSaved adds to the expected
                // tree for 42 and up.
                const QByteArray structure = data.get("Structure").isEmpty() ? QByteArray("listnode") : data.get("Structure");
                x("s CClassStorageData=##class(%Dictionary.StorageDataDefinition).%New(\"" + id({c, st.name, data.name})
                  + "\")");
                x(setLine("CClassStorageData", {{"Structure", structure}, {"Subscript", data.get("Subscript")},
                                                {"Attribute", attribute}},
                          false));
                for (const Node &value : data.kids.count("Values") ? data.kids.at("Values") : QList<Node>()) {
                    x("s CClassStorageDataValue=##class(%Dictionary.StorageDataValueDefinition).%New(\""
                      + id({c, st.name, data.name, value.name}) + "\")");
                    x(setLine("CClassStorageDataValue", {{"Value", value.get("Value")}, {"Name", value.name}}, false));
                    // Only inserted and closed, without a save of its own: the value is stored
                    // with the storage at the end. Here the class-name value is sent like any
                    // other.
                    x("d CClassStorageData.Values.Insert(CClassStorageDataValue)");
                    x("d CClassStorageDataValue.%Close()");
                }
                x("d " + S + ".Data.Insert(CClassStorageData)");
                x("d CClassStorageData.%Close()");
            }
            for (const Node &index : st.kids.count("Indices") ? st.kids.at("Indices") : QList<Node>()) {
                x("s CClassStorageIndex=##class(%Dictionary.StorageIndexDefinition).%New(\""
                  + id({c, st.name, index.name}) + "\")");
                x(setLine("CClassStorageIndex", {{"Location", index.get("Location")}}, false));
                x("d " + S + ".Indices.Insert(CClassStorageIndex)");
                x("d CClassStorageIndex.%Close()");
            }
            // This single save writes the storage with the data definitions, values and indices
            // inserted above, which is why it has to come after those loops.
            x("d " + S + ".%Save()");
            x("d " + v + ".Storages.Insert(" + S + ')');
            x("d " + S + ".%Close()");
        }
    }
}

// Writes the SQL part of one storage. It works on the storage object that saveStorages has left in
// the server local CClassStorage, so it can't be called on its own.
void Client::saveSql(const QByteArray &c, const Node &st)
{
    const QByteArray S = "CClassStorage";
    // A storage without an SQL entry gives an empty node. On older servers the binding is then
    // still created, with empty fields and no maps.
    const Node sql = st.kids.count("SQL") && !st.kids.at("SQL").isEmpty() ? st.kids.at("SQL").front() : Node();
    // Decided by the major number, so 4.2 uses the older SQL classes and the binding here,
    // although its storage object is of the newer family.
    const bool dict = FMajor >= 5;
    if (dict) {
        x("d " + S + ".SQLMaps.Clear()");
    } else {
        x("s CClassSQLStorage=##class(%StorageSQLDefinition).%New(\"" + id({c, st.name}) + "\")");
        x(setLine("CClassSQLStorage", {{"Global", sql.get("Global")}, {"IdExpression", sql.get("IdExpression")},
                                       {"NodeStructure", sql.get("NodeStructure")}, {"RowIdName", sql.get("RowIdName")},
                                       {"TableNumber", sql.get("TableNumber")}, {"StorageType", st.get("Type")}},
                  false));
        // The binding is saved first and then attached to the storage. Its type comes from the
        // storage, because the load doesn't keep one for the binding.
        saveObject("CClassSQLStorage");
        x("s " + S + ".SQLBinding=CClassSQLStorage");
    }
    const QByteArray Mp = "CClassStorageSqlMap";
    for (const Node &map : sql.kids.count("Maps") ? sql.kids.at("Maps") : QList<Node>()) {
        if (dict) {
            // The id names only class and storage; the map's own name is set as a property
            // together with the other fields.
            x("s " + Mp + "=##class(%Dictionary.StorageSQLMapDefinition).%New(\"" + id({c, st.name}) + "\")");
            x("d " + S + ".SQLMaps.Insert(" + Mp + ')');
            x(setLine(Mp, {{"Condition", map.get("Condition")}, {"ConditionFields", map.get("ConditionFields")},
                           {"#ConditionalWithHostVars", map.get("ConditionalWithHostVars")}, {"Global", map.get("Global")},
                           {"PopulationPct", map.get("PopulationPct")}, {"PopulationType", map.get("PopulationType")},
                           {"RowReference", map.get("RowReference")}, {"Structure", map.get("Structure")},
                           {"Type", map.get("Type")}, {"Name", map.name}},
                      true));
        } else {
            // In the older family the id includes the map's name, and the map isn't inserted
            // anywhere: the id alone says where it belongs. The same is true of its data, row id
            // parts and subscripts below.
            x("s " + Mp + "=##class(%StorageSQLMapDefinition).%New(\"" + id({c, st.name, map.name}) + "\")");
            x(setLine(Mp, {{"Global", map.get("Global")}, {"PopulationPct", map.get("PopulationPct")},
                           {"PopulationType", map.get("PopulationType")}, {"Structure", map.get("Structure")},
                           {"Type", map.get("Type")}},
                      false));
        }
        // The map is saved before its parts, which are each saved on their own under ids that
        // contain the map's name.
        saveObject(Mp);
        for (const Node &d : map.kids.count("Data") ? map.kids.at("Data") : QList<Node>()) {
            x("s CClassStorageSqlMapData=##class(" + QByteArray(dict ? "%Dictionary.StorageSQLMapDataDefinition"
                                                                      : "%StorageSQLMapDataDefinition")
              + ").%New(\"" + id({c, st.name, map.name, d.name}) + "\")");
            // Only the newer family has the part inserted into its map; it is saved by itself in
            // both.
            if (dict)
                x("d " + Mp + ".Data.Insert(CClassStorageSqlMapData)");
            x(setLine("CClassStorageSqlMapData", {{"Delimiter", d.get("Delimiter")}, {"Node", d.get("Node")},
                                                  {"Piece", d.get("Piece")}, {"RetrievalCode", d.get("RetrievalCode")}},
                      false));
            saveObject("CClassStorageSqlMapData");
            closeObject("CClassStorageSqlMapData");
        }
        for (const Node &rw : map.kids.count("RowIdSpecs") ? map.kids.at("RowIdSpecs") : QList<Node>()) {
            x("s CClassStorageSqlMapRow=##class(" + QByteArray(dict ? "%Dictionary.StorageSQLMapRowIdSpecDefinition"
                                                                     : "%StorageSQLMapRowIdSpecDefinition")
              + ").%New(\"" + id({c, st.name, map.name, rw.name}) + "\")");
            if (dict)
                x("d " + Mp + ".RowIdSpecs.Insert(CClassStorageSqlMapRow)");
            x(setLine("CClassStorageSqlMapRow", {{"Expression", rw.get("Expression")}, {"Field", rw.get("Field")}}, false));
            saveObject("CClassStorageSqlMapRow");
            closeObject("CClassStorageSqlMapRow");
        }
        for (const Node &sub : map.kids.count("Subscripts") ? map.kids.at("Subscripts") : QList<Node>()) {
            const QByteArray Sb = "CClassStorageSqlMapSub";
            x("s " + Sb + "=##class(" + QByteArray(dict ? "%Dictionary.StorageSQLMapSubDefinition"
                                                        : "%StorageSQLMapSubscriptDefinition")
              + ").%New(\"" + id({c, st.name, map.name, sub.name}) + "\")");
            if (dict)
                x("d " + Mp + ".Subscripts.Insert(" + Sb + ')');
            x(setLine(Sb, {{"AccessType", sub.get("AccessType")}, {"Delimiter", sub.get("Delimiter")},
                           {"Expression", sub.get("Expression")}, {"NextCode", sub.get("NextCode")},
                           {"StartValue", sub.get("StartValue")}, {"StopExpression", sub.get("StopExpression")},
                           {"StopValue", sub.get("StopValue")}},
                      false));
            // Three properties that the load also reads from the newer family alone.
            if (dict)
                x(setLine(Sb, {{"DataAccess", sub.get("DataAccess")}, {"LoopInitValue", sub.get("LoopInitValue")},
                               {"NullMarker", sub.get("NullMarker")}},
                          false));
            for (const Node &cond : sub.kids.count("InvalidConditions") ? sub.kids.at("InvalidConditions") : QList<Node>()) {
                const QByteArray C = "CClassStorageSqlMapInvCondSub";
                // The longest kind of id, with five parts: class, storage, map, subscript and
                // condition.
                const QByteArray condId = id({c, st.name, map.name, sub.name, cond.name});
                if (dict) {
                    x("s " + C + "=##class(%Dictionary.StorageSQLMapSubInvalidconditionDefinition).%New(\"" + condId + "\")");
                    x("d " + Sb + ".Invalidconditions.Insert(" + C + ')');
                    x(setLine(C, {{"Expression", cond.get("Expression")}, {"Name", cond.name}}, false));
                } else {
                    x("s " + C + "=##class(%StorageSQLMapSubInvCondDef).%New(\"" + condId + "\")");
                    // The older condition gets its name from the id, so only the expression is
                    // set.
                    x(setLine(C, {{"Expression", cond.get("Expression")}}, false));
                }
                saveObject(C);
                closeObject(C);
            }
            // Access variables from a newer tree are left out when it is saved to an older server,
            // which isn't asked for them on loading either.
            if (dict) {
                for (const Node &var : sub.kids.count("AccessVars") ? sub.kids.at("AccessVars") : QList<Node>()) {
                    const QByteArray A = "CClassStorageSqlMapAccVarsSub";
                    x("s " + A + "=##class(%Dictionary.StorageSQLMapSubAccessvarDefinition).%New(\""
                      + id({c, st.name, map.name, sub.name, var.name}) + "\")");
                    x("d " + Sb + ".Accessvars.Insert(" + A + ')');
                    x(setLine(A, {{"Code", var.get("Code")}, {"Name", var.name}, {"Variable", var.get("Variable")}}, false));
                    saveObject(A);
                    closeObject(A);
                }
            }
            // The subscript is saved after its conditions and access variables, while its local
            // still holds it, and is then closed.
            saveObject(Sb);
            closeObject(Sb);
        }
        // Saved a second time, now that all its parts are in place, and closed so that the next
        // map can use the same local.
        saveObject(Mp);
        closeObject(Mp);
    }
}

} // namespace dictwire
