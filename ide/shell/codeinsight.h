#pragma once
// Code insight as the main window offers it: the services every code editor shares, told where
// classes, include routines, templates, settings and the status bar are.

#include "ide/codeeditor/insightservices.h"
#include "ide/workbench/workbench.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QTreeWidget;
class TClassWorkspace;
class TFindForm;
class TReplaceForm;
class TMainForm;
class TSourceServices;

// The code editors of the class editor's pages (method code, SQL texts): our own editor with
// its highlighting, and code insight once the services exist. The pages are made before code
// insight is, so the editors made until then are given the services when they arrive.
class TCodeEditorFactory : public ICodeEditorFactory {
public:
    QWidget *CreateCodeEditor(const QString &language, QWidget *parent) override;
    QString Text(QWidget *editor) const override { return DefaultCodeEditorFactory().Text(editor); }
    void SetText(QWidget *editor, const QString &text) override { DefaultCodeEditorFactory().SetText(editor, text); }
    void SetReadOnly(QWidget *editor, bool readOnly) override { DefaultCodeEditorFactory().SetReadOnly(editor, readOnly); }
    void SetLanguage(QWidget *editor, const QString &language) override;
    void SetBookmarkOwner(QWidget *editor, const QString &className, const QString &methodName) override;
    void OnTextChanged(QWidget *editor, std::function<void()> handler) override
    {
        DefaultCodeEditorFactory().OnTextChanged(editor, std::move(handler));
    }
    // Gives every editor made so far (and every later one) the program's code insight; none
    // takes it away again (before the services go).
    void SetServices(TCodeInsightServices *services);

private:
    TCodeInsightServices *FServices = nullptr;
    QList<QPointer<QWidget>> FEditors;
};

class TCodeInsightWiring {
public:
    TCodeInsightWiring(TMainForm &form, TClassWorkspace &classes, TSourceServices &sources);
    ~TCodeInsightWiring();
    TCodeInsightWiring(const TCodeInsightWiring &) = delete;
    TCodeInsightWiring &operator=(const TCodeInsightWiring &) = delete;

    TCodeInsightServices &Services() { return *FServices; }
    // Reads the editor settings again and gives them to every editor (after the Options dialog).
    void ApplyEditorOptions();

    // Runs the Find and Replace dialogs and answers their result; modal unless a test puts its
    // own script here.
    std::function<int(QDialog *dialog)> RunDialog;

private:
    // Find, Search Again, Replace and Incremental Search in the routine and CSP editors; Find and
    // Search Again also in the class method editor and the class explorer, over the class's
    // method code.
    void installSearchCommands();
    // The label box, the brace button and View 'Other' on the navigation toolbar.
    void installNavigation(TSourceServices &sources);

    int runDialog(QDialog *dialog);

    TMainForm &FForm;
    TClassWorkspace &FClasses;
    TFindForm *FFind = nullptr;       // owned by the window
    TReplaceForm *FReplace = nullptr; // owned by the window
    QTreeWidget *FGlobalTree = nullptr;
    QString FTreeSearchText;
    std::unique_ptr<TClassMemberProvider> FProvider;
    std::unique_ptr<TCodeInsightServices> FServices;
};
