#include "ide/interchange/wizards/shellservices.h"

#include "core/classnames.h"
#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/classundo.h"
#include "ide/interchange/cdlparser.h"
#include "ide/interchange/wizards/compileoptionsform.h"

#include <QFile>
#include <QFileInfo>

bool TProjectShellServices::PrepareExportFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists() || (info.permissions() & QFileDevice::WriteOwner))
        return true;
    if (MessageDlgCentered(QStringLiteral("File '%1' marked as\r\nread-only. Overwrite it anyway?").arg(fileName),
                           mtConfirmation, mbYesNo, QStringLiteral("Korvel Studio"))
        != mrYes)
        return false;
    return QFile::setPermissions(fileName, info.permissions() | QFileDevice::WriteOwner);
}

bool TProjectShellServices::RoutineExists(const QString &routineName)
{
    const qsizetype dot = routineName.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : routineName.mid(dot);
    const char *global = ext == QLatin1String(".INC")   ? "rINC"
                         : ext == QLatin1String(".MAC") ? "rMAC"
                         : (ext == QLatin1String(".INT") || ext == QLatin1String(".BAS")) ? "ROUTINE"
                                                                                            : nullptr;
    if (!global)
        return false;
    const QByteArray answer = FConnection->Eval("$d(^" + QByteArray(global) + "(\""
                                                + doubleQuotes(toServer(routineName.left(dot))) + "\"))");
    return answer != "0";
}

TServerClassCache::TServerClassCache(TMConnect *connection, TVRegistry *settings)
    : FConnection(connection), FSettings(settings)
{
}

TServerClassCache::~TServerClassCache() = default;

QString TServerClassCache::serverName(const QString &className)
{
    if (className.compare(QLatin1String("%Library.CacheString"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("%String");
    return ClassNameForServer(className, FConnection->ServerVersion());
}

TCacheClass *TServerClassCache::FindClass(const QString &className)
{
    const QString name = serverName(className);
    if (auto it = FClasses.find(name); it != FClasses.end())
        return it->second.get();
    auto cls = std::make_unique<TCacheClass>();
    cls->SetClassName(name);
    cls->Connection = FConnection;
    try {
        cls->LoadClassFromServer(false);
    } catch (const ECacheObjectError &) {
        return nullptr; // the server has no such class
    }
    cls->ExistsOnServer = true;
    return FClasses.emplace(name, std::move(cls)).first->second.get();
}

void TServerClassCache::OpenServerClass(const QString &className, bool withSuperclasses)
{
    TCacheClass *cls = FindClass(className);
    if (!cls)
        throw EDravexUserError(QStringLiteral("Class '%1' not found").arg(serverName(className)));
    if (!cls->Loaded)
        cls->LoadClassFromServer(false);
    if (withSuperclasses) {
        for (const QString &super : cls->Super.split(QLatin1Char(','), Qt::SkipEmptyParts))
            OpenServerClass(super.trimmed(), false);
    }
}

TCacheClass *TServerClassCache::CreateClass(const QString &className)
{
    const QString name = serverName(className);
    if (FindClass(name))
        throw EDravexUserError(QStringLiteral("Class with the same name is already exist!"));
    auto cls = std::make_unique<TCacheClass>();
    cls->SetClassName(name);
    cls->Connection = FConnection;
    cls->ExistsOnServer = false;
    cls->Modified = true;
    cls->Loaded = true;
    cls->Undo().UndoChanged = [this](TClassUndo *undo) { UpdateUndoState(undo); };
    return FClasses.emplace(name, std::move(cls)).first->second.get();
}

namespace {

// Adds a member after checking that the class has none of that name, and records the add.
template <class Record, class List>
void addMember(TCacheClass &cls, List &list, const QString &name, const char *kind)
{
    if (list.IndexOfName(name) >= 0)
        throw EDravexUserError(QStringLiteral("%1 with the same name already exists!").arg(QLatin1String(kind)));
    const Record *record = list.Add(Record::New(name, cls.ClassName()));
    cls.Undo().Push(uaAdded, *record);
}

} // namespace

void TServerClassCache::AddMethod(TCacheClass &cls, const QString &name)
{
    addMember<TCacheMethod>(cls, cls.Methods, name, "Method");
}

void TServerClassCache::AddParameter(TCacheClass &cls, const QString &name)
{
    addMember<TCacheParameter>(cls, cls.Parameters, name, "Parameter");
}

void TServerClassCache::AddProperty(TCacheClass &cls, const QString &name)
{
    addMember<TCacheProperty>(cls, cls.Properties, name, "Property");
}

void TServerClassCache::AddQuery(TCacheClass &cls, const QString &name)
{
    addMember<TCacheQuery>(cls, cls.Queries, name, "Query");
}

void TServerClassCache::UpdateUndoState(TClassUndo *) {}

void TServerClassCache::PasteMembers(TCacheClass &cls, const QString &cdlText)
{
    TCDLParser parser(toServer(cdlText), FConnection->ServerVersion());
    parser.ParseCDL();
    for (const auto &source : parser.TakeClasses()) {
        for (int i = 0; i < source->Properties.Count(); ++i)
            cls.Properties.Add(*source->Properties[i]);
        for (int i = 0; i < source->Methods.Count(); ++i)
            cls.Methods.Add(*source->Methods[i]);
        for (int i = 0; i < source->Parameters.Count(); ++i)
            cls.Parameters.Add(*source->Parameters[i]);
        for (int i = 0; i < source->Queries.Count(); ++i)
            cls.Queries.Add(*source->Queries[i]);
    }
}

bool TServerClassCache::SaveClass(TCacheClass &cls)
{
    if (cls.ClassName().startsWith(QLatin1Char('%')))
        throw EDravexUserError(QStringLiteral("Can't save system classes!"));
    return cls.SaveClassToServer();
}

void TServerClassCache::DeleteClass(TCacheClass &cls)
{
    cls.DeleteFromServer(true);
    FClasses.erase(cls.ClassName());
}

bool TServerClassCache::EditCompileOptions()
{
    if (!FSettings)
        return false;
    TCompileOptionsForm form(FSettings);
    return form.exec() == QDialog::Accepted;
}

void TServerClassCache::ProjectClassImported(std::unique_ptr<TCacheClass> cls, TKorvelProject &, int)
{
    const QString name = serverName(cls->ClassName());
    cls->SetClassName(name);
    cls->Loaded = true;
    cls->Modified = true;
    cls->Connection = FConnection;
    TCacheClass &stored = *(FClasses[name] = std::move(cls));
    SaveClass(stored);
}
