// Edit > Delete > Classes, Globals, Routines, CSP Files and Build > Compile > Classes, Routines:
// several server items picked at once, a question before each delete (Yes to All remembered).

#include "ide/transfer/transferservice.h"

#include "core/classnames.h"
#include "core/errors.h"
#include "core/finally.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "core/vregistry.h"
#include "ide/classeditor/classworkspace.h"
#include "ide/classeditor/hourglass.h"
#include "ide/classmodel/cacheroutine.h"
#include "ide/classmodel/classcompile.h"
#include "ide/interchange/xmlitems.h"
#include "ide/picker/cachedialog.h"
#include "ide/sources/sourceservices.h"

#include <QCoreApplication>
#include <QLabel>
#include <QRegularExpression>

namespace bulkcommands_p {
namespace {

// Picker filters, written as label and pattern pairs separated by "|". The number the handlers
// pass to pickNames beside a filter fits its pair count: 1 for the lists with one pair, 4 for
// routineTypes, whose fourth pair is "All routines".
const QString classTypes = QStringLiteral("Class Definitions (*.cls)|*.cls");
const QString globalTypes = QStringLiteral("Global Node (*.glb)|*.glb");
const QString cspTypes = QStringLiteral("Cache Server Pages (*.csp, *.csr)|*.csp, *.csr");
const QString routineTypes = QStringLiteral(
    "Macro routines (*.MAC)|*.MAC|Intermediate routines (*.INT)|*.INT|Basic routines (*.BAS)|*.BAS|"
    "All routines (*.INT, *.MAC,  *.BAS)|*.INT, *.MAC, *.BAS");

// Accepts an optional leading "%", then parts joined by single dots, each starting with an ASCII
// letter and going on with letters or digits. "%Lib.Util2" passes; "2A", "A..B", "My_Class" and
// the empty string do not. Quotes and commas do not match either, which matters because the
// callers put the name into a server command or a comma-separated list.
bool isClassName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^%?[A-Za-z][A-Za-z0-9]*(\\.[A-Za-z][A-Za-z0-9]*)*$"));
    return pattern.match(name).hasMatch();
}

// Works on a copy because QString::remove changes the string in place. Case is ignored, so
// "Foo.CLS" and "Foo.cls" both give "Foo".
QString withoutExtension(const QString &name, const QString &extension)
{
    return QString(name).remove(extension, Qt::CaseInsensitive);
}

} // namespace
} // namespace bulkcommands_p

// Shared by the four delete handlers. The question must contain %1 for the name, and the callback
// reports failure by throwing; returning normally counts as done, even when there was nothing to
// delete.
void TTransferService::deleteLoop(const QStringList &names, const QString &question,
                                  const std::function<void(const QString &)> &remove)
{
    // Declared outside the loop so that Yes to All (mrOk) carries over: once given, the dialog is
    // no longer shown and each remaining name goes straight to the callback.
    int answer = 0;
    int failed = 0;
    THourglass hourglass;
    for (const QString &name : names) {
        FOverwriteForm->lblMessage->setText(question.arg(name));
        if (answer != mrOk) {
            FOverwriteForm->setWindowTitle(QStringLiteral("Korvel Studio"));
            answer = showModal(*FOverwriteForm);
        }
        // Cancel ends the run but undoes nothing: names already handled stay deleted, and the
        // failure summary below still appears.
        if (answer == mrCancel)
            break;
        // Any other answer skips just this name, and the next one is asked about again.
        if (answer != mrYes && answer != mrOk)
            continue;
        // The try sits inside the loop so that one failure does not stop the rest: if the second
        // of three names throws, it is reported, the third is still handled and the count ends at
        // 1.
        try {
            remove(name);
        } catch (const std::exception &error) {
            ++failed;
            OutputMessage(QStringLiteral("\"%1\" was not deleted: %2").arg(name, QString::fromUtf8(error.what())));
        }
    }
    if (failed > 0) {
        FWorkbench.Output().ShowOutputWindow(true);
        OutputMessage(QStringLiteral("%1 item(s) could not be deleted").arg(failed));
    }
}

void TTransferService::mmiDeleteClassesClick()
{
    using namespace bulkcommands_p;
    // A class is proposed only when the Classes tab is in front and has a current class; otherwise
    // the picker starts empty.
    const QString preset = FWorkbench.CurrentBrowserTab() == TBrowserTab::Classes && !FClasses.CurrentClassName().isEmpty()
                               ? FClasses.CurrentClassName() + QStringLiteral(".cls")
                               : QString();
    const std::optional<QStringList> picked = pickNames(QStringLiteral("Delete classes..."), QStringLiteral("Delete"), classTypes, 1,
                                         preset, nullptr);
    if (!picked)
        return;
    IOutputServices &output = FWorkbench.Output();
    output.ShowOutputWindow(true);
    output.ClearOutput(otMessages);
    const int version = FWorkbench.Server().ServerVersion();
    QStringList names;
    // Names are converted before the loop, so the question shows the same name that is checked and
    // deleted.
    for (const QString &name : *picked)
        names << ClassNameForServer(withoutExtension(name, QStringLiteral(".cls")), version);
    deleteLoop(names, QStringLiteral("Are you sure you want to delete class \"%1\"?"), [this](const QString &name) {
        // Checked before the name becomes part of the command text. The exception is caught in
        // deleteLoop, which reports it and moves on.
        if (!isClassName(name))
            throw EDravexUserError(QStringLiteral("\"%1\" is not a valid class name.").arg(name));
        // A class that does not exist is passed over silently and not counted as a failure.
        if (!FClasses.ClassExists(name))
            return;
        // The server goes first: if this throws, DeleteClassByName is not reached.
        FWorkbench.Server().Connection().ExecuteTerminal("d Delete^%apiOBJ(\"" + toServer(DoubleQuotes(name)) + "\")");
        FClasses.DeleteClassByName(name);
    });
}

void TTransferService::mmiDeleteGlobalsClick()
{
    using namespace bulkcommands_p;
    const std::optional<QStringList> picked = pickNames(QStringLiteral("Delete globals..."), QStringLiteral("Delete"), globalTypes, 1,
                                         QString(), nullptr);
    if (!picked)
        return;
    QStringList names;
    for (const QString &name : *picked)
        names << withoutExtension(name, QStringLiteral(".glb"));
    deleteLoop(names, QStringLiteral("Are you sure you want to delete global \"%1\"?"), [this](const QString &name) {
        if (!IsValidGlobalReference(name))
            throw EDravexUserError(QStringLiteral("\"%1\" is not a global name.").arg(name));
        FWorkbench.Server().Connection().KillLocal(toServer(name));
    });
    // Refreshed once after the loop, and also after a Cancel, since earlier names may already be
    // gone.
    if (FWorkbench.CurrentBrowserTab() == TBrowserTab::Globals)
        FWorkbench.SourceWorkspace().RefreshAll(TBrowserTab::Globals);
}

void TTransferService::mmiDeleteRoutinesClick()
{
    using namespace bulkcommands_p;
    const std::optional<QStringList> names = pickNames(QStringLiteral("Delete routines..."), QStringLiteral("Delete"), routineTypes, 4,
                                        QString(), nullptr);
    if (!names || !FSources)
        return;
    deleteLoop(*names, QStringLiteral("Are you sure you want to delete routine \"%1\"?"), [this](const QString &name) {
        QString error;
        // DeleteRoutine signals failure by its return value and a text; deleteLoop only notices
        // exceptions, so the text is rethrown as one.
        if (!FSources->Routines().Store().DeleteRoutine(name, error))
            throw EDravexUserError(error);
    });
    if (FWorkbench.CurrentBrowserTab() == TBrowserTab::Routines)
        FWorkbench.SourceWorkspace().RefreshAll(TBrowserTab::Routines);
}

void TTransferService::mmiDeleteCSPFilesClick()
{
    using namespace bulkcommands_p;
    const std::optional<QStringList> names = pickNames(QStringLiteral("Delete CSP..."), QStringLiteral("Delete"), cspTypes, 1, QString(),
                                        nullptr);
    if (!names || !FSources)
        return;
    deleteLoop(*names, QStringLiteral("Are you sure you want to delete CSP \"%1\"?"), [this](const QString &name) {
        // Only a yes or no comes back here, so the message is made up on the spot.
        if (!FSources->CSPs().DeleteCSPFile(name))
            throw EDravexUserError(QStringLiteral("The server did not delete \"%1\".").arg(name));
    });
    if (FWorkbench.CurrentBrowserTab() == TBrowserTab::CSP)
        FWorkbench.SourceWorkspace().RefreshAll(TBrowserTab::CSP);
}

void TTransferService::miCompileClassesClick()
{
    using namespace bulkcommands_p;
    QDialog *options = FWorkbench.Dialog(QStringLiteral("CompileOptionsForm"));
    const QString preset = FWorkbench.CurrentBrowserTab() == TBrowserTab::Classes ? FClasses.CurrentClassName() : QString();
    const std::optional<QStringList> picked = pickNames(QStringLiteral("Compile classes"), QStringLiteral("Compile"), classTypes, 1,
                                         preset, options);
    if (!picked)
        return;
    THourglass hourglass;
    IOutputServices &output = FWorkbench.Output();
    output.ShowOutputWindow(true);
    output.ShowOutputTab(otMessages);
    output.ClearOutput(otMessages);
    QStringList names;
    for (const QString &name : *picked) {
        const QString bare = withoutExtension(name, QStringLiteral(".cls"));
        // A bad name is reported and left out; the others are still compiled.
        if (!isClassName(bare)) {
            OutputMessage(QStringLiteral("\"%1\" is not a valid class name.").arg(bare));
            continue;
        }
        names << bare;
    }
    // Read after the picker has returned, so a value stored while it was open is the one used.
    const QString flags = FWorkbench.Server().Settings().Get(QStringLiteral("CompileOptions")).toString();
    // The classes go to the server in one call, such as "A,B". With no valid name left the call is
    // skipped and the result counts as failed.
    const bool compiled =
        !names.isEmpty() && CompileClassList(FWorkbench.Server().Connection(), names.join(QLatin1Char(',')), flags);
    output.AddMessage(compiled ? QStringLiteral("Ready") : QStringLiteral("Cache' Compiler Errors!"));
}

void TTransferService::miCompileRoutinesClick()
{
    using namespace bulkcommands_p;
    const std::optional<QStringList> names = pickNames(QStringLiteral("Compile routines..."), QStringLiteral("Compile"), routineTypes, 4,
                                        QString(), nullptr);
    if (!names)
        return;
    THourglass hourglass;
    IOutputServices &output = FWorkbench.Output();
    FWorkbench.Status().SetStatusText(QStringLiteral("Compile routine..."));
    output.ShowOutputWindow(true);
    output.ShowOutputTab(otMessages);
    output.ClearOutput(otMessages);
    int failed = 0;
    for (const QString &name : *names) {
        QStringList lines;
        bool compiled = false;
        // An exception leaves compiled false and adds its text to the lines, so both kinds of
        // failure are printed and counted by the same code below.
        try {
            compiled = TCacheRoutine::Compile(&FWorkbench.Server().Connection(), name, &lines);
        } catch (const std::exception &error) {
            lines << QString::fromUtf8(error.what());
        }
        for (const QString &line : std::as_const(lines))
            OutputMessage(line);
        if (!compiled) {
            ++failed;
            OutputMessage(QStringLiteral("Routine \"%1\" did not compile").arg(name));
        }
        // Lets the window repaint between routines, so the messages appear as the work proceeds.
        QCoreApplication::processEvents();
    }
    output.AddMessage(failed == 0 ? QStringLiteral("Compile Finished")
                                  : QStringLiteral("Compile Finished: %1 routine(s) failed").arg(failed));
    // Reached after failed routines too, because exceptions from Compile are caught inside the
    // loop.
    FWorkbench.Status().SetStatusText(QStringLiteral("Ready"));
}
