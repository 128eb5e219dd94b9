// Saving a class definition into the server's class dictionary, and deleting it.
//
// The save builds the whole definition in server objects first and stores it with one %Save of
// the class object at the end; nothing is written to the dictionary before that. The definition
// already stored under the name is opened and its member lists emptied rather than deleted up
// front, so a save that stops part-way (a server error, a refused status) leaves the stored class
// exactly as it was, and the in-memory class keeps Modified and OldName for a second attempt.

#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/classloadrequests.h"
#include "ide/classmodel/classsave.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"

#include <cmath>

using classload::fill;

namespace classsave {

QByteArray text(const QString &value) { return doubleQuotes(toServer(value)); }
QByteArray flag(bool value) { return value ? QByteArrayLiteral("1") : QByteArrayLiteral("0"); }
QByteArray number(qint64 value) { return QByteArray::number(value); }

QString joinedLines(const QStringList &lines)
{
    QString joined;
    for (const QString &line : lines) {
        joined += line;
        joined += QLatin1String("\r\n");
    }
    return joined;
}

QByteArray PropertyUDLTextLocal() { return QByteArrayLiteral("MOREFTEMPUDL"); }

void Writer::run(const char *tmpl, std::initializer_list<QByteArray> args)
{
    FConnection.Execute(fill(tmpl, args));
}

void Writer::set(const char *tmpl, const QByteArray &local, std::initializer_list<QByteArray> values)
{
    QList<QByteArray> args;
    for (const QByteArray &value : values) {
        args.append(local);
        args.append(value);
    }
    // The arguments are only known here, so the template is expanded in place (as fill does).
    QByteArray line;
    const QByteArray t(tmpl);
    qsizetype next = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char c = t.at(i);
        if (c == '%' && i + 1 < t.size()) {
            const char k = t.at(i + 1);
            if (k == '%') {
                line += '%';
                ++i;
                continue;
            }
            if (k == 's' || k == 'd') {
                line += next < args.size() ? args.at(next) : QByteArray();
                ++next;
                ++i;
                continue;
            }
        }
        line += c;
    }
    FConnection.Execute(line);
}

void Writer::insert(const QByteArray &parent, const char *collection, const QByteArray &child, int position)
{
    const QByteArray status = CacheConnectSavingLocal();
    if (position > 0)
        run("s %s=%s.%s.InsertAt(%s,%d)", {status, parent, QByteArray(collection), child, number(position)});
    else
        run("s %s=%s.%s.Insert(%s)", {status, parent, QByteArray(collection), child});
    if (FConnection.Eval(status).startsWith('1'))
        return;
    // An insert the server refuses would otherwise drop the member from the saved class without
    // a word.
    const QByteArray error = FConnection.Eval(fill("$system.Status.GetErrorText(%s)", {status}));
    throw EDravexUserError(fromServer(fill("Cannot insert object with reference %s%s", {child, error})));
}

void Writer::parameters(const QByteArray &local, const QStringList &lines)
{
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (name.isEmpty())
            continue;
        run("d %s.Parameters.SetAt(\"%s\",\"%s\")", {local, text(value), text(name)});
    }
}

void Writer::closeAndKill(const QByteArray &local)
{
    FClass.CloseServerObject(local);
    FConnection.KillLocal(local);
}

} // namespace classsave

using namespace classsave;
using classload::killQuietly;
using classload::percentOf;

namespace {

QString classTypeOf(const TCacheClass &c)
{
    if (c.Serial)
        return QStringLiteral("serial");
    if (c.Persistent)
        return QStringLiteral("persistent");
    if (c.Datatype)
        return QStringLiteral("datatype");
    if (c.View)
        return QStringLiteral("view");
    if (c.StreamType)
        return QStringLiteral("stream");
    return QString();
}

} // namespace

bool TCacheClass::SaveClassToServer()
{
    TMConnect &c = connection();
    Writer w(*this, c);
    const int major = ServerMajorVersion();
    const bool dictionaryClass = major >= 5;

    if (IsForm)
        WriteDesignDefinition();

    const QString name = ClassName();
    const QByteArray quotedName = text(name);
    const QByteArray v = toServer(ObjectVarName());

    // A class renamed onto the name of another stored class would otherwise take over that
    // class's definition; it is refused, and nothing on the server changes.
    const bool renamed = !OldName.isEmpty()
        && ClassNameForServer(OldName, major) != ClassNameForServer(name, major);
    const bool exists = c.Eval(fill(dictionaryClass ? "##class(%%Dictionary.ClassDefinition).%%ExistsId(\"%s\")"
                                                    : "##class(%%ClassDefinition).%%ExistsId(\"%s\")",
                                    {quotedName}))
        != "0";
    if (renamed && exists)
        throw EDravexUserError(QStringLiteral("Class '%1' already exists on the server").arg(name));

    const bool projections = dictionaryClass;
    int total = Properties.Count() + Methods.Count() + Parameters.Count() + Queries.Count() + Indices.Count()
        + ForeignKeys.Count() + Triggers.Count() + 2;
    if (projections)
        total += Projections.Count() + UDLTexts.Count();
    int done = 0;
    auto step = [&] {
        ++done;
        DoProgress(SavingClassMessage(), percentOf(done, total));
    };

    try {
        // The class object: the stored definition, emptied of its members, or a new one.
        if (exists) {
            w.run(dictionaryClass ? "s %s=##class(%%Dictionary.ClassDefinition).%%OpenId(\"%s\",0)"
                                  : "s %s=##class(%%ClassDefinition).%%OpenId(\"%s\")",
                  {v, quotedName});
            const char *lists[] = {"Properties", "Methods", "Parameters", "Queries", "Indices",
                                   "ForeignKeys", "Triggers", "Projections", "UDLTexts"};
            for (const char *list : lists) {
                if (!projections && (qstrcmp(list, "Projections") == 0 || qstrcmp(list, "UDLTexts") == 0))
                    continue;
                w.run("d %s.%s.Clear()", {v, QByteArray(list)});
            }
        } else {
            w.run(dictionaryClass ? "s %s=##class(%%Dictionary.ClassDefinition).%%New(\"%s\")"
                                  : "s %s=##class(%%ClassDefinition).%%New(\"%s\")",
                  {v, quotedName});
        }

        if (dictionaryClass) {
            w.set("s %s.Super=\"%s\",%s.Description=\"%s\",%s.Final=\"%d\",%s.Abstract=\"%d\",%s.System=\"%d\","
                  "%s.IncludeCode=\"%s\",%s.IncludeGenerator=\"%s\",%s.CompileAfter=\"%s\",%s.StorageStrategy=\"%s\","
                  "%s.SqlCategory=\"%s\",%s.SqlRowIdName=\"%s\",%s.SqlRowIdPrivate=\"%d\",%s.SqlTableName=\"%s\","
                  "%s.DdlAllowed=\"%d\",%s.Owner=\"%s\",%s.Hidden=\"%d\",%s.ClassType=\"%s\",%s.Language=\"%s\","
                  "%s.ClientDataType=\"%s\",%s.OdbcType=\"%s\",%s.SqlRoutinePrefix=\"%s\",%s.ViewQuery=\"%s\","
                  "%s.ProcedureBlock=\"%s\",%s.ClassDefinitionError=\"%d\",%s.Import=\"%s\","
                  "%s.ModificationAuxiliary=\"%s\",%s.NoContext=\"%d\",%s.PropertyClass=\"%s\",%s.Dynamic=\"%d\","
                  "%s.SoapBodyUse=\"%s\",%s.SoapBindingStyle=\"%s\"",
                  v,
                  {text(Super), text(Description), flag(Final), flag(Abstract), flag(System), text(IncludeCode),
                   text(IncludeGenerator), text(CompileAfter), text(StorageStrategy), text(SqlCategory),
                   text(SqlRowIdName), flag(SqlRowIdPrivate), text(SqlTableName), flag(DdlAllowed), text(Owner),
                   flag(Hidden), text(classTypeOf(*this)), text(Language), text(ClientDataType), text(OdbcType),
                   text(SqlRoutinePrefix), text(ViewQuery), text(OptionalFlagText(ProcedureBlock)), flag(ClassDefinitionError),
                   text(Import), text(ModificationAuxiliary), flag(NoContext), text(PropertyClass), flag(Dynamic),
                   text(SoapBodyUse.isEmpty() ? QStringLiteral("literal") : SoapBodyUse),
                   text(SoapBindingStyle.isEmpty() ? QStringLiteral("document") : SoapBindingStyle)});
        } else {
            w.set("s %s.Super=\"%s\",%s.Persistent=%d,%s.Serial=%d,%s.IncludeCode=\"%s\",%s.IncludeGenerator=\"%s\","
                  "%s.CompileAfter=\"%s\",%s.Description=\"%s\",%s.Abstract=%d,%s.Datatype=%d,%s.Final=%d,"
                  "%s.System=%d,%s.StorageStrategy=\"%s\"",
                  v,
                  {text(Super), flag(Persistent), flag(Serial), text(IncludeCode), text(IncludeGenerator),
                   text(CompileAfter), text(Description), flag(Abstract), flag(Datatype), flag(Final), flag(System),
                   text(StorageStrategy)});
            w.set("s %s.SqlCategory=\"%s\",%s.SqlRowIdName=\"%s\",%s.SqlRowIdPrivate=%d,%s.SqlTableName=\"%s\","
                  "%s.DDLAllowed=%d",
                  v, {text(SqlCategory), text(SqlRowIdName), flag(SqlRowIdPrivate), text(SqlTableName), flag(DdlAllowed)});
            // The load reads Hidden from the older class too; without it a save would drop it.
            w.set("s %s.Owner=\"%s\",%s.Hidden=%d", v, {text(Owner), flag(Hidden)});
        }
        step();

        // Projections and class UDL texts live only in the newer class object; the older one has
        // no lists for them.
        if (projections) {
            for (const TCacheProjection &p : Projections) {
                SaveProjection(v, p);
                step();
            }
            for (const TCacheUDLTextDefinition &t : UDLTexts) {
                SaveUDLText(v, t);
                step();
            }
        }
        for (const TCacheProperty &p : Properties) {
            SaveProperty(v, p);
            step();
        }
        for (const TCacheMethod &m : Methods) {
            SaveMethod(v, m);
            step();
        }
        for (const TCacheParameter &p : Parameters) {
            SaveParameter(v, p);
            step();
        }
        for (const TCacheQuery &q : Queries) {
            SaveQuery(v, q);
            step();
        }
        for (const TCacheIndex &x : Indices) {
            SaveIndex(v, x);
            step();
        }
        for (const TForeignKey &k : ForeignKeys) {
            SaveForeignKey(v, k);
            step();
        }
        for (const TCacheTrigger &t : Triggers) {
            SaveTrigger(v, t);
            step();
        }

        SaveStorages(v, Storages);

        // The one write: keywords, members and storages replace the stored definition together.
        SaveServerObject(v);
        step();

        // A renamed class's old definition goes only once the new one is stored.
        if (renamed)
            w.run("d Delete^%%apiOBJ(\"%s\")", {text(OldName)});

        CloseServerObject(v);
    } catch (...) {
        // The objects built so far are dropped with their locals; the stored class is untouched.
        killQuietly(c, {MOREFTEMPLocal(), PropertyUDLTextLocal(), QByteArrayLiteral("TmpMethodVar"), v});
        throw;
    }

    Modified = false;
    ExistsOnServer = true;
    OldName = ClassName();
    return true;
}

void TCacheClass::DeleteFromServer(bool withResources)
{
    if (IsFormClass() && withResources) {
        DeleteClassBlobs();
        DeleteBlobByName(ClassName());
    }
    const QString name = !OldName.isEmpty() && OldName != ClassName() ? OldName : ClassName();
    connection().Execute(fill("d Delete^%%apiOBJ(\"%s\")", {text(name)}));
    ExistsOnServer = false;
}

void TCacheClass::DeleteClassBlobs()
{
    TMConnect &c = connection();
    const QString base = !OldName.isEmpty() && OldName != ClassName() ? OldName : ClassName();
    const QString prefix = base + QLatin1Char('.');
    QStringList found;
    QString last = prefix;
    for (;;) {
        const QString next = fromServer(c.Eval(fill("$o(^BLOB(\"%s\"))", {text(last)})));
        // An empty answer ends the walk too; it does not begin with the prefix.
        if (!next.startsWith(prefix) || next == last)
            break;
        found.append(next);
        last = next;
    }
    for (const QString &name : found)
        DeleteBlobByName(name);
}

void TCacheClass::DeleteBlobByName(const QString &name)
{
    TMConnect &c = connection();
    bool ok = false;
    const int id = c.Eval(fill("$o(^BLOB(\"%s\",\"\"))", {text(name)})).trimmed().toInt(&ok);
    if (!ok || id == -1)
        return;
    c.DeleteBlob(id);
}
