#pragma once
// A workbench without a main window for the source services' tests: it records the status
// panels and output lines and hands out the test's connection.

#include "core/listquery.h"
#include "core/mconnect.h"
#include "core/objectholder.h"
#include "core/vregistry.h"
#include "ide/workbench/filtercontrol.h"
#include "ide/workbench/workbench.h"

#include <QAction>
#include <QDialog>
#include <QMap>
#include <QWidget>

#include <memory>

namespace sourcestest {

class FakeWorkbench : public IWorkbench, public IStatusServices, public IOutputServices, public IServerServices {
public:
    explicit FakeWorkbench(TMConnect *connection) : FConnection(connection)
    {
        for (int i = 0; i < BrowserTabCount; ++i) {
            FPages[i] = std::make_unique<QWidget>();
            FFilters[i] = std::make_unique<TFilterControl>();
        }
    }

    // IWorkbench
    IStatusServices &Status() override { return *this; }
    IOutputServices &Output() override { return *this; }
    IServerServices &Server() override { return *this; }
    QWidget *MainWindow() override { return &FMain; }
    QWidget *BrowserPage(TBrowserTab tab) override { return FPages[int(tab)].get(); }
    void SetBrowserWidget(TBrowserTab tab, QWidget *widget) override
    {
        widget->setParent(FPages[int(tab)].get());
        browserWidgets[int(tab)] = widget;
    }
    TFilterControl *FilterBar(TBrowserTab tab) override { return FFilters[int(tab)].get(); }
    TBrowserTab CurrentBrowserTab() const override { return currentTab; }
    QWidget *EditorSheet(const QString &name) override
    {
        auto &sheet = FSheets[name];
        if (!sheet)
            sheet = std::make_unique<QWidget>();
        return sheet.get();
    }
    void SetSheetWidget(const QString &name, QWidget *widget) override { widget->setParent(EditorSheet(name)); }
    QString CurrentEditorSheet() const override { return currentSheet; }
    void ShowEditorPages(int pageKind) override { shownPageKind = pageKind; }
    QAction *Command(const QString &name) override
    {
        auto &action = FActions[name];
        if (!action)
            action = std::make_unique<QAction>(name);
        return action.get();
    }
    void SetCommandHandler(const QString &handlerName, std::function<void()> handler) override
    {
        handlers[handlerName] = std::move(handler);
    }
    void RegisterClipboardTarget(QWidget *, std::function<void(TClipboardAction)>) override {}
    void UpdatePageState() override {}
    void UpdateCommandState() override {}
    QDialog *Dialog(const QString &name) override { return FDialogs.value(name); }
    void RegisterDialog(const QString &name, QDialog *dialog) override { FDialogs[name] = dialog; }
    void SetClassWorkspace(IClassWorkspace *) override {}
    void SetSourceWorkspace(ISourceWorkspace *) override {}
    void SetProjectWorkspace(IProjectWorkspace *) override {}
    IClassWorkspace &ClassWorkspace() override { return FNoClasses; }
    ISourceWorkspace &SourceWorkspace() override { return FNoSources; }
    IProjectWorkspace &ProjectWorkspace() override { return projectWorkspace ? *projectWorkspace : FNoProject; }
    void SetObjectLifecycle(IObjectLifecycle *) override {}
    IObjectLifecycle &ObjectLifecycle() override { return FNoLifecycle; }
    void SetDesignWorkspace(IDesignWorkspace *) override {}
    IDesignWorkspace &Design() override { return FNoDesign; }
    void RunHandler(const QString &handlerName) override
    {
        if (const auto handler = handlers.value(handlerName))
            handler();
    }
    void SetCurrentBrowserTab(TBrowserTab tab) override { currentTab = tab; }
    // Children of the main window that services look up by their object names.
    template <typename T>
    T *addWindowPart(const char *name)
    {
        auto *part = new T(&FMain);
        part->setObjectName(QString::fromLatin1(name));
        return part;
    }
    void SetCurrentEditorSheet(const QString &name) override { currentSheet = name; }
    bool IsEditorSheetVisible(const QString &name) const override { return currentSheet == name; }
    void AddEditorSheetObserver(std::function<void(const QString &, const QString &)>) override {}
    void SetPageCommandHandler(const QString &, const QString &, std::function<void()>) override {}

    // IStatusServices
    void SetStatusText(const QString &text) override { statusText = text; }
    void ProgressOn() override {}
    void SetProgress(int) override {}
    void ProgressOff() override {}
    void SetStatusPanelText(int panel, const QString &text) override { panels[panel] = text; }
    void SetReadOnlyPanelHandler(std::function<void()> handler) override { readOnlyHandler = std::move(handler); }

    // IOutputServices
    void ShowOutputWindow(bool) override {}
    void ShowOutputTab(TOutputTab) override {}
    void AddMessage(const QString &line) override { messages.append(line); }
    void AddImportMessage(const QString &) override {}
    void AppendTerminalOutput(const QString &text) override { terminal += text; }
    void AddEventLogRow(const QString &, const QString &, const QString &) override {}
    void ClearOutput(TOutputTab tab) override
    {
        if (tab == otMessages)
            messages.clear();
    }

    // IServerServices
    TMConnect &Connection() override { return *FConnection; }
    TVRegistry &Settings() override { return FSettings; }
    TMObjectHolder &ClassQueries() override { return FHolder; }
    TMListQuery &ClassQueryRows() override { return FClassRows; }
    int ServerVersion() override { return FConnection->ServerVersion(); }
    void ShowClassProgress(const QString &, const QString &, int) override {}
    void CollectDerivedClasses(QStringList &, const QString &) override {}

    TBrowserTab currentTab = TBrowserTab::Routines;
    QString currentSheet;
    int shownPageKind = -1;
    QString statusText;
    QMap<int, QString> panels;
    QStringList messages;
    QString terminal;
    QMap<QString, std::function<void()>> handlers;
    QMap<int, QWidget *> browserWidgets;
    std::function<void()> readOnlyHandler;
    // The project workspace the services see (none: the "nothing open" default).
    IProjectWorkspace *projectWorkspace = nullptr;

private:
    TMConnect *FConnection;
    QWidget FMain;
    std::unique_ptr<QWidget> FPages[BrowserTabCount];
    std::unique_ptr<TFilterControl> FFilters[BrowserTabCount];
    std::map<QString, std::unique_ptr<QWidget>> FSheets;
    std::map<QString, std::unique_ptr<QAction>> FActions;
    QMap<QString, QDialog *> FDialogs;
    TVRegistry FSettings;
    TMObjectHolder FHolder;
    TMListQuery FClassRows;
    IClassWorkspace FNoClasses;
    ISourceWorkspace FNoSources;
    IProjectWorkspace FNoProject;
    IObjectLifecycle FNoLifecycle;
    IDesignWorkspace FNoDesign;
};

} // namespace sourcestest
