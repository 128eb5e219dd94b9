#pragma once
// What the class model and its users (the CDL parser, the XML and project importers and
// exporters, the undo list) ask of the form designer and of the class editor. The designer and
// the class editor implement these interfaces; the lower layers receive them and never reach a
// main window of their own.

#include <QByteArray>
#include <QString>

class TCacheClass;
class TClassUndo;

// The form analyser: the only code that puts binary resources into a form class. Before it
// generates a form's class code anew it empties TCacheClass::Resources (ClearResources); for each
// resource it calls TCacheClass::AddResource with a dotted name (form, component, property), the
// resource bytes and a start and an end position in the code it generates. The model stores the
// two positions and never interprets them.
class IFormAnalyzer {
public:
    virtual ~IFormAnalyzer() = default;
    // Generates the class code of the form held in formClass.Design anew, with its resources.
    virtual void GenerateFormCode(TCacheClass &formClass) = 0;
};

// The design surface of the form designer. A designed form streams as text whose first line
// names the design surface (TCacheClass::DesignHeaderLine()); the model keeps that text line by
// line and hands it back unchanged.
class IDesignSurface {
public:
    virtual ~IDesignSurface() = default;
    // The form as design text (lines ending in CR LF).
    virtual QByteArray DesignText() const = 0;
    // Shows the form of a design text.
    virtual void LoadDesignText(const QByteArray &text) = 0;
};

// What the class editor asks of the form designer around a form class: showing its design,
// bringing the design up to date before the class is saved, and taking the designer's changes
// back into the class.
class IClassDesignHost {
public:
    virtual ~IClassDesignHost() = default;
    // Before a form class is saved: an empty design becomes the design of an empty form;
    // otherwise the designer reads the design, checks the form's event methods against the class
    // (it may ask the user about them) and writes the form back into the design as text, the
    // stream left at its start. False when the user cancelled there: nothing is saved then.
    // A design that cannot be read raises.
    virtual bool PrepareDesignForSave(TCacheClass &cls) = 0;
    // The current class became this form class: the designer shows its design.
    virtual void LoadClassDesign(TCacheClass &) {}
    // Leaving the Design sheet: whether the designer holds changes, and storing them.
    virtual bool DesignModified() { return false; }
    virtual void SaveDesignerIntoClass(TCacheClass &) {}
    // A property of a form class was deleted: the component of that name leaves the design.
    virtual void DeleteDesignComponent(TCacheClass &, const QString &) {}
};

// The class editor of the development environment: its class cache and the commands that
// change classes. Name checks live here, not in the model ("Method with the same name already
// exists!" and its siblings); every change pushes its undo entry on the class's undo list.
class IClassEditorServices {
public:
    virtual ~IClassEditorServices() = default;

    // The cached class of that name (put into the server's form first; "%Library.CacheString" is
    // looked up as "%String"), or none.
    virtual TCacheClass *FindClass(const QString &className) = 0;
    // Loads the cached class's definition when it is not yet Loaded (and, with superclasses, those
    // of its superclasses). Raises EDravexUserError "Class '%s' not found" for a class not in the
    // cache.
    virtual void OpenServerClass(const QString &className, bool withSuperclasses) = 0;
    // A new class in memory (ExistsOnServer clear, Modified set) with the environment's
    // connection, undo and progress handlers; raises EDravexUserError "Class with the same name
    // is already exist!" when the name is known.
    virtual TCacheClass *CreateClass(const QString &className) = 0;

    // Add a member after checking its name, then push (uaAdded, kind, member) on the undo list.
    virtual void AddMethod(TCacheClass &cls, const QString &name) = 0;
    virtual void AddParameter(TCacheClass &cls, const QString &name) = 0;
    virtual void AddProperty(TCacheClass &cls, const QString &name) = 0;
    virtual void AddQuery(TCacheClass &cls, const QString &name) = 0;

    // The handler of TClassUndo::UndoChanged: enables the Undo command when the list can undo.
    virtual void UpdateUndoState(TClassUndo *undo) = 0;

    // Copies the properties, methods, parameters and queries of CDL text into the class.
    virtual void PasteMembers(TCacheClass &cls, const QString &cdlText) = 0;
    // Saves the class (refusing system classes with "Can't save system classes!"; a form class's
    // design and code are brought up to date first).
    virtual bool SaveClass(TCacheClass &cls) = 0;
    // Deletes the class on the server, a form class with its resources.
    virtual void DeleteClass(TCacheClass &cls) = 0;

    // The class compile flags dialog: shows the flags of the "CompileOptions" setting and on OK
    // stores the chosen letters there. True for OK.
    virtual bool EditCompileOptions() = 0;
};
