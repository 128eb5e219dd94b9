#pragma once
// The transfer commands of the development environment: importing classes from CDL files,
// importing and exporting classes, routines, globals and CSP pages as XML, exporting classes as
// CDL, moving class and form definitions through the server's global export routine (.dcf and
// .dff files), turning form files of other tools into form classes, and deleting or compiling
// many server items at once.
//
// The service reaches the main window only through IWorkbench, the classes through the class
// workspace and routines and CSP pages through the source services. Every file, folder and item
// choice and every modal dialog goes through TTransferChoices, so a test answers them from code.
//
// Every command runs on the GUI thread; every server request is synchronous.

#include "ide/transfer/transferforms.h"

#include "ide/workbench/workbench.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDomElement;
class TClassWorkspace;
class TCustomCacheDialog;
class TSourceServices;

// How the commands ask for files, folders and server items, and how they show their dialogs.
// Every member has a default that shows the real window.
struct TTransferChoices {
    // Files to read; empty when cancelled.
    std::function<QStringList(const QString &title, const QString &filter, const QString &folder)> OpenFiles;
    // A file to write; empty when cancelled. filterIndex (1-based) is proposed and answered.
    std::function<QString(const QString &title, const QString &filter, const QString &folder,
                          const QString &name, int &filterIndex)>
        SaveFile;
    // A folder; empty when cancelled.
    std::function<QString(const QString &text, const QString &folder)> Folder;
    // The server object picker, set up by the command; true with its Files() chosen.
    std::function<bool(TCustomCacheDialog &picker)> PickItems;
    // A modal dialog of the service (check list, question, format choice); its result.
    std::function<int(QDialog &dialog)> ShowModal;
};

class TTransferService : public QObject {
    Q_OBJECT
public:
    TTransferService(IWorkbench &workbench, TClassWorkspace &classes, TSourceServices *sources,
                     QObject *parent = nullptr);
    ~TTransferService() override;

    // Connects the commands by their handler names and registers the shared dialogs.
    void Install();

    TTransferChoices Choices;
    // Opens the project import wizard on a file (set by whoever owns the project wizards).
    std::function<void(const QString &fileName)> RunProjectImportWizard;

    TImportCDLForm &ImportCDLForm() { return *FImportCDLForm; }
    TOverwriteForm &OverwriteForm() { return *FOverwriteForm; }

    // ---- Imports -------------------------------------------------------------------------------------
    // One CDL file; answer carries the overwrite answer across the files of one command (start
    // it at 0; it comes back as mrCancel when the developer cancelled).
    void ImportClassesFromCDL(const QString &fileName, int &answer);
    // Import > Class Definition...: CDL, class definition (.dcf) and form definition (.dff)
    // files; one overwrite answer for all CDL files of the command.
    void miImportClassDefinitionClick();
    void ImportDefinitionFiles(const QStringList &files);
    // Import > XML...
    void miImportXMLClick();
    void ImportFromXML(const QStringList &files);

    // Import > External...: a form file of another tool (binary form resource or form text)
    // becomes a new form class, saved at once.
    void miImportDFMClick();
    void ImportExternalForm(const QString &fileName);

    // ---- Exports --------------------------------------------------------------------------------------
    void miExporttoXMLClick();
    void ExportClasses(int format);
    // Without names the items are picked; with names (one global node) they go into one file.
    void ExportGlobals(const QStringList &names = {});
    void ExportRoutines(int fileType = 1);
    void ExportCSPFiles();
    // Each writer answers false (after telling the developer) when the file was not written.
    bool ExportClassesToCDL(const QString &fileName, const QStringList &names);
    bool XMLExportClasses(const QString &fileName, const QStringList &names);
    bool XMLExportGlobals(const QString &fileName, const QStringList &names);
    bool XMLExportRoutines(const QString &fileName, const QStringList &names);
    bool XMLExportCSP(const QString &fileName, const QStringList &names);
    // True when the file may be written (a read-only one only after a Yes).
    bool PrepareExportFile(const QString &fileName);
    // A line on the Messages page, as terminal output arrives there.
    void OutputMessage(const QString &text);

    // Export > Class Definition / Form Definition (hidden commands): the class's stored
    // definition (a form class also with its design and report templates) in a file that the
    // server's global export routine filled.
    void miExportClassDefinitionClick();
    void miExportFormDefinitionClick();
    bool ExportDefinitionFile(const QString &fileName, const QString &className, bool form);
    // One class or form definition file back into the namespace.
    void ImportDefinitionFile(const QString &fileName);

    // ---- Bulk delete and compile ------------------------------------------------------------------------
    void mmiDeleteClassesClick();
    void mmiDeleteGlobalsClick();
    void mmiDeleteRoutinesClick();
    void mmiDeleteCSPFilesClick();
    void miCompileClassesClick();
    void miCompileRoutinesClick();

    // The class export format offered first: 1 CDL, 2 XML.
    int ClassExportFormat = 2;

    // The file name an item is written to in a folder: everything that could lead out of the
    // folder or is not allowed in a file name becomes "_".
    static QString SafeFileName(const QString &name);
    // The six lines of the CDL file header.
    QStringList CDLHeader(const QString &fileName);

private:
    QString eximPath() const;
    void setEximPath(const QString &fileOrFolder);
    int showModal(QDialog &dialog);
    int askOverwrite(const QString &message);
    bool pickItems(TCustomCacheDialog &picker);
    // The names picked on the server; none when the picker was cancelled.
    std::optional<QStringList> pickNames(const QString &caption, const QString &okCaption, const QString &filter,
                                         int filterIndex, const QString &preset, QDialog *options);
    void exportDefinitionCommand(bool form);
    void exportItems(int kind, const QStringList &names, int options);
    bool writeItems(int kind, int classFormat, const QString &fileName, const QStringList &names);
    bool writeXML(int kind, const QString &fileName, const QStringList &names);
    TCacheClass *loadedClass(const QString &name);
    void forwardLog(const QStringList &log, qsizetype from);
    bool importXMLFile(const QString &fileName, bool listShown, int &answer, bool &cancelled);
    QString currentClassForExport();
    void addToBlob(int blob, const QByteArray &reference);
    void exportFormDefinitions(int blob, const QString &className);
    void importClassDefinition(int blob, const QString &className);
    void importFormDefinition(int blob, const QString &className);
    void importFormReport(int blob, const QString &reportName);
    void showImportedClass(const QString &className);
    void deleteLoop(const QStringList &names, const QString &question, const std::function<void(const QString &)> &remove);

    IWorkbench &FWorkbench;
    TClassWorkspace &FClasses;
    TSourceServices *FSources;
    QPointer<TImportCDLForm> FImportCDLForm;
    QPointer<TOverwriteForm> FOverwriteForm;
    QPointer<TExportClassFormatForm> FExportClassFormatForm;
};
