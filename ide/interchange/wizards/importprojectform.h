#pragma once
// The project import wizard: the file, the lists of its items, a summary, then the import with
// its status list, driving the import engine (TProjectImport). The engine's events
// (OnImportClass, OnRoutineImported, OnGlobalImported, OnCSPImported) are the wizard's.

#include "ide/interchange/wizards/wizardform.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QTreeWidget;
class IProjectImportEvents;
class TMConnect;
class TProjectImport;
class TVRegistry;

class TImportProjectForm : public TWizardForm {
    Q_OBJECT
public:
    TImportProjectForm(TMConnect *connection, TVRegistry *settings, QWidget *parent = nullptr);
    ~TImportProjectForm() override;

    TProjectImport &Import() { return *FImport; }
    // Binds the four events to the development environment's handlers.
    void BindEvents(IProjectImportEvents *events);
    QLineEdit *edtFileName() const { return FFileName; }

    void btnNextClick();
    void btnBackClick();
    void sbSelectFileClick();
    void edtFileNameChange();
    void Button1Click();
    void CopyToClipboard1Click();

protected:
    void SetButtons() override;

private:
    enum Page { pgWelcome, pgFile, pgClasses, pgPictures, pgSummary, pgStatus, pgRoutines, pgIncludes, pgGlobals, pgCSP };
    static constexpr int FileStep = 1;

    bool LoadProjectFile();
    void pmanProjectExportCheckButtons();
    QTreeWidget *ListOf(int list) const;

    std::unique_ptr<TProjectImport> FImport;
    TVRegistry *FSettings;
    QLineEdit *FFileName;
    QPlainTextEdit *FSummary;
    QCheckBox *FCompileProject;
    QListWidget *FStatus;
    QProgressBar *FProgress;
    QTreeWidget *FLists[6] = {};
};
