// The project import engine: listing, import, pre/post actions, compile and log.

#include "ide/interchange/projectimport.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/cacheroutine.h"
#include "ide/classmodel/classcompile.h"
#include "ide/interchange/prepostaction.h"
#include "ide/interchange/xmlitems.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString lowerSuffixOf(const QString &fileName)
{
    return QFileInfo(fileName).suffix().toLower();
}

} // namespace

// Silent runs answer every prompt a lower layer raises by its default button and log its text,
// so that nothing waits for a user who is not there.
class TProjectImport::SilentScope {
public:
    explicit SilentScope(TProjectImport &owner)
    {
        if (owner.Silent)
            FScope = std::make_unique<ScopedUserPrompts>(std::make_unique<LoggingPrompts>(owner));
    }

private:
    class LoggingPrompts : public IUserPrompts {
    public:
        explicit LoggingPrompts(TProjectImport &owner) : FOwner(owner) {}
        TModalResult message(const QString &text, TMsgDlgType, TMsgDlgButtons buttons, const QString &) override
        {
            FOwner.AddLog(text);
            return defaultResultOf(buttons);
        }
        bool inputQuery(const QString &, const QString &prompt, QString &) override
        {
            FOwner.AddLog(prompt);
            return false;
        }

    private:
        TProjectImport &FOwner;
    };
    std::unique_ptr<ScopedUserPrompts> FScope;
};

TProjectImport::TProjectImport(TMConnect *connection) : FConnection(connection) {}

TProjectImport::~TProjectImport() = default;

void TProjectImport::clearListing()
{
    for (auto &rows : FRows)
        rows.clear();
    FBinary.Clear();
    FXml.Clear();
    FBinaryLoaded = FXmlLoaded = false;
}

bool TProjectImport::IsXml() const { return lowerSuffixOf(FileName) == QLatin1String("xml"); }

bool TProjectImport::LoadProjectFile()
{
    SilentScope silent(*this);
    clearListing();
    try {
        const QString ext = lowerSuffixOf(FileName);
        if (ext == QLatin1String("xml")) {
            QString message;
            if (!FXml.ParseProjectXml(FileName, message))
                throw EDravexUserError(message);
            const TProjectXmlListing &listing = FXml.Listing();
            const std::pair<TImportList, const QStringList *> lists[] = {
                {ilClasses, &listing.Classes},   {ilIncludes, &listing.Includes}, {ilRoutines, &listing.Routines},
                {ilGlobals, &listing.Globals},   {ilCSPPages, &listing.CSPPages}, {ilPictures, &listing.Pictures}};
            for (const auto &[list, names] : lists) {
                for (const QString &name : *names)
                    FRows[list].append({name, QString(), true});
            }
            FXmlLoaded = true;
        } else if (ext == QLatin1String("dpf")) {
            QFile file(FileName);
            if (!file.open(QIODevice::ReadOnly))
                throw EDravexUserError(QStringLiteral("Can't open file %1: %2").arg(FileName, file.errorString()));
            FBinary.ReadProjectFile(&file);
            FRows[ilClasses] = FBinary.ClassRows();
            FRows[ilPictures] = FBinary.PictureRows();
            FBinaryLoaded = true;
        } else {
            throw EDravexUserError(
                QStringLiteral("File %1 is not a project file: choose a .dpf or an .xml file.").arg(FileName));
        }
        return true;
    } catch (const EDravexUserError &error) {
        clearListing();
        if (!Silent)
            throw;
        AddLog(error.message());
        FFailed = true;
        return false;
    }
}

QString TProjectImport::ProjectName() const
{
    if (FXmlLoaded)
        return FXml.Listing().ProjectName;
    return FBinary.ProjectName();
}

QString TProjectImport::PrePostRoutine() const
{
    return FXmlLoaded ? FXml.Listing().PrePostRoutine : QString();
}

void TProjectImport::CollectSelected()
{
    for (int i = 0; i < ImportListCount; ++i) {
        FSelected[i].clear();
        for (const TProjectListRow &row : std::as_const(FRows[i])) {
            if (row.Checked)
                FSelected[i] << row.Caption;
        }
    }
}

TProjectTransferHooks TProjectImport::transferHooks()
{
    TProjectTransferHooks hooks;
    hooks.Progress = OnProgress;
    hooks.Log = [this](const QString &line) { AddLog(line); };
    hooks.ReportError = [this](const QString &message) { ReportError(message); };
    if (OnImportClass)
        hooks.ClassHandler = OnImportClass;
    auto notify = [](const TNotifyEvent &event) {
        return [event](const QString &) {
            if (event)
                event();
        };
    };
    hooks.RoutineHandler = notify(OnRoutineImported);
    hooks.CSPHandler = notify(OnCSPImported);
    hooks.GlobalHandler = notify(OnGlobalImported);
    return hooks;
}

void TProjectImport::ImportSelected()
{
    SilentScope silent(*this);
    const QString ext = lowerSuffixOf(FileName);
    if (ext == QLatin1String("xml") && FXmlLoaded) {
        importXml();
    } else if (ext == QLatin1String("dpf") && FBinaryLoaded) {
        FBinary.ImportProjectDpf(FConnection, ClassMode, FSelected[ilClasses], FSelected[ilPictures], transferHooks());
    } else {
        ReportError(QStringLiteral("File %1 was not read as a project file: nothing was imported.").arg(FileName));
    }
}

bool TProjectImport::prePostSelected() const
{
    const QString routine = PrePostRoutine();
    return !routine.isEmpty() && FSelected[ilRoutines].contains(routine, Qt::CaseInsensitive);
}

bool TProjectImport::preparePrePostRoutine()
{
    const QString routine = PrePostRoutine();
    if (!IsValidRoutineName(StripLastExtension(routine))) {
        ReportError(QStringLiteral("Invalid pre-post routine name \"%1\": pre-post actions are not run.").arg(routine));
        return false;
    }
    AddLog(QStringLiteral("Importing pre-post routine..."));
    const QDomElement root = FXml.Document().documentElement();
    for (QDomElement e = root.firstChildElement(QStringLiteral("Routine")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Routine"))) {
        const QString fullName = e.attribute(QStringLiteral("name")) + QLatin1Char('.') + e.attribute(QStringLiteral("type"));
        if (fullName.compare(routine, Qt::CaseInsensitive) == 0) {
            QStringList lines;
            ImportRoutineXML(FConnection, e, &lines);
            for (const QString &line : std::as_const(lines))
                AddLog(line);
            break;
        }
    }
    AddLog(QStringLiteral("Compiling pre-post routine..."));
    compileLogged([&](QStringList &errors) { return TCacheRoutine::Compile(FConnection, routine, &errors); }, QString());
    if (!TCacheRoutine::ObjectCodeExists(FConnection, routine)) {
        const QString question = QStringLiteral("Pre-post routine \"%1\" is not compiled successfully.\r\n"
                                                "Do you wish to continue import process?")
                                     .arg(routine);
        // Nobody answers in silent mode, and running the actions of a routine that did not
        // compile is not something to do on a guess: the import stops.
        const bool goOn = !Silent && ConfirmYesNo(question);
        if (!goOn) {
            if (Silent)
                AddLog(question);
            FDeclined = true;
            FFailed = true;
            AddLog(QStringLiteral("The import was cancelled: the pre-post routine did not compile."));
            return false;
        }
    }
    AddLog(QStringLiteral("Process pre-post actions..."));
    return true;
}

void TProjectImport::importXml()
{
    const bool prePost = prePostSelected();
    bool runActions = false;
    if (prePost) {
        runActions = preparePrePostRoutine();
        if (FDeclined)
            return;
        if (runActions)
            RunPrePostAction(false);
    }
    TProjectXmlSelection selection;
    selection.Classes = FSelected[ilClasses];
    selection.Pictures = FSelected[ilPictures];
    selection.Includes = FSelected[ilIncludes];
    selection.Routines = FSelected[ilRoutines];
    selection.Globals = FSelected[ilGlobals];
    selection.CSPPages = FSelected[ilCSPPages];
    FXml.ImportProjectXml(FConnection, ClassMode, selection, transferHooks());
    if (runActions)
        RunPrePostAction(true);
}

void TProjectImport::RunPrePostAction(bool post)
{
    const QStringList lines =
        RunPrePostCall(FConnection, post ? QStringLiteral("PostImport") : QStringLiteral("PreImport"),
                       post ? QStringLiteral("Runing post import procedure...") : QStringLiteral("Runing pre import procedure..."),
                       PrePostRoutine(), ProjectName());
    for (const QString &line : lines)
        AddLog(line);
    if (!post)
        AddLog(QString());
}

void TProjectImport::compileLogged(const std::function<bool(QStringList &errors)> &compile, const QString &failure)
{
    // The compiler's report streams as terminal output; it goes into the log line by line.
    QByteArray pending;
    const TMConnect::TMTerminalEvent previous = FConnection->OnTerminalOutput;
    FConnection->OnTerminalOutput = [&pending](TMConnect *, const QByteArray &value) { pending += value; };
    QStringList errors;
    bool ok = false;
    try {
        ok = compile(errors);
    } catch (...) {
        FConnection->OnTerminalOutput = previous;
        throw;
    }
    FConnection->OnTerminalOutput = previous;
    for (const QString &line : SplitTextLines(fromServer(pending)))
        AddLog(line);
    for (const QString &line : std::as_const(errors))
        AddLog(line);
    if (!ok && !failure.isEmpty()) {
        AddLog(failure);
        FFailed = true;
    }
}

void TProjectImport::CompileImported()
{
    SilentScope silent(*this);
    AddLog(QStringLiteral("Compiling project..."));
    for (const QString &routine : std::as_const(FSelected[ilRoutines])) {
        compileLogged([&](QStringList &errors) { return TCacheRoutine::Compile(FConnection, routine, &errors); },
                      QStringLiteral("Error while compiling routine '%1'!").arg(routine));
    }
    if (FSelected[ilClasses].isEmpty())
        return;
    bool compiled = false;
    compileLogged(
        [&](QStringList &) {
            compiled = CompileClassList(*FConnection, FSelected[ilClasses].join(QLatin1Char(',')), CompileOptions);
            return compiled;
        },
        QString());
    if (!compiled)
        ReportError(QStringLiteral("Cache' Compiler Errors!"));
}

bool TProjectImport::RunImport(bool compile)
{
    try {
        AddLog(QString());
        ImportSelected();
        if (compile && !FDeclined)
            CompileImported();
        AddLog(FFailed ? QStringLiteral("Project imported failed!") : QStringLiteral("Project was successfully imported!"));
        return !FFailed;
    } catch (...) {
        FFailed = true;
        AddLog(QStringLiteral("Project imported failed!"));
        throw;
    }
}

void TProjectImport::AddLog(const QString &text)
{
    if (!LogFileName.isEmpty()) {
        QFile file(LogFileName);
        const bool written = file.open(QIODevice::WriteOnly | QIODevice::Append)
                             && file.write((text + QLatin1Char('\n')).toUtf8()) >= 0 && file.flush();
        if (!written && !FLogFileWarned) {
            // Said once in the status list: the log file is the silent run's only record.
            FLogFileWarned = true;
            const QString warning = QStringLiteral("Can't write the log file %1: %2").arg(LogFileName, file.errorString());
            FLog << warning;
            if (OnLogLines)
                OnLogLines({warning});
        }
    }
    const QStringList lines = SplitTextLines(text);
    if (lines.isEmpty())
        return;
    FLog << lines;
    if (OnLogLines)
        OnLogLines(lines);
}

void TProjectImport::ReportError(const QString &text)
{
    AddLog(text);
    FFailed = true;
    if (!Silent)
        throw EDravexUserError(text);
}
