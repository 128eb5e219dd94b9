#pragma once
// Designing a report component's template from the form designer, and the report designer's
// load and save hooks.
//
// A report component of a form keeps its template in its binary ReportForm property (the stored
// template layout) and the template's name in Data; the form-to-class generator files the one
// under the other. The inspector's Data row shows the name ("(None)" when there is none); its
// edit action runs the report designer on a report made from ReportForm, with exactly three
// restrictions (no new report, no loading, no preview). Cancel, or a designer that cannot be
// opened, puts ReportForm back byte for byte; OK copies the report's file name into Data and
// writes the template into ReportForm. The designer's restrictions are put back in every case.
//
// The hooks pick and name reports with the reports dialog: loading shows it in open mode for
// the current class; saving marks the design modified and writes the template into the
// component, and for a report still "Untitled" or on Save As asks for a name in save mode
// (Save As writes only after OK).

#include "ide/designer/propertyeditors.h"

#include <QString>

#include <functional>
#include <memory>

class IWorkbench;
class QWidget;
class TReportsForm;
class TCopyReportForm;
class TRenameReportForm;
class TfrDesigner;
class TfrReport;

// What a Data edit runs with; the shell sets Settings, tests replace Design.
struct TReportDesignSession {
    // Runs the designer on the report; true when the user kept the report. The default is the
    // report designer window.
    static std::function<bool(TfrReport *, TfrDesigner *, QWidget *)> Design;
    // The program's report designer (its restrictions, CloseQuery and the load and save hooks);
    // null: each edit runs with plain settings.
    static TfrDesigner *Settings;
    // Set while a Data edit runs: marks the design modified and writes the report's template into
    // the component being designed. Empty otherwise.
    static std::function<void(TfrReport *)> Store;
};

// The restrictions the designer runs with from the Data row.
int DataEditorRestrictions();

class TReportDesignProperty : public TDesignPropertyEditor {
public:
    using TDesignPropertyEditor::TDesignPropertyEditor;
    unsigned Attributes() const override { return paDialog | paNotTyped; }
    QString GetValue() const override;
    void SetValue(const QString &) override {}
    void Edit() override;
};

// Registers the Data editor for report components (String, TfrReport, "Data").
void RegisterReportDesignEditor(TPropertyEditorRegistry &registry);

class TReportDesignerHooks {
public:
    TReportDesignerHooks(TReportsForm &dialog, std::function<QString()> currentClass);

    // Shows the dialog; true on OK. Tests answer it without a window.
    std::function<bool(TReportsForm &)> RunDialog;

    void LoadReport(TfrReport *report, QString &reportName, bool &opened);
    void SaveReport(TfrReport *report, QString &reportName, bool saveAs, bool &saved);
    // Points the designer's load and save at these hooks.
    void Bind(TfrDesigner &designer);

private:
    bool ask(bool saveMode, QString &reportName);
    TReportsForm &FDialog;
    std::function<QString()> FCurrentClass;
};

// The report dialogs in the development environment: the three dialogs made once (found by the
// names "ReportsForm", "CopyReportForm" and "RenameReportForm"), the program's report designer
// with its hooks, and the Data editor in the inspector.
class TReportDialogsService {
public:
    explicit TReportDialogsService(IWorkbench &workbench);
    ~TReportDialogsService();
    TReportDialogsService(const TReportDialogsService &) = delete;
    TReportDialogsService &operator=(const TReportDialogsService &) = delete;

    TfrDesigner &Designer() const { return *FDesigner; }
    TReportDesignerHooks &Hooks() const { return *FHooks; }

private:
    std::unique_ptr<TfrDesigner> FDesigner;
    std::unique_ptr<TReportDesignerHooks> FHooks;
};
