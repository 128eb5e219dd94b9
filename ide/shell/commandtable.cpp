#include "ide/shell/commandtable.h"

const QList<TMenuDecl> &MenuTable()
{
    static const QList<TMenuDecl> menus = {
        {"File1", "", "&File", "|Contains commands for working with selected items.", 0},
        {"mmiNew", "File1", "&New", "|Contains commands for creating new items.", 0},
        {"miImport", "File1", "&Import", "|Contains commands for importing items.", 1023},
        {"miExport", "File1", "&Export", "|Contains commands for exporting items.", 1022},
        {"Edit1", "", "&Edit", "|Contains commands for editing items.", 0},
        {"mmiDelete", "Edit1", "De&lete", "|Contains commands for deleting multiple items.", 0},
        {"Search1", "", "&Search", "|Contains commands for searching and replacing text.", 0},
        {"View1", "", "&View", "|Contains commands for changing the view.", 0},
        {"miToolbars", "View1", "Toolbars", "|Contains commands for configuring the toolbar", 1083},
        {"mmiProject", "", "&Project", "|Contains commands for editing project.", 0},
        {"mmiClass", "", "&Class", "|Contains commands for editing selected class.", 0},
        {"miWizards", "mmiClass", "Wizards", "|Contains commands for bringing up class wizards.", 1038},
        {"mmiBuild", "", "&Build", "|Contains commands for compiling items and executing applications.", 0},
        {"Compile1", "mmiBuild", "Compile", "|Contains commands for compiling multiple items.", 0},
        {"miTools", "", "&Tools", "|Contains commands to assist you shilwe wporking with Studio", 0},
        {"About1", "", "&Help", "|Contains commands for getting help.", 0},
    };
    return menus;
}

const QList<TCommandDecl> &CommandTable()
{
    static const QList<TCommandDecl> commands = {
        // File > New
        {"miProjectNew", "mmiNew", "Project", "", "|Creates a new Project.", 1056, "", cfNone, -1},
        {"miNewClass", "mmiNew", "Class...", "", "|Creates a new Class.", 1024, "", cfNone, -1},
        {"miNewRoutine", "mmiNew", "Cache Object Script routine", "", "|Creates a new Cache ObjecrScript Routine.", 0, "", cfNone, -1},
        {"miNewBasicRoutine", "mmiNew", "Cache Basic routine", "", "|Creates a new Cache Basic Routine.", 0, "", cfNone, -1},
        {"mmiNewCSP", "mmiNew", "Cache Server Page", "", "|Creates a new Cache Server Page.", 0, "", cfNone, -1},
        // File
        {"miProjectOpen", "File1", "&Open Project...", "", "|Opens exisintg Project.", 1057, "", cfNone, -1},
        {"miSave", "File1", "&Save", "Ctrl+F2", "|Saves the selected item.", 1027, "tbSaveClick", cfSeparator, -1},
        {"miSaveAs", "File1", "Save As...", "", "|Saves the selected item under new name.", 0, "", cfNone, -1},
        {"miSaveProjectAs", "File1", "Save Project As...", "", "", 0, "", cfHidden, -1},
        {"miSaveAll", "File1", "Save &All", "", "|Saves all modified items.", 1028, "tbSaveAllClick", cfNone, -1},
        {"miCloseRoutine", "File1", "&Close", "", "|Closes the selected item.", 0, "", cfSeparator, -1},
        {"mmiCloseAll", "File1", "Close All", "", "|Closes all opened items.", 0, "", cfNone, -1},
        {"miProjectClose", "File1", "Close Project", "", "", 1052, "", cfNone, -1},
        // File > Import
        {"miImportXML", "miImport", "&XML...", "", "|Imports items from XML file.", 0, "miImportXMLClick", cfNone, -1},
        {"miImportClassDefinition", "miImport", "&Class Definition...", "", "|Imports Class Definition from CDL file.", 1023, "miImportClassDefinitionClick", cfNone, -1},
        {"miImportDFM", "miImport", "&External...", "", "|Imports Form Definition from DFM or TXT file.", 1023, "miImportDFMClick", cfNone, -1},
        {"miProjectImport", "miImport", "Project...", "", "|Imports Project.", 1055, "", cfNone, -1},
        // File > Export
        {"miProjectExport", "miExport", "Project...", "", "|Exports the opened Project.", 1054, "", cfNone, -1},
        {"miExporttoXML", "miExport", "Export Selected...", "", "|Exports the selected item.", 0, "miExporttoXMLClick", cfNone, -1},
        {"miExportClassDefinition", "miExport", "Class Definition ...", "", "", 0, "miExportClassDefinitionClick", cfHidden, -1},
        {"miExportFormDefinition", "miExport", "Form Definition...", "", "", 0, "miExportFormDefinitionClick", cfHidden, -1},
        {"miReconnect", "File1", "&Reconnect...", "", "|Reconnects to another database namespace.", 1025, "", cfSeparator, -1},
        {"miExit", "File1", "E&xit", "", "|Closes application.", 1021, "", cfSeparator, -1},
        // Edit
        {"miUndo", "Edit1", "&Undo", "Ctrl+Z", "|Undoes last action.", 0, "", cfNone, -1},
        {"miApplyChanges", "Edit1", "&Apply Changes", "Ctrl+S", "|Applies changes made in editing pane to selected class.", 1013, "", cfNone, -1},
        {"miCut", "Edit1", "Cu&t", "Ctrl+X", "|Removes the selected item (text) and copies it to the clipboard.", 0, "", cfSeparator, -1},
        {"miCopy", "Edit1", "&Copy", "Ctrl+C", "|Copies the selected item (text) to the clipboard.", 0, "", cfNone, -1},
        {"miPaste", "Edit1", "&Paste", "Ctrl+V", "|Inserts item (text) from the clipboard.", 0, "", cfNone, -1},
        {"miDelete", "Edit1", "&Delete", "Ctrl+Del", "|Removes the selected item.", 1014, "tbDeleteClick", cfNone, -1},
        {"miAlign", "Edit1", "Align...", "", "|Aligns position of multiple controls on the form.", 1012, "", cfSeparator, -1},
        {"miSize", "Edit1", "Size...", "", "|Sets size of multiple controls on the form.", 1015, "", cfNone, -1},
        {"miScale", "Edit1", "Scale...", "", "|Scales size of multiple controls on the form.", 0, "", cfNone, -1},
        {"miCreationOrder", "Edit1", "Creation Order...", "", "|Sets creation order for non-visual controls on the form.", 0, "", cfNone, -1},
        {"miEditTabOrder", "Edit1", "Tab O&rder...", "", "|Sets tab order for visual controls on the form.", 1016, "", cfNone, -1},
        // Edit > Delete
        {"mmiDeleteProject", "mmiDelete", "Project...", "", "|Deletes the Project.", 1053, "miProjectDeleteClick", cfNone, -1},
        {"mmiDeleteClasses", "mmiDelete", "Classes...", "", "|Deletes multiple classes.", 0, "mmiDeleteClassesClick", cfNone, -1},
        {"mmiDeleteGlobals", "mmiDelete", "Globals...", "", "|Deletes multiple globals.", 0, "mmiDeleteGlobalsClick", cfNone, -1},
        {"mmiDeleteRoutines", "mmiDelete", "Routines...", "", "|Deletes multiple routines.", 0, "mmiDeleteRoutinesClick", cfNone, -1},
        {"mmiDeleteCSPFiles", "mmiDelete", "CSP files...", "", "|Deletes multiple CSP files.", 0, "mmiDeleteCSPFilesClick", cfNone, -1},
        // Search (Replace sits at position 3, as the main window has always put it)
        {"miFind", "Search1", "&Find...", "Ctrl+F", "|Finds specified string in text of the selected item.", 1066, "", cfNone, -1},
        {"miSearchAgain", "Search1", "&Search Again", "F3", "|Repeats search with parameters used during last search.", 1067, "", cfNone, -1},
        {"miIncrementalSearch", "Search1", "&Incremental Search", "", "", 0, "", cfNone, -1},
        {"miReplace", "Search1", "&Replace...", "Ctrl+R", "|Finds and replaces specified string in text of the selected item.", 0, "", cfNone, -1},
        // View
        {"Project1", "View1", "&Project", "", "|Shows Project editor.", 0, "", cfCheckable, -1},
        {"Classes1", "View1", "&Classes", "", "|Shows Classes editor.", 0, "", cfCheckable, -1},
        {"Routines1", "View1", "&Routines", "", "|Shows Routines editor.", 0, "", cfCheckable, -1},
        {"Globals1", "View1", "&Globals", "", "|Shows Globals editor.", 0, "", cfCheckable, -1},
        {"CSPfiles1", "View1", "CSP &files", "", "|Shows CSP Files editor.", 0, "", cfCheckable, -1},
        {"miMainToolbar", "miToolbars", "Main", "", "|Shows or hides Main toolbar.", 0, "", cfCheckable, -1},
        {"miComponentPaletteToolbar", "miToolbars", "Component Palette", "", "|Shows or hides Component Palette toolbar.", 0, "", cfCheckable, -1},
        {"Navigation1", "miToolbars", "Navigation", "", "|Shows or hides Navigation toolbar.", 0, "", cfCheckable, -1},
        {"miOutputWindow", "View1", "Output Window", "", "|Shows or hides Output Window.", 1080, "", cfCheckable, -1},
        {"miDesignWindow", "View1", "Toggle Design Window", "", "|Shows or hides form designer.", 0, "", cfNone, -1},
        {"miRefreshClass", "View1", "Refresh", "F5", "|Reloads the selected item from database.", 1082, "", cfSeparator, -1},
        {"miRefreshAll", "View1", "Refresh All", "Ctrl+F5", "|Reloads all items in the selected editor.", 1081, "", cfNone, -1},
        // Project
        {"mmiAddclasses", "mmiProject", "Add Classes...", "", "|Adds class(es) to project.", 0, "", cfNone, -1},
        {"mmiNewFolder", "mmiProject", "New Folder", "", "|Creates folder in project.", 0, "", cfNone, -1},
        {"mmiAddInclude", "mmiProject", "Add Includes...", "", "|Adds INC routine(s) to project.", 0, "", cfNone, -1},
        {"mmiAddRoutine", "mmiProject", "Add Routines...", "", "|Adds MAC, INT or BAS routine(s) to project.", 0, "", cfNone, -1},
        {"mmiAddGlobal", "mmiProject", "Add Globals...", "", "|Adds global node(s) to project.", 0, "", cfNone, -1},
        {"mmiAddCSPpage", "mmiProject", "Add CSP pages...", "", "|Adds CSP file(s) to project.", 0, "", cfNone, -1},
        {"miProjectSave", "mmiProject", "Save", "", "", 1059, "", cfSeparator, -1},
        {"miProjectDelete", "mmiProject", "Delete...", "", "|Deletes the Project.", 1053, "", cfNone, -1},
        {"mmiDeleteFolder", "mmiProject", "Delete Folder", "", "|Removes the selected folder from project.", 0, "", cfNone, -1},
        // Class
        {"miNewMethod", "mmiClass", "New &Method", "", "|Creates new method in selected class.", 1034, "", cfNone, -1},
        {"miNewProperty", "mmiClass", "New &Property", "", "|Creates new property in selected class.", 1036, "", cfNone, -1},
        {"miNewParameter", "mmiClass", "New Pa&rameter", "", "|Creates new parameter in selected class.", 1035, "", cfNone, -1},
        {"miNewQuery", "mmiClass", "New Query", "", "|Creates new query in selected class.", 1037, "", cfNone, -1},
        {"mmiNewIndex", "mmiClass", "New Index", "", "|Creates new index in selected class.", 0, "", cfNone, -1},
        {"mmiNewForeignKey", "mmiClass", "New Foreign Key", "", "|Creates new foreign key in selected class.", 0, "", cfNone, -1},
        {"mmiNewSQLTrigger", "mmiClass", "New SQL Trigger", "", "|Creates new trigger in selected class.", 0, "", cfNone, -1},
        {"mmiNewProjection", "mmiClass", "New Projection", "", "|Creates new projection in selected class.", 0, "", cfNone, -1},
        {"miNewQueryWizard", "miWizards", "Query Wizard...", "", "|Opens wizard for creating new query in selected class.", 0, "", cfNone, -1},
        {"miFormWizard", "miWizards", "Form Wizard...", "", "|Opens wizard for creating new form.", 1089, "", cfNone, -1},
        {"miShowDocumentation", "mmiClass", "Show &Documentation", "", "|Displays class documentation in WEB browser.", 1029, "tbShowDocumentationClick", cfSeparator, -1},
        // Build
        {"miRun", "mmiBuild", "&Run", "F9", "|Executes application or selected form.", 1026, "tbRunClick", cfNone, -1},
        {"miCompile", "mmiBuild", "&Compile", "Ctrl+F9", "|Compiles the selected item.", 1020, "tbCompileClick", cfNone, -1},
        {"miCompileClasses", "Compile1", "Classes...", "", "|Compiles multiple classes.", 0, "miCompileClassesClick", cfNone, -1},
        {"miCompileRoutines", "Compile1", "Routines...", "", "|Compiles multiple routines.", 0, "miCompileRoutinesClick", cfNone, -1},
        // Tools
        {"miOptions", "miTools", "Options...", "", "|Allows you to configure options.", 1043, "", cfNone, -1},
        {"miQueryViewer", "miTools", "&Query Viewer...", "", "|Opens Query Viewer to easily execute and browse queries.", 0, "", cfNone, -1},
        {"miEventLog", "miTools", "&Event Log", "", "", 1088, "", cfHidden, -1},
        // Help
        {"miContents", "About1", "Contents", "", "|Displays help topics.", 0, "", cfNone, -1},
        {"miIndex", "About1", "Index...", "", "", 0, "", cfHidden, -1},
        {"miAbout", "About1", "&About...", "", "|Displays program information, version and copyright.", 1085, "", cfSeparator, -1},
        // The main toolbar's buttons
        {"tbNew", "", "New", "", "New Item|Creates new item, depending on selected node in Class Explorer", 0, "", cfNone, 3},
        {"tbDelete", "", "Delete", "", "Remove Item|Removes selected in Class Explorer item", 0, "", cfNone, 4},
        {"tbOpenProject", "", "Open Project", "", "Open Project|Open project", 0, "miProjectOpenClick", cfNone, 1},
        {"tbSave", "", "Save", "", "Save|Saves current item (class, routine, CSP or project)", 0, "", cfNone, 0},
        {"tbSaveAll", "", "Save All", "", "Save All|Saves all modified classes, routines, CSPs and current project (if opened)", 0, "", cfNone, 7},
        {"tbCompile", "", "Compile", "", "Compile|Compiles current item (class, routine or all project items)", 0, "", cfNone, 2},
        {"tbShowDocumentation", "", "Show Class Documentation", "", "Show Class Documentation|Displays documentation for selected item ( HTML viewer must be installed)", 0, "", cfNone, 5},
        {"tbRun", "", "Run", "", "Run|Executes current project or form", 0, "", cfNone, 6},
    };
    return commands;
}

QString CommandHandlerName(const TCommandDecl &command)
{
    if (*command.handler)
        return QString::fromLatin1(command.handler);
    return QString::fromLatin1(command.name) + QStringLiteral("Click");
}

const TCommandDecl *FindCommand(const QString &name)
{
    for (const TCommandDecl &command : CommandTable()) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

QStringList MainToolbarItems()
{
    return {QStringLiteral("tbNew"), QStringLiteral("tbDelete"), QStringLiteral("-"), QStringLiteral("tbOpenProject"),
            QStringLiteral("tbSave"), QStringLiteral("tbSaveAll"), QStringLiteral("tbCompile"), QStringLiteral("-"),
            QStringLiteral("tbShowDocumentation"), QStringLiteral("-"), QStringLiteral("tbRun")};
}

const QStringList &DisabledByDefaultCommands()
{
    static const QStringList names = [] {
        const char *const list[] = {
            "miProjectNew", "miNewClass", "miNewRoutine", "miNewBasicRoutine", "mmiNewCSP",
            "miSave", "miSaveAs", "miSaveProjectAs", "miSaveAll", "miCloseRoutine", "mmiCloseAll", "miProjectClose",
            "miImportXML", "miImportClassDefinition", "miImportDFM", "miProjectImport",
            "miProjectExport", "miExporttoXML", "miExportClassDefinition", "miExportFormDefinition",
            "miReconnect",
            "miUndo", "miApplyChanges", "miCut", "miCopy", "miPaste", "miDelete", "miAlign", "miSize", "miScale",
            "miCreationOrder", "miEditTabOrder",
            "miFind", "miSearchAgain", "miIncrementalSearch", "miReplace",
            "Project1",
            "mmiAddclasses", "mmiNewFolder", "mmiAddInclude", "mmiAddRoutine", "mmiAddGlobal", "mmiAddCSPpage",
            "miProjectSave", "miProjectDelete", "mmiDeleteFolder",
            "miNewMethod", "miNewProperty", "miNewParameter", "miNewQuery", "mmiNewIndex", "mmiNewForeignKey",
            "mmiNewSQLTrigger", "mmiNewProjection", "miNewQueryWizard", "miShowDocumentation",
            "miRun", "miCompile", "miCompileClasses",
            "tbNew", "tbDelete", "tbOpenProject", "tbSave", "tbSaveAll", "tbCompile", "tbShowDocumentation", "tbRun",
        };
        QStringList all;
        for (const char *name : list)
            all.append(QString::fromLatin1(name));
        return all;
    }();
    return names;
}

namespace commandtable_p {
namespace {

constexpr unsigned tabBit(TBrowserTab tab)
{
    return 1u << unsigned(tab);
}

constexpr unsigned Classes = tabBit(TBrowserTab::Classes);
constexpr unsigned Inspector = tabBit(TBrowserTab::ObjectInspector);
constexpr unsigned Globals = tabBit(TBrowserTab::Globals);
constexpr unsigned Routines = tabBit(TBrowserTab::Routines);
constexpr unsigned Project = tabBit(TBrowserTab::Project);
constexpr unsigned CSP = tabBit(TBrowserTab::CSP);
constexpr unsigned AllTabs = Classes | Inspector | Globals | Routines | Project | CSP;

struct Rule {
    std::initializer_list<const char *> commands;
    unsigned tabs;
};

// Each row enables its commands on the tabs named and disables them elsewhere.
const Rule rules[] = {
    {{"tbNew"}, Classes | Routines | CSP | Project},
    {{"tbDelete", "miDelete"}, Classes | Routines | CSP | Project | Inspector | Globals},
    {{"tbOpenProject", "miProjectOpen", "miSaveAs", "miImportXML", "miProjectImport", "miExporttoXML", "miProjectNew",
      "miNewClass", "miNewRoutine", "miNewBasicRoutine", "mmiNewCSP", "miCompileClasses", "miReconnect"},
     AllTabs & ~Inspector},
    {{"miSave", "tbSave", "miSaveAll", "tbSaveAll"}, Classes | Routines | CSP | Project},
    {{"tbCompile", "miCompile"}, Classes | Routines | Project},
    {{"tbShowDocumentation", "miShowDocumentation", "miImportDFM", "miExportClassDefinition", "miNewMethod",
      "miNewProperty", "miNewParameter", "miNewQuery", "mmiNewIndex", "mmiNewForeignKey", "mmiNewSQLTrigger",
      "mmiNewProjection", "miNewQueryWizard"},
     Classes},
    {{"tbRun", "miRun"}, Classes | Project},
    {{"miCloseRoutine", "mmiCloseAll"}, Routines | CSP},
    {{"miProjectClose", "miProjectExport", "mmiAddclasses", "mmiNewFolder", "mmiAddInclude", "mmiAddRoutine",
      "mmiAddGlobal", "mmiAddCSPpage", "miProjectSave", "miProjectDelete"},
     Project},
    {{"miCut", "miCopy", "miPaste", "miUndo"}, Classes | Routines | CSP | Inspector},
    {{"miApplyChanges", "miFind", "miSearchAgain"}, Classes | Routines | CSP},
    {{"miAlign", "miSize", "miScale", "miCreationOrder", "miEditTabOrder"}, Inspector},
    {{"miIncrementalSearch", "miReplace", "miImportClassDefinition"}, Classes | Routines | CSP | Globals},
};

} // namespace
} // namespace commandtable_p

QSet<QString> ManagedCommands()
{
    QSet<QString> all(DisabledByDefaultCommands().begin(), DisabledByDefaultCommands().end());
    for (const commandtable_p::Rule &rule : commandtable_p::rules) {
        for (const char *name : rule.commands)
            all.insert(QString::fromLatin1(name));
    }
    all.insert(QStringLiteral("miDesignWindow"));
    return all;
}

QSet<QString> EnabledCommands(const TCommandContext &context)
{
    QSet<QString> enabled;
    const unsigned bit = commandtable_p::tabBit(context.tab);
    for (const commandtable_p::Rule &rule : commandtable_p::rules) {
        if (rule.tabs & bit) {
            for (const char *name : rule.commands)
                enabled.insert(QString::fromLatin1(name));
        }
    }
    // Replace edits text; the globals browser has none.
    if (context.tab == TBrowserTab::Globals)
        enabled.remove(QStringLiteral("miReplace"));
    if (context.designTabVisible)
        enabled.insert(QStringLiteral("miDesignWindow"));
    if (context.projectOpen)
        enabled.insert(QStringLiteral("Project1"));
    return enabled;
}

QString ViewCommandOf(TBrowserTab tab)
{
    switch (tab) {
    case TBrowserTab::Classes: return QStringLiteral("Classes1");
    case TBrowserTab::Globals: return QStringLiteral("Globals1");
    case TBrowserTab::Routines: return QStringLiteral("Routines1");
    case TBrowserTab::Project: return QStringLiteral("Project1");
    case TBrowserTab::CSP: return QStringLiteral("CSPfiles1");
    case TBrowserTab::ObjectInspector: break;
    }
    return QString();
}

QString ShortHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

QString LongHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}
