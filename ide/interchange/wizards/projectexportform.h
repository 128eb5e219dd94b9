#pragma once
// The project export wizard: writes the open project, with the items the user selects, into a
// binary project file or an XML project document, and runs the project's pre-export and
// post-export entry points around an XML export. The file is written whole or not at all: it is
// replaced only once everything has been written.

#include "ide/interchange/wizards/wizardform.h"

#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QSaveFile;
class QTreeWidget;
class IClassEditorServices;
class IProjectShellServices;
class TKorvelProject;
class TMConnect;
class TVRegistry;

class TProjectExportForm : public TWizardForm {
    Q_OBJECT
public:
    // classMode: the storage mode of the development environment's projects (for the working
    // copy of an XML export). Nothing is owned.
    TProjectExportForm(TMConnect *connection, TVRegistry *settings, IClassEditorServices *classes,
                       IProjectShellServices *shell, bool classMode, QWidget *parent = nullptr);

    // Keeps the project (not owned) and fills the six lists; EDravexUserError "Class '%s' not
    // found!" for a form class the class cache does not know.
    void SetProject(TKorvelProject *project);
    // The "EXIMPath" folder joined with the project name and ".dpf" or ".xml".
    QString DefaultFileName() const;

    void btnNextClick();
    void btnBackClick();
    void rbDPFClick();
    void sbSelectFileClick();
    void edtFileNameChange();

protected:
    void SetButtons() override;

private:
    enum Page { pgWelcome, pgClasses, pgPictures, pgFile, pgSummary, pgProgress, pgIncludes, pgRoutines, pgGlobals, pgCSP };
    // The step of the file and format page and of the summary.
    static constexpr int FileStep = 1;
    static constexpr int SummaryStep = 8;

    void pmanProjectExportCheckButtons();
    bool WithoutData() const;
    void BuildSummary();
    void Export();
    // Builds and writes the XML document; false when the user stopped the export.
    bool ExportProjectXml(QSaveFile &file);
    void PrePostAction(bool post);
    void SetStatus(const QString &text);
    void AddPrePostLine(const QString &line);

    TMConnect *FConnection;
    TVRegistry *FSettings;
    IClassEditorServices *FClasses;
    IProjectShellServices *FShell;
    bool FClassMode;
    TKorvelProject *FProject = nullptr;

    QTreeWidget *FClassList, *FPictureList, *FIncludeList, *FRoutineList, *FGlobalList, *FCSPList;
    QLineEdit *FFileName;
    QRadioButton *FDPF, *FXML;
    QCheckBox *FWithoutData;
    QPlainTextEdit *FSummary;
    QLabel *FStatus;
    QProgressBar *FProgress;
    QPlainTextEdit *FPrePostResults;

    // Selections, rebuilt on entering the summary: classes as "name=description".
    QStringList FSelClasses, FSelPictures, FSelIncludes, FSelRoutines, FSelGlobals, FSelCSP;
};
