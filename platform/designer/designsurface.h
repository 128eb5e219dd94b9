#pragma once
// The design surface: a designed form drawn as a window (frame, title, the main menu's bar) whose
// client area holds a view of every control, placed by its Left, Top, Width and Height and laid
// out by its Align and Anchors as the run-time layout does (platform/vcl), and a 24 x 24 glyph
// with its caption for every component that is not a control.
//
// An overlay on top of the client area takes every mouse and key event, so the views never react
// to them. It draws the grid-aligned selection with eight grab handles and does the editing:
//   - a click selects (Shift adds or takes away); a drag on the form's empty area, or a Ctrl+drag
//     inside a container, selects by a rubber band;
//   - dragging the selection moves it, dragging a handle resizes it; positions snap to the grid
//     (Alt switches the snap off); Ctrl+arrows move and Shift+arrows resize by one pixel;
//   - with a class chosen for insertion, a click (or a drag giving the size) inserts a component
//     of it into the container under the pointer;
//   - Delete deletes, Escape selects the parent, the right button opens the designer's menu;
//   - dragging the frame's right or bottom edge sizes the form.
// Ctrl+F12 switches the designer off and on; while it is off the form's views take input.
//
// What happens is asked first (ActionAllowed) and reported by signals; every change goes through
// the document, so the surface is rebuilt from it after each one.

#include "platform/designer/designdocument.h"
#include "platform/designer/designlayout.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QMenu;

// The actions the host may refuse.
enum TDesignAction { atSelect = 0, atMove = 1, atResize = 2, atDelete = 3, atInsert = 4, atShow = 5 };

class TDesignOverlay;

class TDesignSurface : public QWidget {
    Q_OBJECT
public:
    // The frame as the form's Width and Height count it around the client area.
    static constexpr int FrameBorder = 4;
    static constexpr int TitleHeight = 19;
    static constexpr int MenuBarHeight = 19;
    static constexpr int GlyphBox = 28;

    explicit TDesignSurface(TDesignDocument &document, QWidget *parent = nullptr);
    ~TDesignSurface() override;

    TDesignDocument &Document() const { return FDocument; }
    // The widget that stands for the form's client area.
    QWidget *ClientArea() const { return FClient; }
    // The view of a control, the glyph of a component; null when it has none.
    QWidget *ViewOf(const QString &name) const;
    // Where a component is shown, in the surface's coordinates (a glyph's box); null when it is
    // not shown. The form's whole frame for the form.
    QRect ComponentRect(const QString &name) const;
    // The component under a point of the surface: the deepest one shown there, the form's name
    // for its empty area, empty outside the form.
    QString ComponentAt(const QPoint &surfacePos) const;
    // The frame height above the client area (title and, with a main menu, its bar).
    int ClientTop() const;

    // ---- Selection ------------------------------------------------------------------------------------
    QStringList Selection() const { return FSelection; }
    // The first selected component (the one alignment measures against); empty when none.
    QString PrimarySelection() const { return FSelection.value(0); }
    // Selects exactly these components (each must be allowed); answers false when one was refused
    // and nothing changed.
    bool SetSelection(const QStringList &names);
    void SelectAll();

    // ---- Insertion ------------------------------------------------------------------------------------
    // The class the next click inserts a component of; empty for none.
    QString InsertClass() const { return FInsertClass; }
    void SetInsertClass(const QString &className);

    // ---- Options --------------------------------------------------------------------------------------
    int GridSize() const { return FGridSize; }
    void SetGridSize(int size);
    bool SnapToGrid() const { return FSnapToGrid; }
    void SetSnapToGrid(bool on) { FSnapToGrid = on; }
    bool ShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool on);
    // Switched off, the form's views take the mouse and keys as at run time.
    bool IsActive() const { return FActive; }
    void SetActive(bool on);
    // Ctrl+F12: asks ActiveChanging (false keeps the state), then switches.
    void ToggleActive();
    std::function<bool()> ActiveChanging;
    // A drag (move, size, band, insertion) is under way.
    bool IsDragging() const { return FDrag != DragMode::None; }

    // Asked before an action; false refuses it. Unset: everything is allowed.
    std::function<bool(TDesignAction action, const QString &name)> ActionAllowed;

    // ---- Commands -------------------------------------------------------------------------------------
    void DeleteSelection();
    void CopySelection();
    void CutSelection();
    // Pastes the clipboard's design text into the selected container (or the selection's parent, or
    // the form) and selects what came.
    void PasteFromClipboard();
    void AlignSelectionToGrid();
    void BringSelectionToFront();
    void SendSelectionToBack();
    // Moves or sizes the selection by a number of pixels (the keyboard's Ctrl and Shift arrows).
    void NudgeSelection(int dx, int dy, bool resize);
    // Aligns or sizes the selected controls that share the first one's parent (it is the
    // measure), as the Align and Size dialogs ask.
    void AlignSelection(THorzAlign horz, TVertAlign vert);
    void SizeSelection(TSizeAdjust widthMode, int width, TSizeAdjust heightMode, int height);
    // Scales every control of the form and the form's client area by percent.
    void ScaleForm(int percent);
    // The components shown as glyphs, in the order they are created.
    QStringList CreationOrder() const;
    void SetCreationOrder(const QStringList &order);
    // The container whose tab order the Tab Order dialog edits: the first selected control's
    // parent, the selected container itself, or the form.
    QString TabOrderParent() const;
    // Its controls that take part in the tab order, by TabOrder.
    QStringList TabOrder(const QString &parentName) const;
    void SetTabOrder(const QString &parentName, const QStringList &order);
    // The component a paste goes into: the selected component when it may hold what is pasted,
    // otherwise its parent; the form when nothing is selected.
    QString PasteTarget() const;

    // Rebuilds every view from the document (after a change it does this itself).
    void Rebuild();

    // Extra entries for the right button's menu (the host's dialogs).
    std::function<void(QMenu &menu)> ExtendContextMenu;

    // The overlay that takes the input (for tests that drive the mouse).
    QWidget *Overlay() const;

Q_SIGNALS:
    void SelectionChanged();
    // A component was inserted with the mouse; it is selected right after this signal.
    void AfterInsertComponent(const QString &name);
    // A mouse button was released over the surface.
    void DesignMouseUp();
    void ComponentDoubleClicked(const QString &name);
    void ActiveChanged(bool active);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class TDesignOverlay;
    struct Hit {
        const FormObject *block = nullptr; // the deepest block under the point (named or not)
        QString name;                      // the nearest named one
    };
    enum class DragMode { None, PendingMove, Move, Resize, Rubber, Insert, FormSize };

    void documentChanged();
    void renamed(const QString &oldName, const QString &newName);
    void buildChildren(const FormObject &block, QWidget *host, QList<const FormObject *> &ancestors);
    void buildGlyphs(const FormObject &block, bool parentShows);
    void layoutFrame();
    void adoptLayoutBounds(const FormObject &block);
    // The bounds, by block name, of the views the layout put elsewhere than their blocks say.
    QHash<QString, QRect> layoutBounds() const;
    QSize clientSizeOf(const FormObject &root) const;

    // Input on the overlay (client coordinates).
    Hit hitAt(const QPoint &clientPos) const;
    // The part of a view that shows, in the client's coordinates.
    QRect shownRectOf(const QWidget *view) const;
    const FormObject *containerFor(const QString &className, const Hit &hit) const;
    QRect clientRectOf(const QString &name) const;
    // Where the named block shows: its glyph's box, or what is seen of its view.
    QRect seenRectOf(const QString &name) const;
    // Whether a handle of the named block shows: where the control it lies in shows (a scroll
    // box shows part of its client area).
    bool handleShows(const QString &name, const QRect &handle) const;
    QWidget *viewOfBlock(const FormObject *block) const;
    QPoint parentOffset(const QString &name) const;
    int handleAt(const QPoint &clientPos) const;
    QList<QRect> handleRects(const QRect &r) const;
    bool allowed(TDesignAction action, const QString &name) const;
    int snap(int value) const;
    bool snapping(Qt::KeyboardModifiers modifiers) const;
    void overlayPress(QMouseEvent *event);
    void overlayMove(QMouseEvent *event);
    void overlayRelease(QMouseEvent *event);
    void overlayDoubleClick(QMouseEvent *event);
    void overlayKey(QKeyEvent *event);
    void overlayContextMenu(const QPoint &clientPos, const QPoint &globalPos);
    void paintOverlay(QPainter &p);
    QHash<QString, QRect> draggedRects(const QPoint &clientPos, Qt::KeyboardModifiers modifiers) const;
    void finishInsert(const QPoint &clientPos, Qt::KeyboardModifiers modifiers);

    TDesignDocument &FDocument;
    QWidget *FClient = nullptr;
    TDesignOverlay *FOverlay = nullptr;
    QHash<QString, QPointer<QWidget>> FViews;   // lower-case name -> control view
    QHash<QString, QPointer<QWidget>> FGlyphs;  // lower-case name -> glyph view
    QHash<const QWidget *, const FormObject *> FBlocksOfViews; // rebuilt with the views
    QHash<const FormObject *, QPointer<QWidget>> FViewsOfBlocks;
    QStringList FSelection;
    QString FInsertClass;
    int FGridSize = 8;
    bool FSnapToGrid = true;
    bool FShowCaptions = true;
    bool FActive = true;
    bool FRebuilding = false;

    DragMode FDrag = DragMode::None;
    QPoint FPressPos;          // client coordinates
    QPoint FCurrentPos;
    int FHandle = -1;          // 0..7 clockwise from the top left
    QRect FBand;               // rubber band or insertion rectangle, client coordinates
    const FormObject *FBandContainer = nullptr;
    QString FBandContainerName;
    QSize FFormSizeStart;
};
