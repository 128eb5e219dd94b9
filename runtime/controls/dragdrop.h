#pragma once
// Dragging one control onto another with the mouse, and docking a control into a dock site, as
// the server's forms expect: the source reports the start (OnStartDrag or OnStartDock), each
// control the mouse passes over is asked whether it takes the source (OnDragOver, or OnDockOver
// for a windowed control that is a dock site) as the mouse enters, moves and leaves it, and on the
// release the target that accepted gets the source (OnDragDrop, or OnDockDrop after which the
// source lies in the dock site) and the source hears where it went (OnEndDrag or OnEndDock, with
// no target when none accepted). Escape, or a release over no accepting control, ends the drag
// with no target.
//
// A drag is the engine's own, not the desktop's: it runs on the mouse events of the application
// (the button held since the press), so nothing outside the program sees it and every step is an
// ordinary event the server may answer.
//
// One drag at a time; GUI thread only.

#include <QObject>
#include <QPoint>
#include <QPointer>

class TMControl;
class QWidget;

class TDragControl : public QObject {
public:
    // The one drag of the program.
    static TDragControl &instance();

    // Starts a drag of the control's own kind (DragKind) from where the mouse was last pressed on
    // it: at once when immediate, else once the mouse has moved threshold pixels (-1: the
    // platform's default) with the button held. A drag under way is not replaced.
    void BeginDrag(TMControl *source, bool immediate, int threshold = -1);
    // Ends the drag under way; with drop the control under the mouse gets the source when it
    // accepted it.
    void EndDrag(bool drop);
    bool Dragging() const { return FSource != nullptr && FStarted; }
    TMControl *Source() const { return FSource.data(); }
    // A control that goes away takes no further part: a drag from it ends without events, and
    // as the control under the mouse it is forgotten. Its destructor calls this first thing.
    static void Forget(TMControl *control);

    // The platform's default distance before a drag begins.
    static constexpr int DefaultThreshold = 5;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TDragControl() = default;
    static TDragControl *&existing();
    void start();
    // The control under a screen point that may take the source: any control for a drag, a
    // windowed dock site for docking.
    TMControl *targetAt(const QPoint &global) const;
    void moveTo(const QPoint &global);
    void finish(bool drop, const QPoint &global);
    void reset();

    QPointer<TMControl> FSource;
    QPointer<TMControl> FTarget;
    bool FDock = false;
    bool FStarted = false;
    bool FAccepted = false;
    QPoint FPressAt;
    QPoint FLastAt;
    int FThreshold = DefaultThreshold;
    bool FCursorSet = false;
};
