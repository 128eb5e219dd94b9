#pragma once
// The splitter of the server's forms: a thin bar aligned to an edge of its parent, next to a
// control aligned to the same edge. Dragging it resizes that neighbour through the parent's Align
// layout (its width for left and right, its height for top and bottom), never below MinSize and
// never so far that less than MinSize would remain for the rest of the parent. Each proposed size
// is offered to canResize, which may change it or refuse it; a size that changed is reported
// through moved.

#include <QPointer>
#include <QWidget>

#include <functional>

class QPainter;
class QRubberBand;

namespace vcl {

class Splitter : public QWidget {
public:
    enum class ResizeStyle { None, Line, Update, Pattern };

    explicit Splitter(QWidget *parent = nullptr);

    bool beveled() const { return FBeveled; }
    void setBeveled(bool value);
    int minSize() const { return FMinSize; }
    void setMinSize(int value) { FMinSize = qMax(1, value); }
    ResizeStyle resizeStyle() const { return FResizeStyle; }
    void setResizeStyle(ResizeStyle value) { FResizeStyle = value; }

    // Asked for every proposed size: may change it; false refuses it.
    std::function<bool(int &newSize)> canResize;
    // The neighbour took a new size.
    std::function<void()> moved;
    // After the splitter has painted itself, with its painter.
    std::function<void(QPainter &painter)> paintHook;

    // The control the splitter resizes: the sibling just beyond its aligned edge; null when the
    // splitter is not aligned to an edge or nothing lies there.
    QWidget *findControl() const;
    // A whole drag of `delta` pixels (right or down positive) as the mouse makes it: returns true
    // when the neighbour took a new size.
    bool dragBy(int delta);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool horizontal() const; // aligned left or right: sizes widths
    bool startSizing();
    // The size the neighbour would take for a drag of `delta`, within MinSize and the room left.
    int sizeFor(int delta) const;
    void proposeSize(int newSize);
    void updateControlSize();
    void stopSizing();
    void showLine(bool show);
    void updateCursor();

    bool FBeveled = false;
    int FMinSize = 30;
    ResizeStyle FResizeStyle = ResizeStyle::Pattern;
    QPointer<QWidget> FControl;
    int FOldSize = 0;
    int FNewSize = 0;
    int FMaxSize = 0;
    int FDownPos = 0;
    bool FSizing = false;
    QRubberBand *FLine = nullptr;
};

} // namespace vcl
