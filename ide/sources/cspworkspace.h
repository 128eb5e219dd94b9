#pragma once
// The "CSP" browser tab and the "View CSPs" editor tabs: the server's CSP applications with
// their folders and files (file masks compare without regard to case), one HTML editor tab per
// open page, new pages from a template, saving through the server save dialog for unnamed
// pages, copying, deleting, adding to the project and the page's address for a web browser.
// Everything goes through the server's project class; without it the tree stays empty.

#include "ide/lifecycle/objectlifecycle.h"
#include "ide/sources/sourcetabs.h"

#include "core/prompts.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TCodeEditor;
class TKorvelProject;

class TCSPWorkspace : public QObject, public TSourceTabs {
    Q_OBJECT
public:
    enum TNodeKind { nkApplication = 0, nkFolder = 1, nkFile = 2 };

    static QString NewPageTemplate();

    TCSPWorkspace(IWorkbench &workbench, TObjectLifecycle &lifecycle, QObject *parent = nullptr);
    ~TCSPWorkspace() override;

    std::function<TKorvelProject *()> CurrentProject = [] { return nullptr; };
    std::function<bool()> HasProjectClass = [] { return false; };
    // The URL an unnamed page is saved as: false when cancelled. By default the server save
    // dialog for CSP pages.
    std::function<bool(QString &url)> AskSaveName;
    // Opens an address in the desktop's browser.
    std::function<void(const QString &url)> OpenUrl;

    QTreeWidget *CSPTree() const { return FTree; }
    QTabWidget *CSPControls() const { return FTabs; }

    // ---- The tree
    void LoadCSPTree(const QString &filter);
    void LoadCSPFolder(QTreeWidgetItem *parent, const QString &url);
    static int NodeKind(const QTreeWidgetItem *node);
    static QString NodeUrl(const QTreeWidgetItem *node);
    static QString NodeFileName(const QTreeWidgetItem *node);
    QTreeWidgetItem *FindNode(const QString &url) const;

    // ---- Tabs
    TCodeEditor *OpenCSPTab(const QString &url);
    // Opens (or reloads) the page's tab read-only, as the routine list's command of that name.
    TCodeEditor *OpenCSPReadOnly(const QString &url);
    TCodeEditor *ActiveCSPEditor() const { return ActiveEditor(); }
    QString NewPage();
    bool SaveCSPToServer();
    void SaveModifiedCSPTabs();
    bool CopyCSPFile(const QString &fromUrl, const QString &toUrl);
    // Save As: the active tab's text as it stands goes into the file of url (a page of that
    // name is written over: the save dialog asked; a failed write puts its old text back), the
    // tree is read again and the page opens in its own tab. The active tab stays as it was. A
    // page not saved yet, or the active page's own name, is a plain save.
    bool SaveActiveAs(const QString &url);
    bool DeleteCSPFile(const QString &url);
    bool CloseActiveTab();
    bool CloseAllTabs();
    bool AskSaveCSPs();

    // ---- Tree commands
    void DeleteSelected();
    void AddSelectedToProject();
    // The address of a file node: root ("CSPRoot" or the default), the namespace and the path
    // of folders and file below the application.
    static QString BrowserUrl(const QString &root, const QString &nameSpace, const QTreeWidgetItem *fileNode);
    QString BrowserUrlOfSelection() const;
    void ViewInBrowser();

    // ILifecycleClient
    bool CurrentObject(QString &name, quint8 &kind) override;
    void ReloadObject(const QString &name, quint8 kind) override;

private:
    QString projectClass() const;
    TCodeEditor *createTab(const QString &url);
    void editorChanged(TCodeEditor *editor);
    void closeTab(int index);
    QStringList listOf(const QByteArray &expression) const;

    IWorkbench &FWorkbench;
    TObjectLifecycle &FLifecycle;
    QTreeWidget *FTree = nullptr;
    QTabWidget *FTabs = nullptr;
    QStringList FMasks;
    QString FFilter = QStringLiteral("*");
    QPointer<QWidget> FOwnedTree;
    QPointer<QWidget> FOwnedTabs;
};
