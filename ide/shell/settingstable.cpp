#include "ide/shell/settingstable.h"

#include "core/vregistry.h"

QString DeveloperSettingsRootKey()
{
    return QStringLiteral("Software\\Dravex\\Korvel Developer");
}

void DeclareDeveloperSettings(TVRegistry &settings)
{
    settings.setRootKey(DeveloperSettingsRootKey());
    const struct {
        const char *name;
        const char *subKey;
        const char *defaultValue;
        TRegEntryType type;
    } entries[] = {
        {"CompileOptions", "", "u", etString},
        {"RunOptions", "", "1", etInteger},
        {"EXIMPath", "", "", etString},
        {"FontName", "", "Courier New", etString},
        {"FontSize", "", "10", etString},
        {"FontCharSet", "", "0", etInteger},
        {"Main", "Toolbars", "1", etInteger},
        {"Palette", "Toolbars", "1", etInteger},
        {"Align", "Toolbars", "0", etInteger},
        {"Left", "MainWindow", "47", etInteger},
        {"Top", "MainWindow", "59", etInteger},
        {"Width", "MainWindow", "705", etInteger},
        {"Height", "MainWindow", "506", etInteger},
        {"WindowState", "MainWindow", "0", etInteger},
        {"SaveChanges", "", "1", etBool},
        {"BooleanFields", "FormWizard", "1", etBool},
        {"LabelColor", "FormWizard", "0", etInteger},
        {"LabelPlacement", "FormWizard", "0", etInteger},
        {"FieldsPlacement", "FormWizard", "1", etInteger},
        {"LBCaptions", "FormWizard", "Add,Edit,Delete", etString},
        {"LBVPosition", "FormWizard", "0", etInteger},
        {"LBHPosition", "FormWizard", "1", etInteger},
        {"MBCaptions", "FormWizard", "OK,Cancel", etString},
        {"MBPosition", "FormWizard", "0", etInteger},
        {"ListControl", "FormWizard", "1", etInteger},
        {"CalculateEmptyLines", "", "1", etBool},
        {"Datatype", "ClassExplorer", "1", etBool},
        {"System", "ClassExplorer", "1", etBool},
        {"Project", "ClassExplorer", "0", etBool},
        {"KRVCL", "ClassExplorer", "1", etBool},
        {"ClearEventLog", "", "0", etBool},
        {"ClassFilter", "", "*", etString},
        {"FilterActive", "", "0", etBool},
        {"CodeComplete", "", "1", etBool},
        {"CodeCompleteTimeOut", "", "1000", etInteger},
        {"ParametersHint", "", "1", etBool},
        {"CodeInsight", "", "1", etBool},
        {"GlobalFilter", "", "*", etString},
        {"GlobalFilterActive", "", "False", etBool},
        {"GenerateOptimizedInitialization", "", "0", etBool},
        {"GlobalViewerFontName", "", "Courier New", etString},
        {"GlobalViewerFontSize", "", "10", etString},
        {"GlobalViewerFontCharSet", "", "0", etInteger},
        {"ExportCDLWithoutHeader", "", "False", etBool},
        {"GlobalConfirmNodeDelete", "", "True", etBool},
        {"NavigationVisible", "", "1", etBool},
        // The CSP root of the web server on this machine.
        {"CSPRoot", "", "http://localhost:1972/csp/", etString},
        {"AutoIndent", "", "1", etBool},
        {"SmartTab", "", "0", etBool},
        {"TabsToSpaces", "", "1", etBool},
        {"TabSize", "", "4", etInteger},
    };
    for (const auto &e : entries)
        settings.AddEntry(QString::fromLatin1(e.name), QString::fromLatin1(e.subKey), QString::fromLatin1(e.defaultValue),
                          e.type);
}
