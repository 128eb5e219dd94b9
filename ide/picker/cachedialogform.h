#pragma once
// The picker's modal window, made for one Execute of TCustomCacheDialog (cachedialog.h). Its
// controls carry the names the handlers below use, so tests find them and drive the window the
// way a user does. The handlers are public: the component and tests call them directly; they
// raise EDravexUserError for what the user must put right (the window stays open).

#include "ide/picker/pickerserver.h"
#include "ide/picker/pickerview.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolButton;
class TMConnect;

class TCustomCacheDialogForm : public QDialog {
    Q_OBJECT
public:
    explicit TCustomCacheDialogForm(QWidget *parent = nullptr);
    ~TCustomCacheDialogForm() override;

    // ---- Controls ---------------------------------------------------------------------------------
    QLabel *Label1;                // "Look &in:"
    QComboBox *cbFolderLocation;   // the namespace, then the CSP folders entered
    QToolButton *sbUpLevel;        // "Up One Level"
    QToolButton *sbNewCSPFolder;   // "New CSP Folder" (CSP mode only)
    QToolButton *sbViewType;       // "View Menu": opens PopupMenu
    QMenu *PopupMenu;
    QAction *miLargeIcons;
    QAction *miSmallIcons;
    QAction *miList;
    QAction *miDetails;
    TPickerListView *lvItems;
    QLabel *Label2;                // "File &name:"
    QComboBox *cbFileName;         // typed names or a mask; the drop-down is the history
    QLabel *Label3;                // "Files of &type:"
    QComboBox *cbFileTypes;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QPushButton *btnOptions;       // "Options...": shows the options form
    QCheckBox *cbDispSystemItems;  // "Do not display items from other namespaces"
    QStatusBar *StatusBar1;        // hidden

    // ---- Set-up by the component ---------------------------------------------------------------------
    void SetConnection(TMConnect *connection);
    void SetOptionsForm(QDialog *form);
    QDialog *OptionsForm() const { return FOptionsForm; }
    // The save variant's texts and rules.
    void SetSaveVariant(bool save) { FSaveVariant = save; }
    bool SaveVariant() const { return FSaveVariant; }
    // Where the history lives (empty: the program's settings file).
    void SetSettingsFile(const QString &fileName) { FSettingsFile = fileName; }
    // Reads the file types; raises EDravexUserError for a pattern with an unknown extension.
    void LoadFilter(const QString &filter);
    // The result list becomes names (the component's own list, sorted); names that are item
    // captions are selected.
    void SetSelectedNames(QStringList *names);
    // Sets the check box without acting on it.
    void SetHideOtherNamespaces(bool hide);

    // ---- Handlers ---------------------------------------------------------------------------------------
    void FormShow();
    void FormClose();
    void btnOKClick();
    void btnOptionsClick();
    void cbFileTypesChange();
    void cbFileNameClick();
    void cbFolderLocationChange();
    void cbFolderLocationClick();
    void sbUpLevelClick();
    void sbNewCSPFolderClick();
    void sbViewTypeClick();
    void miLargeIconsClick();
    void miSmallIconsClick();
    void miListClick();
    void miDetailsClick();
    void lvItemsDblClick();
    void lvItemsMouseUp();
    void lvItemsKeyUp();
    void cbDispSystemItemsClick();

    // Fills the list for a mask text: masks separated by ",", each a name mask with an extension
    // ("*.cls", "A*", "*.*"). Raises EDravexUserError "Filter string contains invalid filter
    // extension (%s)" for an extension no lister takes; what the masks before it listed stays.
    void ListByMask(const QString &text);
    // Rebuilds the file-name box's drop-down with the history entries that match the pattern.
    void FillHistoryDropDown(const QString &pattern);
    // Opens a CSP application or folder of the list (as a double click does).
    void EnterCSPFolder(int row);

    // ---- State ----------------------------------------------------------------------------------------
    QStringList History() const { return FHistory; }
    bool CSPMode() const { return FCSPMode; }
    // The pattern text of the selected file type ("" when none is selected).
    QString CurrentPattern() const;
    // The page paths of the CSP folder shown.
    QStringList CSPPagePaths() const { return FCSPPagePaths; }
    QStringList *ResultList() const { return FResult; }

    // The window's size is remembered for the program's life (-1: not yet).
    static int RememberedWidth();
    static int RememberedHeight();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    TPickerServer &server();
    bool hideOtherNamespaces();
    void addItem(const QString &caption, int image, const QString &typeText);
    void clearCSPListing();
    void listCSPFolder(const QString &path);
    void selectionToFileName();
    bool mayOverwriteFileName() const;
    void loadHistory();
    void addToHistory(const QString &text);
    void setUpLevelEnabled(bool enabled);
    QString folderEntry(int index) const;
    QString firstExtensionOfType() const;

    // Listers: each adds its items to the list.
    void listBasicRoutines(const QString &mask);
    void listIntermediateRoutines(const QString &mask);
    void listRoutines(const QString &mask, bool basic);
    void listIncludeRoutines(const QString &mask);
    void listMacroRoutines(const QString &mask);
    void listClasses(const QString &mask);
    void listGlobals(const QString &mask);
    void listProjects(const QString &mask);
    void listCSPApplications();
    void listCSRFiles(const QString &mask);

    TMConnect *FConnection = nullptr;
    std::unique_ptr<TPickerServer> FServer;
    QDialog *FOptionsForm = nullptr;
    bool FSaveVariant = false;
    QString FSettingsFile;
    QStringList FPatterns;
    QStringList *FResult = nullptr;
    QStringList FOwnResult;
    QStringList FHistory;
    QStringList FCSPPagePaths;
    bool FCSPMode = false;
    bool FOKInProgress = false;
    bool FHideOtherNamespaces = false;
    int FViewTypeShift = 0;
};
