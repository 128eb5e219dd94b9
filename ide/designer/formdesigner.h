#pragma once
// The form designer of the development environment: the design surface of a form class in its
// scroll box (DesignBox), the object inspector with its component list and property help, the
// component palette, the code designer that ties components and events to the class's members,
// the menu designer, and the commands that act on the design. It is what the main window hosts
// on its Design page and Object Inspector tab; it reaches the rest of the environment only
// through IDesignerHost (codedesigner.h).
//
//     TFormDesigner designer(host);
//     designer.LoadDesignIntoDesigner(&cls);        // the class's design on the surface
//     designer.InsertComponent("CButton", "DesignForm", QRect(8, 8, 0, 0));
//     designer.SaveDesignerIntoClass();             // the design text back into the class
//
// The surface's own work (selection, moving, sizing, insertion, undo) is in platform/designer;
// this class adds what the system asks around it.

#include "ide/designer/codedesigner.h"
#include "ide/designer/designclient.h"
#include "ide/designer/propertyeditors.h"
#include "platform/designer/componentpalette.h"
#include "platform/designer/designdocument.h"
#include "platform/designer/designsurface.h"
#include "platform/designer/menudesigner.h"
#include "platform/designer/objectinspector.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QBuffer;
class QScrollArea;
class QToolButton;

// What the form designer needs beyond the code designer's host.
class IFormDesignerHost : public IDesignerHost {
public:
    // The class's design changed and must reach the server with its next save.
    virtual void MarkClassModified(TCacheClass &cls) { cls.Modified = true; }
    // The server class of that name from the class cache, loaded when it is not (the property
    // help reads descriptions from the server's %TM classes); raises when it cannot be read.
    virtual TCacheClass *OpenServerClass(const QString &name)
    {
        Q_UNUSED(name);
        return nullptr;
    }
    // The server's major version: the form of server class names.
    virtual int ServerMajorVersion() { return 5; }
};

class TFormDesigner : public QObject, public IDesignEditHost {
    Q_OBJECT
public:
    explicit TFormDesigner(IFormDesignerHost &host, QObject *parent = nullptr);
    ~TFormDesigner() override;

    // ---- Parts ------------------------------------------------------------------------------------
    // The scroll box on the Design page that holds the surface.
    QScrollArea *DesignBox() const { return FDesignBox; }
    TDesignSurface *DesignForm() const { return FSurface; }
    TObjectInspector *ObjectInspector() const { return FInspector; }
    TKorvelCodeDesigner &CodeDesignerAdapter() { return FCodeDesigner; }
    TDesignerMethodHandlers &MethodHandlers() { return FHandlers; }
    TKorvelDesignClient &Client() { return FClient; }
    TComponentPalette *Palette() const { return FPalette; }
    TMenuDesigner *MenuDesigner() const { return FMenuDesigner; }

    // ---- IDesignEditHost --------------------------------------------------------------------------
    TDesignDocument &Document() override { return *FDocument; }
    void WriteValue(const QList<TDesignTarget> &targets, const QString &path, const std::optional<FormValue> &value) override;
    void RenameComponent(const QString &oldName, const QString &newName) override;
    TCodeDesigner *CodeDesigner() override { return &FCodeDesigner; }
    QWidget *DialogParent() override;

    // ---- Loading and saving -----------------------------------------------------------------------
    // The class whose design is on the surface; null when none.
    TCacheClass *CurrentClass() const { return FClass; }
    // Puts the class's design on the surface (a binary form resource is read too); an empty design
    // leaves an empty form. Raises EDravexUserError "Cannnot load design because of null active
    // class!" without a class, and the streaming error for a design that cannot be read (the
    // surface is left cleared).
    void LoadDesignIntoDesigner(TCacheClass *cls);
    // Writes the design into the current class and marks the class modified.
    void SaveDesignerIntoClass();
    // A new, empty form on the surface.
    void FormDesignerClearForm();
    // The design text into the stream (emptied first); the design is then unmodified.
    void FormDesignerSaveForm(QBuffer &stream);
    // Renames a component of the form; a refused name (invalid, taken, or refused by the class)
    // leaves the old one without a message.
    void RenameControl(const QString &oldName, const QString &newName);
    // Deletes a component of the form (with what it holds).
    void DeleteControl(const QString &name);
    bool Modified() const { return FDocument->Modified(); }

    // ---- Editing (what the surface does with the mouse, as calls) -----------------------------------
    QString InsertComponent(const QString &className, const QString &parentName, const QRect &bounds);
    void SelectComponents(const QStringList &names);
    QStringList Selection() const { return FSurface->Selection(); }
    void Undo();
    void Redo();
    bool CanUndo() const { return FDocument->CanUndo(); }
    void CopySelection() { FSurface->CopySelection(); }
    void CutSelection() { FSurface->CutSelection(); }
    void PasteFromClipboard() { FSurface->PasteFromClipboard(); }
    void DeleteSelection() { FSurface->DeleteSelection(); }

    // ---- Menu commands --------------------------------------------------------------------------------
    void miAlignClick();
    void miSizeClick();
    void miScaleClick();
    void miCreationOrderClick();
    void miEditTabOrderClick();
    // The component editor of a component (a double click): the menu designer for menus, new
    // pages for page controls; otherwise the handler of its first event (OnClick when it has one).
    void EditComponent(const QString &name);
    // Opens (or brings up) the menu designer over a menu component.
    TMenuDesigner *ShowMenuDesigner(const QString &menuName);
    // A new page for a page control (the component editor's "New Page").
    QString NewPage(const QString &pageControl);

    // ---- Palette --------------------------------------------------------------------------------------
    // Puts the palette onto the host's buttons and panel.
    void AttachPalette(QToolButton *categories, QToolButton *arrow, QWidget *panel);
    // The pages; CComPort only when the server's component classes hold %TMComPort in the server's
    // form of class names (BuildComponentPalette).
    void BuildComponentPalette(const QStringList &componentClassNames);
    QString PaletteInsertClass() const;

    // ---- Handlers -------------------------------------------------------------------------------------
    void FormDesignerAfterInsertComponent(const QString &name);
    QPixmap FormDesignerGetComponentGlyph(const QString &className) const;
    void FormDesignerMouseUp();
    bool FormDesignerActionAllowed(TDesignAction action, const QString &name) const;
    bool FormDesignerActiveChanging();
    void ComponentsListChange(const QString &name);
    void ObjectInspectorSetList(const QStringList &names);
    QStringList ObjectInspectorGetList() const { return FInspected; }
    void ClearInspector();
    void BeginDesignerUpdate() { ++FUpdateCount; }
    void EndDesignerUpdate() { --FUpdateCount; }
    bool IsDesignerInUpdate() const { return FUpdateCount > 0; }
    // Closes the menu designer and the other editor windows (the Design page is left).
    void FormDesignerHideEditors();
    void InspectorPropertyChanged(const QString &name, const QString &typeName);
    bool InspectorEditProperty(const TPropertyEditor &editor) const;
    void tcObjectInspectorChange(int tab);
    void sbHelpModeClick();
    void ObjectInspectorActivePropertyChanged();
    // The key of the description shown last ("%TMButton.Caption").
    QString LastHelpKey() const { return FHelpKey; }

Q_SIGNALS:
    void UndoStateChanged();
    void ModifiedChanged(bool modified);

private:
    void selectionChanged();
    void documentChanged();
    void refillComponentList();
    void applyDesignClick(const QString &component, const FormProperty &change);
    void followUp(FormObject &root, const QList<TDesignTarget> &targets, const QString &path);

    IFormDesignerHost &FHost;
    TKorvelDesignClient FClient;
    TKorvelCodeDesigner FCodeDesigner;
    TDesignerMethodHandlers FHandlers;
    QStringList FCodeList;
    std::unique_ptr<TDesignDocument> FDocument;
    QScrollArea *FDesignBox = nullptr;
    QPointer<TDesignSurface> FSurface;
    QPointer<TObjectInspector> FInspector;
    TComponentPalette *FPalette = nullptr;
    QPointer<TMenuDesigner> FMenuDesigner;
    TCacheClass *FClass = nullptr;
    QStringList FInspected;
    int FUpdateCount = 0;
    QString FHelpKey;
};
