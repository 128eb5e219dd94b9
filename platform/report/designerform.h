#pragma once
// The report designer window: a modal dialog over one report with its commands (menu and tool
// bar), a tab per page, the band canvas and the property grid of the selected object. The
// settings' restriction flags disable the commands and gestures they name; with
// HideDisabledButtons those commands are hidden as well. Every command's action carries an
// object name ("actSave", "actInsertMemo", "actInsertBand_btMasterData", ...) so hosts' tests can
// find them.
//
// The dialog ends Accepted when the report is kept (closed unchanged, saved, or saved on the
// closing question) and Rejected when the user threw the changes away.

#include <QDialog>
#include <QHash>
#include <QPointer>

class QAction;
class QLabel;
class QMenuBar;
class QTabBar;
class QToolBar;
class TfrDesigner;
class TfrDesignerCanvas;
class TfrObject;
class TfrPage;
class TfrPropertyGrid;
class TfrReport;

class TfrDesignerForm : public QDialog {
    Q_OBJECT
public:
    // Without settings the designer has no restrictions and no hooks.
    TfrDesignerForm(TfrReport *report, TfrDesigner *settings, QWidget *parent = nullptr);

    TfrReport *report() const { return FReport; }
    TfrDesignerCanvas *canvas() const { return FCanvas; }
    TfrPropertyGrid *propertyGrid() const { return FGrid; }
    QTabBar *pageTabs() const { return FTabs; }
    // The command of that object name, or null.
    QAction *action(const QString &name) const;
    bool isModified() const { return FModified; }
    void setModified(bool modified);
    TfrPage *currentPage() const;

    // The commands.
    void newReport();
    void openReport();
    // False when nothing was saved (refused, cancelled or failed).
    bool saveReport(bool saveAs);
    void previewReport();
    void insertBand(int bandType);
    void deleteSelected();
    void editObject(TfrObject *object);
    void pageOptions();
    void reportOptions();
    void editVariables();
    void addPage();
    void deletePage();

    // Closing: asks about unsaved changes when CloseQuery says so.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool allowed(int restriction) const;
    QAction *addCommand(const QString &name, const QString &text, int restriction, const QString &shortcut = QString());
    void buildCommands();
    void updateCommands();
    void updateCaption();
    void reloadPages(int current = 0);
    void selectionChanged(TfrObject *object);
    void modelChanged();
    // Yes saves (false when that failed), No discards, Cancel stops: true when the caller may go on.
    bool queryUnsaved(bool *discarded = nullptr);
    void refused(const QString &why);

    TfrReport *FReport;
    TfrDesigner *FSettings;
    QMenuBar *FMenu = nullptr;
    QToolBar *FToolBar = nullptr;
    QTabBar *FTabs = nullptr;
    TfrDesignerCanvas *FCanvas = nullptr;
    TfrPropertyGrid *FGrid = nullptr;
    QLabel *FStatus = nullptr;
    QHash<QString, QAction *> FActions;
    // The restriction each command is subject to.
    QHash<QAction *, int> FRestrictionOf;
    bool FModified = false;
    bool FShown = false;
};
