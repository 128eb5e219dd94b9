#pragma once
// Docking toolbars of the server's forms.
//
// Dock: an area along one edge of a form (it aligns itself to that edge) holding toolbars in rows;
// it is as deep as its rows and shrinks to nothing without toolbars. A toolbar's DockRow picks its
// row (rows are kept numbered without gaps), its DockPos the place in the row (toolbars never
// overlap: a later one moves right or down).
//
// Toolbar: a strip of buttons, separators and other controls, laid out across when docked top or
// bottom or floating and down when docked left or right, with a drag handle. Dragged by the handle
// (or a floating toolbar by its caption) it moves within and between docks and floats where no dock
// takes it; each dock it would enter is asked first (requestDock) and may refuse. A floating
// toolbar is a small tool window of its own, with a caption and a close button when asked.
//
// A change of dock, by the user or by code, is reported in this order: dockChanging,
// dockChangingEx and dockChangingHidden (with the dock it goes to, null to float), recreating,
// recreated (the toolbar moves between the two), the old dock's insertRemoveBar(false), the new
// dock's insertRemoveBar(true) and dockChanged.

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPainter;
class QRubberBand;

namespace vcl {

class Toolbar;

class Dock : public QWidget {
public:
    enum class Position { Top, Bottom, Left, Right };
    enum BoundLine : unsigned { LineTop = 1, LineBottom = 2, LineLeft = 4, LineRight = 8 };

    explicit Dock(QWidget *parent = nullptr);
    ~Dock() override;

    Position position() const { return FPosition; }
    // Aligns the dock to that edge of its parent.
    void setPosition(Position value);
    bool vertical() const { return FPosition == Position::Left || FPosition == Position::Right; }

    bool allowDrag = true;
    bool fixAlign = false;
    bool limitToOneRow() const { return FLimitToOneRow; }
    void setLimitToOneRow(bool value);
    unsigned boundLines() const { return FBoundLines; }
    void setBoundLines(unsigned lines);
    QImage background() const { return FBackground; }
    void setBackground(const QImage &image);
    bool backgroundOnToolbars() const { return FBackgroundOnToolbars; }
    void setBackgroundOnToolbars(bool value);
    bool backgroundTransparent() const { return FBackgroundTransparent; }
    void setBackgroundTransparent(bool value);
    // How deep the dock stays without toolbars and bound lines: nothing on a playing form; a dock
    // on a design surface keeps some depth, so that it can be seen and picked.
    int emptyDepth() const { return FEmptyDepth; }
    void setEmptyDepth(int value);

    // In row order, then by position in the row.
    QList<Toolbar *> toolbars() const;
    // Changes inside the bracket are laid out once, when it closes.
    void beginUpdate();
    void endUpdate();
    void arrange();

    // A toolbar entered (true) or left the dock.
    std::function<void(bool inserting, Toolbar *toolbar)> insertRemoveBar;
    // A toolbar dragged here asks to dock; false refuses it.
    std::function<bool(Toolbar *toolbar)> requestDock;

    // Tiles the background (when there is one) into `rect`, `origin` being where the dock's own
    // top-left corner lies in the painter's coordinates.
    void paintBackground(QPainter &painter, const QRect &rect, const QPoint &origin) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class Toolbar;
    int boundLineExtent(bool lowSide) const;

    Position FPosition = Position::Top;
    bool FLimitToOneRow = false;
    unsigned FBoundLines = 0;
    QImage FBackground;
    bool FBackgroundOnToolbars = true;
    bool FBackgroundTransparent = false;
    int FEmptyDepth = 0;
    int FUpdating = 0;
    bool FArranging = false;
};

class Toolbar : public QWidget {
public:
    enum class DockMode { CanFloat, CannotFloat, CannotFloatOrChangeDocks };
    enum class HandleStyle { Double, None, Single };
    enum class FloatingMode { OnTopOfParentForm, OnTopOfAllForms };
    // Bits of the dock positions a toolbar may dock at.
    enum DockableBit : unsigned { ToTop = 1, ToBottom = 2, ToLeft = 4, ToRight = 8 };

    explicit Toolbar(QWidget *parent = nullptr);
    ~Toolbar() override;

    QString caption() const { return FCaption; }
    void setCaption(const QString &caption);

    Dock *dockedTo() const { return FDock.data(); }
    bool docked() const { return FDock != nullptr; }
    // Moves the toolbar to the dock (null floats it where it stands); nobody is asked.
    void setDockedTo(Dock *dock);
    // Where a drag released at `globalPos` takes the toolbar: into `dock` (asked first; null: float
    // there) as the user's drop does. False when it stays where it was.
    bool dropAt(Dock *dock, const QPoint &globalPos);
    // The dock a drag over `globalPos` would enter (its requestDock asked), null when none.
    Dock *dockAt(const QPoint &globalPos);
    // A drag starting at this point of the toolbar, as a press on its handle starts one.
    void beginMoving(const QPoint &pos);
    bool isMoving() const { return FMoving; }

    int dockRow() const { return FDockRow; }
    void setDockRow(int value);
    int dockPos() const { return FDockPos; }
    void setDockPos(int value);
    Dock *defaultDock() const { return FDefaultDock.data(); }
    void setDefaultDock(Dock *dock) { FDefaultDock = dock; }
    Dock *lastDock() const { return FLastDock.data(); }
    void setLastDock(Dock *dock) { FLastDock = dock; }
    bool useLastDock = true;
    unsigned dockableTo = ToTop | ToBottom | ToLeft | ToRight;
    DockMode dockMode = DockMode::CanFloat;
    HandleStyle handleStyle() const { return FHandleStyle; }
    void setHandleStyle(HandleStyle value);
    FloatingMode floatingMode() const { return FFloatingMode; }
    void setFloatingMode(FloatingMode value);
    bool fullSize() const { return FFullSize; }
    void setFullSize(bool value);
    bool hideWhenInactive = true;
    bool closeButton() const { return FCloseButton; }
    void setCloseButton(bool value);
    bool closeButtonWhenDocked() const { return FCloseButtonWhenDocked; }
    void setCloseButtonWhenDocked(bool value);
    bool showCaption() const { return FShowCaption; }
    void setShowCaption(bool value);
    bool activateParent = true;
    bool singleBorder() const { return FSingleBorder; }
    void setSingleBorder(bool value);

    // Forms whose docks a drag may reach besides the toolbar's own form's.
    void addDockForm(QWidget *form);
    void removeDockForm(QWidget *form);
    // The first control shows while the toolbar lies across, the second while it stands.
    void setSlaveControls(QWidget *topBottom, QWidget *leftRight);
    void beginUpdate();
    void endUpdate();
    // Lays out the items and takes the size they need.
    void arrangeItems();
    // Across (docked top or bottom, or floating) or down.
    bool vertical() const;
    // The close button's click: asks closeQuery, then hides and reports closed.
    void closeByUser();

    std::function<void()> dockChanging;
    std::function<void(Dock *to)> dockChangingEx;
    std::function<void(Dock *to)> dockChangingHidden;
    std::function<void()> dockChanged;
    std::function<void()> recreating;
    std::function<void()> recreated;
    std::function<bool()> closeQuery;
    std::function<void()> closed;
    std::function<void()> visibleChanged;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class Dock;
    int handleExtent() const;
    int captionHeight() const;
    QRect closeButtonRect() const;
    bool onDragArea(const QPoint &pos) const;
    QList<Dock *> candidateDocks() const;
    bool mayDockIn(const Dock *dock) const;
    void changeDock(Dock *to, const QPoint &floatAt);
    void finishMove(const QPoint &globalPos);
    void watchChild(QObject *child);
    QWidget *hostForm() const;

    QString FCaption;
    QPointer<Dock> FDock;
    QPointer<Dock> FDefaultDock;
    QPointer<Dock> FLastDock;
    QPointer<QWidget> FForm;
    QList<QPointer<QWidget>> FDockForms;
    QPointer<QWidget> FSlaveTopBottom;
    QPointer<QWidget> FSlaveLeftRight;
    int FDockRow = 0;
    int FDockPos = 0;
    HandleStyle FHandleStyle = HandleStyle::Double;
    FloatingMode FFloatingMode = FloatingMode::OnTopOfParentForm;
    bool FFullSize = false;
    bool FCloseButton = true;
    bool FCloseButtonWhenDocked = false;
    bool FShowCaption = true;
    bool FSingleBorder = true;
    int FUpdating = 0;
    bool FArranging = false;
    bool FChanging = false;
    bool FMoving = false;
    QPoint FGrabOffset;
    QRubberBand *FDropFrame = nullptr;
};

class ToolbarSep : public QWidget {
public:
    explicit ToolbarSep(QWidget *parent = nullptr);

    bool blank() const { return FBlank; }
    void setBlank(bool value);
    // Its width in a toolbar lying across, its height in one standing.
    int sizeHorz() const { return FSizeHorz; }
    void setSizeHorz(int value);
    int sizeVert() const { return FSizeVert; }
    void setSizeVert(int value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool FBlank = false;
    int FSizeHorz = 6;
    int FSizeVert = 6;
};

} // namespace vcl
