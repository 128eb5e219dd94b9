#pragma once
// The form designer in the development environment's main window: the design surface on the
// Design page, the object inspector on the Object Inspector tab, the palette in its tool window,
// the designer's commands by handler name (Align..., Size..., Scale..., Creation Order...,
// Tab Order..., Toggle Design Window, and Undo, Delete, Cut, Copy and Paste while the Design page
// is shown), and the entry points the class workspace calls (IDesignWorkspace).
//
// Leaving the Design page closes the designer's editor windows and, when the design changed,
// stores it into its class; entering it brings the Object Inspector tab to the front.

#include "ide/designer/formdesigner.h"
#include "ide/workbench/workbench.h"

#include <QHash>
#include <QObject>

#include <memory>

class TDesignerService : public QObject, public IFormDesignerHost, public IDesignWorkspace {
    Q_OBJECT
public:
    static QString DesignSheet() { return QStringLiteral("tsDesign"); }

    explicit TDesignerService(IWorkbench &workbench, QObject *parent = nullptr);
    ~TDesignerService() override;

    TFormDesigner &Designer() { return *FDesigner; }

    // ---- IDesignerHost ----------------------------------------------------------------------------
    TCacheClass *DesignedClass() override { return FDesigner->CurrentClass(); }
    bool DesignPageShown() const override;
    void UpdateUndoState() override;

    // ---- IFormDesignerHost ------------------------------------------------------------------------
    // Server classes for the property help, read once per connection and kept.
    TCacheClass *OpenServerClass(const QString &name) override;
    int ServerMajorVersion() override;

    // ---- IDesignWorkspace -------------------------------------------------------------------------
    void LoadDesignIntoDesigner(TCacheClass *cls) override { FDesigner->LoadDesignIntoDesigner(cls); }
    void SaveDesignerIntoClass() override { FDesigner->SaveDesignerIntoClass(); }
    void FormDesignerClearForm() override { FDesigner->FormDesignerClearForm(); }
    void FormDesignerSaveForm(QBuffer &stream) override { FDesigner->FormDesignerSaveForm(stream); }
    void RenameControl(const QString &oldName, const QString &newName) override { FDesigner->RenameControl(oldName, newName); }
    void DeleteControl(const QString &name) override { FDesigner->DeleteControl(name); }
    bool DesignModified() override { return FDesigner->Modified(); }
    void FormDesignerHideEditors() override { FDesigner->FormDesignerHideEditors(); }
    void BuildComponentPalette(const QStringList &componentClassNames) override;

    // View > Toggle Design Window: leaves the Design page for the page shown before it when it is
    // the one shown, brings it up otherwise; nothing while it is hidden.
    void miDesignWindowClick();
    // The server changed: the help's classes are read again.
    void ForgetServerClasses() { FServerClasses.clear(); }

private:
    void sheetChanged(const QString &previous, const QString &current);

    IWorkbench &FWorkbench;
    std::unique_ptr<TFormDesigner> FDesigner;
    QHash<QString, std::shared_ptr<TCacheClass>> FServerClasses;
    QString FSheetBeforeDesign;
};
