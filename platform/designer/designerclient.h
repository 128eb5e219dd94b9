#pragma once
// What the design surface must learn from the program that hosts it. The surface edits a form
// tree (formstream.h) without knowing any class: which blocks are visual controls, which may hold
// which, what a new component starts with, how a component looks, and what code is tied to the
// components' names all come from its client.

#include "platform/designer/formstream.h"

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;

class IDesignerClient {
public:
    virtual ~IDesignerClient() = default;

    // ---- Classes --------------------------------------------------------------------------------
    // A class a component may be created of (the palette's and the blocks a design may hold).
    virtual bool IsKnownClass(const QString &className) const = 0;
    // A visual control (placed by Left, Top, Width and Height) rather than a component the surface
    // shows as a glyph (placed by the Left and Top it streams itself).
    virtual bool IsControl(const QString &className) const = 0;
    // Whether a component of childClass may be placed inside the block `parent`.
    virtual bool AcceptsChild(const FormObject &parent, const QString &childClass) const = 0;
    // A control that holds other controls (the form, panels, group boxes, pages): a paste goes
    // into it and a Ctrl+drag inside it selects among its children.
    virtual bool IsContainer(const FormObject &block) const = 0;
    // A control that takes part in its parent's tab order (TabOrder).
    virtual bool TakesTabOrder(const QString &className) const
    {
        Q_UNUSED(className);
        return false;
    }
    // The size a control gets when it is dropped with a click.
    virtual QSize DefaultSize(const QString &className) const = 0;
    // The properties a new component starts with beyond its bounds (its caption, tab order ...);
    // `ancestors` runs from the form to the new component's parent.
    virtual void InitNewComponent(FormObject &component, const QList<const FormObject *> &ancestors) const
    {
        Q_UNUSED(component);
        Q_UNUSED(ancestors);
    }
    // Puts the design into the form the designer writes (property order, defaults left out).
    virtual void Normalize(FormObject &root) const { Q_UNUSED(root); }
    // A property's value as it takes effect: the stored one, else the class's default (or what
    // the control's kind implies, such as a page filling its page control); null when neither.
    virtual std::optional<FormValue> PropertyValue(const FormObject &component, const QString &path) const
    {
        const FormProperty *p = component.findProperty(path);
        return p ? std::optional<FormValue>(p->value) : std::nullopt;
    }
    // Whether a property's value names another component (a popup menu, a focus control), so
    // that it follows a rename and is cleared when that component goes.
    virtual bool IsReference(const FormObject &component, const QString &path) const
    {
        Q_UNUSED(component);
        Q_UNUSED(path);
        return false;
    }

    // ---- Views ----------------------------------------------------------------------------------
    // The widget that shows a control on the surface, a child of `parent`; null when the block has
    // no view of its own (a menu item). The surface places it and takes every mouse event.
    virtual QWidget *CreateView(const FormObject &component, QWidget *parent) = 0;
    // Brings a view in line with its block; `ancestors` runs from the form to the block's parent
    // (fonts and colours follow the parent's).
    virtual void UpdateView(QWidget *view, const FormObject &component, const QList<const FormObject *> &ancestors) = 0;
    // Where the views of a control's children go (a group box's frame, a page's area).
    virtual QWidget *ChildHost(QWidget *view) { return view; }
    // Whether a child of a control is shown now (only the active page of a page control).
    virtual bool ShowsChild(const FormObject &parent, const FormObject &child) const
    {
        Q_UNUSED(parent);
        Q_UNUSED(child);
        return true;
    }
    // Whether a control's view takes its own size (a toolbar off a dock, as large as its items):
    // the surface shows the size the view takes, and the design keeps the one it stores, save the
    // length the control's alignment gives it (an aligned toolbar's width), which follows the parent.
    virtual bool SizesItself(const FormObject &parent, const FormObject &child) const
    {
        Q_UNUSED(parent);
        Q_UNUSED(child);
        return false;
    }
    // A click on a control that the control itself answers in the designer (a page control's
    // tab makes its page the active one); `pos` is in the view's coordinates. True when handled.
    virtual bool DesignClick(const FormObject &component, QWidget *view, const QPoint &pos)
    {
        Q_UNUSED(component);
        Q_UNUSED(view);
        Q_UNUSED(pos);
        return false;
    }
    // The 24 x 24 glyph of a component shown as a glyph; null for none.
    virtual QPixmap Glyph(const QString &className) const = 0;
    // The caption shown under a glyph and in the component list ("Timer1: %TMTimer").
    virtual QString Caption(const FormObject &component) const = 0;
    // The captions of the form's main menu bar, drawn under the title; empty for none.
    virtual QStringList MenuBarCaptions(const FormObject &root) const
    {
        Q_UNUSED(root);
        return {};
    }

    // ---- Code tied to the names -------------------------------------------------------------------
    // Told before the change is made; an exception refuses it and the design stays as it was.
    virtual void ComponentInserted(const QString &name, const QString &className)
    {
        Q_UNUSED(name);
        Q_UNUSED(className);
    }
    virtual void ComponentDeleted(const QString &name, const QString &className)
    {
        Q_UNUSED(name);
        Q_UNUSED(className);
    }
    virtual void ComponentRenamed(const QString &oldName, const QString &className, const QString &newName)
    {
        Q_UNUSED(oldName);
        Q_UNUSED(className);
        Q_UNUSED(newName);
    }
};
