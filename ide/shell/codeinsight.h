#pragma once
// Code insight as the main window offers it: the services every code editor shares, told where
// classes, include routines, templates, settings and the status bar are.

#include "ide/codeeditor/insightservices.h"

#include <QString>

#include <memory>

class QTreeWidget;
class TClassWorkspace;
class TFindForm;
class TReplaceForm;
class TMainForm;
class TSourceServices;

class TCodeInsightWiring {
public:
    TCodeInsightWiring(TMainForm &form, TClassWorkspace &classes, TSourceServices &sources);
    ~TCodeInsightWiring();
    TCodeInsightWiring(const TCodeInsightWiring &) = delete;
    TCodeInsightWiring &operator=(const TCodeInsightWiring &) = delete;

    TCodeInsightServices &Services() { return *FServices; }
    // Reads the editor settings again and gives them to every editor (after the Options dialog).
    void ApplyEditorOptions();

private:
    // Find, Search Again, Replace and Incremental Search in the routine and CSP editors.
    void installSearchCommands();
    // The label box, the brace button and View 'Other' on the navigation toolbar.
    void installNavigation(TSourceServices &sources);

    TMainForm &FForm;
    TFindForm *FFind = nullptr;       // owned by the window
    TReplaceForm *FReplace = nullptr; // owned by the window
    QTreeWidget *FGlobalTree = nullptr;
    QString FTreeSearchText;
    std::unique_ptr<TClassMemberProvider> FProvider;
    std::unique_ptr<TCodeInsightServices> FServices;
};
