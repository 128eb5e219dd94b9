#include "runtime/controls/sizeconstraints.h"

#include "runtime/objects/classbuilder.h"

#include <QWidget>

SizeConstraintsObject::SizeConstraintsObject(QObject *parent, QWidget *control) : QObject(parent), FControl(control) {}

void SizeConstraintsObject::set(int &field, int value)
{
    value = qMax(0, value);
    if (field == value)
        return;
    field = value;
    apply();
    if (OnChange) {
        const auto handler = OnChange;
        handler(this);
    }
}

void SizeConstraintsObject::apply()
{
    if (!FControl)
        return;
    FControl->setMinimumSize(FMinWidth, FMinHeight);
    FControl->setMaximumSize(FMaxWidth > 0 ? FMaxWidth : QWIDGETSIZE_MAX, FMaxHeight > 0 ? FMaxHeight : QWIDGETSIZE_MAX);
}

SizeConstraintsObject *controlConstraints(QWidget *control)
{
    if (!control)
        return nullptr;
    for (QObject *child : control->children()) {
        if (auto *constraints = dynamic_cast<SizeConstraintsObject *>(child))
            return constraints;
    }
    return new SizeConstraintsObject(control, control);
}

KORVEL_DEFINE_WRAPPER(TMSizeConstraints)

void TMSizeConstraints::declare(TMClassBuilder<TMSizeConstraints> &c)
{
    const auto limit = [](int (SizeConstraintsObject::*get)() const, void (SizeConstraintsObject::*put)(int)) {
        return std::pair{[get](TMSizeConstraints &w) { return (w.WrappedRef<SizeConstraintsObject>().*get)(); },
                         [put](TMSizeConstraints &w, int v) { (w.WrappedRef<SizeConstraintsObject>().*put)(v); }};
    };
    const auto maxHeight = limit(&SizeConstraintsObject::MaxHeight, &SizeConstraintsObject::SetMaxHeight);
    const auto maxWidth = limit(&SizeConstraintsObject::MaxWidth, &SizeConstraintsObject::SetMaxWidth);
    const auto minHeight = limit(&SizeConstraintsObject::MinHeight, &SizeConstraintsObject::SetMinHeight);
    const auto minWidth = limit(&SizeConstraintsObject::MinWidth, &SizeConstraintsObject::SetMinWidth);
    c.property("MaxHeight", maxHeight.first, maxHeight.second)
        .property("MaxWidth", maxWidth.first, maxWidth.second)
        .property("MinHeight", minHeight.first, minHeight.second)
        .property("MinWidth", minWidth.first, minWidth.second)
        .event("OnChange", eoUnpublished);
}

TMSizeConstraints::TMSizeConstraints(QObject *owner) : TMSizeConstraints(owner, ReservedHandle{}, nullptr) {}

TMSizeConstraints::TMSizeConstraints(QObject *owner, ReservedHandle handle, SizeConstraintsObject *constraints)
    : TMComponent(owner, handle)
{
    if (constraints) {
        FAttached = true;
        adopt(constraints);
        return;
    }
    // Its own constraints, made for the owner as control (limits apply once attached).
    auto *own = new SizeConstraintsObject(nullptr, nullptr);
    SetWrappedObject(own, Ownership::Owned);
    hook(own);
}

void TMSizeConstraints::adopt(SizeConstraintsObject *constraints)
{
    SetWrappedObject(constraints, Ownership::Adopted);
    hook(constraints);
}

void TMSizeConstraints::hook(SizeConstraintsObject *constraints)
{
    QPointer<TMSizeConstraints> self(this);
    constraints->OnChange = [self](SizeConstraintsObject *) {
        if (self)
            self->FireEvent(QStringLiteral("OnChange"));
    };
}

void TMSizeConstraints::AttachConstraints(SizeConstraintsObject *constraints)
{
    if (!constraints)
        return;
    if (!FAttached) {
        // The first attach: the own object goes, and from now on nothing pointed at is ours.
        QObject *own = ReleaseWrappedObject();
        delete own;
        FAttached = true;
    }
    adopt(constraints);
}

void TMSizeConstraints::Assign(TMComponent *source)
{
    auto *other = dynamic_cast<TMSizeConstraints *>(source);
    if (!other || !other->Constraints() || !Constraints()) {
        TMComponent::Assign(source);
        return;
    }
    SizeConstraintsObject &to = *Constraints();
    const SizeConstraintsObject &from = *other->Constraints();
    to.SetMaxHeight(from.MaxHeight());
    to.SetMaxWidth(from.MaxWidth());
    to.SetMinHeight(from.MinHeight());
    to.SetMinWidth(from.MinWidth());
}
