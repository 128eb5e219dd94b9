#pragma once
// The form being designed: the form tree of formstream.h with the operations of the designer on
// it. Every change is one step of the undo list (a snapshot of the tree taken before it), marks
// the design modified and is announced once through Changed(). Components are found by name,
// without regard to letter case, as the streaming system finds them; blocks without a name (a
// notebook's pages) are parts of their parent and cannot be picked on their own.
//
// The client (designerclient.h) hears of every name that comes, goes or changes before the tree
// changes, and may refuse it by raising; the tree then stays as it was.
//
//     TDesignDocument doc(client);
//     doc.SetRoot(readFormText(text));
//     const QString name = doc.InsertComponent("CButton", "DesignForm", QRect(8, 8, 0, 0)); // Button1
//     doc.RenameComponent(name, "ButtonOk");
//     doc.Undo();
//     QByteArray out = doc.DesignText();

#include "platform/designer/designerclient.h"
#include "platform/designer/formstream.h"

#include "core/errors.h"

#include <QHash>
#include <QObject>
#include <QRect>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The named component within a block (the block itself included), and the block that holds it;
// null when none. Names compare without regard to letter case; unnamed blocks are never found.
FormObject *FindDesignBlock(FormObject &block, const QString &name);
FormObject *FindDesignParent(FormObject &block, const QString &name);

// A refused designer operation (an invalid or taken name); shown to the user as it is.
class EDesignError : public EDravexUserError {
public:
    using EDravexUserError::EDravexUserError;
};

class TDesignDocument : public QObject {
    Q_OBJECT
public:
    explicit TDesignDocument(IDesignerClient &client, QObject *parent = nullptr);

    IDesignerClient &Client() const { return FClient; }

    // ---- The tree -------------------------------------------------------------------------------
    const FormObject &Root() const { return FRoot; }
    // Replaces the whole design (a load): no undo step, the undo list emptied, not modified.
    void SetRoot(FormObject root);
    // The design text as the designer writes it (normalised by the client).
    QByteArray DesignText() const;
    // The tree as the designer writes it.
    FormObject NormalizedRoot() const;

    // The component of that name (the form itself under its own name); null when there is none.
    const FormObject *Find(const QString &name) const;
    // The block that holds the component; null for the form and unknown names.
    const FormObject *ParentOf(const QString &name) const;
    // From the form down to the component's parent; empty for the form and unknown names.
    QList<const FormObject *> AncestorsOf(const QString &name) const;
    bool IsRoot(const QString &name) const;
    // Every named component below the form, in design order (depth first).
    QStringList ComponentNames() const;

    // A component name: a letter or "_", then letters, digits and "_".
    static bool IsValidIdentifier(const QString &name);
    // The first free name made of the class name without its first letter and a number from 1.
    QString UniqueName(const QString &className) const;
    // The bounds a block streams (Left, Top, Width, Height; missing values are 0).
    static QRect BoundsOf(const FormObject &component);
    // The integer value of a property; `fallback` when it is missing or no integer.
    static qint64 IntegerOf(const FormObject &component, const QString &path, qint64 fallback = 0);

    // ---- Changes (each one undo step) ---------------------------------------------------------------
    // Adds a component of the class to the parent at the bounds (a null size takes the class's
    // default size; a component shown as a glyph takes only the position); answers its name.
    QString InsertComponent(const QString &className, const QString &parentName, const QRect &bounds);
    // Deletes the components with everything inside them; the form and unknown names are skipped.
    // References to them from other components' properties are cleared.
    void DeleteComponents(const QStringList &names);
    // Raises EDesignError for an invalid identifier or a name another component has; references
    // follow the new name. Renaming to the same name does nothing.
    void RenameComponent(const QString &oldName, const QString &newName);
    // Sets (or with nullopt removes, giving the default back) a property of every named component.
    void SetProperty(const QStringList &names, const QString &path, const std::optional<FormValue> &value);
    // Moves and sizes components (a glyph takes only the position).
    void SetBounds(const QHash<QString, QRect> &bounds);
    // Puts the components last (in front) or first (behind) among their parent's children.
    void BringToFront(const QStringList &names);
    void SendToBack(const QStringList &names);
    // Puts the named children of the parent in the given order, in the places they hold among
    // their siblings; the other children keep theirs.
    void SetChildOrder(const QString &parentName, const QStringList &order);
    // Any other change: `edit` works on the tree; `what` names it for the undo list.
    void Edit(const QString &what, const std::function<void(FormObject &root)> &edit);

    // ---- Clipboard --------------------------------------------------------------------------------
    // The design text of the components (those inside another named one travel with it).
    QByteArray CopyText(const QStringList &names) const;
    // Adds the blocks of a design text to the parent (a control that may not stand there goes to
    // the form); names taken already are replaced by free ones, and references among the pasted
    // components follow. Answers the new top-level names. Raises EFormStreamError for text that is
    // no design and EDesignError for a class the designer does not know.
    QStringList PasteText(const QByteArray &text, const QString &parentName);

    // ---- Undo -------------------------------------------------------------------------------------
    bool CanUndo() const { return !FUndo.empty(); }
    bool CanRedo() const { return !FRedo.empty(); }
    QString UndoCaption() const;
    void Undo();
    void Redo();
    static constexpr int UndoLimit = 100;

    bool Modified() const { return FModified; }
    void SetModified(bool value);

    // Writes a geometry the surface's layout gave a control (alignment) without an undo step.
    void AdoptBounds(const QString &name, const QRect &bounds);

Q_SIGNALS:
    void Changed();
    void UndoStateChanged();
    void ModifiedChanged(bool modified);
    void ComponentRenamed(const QString &oldName, const QString &newName);

private:
    struct Step {
        QString what;
        FormObject root;
    };
    FormObject *findMutable(const QString &name);
    FormObject *parentMutable(const QString &name);
    void begin(const QString &what);
    void commit();
    void rollback();
    void announceNameChanges(const FormObject &before, const FormObject &after);

    IDesignerClient &FClient;
    FormObject FRoot;
    std::vector<Step> FUndo;
    std::vector<Step> FRedo;
    std::optional<Step> FPending;
    bool FModified = false;
};
