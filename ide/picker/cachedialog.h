#pragma once
// The server object picker: the development environment's open and save dialogs for what lives
// in a namespace of the server. It looks and behaves like a file dialog (a folder box, a
// file-name box, a file-type box, a list with four view styles, an optional "Options..."
// button), but every list, existence test and folder operation is a request to the server
// through the connection it is given.
//
// Names in the picker's file form (Files(), FileName()):
//   routine       its name with ".MAC", ".INT", ".INC" or ".BAS"
//   class         its full name with ".cls"
//   global        "^" + its name + ".glb" (callers take ".glb" off, see GlobalSaveAsName)
//   project       its name with ".prj"
//   CSP page      its CSP path: the application's path, "/" and the folder and file names,
//                 ending in ".csp" or ".csr"
//
// How a command uses it (a picker lives for one command; its window only during Execute):
//
//     TCacheOpenDialog picker(workbench.MainWindow());
//     picker.SetCacheConnect(&workbench.Server().Connection());
//     picker.SetCaption(QStringLiteral("Add Classes"));
//     picker.SetFilter(QStringLiteral("Class Definitions (*.cls)|*.cls"));
//     picker.SetFilterIndex(1);                      // never 0: 0 selects no file type
//     picker.SetDoNotDisplayNonNamspaceItems(true);  // optional preset of the check box
//     picker.SetOptionsForm(&myOptions);             // optional; shown by "Options...", not owned
//     if (picker.Execute())
//         for (const QString &name : picker.Files()) ...
//
// Filter: descriptions and patterns alternating, joined by "|"; a pattern is one or more masks
// separated by ",", each ending in an extension the picker knows (".INT", ".INC", ".MAC",
// ".BAS", ".glb", ".prj", ".cls", ".csp", ".csr"). A filter with any other pattern (such as the
// default "*.*") makes Execute raise EDravexUserError before a window is shown. A pattern that
// names ".csp" or ".csr" puts the window in CSP mode: the list starts with the CSP applications,
// which open like folders.
//
// The open variant takes only names that exist on the server ("File %s does not exist."
// otherwise); the save variant asks "%s already exists.\r\nDo you want to replace it?" for an
// existing name and returns false on No. Typed names reach the server only as quoted literals;
// a global's name only after it was checked to be one.
//
// The history of typed names (ten at most) is kept under "Software\Dravex\CacheDialog\MRU" of
// the settings, the last state of "Do not display items from other namespaces" (open variant)
// as "Don't use other" under "Software\Dravex\Korvel Developer".
//
// Tests answer the window from code with ScopedPickerRunner (below): no test waits for a person.

#include "ide/workbench/workbench.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;
class QWidget;
class TCustomCacheDialogForm;
class TMConnect;

class TCustomCacheDialog : public QObject {
    Q_OBJECT
public:
    // owner: the window the picker's window is centred on and owned by while it is shown.
    explicit TCustomCacheDialog(QWidget *owner = nullptr);
    ~TCustomCacheDialog() override;

    // The connection of every request; set it before Execute. Not owned.
    TMConnect *CacheConnect() const { return FCacheConnect; }
    void SetCacheConnect(TMConnect *connection) { FCacheConnect = connection; }
    // Shown modally by the window's "Options..." button; none hides the button. Not owned.
    QDialog *OptionsForm() const { return FOptionsForm; }
    void SetOptionsForm(QDialog *form) { FOptionsForm = form; }

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption) { FCaption = caption; }
    // Several items may be selected at once.
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool multiSelect) { FMultiSelect = multiSelect; }
    QString OKCaption() const { return FOKCaption; }
    void SetOKCaption(const QString &caption) { FOKCaption = caption; }
    // File types; default "All files (*.*)|*.*" (which no window accepts: set your own).
    QString Filter() const { return FFilter; }
    void SetFilter(const QString &filter) { FFilter = filter; }
    // The file type selected when the window opens, from 1; 0 selects none.
    int FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int index) { FFilterIndex = index; }
    // The first entry of Files(), or empty; writing makes Files() exactly that one name.
    QString FileName() const;
    void SetFileName(const QString &name);
    // Save variant: a chosen name whose extension is no routine's or CSP page's gets this one.
    QString DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const QString &extension) { FDefaultExt = extension; }
    // The state of "Do not display items from other namespaces" when the window opens (the
    // open variant replaces it by the last state it stored).
    bool DoNotDisplayNonNamspaceItems() const { return FDoNotDisplayNonNamspaceItems; }
    void SetDoNotDisplayNonNamspaceItems(bool on) { FDoNotDisplayNonNamspaceItems = on; }
    // On entry the names to propose; after Execute the chosen names (sorted, no name twice).
    QStringList &Files() { return FFiles; }
    const QStringList &Files() const { return FFiles; }

    // The settings file of the history and the check box's state; empty means the program's
    // own settings file.
    QString SettingsFile() const { return FSettingsFile; }
    void SetSettingsFile(const QString &fileName) { FSettingsFile = fileName; }

    // A new window for one Execute, owned by the caller.
    virtual std::unique_ptr<TCustomCacheDialogForm> CreateForm();
    // Shows the window modally. True when the user accepted and Files() holds a name. Raises
    // EDravexUserError for a filter with an unknown pattern (no window is shown), and the
    // connection's errors of the requests made while the window is set up.
    virtual bool Execute();
    // The save variant (its texts and its OK rules differ).
    virtual bool IsSaveDialog() const { return false; }

protected:
    // Sizes the window for the options form, hands over the settings, loads the filter, the
    // proposed names and the check box, and lists the file type FilterIndex.
    void SetupForm(TCustomCacheDialogForm &form);
    // Shows the set-up window modally (or hands it to the test runner); the dialog's result.
    int ShowForm(TCustomCacheDialogForm &form);
    QWidget *OwnerWidget() const { return FOwner; }

private:
    QWidget *FOwner = nullptr;
    TMConnect *FCacheConnect = nullptr;
    QDialog *FOptionsForm = nullptr;
    QString FCaption;
    bool FMultiSelect = false;
    QString FOKCaption;
    QString FFilter = QStringLiteral("All files (*.*)|*.*");
    int FFilterIndex = 0;
    QString FDefaultExt;
    bool FDoNotDisplayNonNamspaceItems = false;
    QStringList FFiles;
    QString FSettingsFile;
};

// The open variant: "Open File", "&Open", several items selectable; only existing names.
class TCacheOpenDialog : public TCustomCacheDialog {
    Q_OBJECT
public:
    explicit TCacheOpenDialog(QWidget *owner = nullptr);
};

// The save variant: "Save File", "&Save", one item; asks before an existing item is replaced.
class TCacheSaveDialog : public TCustomCacheDialog {
    Q_OBJECT
public:
    explicit TCacheSaveDialog(QWidget *owner = nullptr);
    bool Execute() override;
    bool IsSaveDialog() const override { return true; }
};

// For tests: while one exists, Execute hands the set-up window to the runner instead of
// showing it modally. The runner drives the window from code (types a name, calls its
// handlers such as btnOKClick) and returns the dialog's result (form.result()); the window is
// shown (not modally) while the runner works, so its show handler has run.
class ScopedPickerRunner {
public:
    using Runner = std::function<int(TCustomCacheDialogForm &form)>;
    explicit ScopedPickerRunner(Runner runner);
    ~ScopedPickerRunner();
    ScopedPickerRunner(const ScopedPickerRunner &) = delete;
    ScopedPickerRunner &operator=(const ScopedPickerRunner &) = delete;

private:
    Runner FPrevious;
};

// File > Save As...: the server save dialog on the connection, single selection, prepared for
// the browser tab shown: Routines, Classes, CSP, Project or Globals (any other tab answers false
// at once). itemName is what is saved: the routine's or CSP page's name as its tab shows it
// ("ABC.MAC"), the class's name, the project's name, the global's name ("^Data"). It is
// proposed in the picker's form and named in the caption. On OK chosen is the picked name and
// the answer true; Cancel answers false; an empty choice shows "No Files Selected" and answers
// false.
bool ChooseSaveAsName(TMConnect &connection, QWidget *owner, TBrowserTab tab, const QString &itemName,
                      QString &chosen);
