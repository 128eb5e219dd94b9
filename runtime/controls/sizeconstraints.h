#pragma once
// The size constraints of a control and their wrapper.
//
// SizeConstraintsObject holds the four limits of one control (0: no limit) and applies them to
// the control's minimum and maximum size; it reports every change through OnChange. Each control
// has one (controlConstraints), made on first use as a child of the control.
//
// TMSizeConstraints follows the attach rule of every sub-wrapper: a fresh one owns a constraints
// object of its own; the first attach to a control's constraints frees the own object and marks
// the wrapper attached; later attaches only re-point it; an attached wrapper never frees what it
// points at. Attaching takes over the object's change notice, so the server hears "OnChange".

#include "runtime/objects/mcomponent.h"

#include <QObject>

#include <functional>

class QWidget;

class SizeConstraintsObject : public QObject {
public:
    // The limits apply to `control` (none: the object only keeps them).
    explicit SizeConstraintsObject(QObject *parent = nullptr, QWidget *control = nullptr);

    int MaxHeight() const { return FMaxHeight; }
    void SetMaxHeight(int value) { set(FMaxHeight, value); }
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int value) { set(FMaxWidth, value); }
    int MinHeight() const { return FMinHeight; }
    void SetMinHeight(int value) { set(FMinHeight, value); }
    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int value) { set(FMinWidth, value); }

    std::function<void(SizeConstraintsObject *sender)> OnChange;

private:
    void set(int &field, int value);
    void apply();

    QWidget *FControl;
    int FMaxHeight = 0;
    int FMaxWidth = 0;
    int FMinHeight = 0;
    int FMinWidth = 0;
};

// The constraints object of a control, made on first use.
SizeConstraintsObject *controlConstraints(QWidget *control);

class TMSizeConstraints : public TMComponent {
    KORVEL_WRAPPER(TMSizeConstraints, TMComponent)
public:
    explicit TMSizeConstraints(QObject *owner);
    // A part made on first use with the number kept for it, attached to `constraints` when there
    // are some, with constraints of its own otherwise.
    TMSizeConstraints(QObject *owner, ReservedHandle handle, SizeConstraintsObject *constraints);

    SizeConstraintsObject *Constraints() const { return Wrapped<SizeConstraintsObject>(); }
    bool IsAttached() const { return FAttached; }
    // Points the wrapper at `constraints` (see the attach rule above). Null changes nothing.
    void AttachConstraints(SizeConstraintsObject *constraints);
    // Copies the four limits of another constraints wrapper; any other wrapper is refused.
    void Assign(TMComponent *source) override;

private:
    void hook(SizeConstraintsObject *constraints);
    // Points at constraints that are not ours.
    void adopt(SizeConstraintsObject *constraints);

    bool FAttached = false;
};
