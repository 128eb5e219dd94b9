#pragma once
// TDrawGrid: the grid of cells that the button grid, the string grid, the plain draw grid and
// the data grid are built on. Rows and columns are numbers, not widgets: the grid keeps their
// sizes (a default plus the exceptions) and paints only the cells in view, so a grid of 100,000
// rows scrolls as lightly as one of ten.
//
// Coordinates are the viewport's (the client area): cell (LeftCol, TopRow) starts right after the
// fixed cells. Rows and columns are counted from 0, the fixed ones first. Scrolling moves by whole
// rows and columns, as the server's form code expects (TopRow, LeftCol).
//
// What the application decides goes through std::function hooks named like the events the server
// binds (OnDrawCell, OnSelectCell, OnGetEditText ...); subclasses change the behaviour through the
// protected virtuals, which call the hooks by default.
//
// The in-place editor: with goEditing, Enter, F2, a typed character or a double click opens an
// edit over the current cell. Its text comes from GetEditText and goes back through SetEditText
// as it changes; Escape restores the text it had. It can carry an edit mask, a length limit, an
// alignment, a "..." button (OnEditButtonClick) or a drop-down pick list.
//
// Fixed cells can act as buttons (FixedButtons): pressed and released over the same fixed cell,
// they raise OnFixedCellClick; OnCheckButton may disable a button.

#include "platform/vcl/gridtypes.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

namespace vcl {

class TInplaceEditor;

class TDrawGrid : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TDrawGrid(QWidget *parent = nullptr);
    ~TDrawGrid() override;

    // ---- Size -----------------------------------------------------------------------------------
    int ColCount() const { return FColCount; }
    // At least 1; the fixed columns shrink to fit (one column always stays movable).
    void SetColCount(int value);
    int RowCount() const { return FRowCount; }
    void SetRowCount(int value);
    int FixedCols() const { return FFixedCols; }
    // Values beyond ColCount - 1 are refused (false), as they would leave no cell to move to.
    bool SetFixedCols(int value);
    int FixedRows() const { return FFixedRows; }
    bool SetFixedRows(int value);
    int DefaultColWidth() const { return FDefaultColWidth; }
    // Every column takes the new default width (explicit widths are dropped).
    void SetDefaultColWidth(int value);
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int value);
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int RowHeights(int row) const;
    void SetRowHeights(int row, int height);
    // Whether Tab stops at the column (goTabs); true unless set otherwise.
    bool TabStops(int col) const;
    void SetTabStops(int col, bool value);
    int GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int value);

    // ---- Looks ----------------------------------------------------------------------------------
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions value);
    bool HasOption(TGridOption option) const { return (FOptions & gridOptionBit(option)) != 0; }
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor value);
    // True: a single border around the grid; false: none.
    bool BorderSingle() const;
    void SetBorderSingle(bool value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    // True: cells are filled (and the string grid's texts drawn) before OnDrawCell.
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool value) { FDefaultDrawing = value; }
    bool FixedButtons() const { return FFixedButtons; }
    void SetFixedButtons(bool value);

    // ---- Position -------------------------------------------------------------------------------
    int Col() const { return FCurrent.X; }
    void SetCol(int value);
    int Row() const { return FCurrent.Y; }
    void SetRow(int value);
    // Moves the current cell (asking SelectCell first); the selection collapses to it unless
    // `extend` and goRangeSelect. False when the cell was refused or lies outside the grid.
    bool FocusCell(int col, int row, bool extend = false);
    TGridRect Selection() const;
    // Sets anchor and current cell from the rectangle (clipped to the movable cells).
    void SetSelection(const TGridRect &value);
    int TopRow() const { return FTopLeft.Y; }
    void SetTopRow(int value);
    int LeftCol() const { return FTopLeft.X; }
    void SetLeftCol(int value);
    // Movable rows and columns wholly in view.
    int VisibleRowCount() const;
    int VisibleColCount() const;
    // Where the drawn cells end, at most the client size.
    int GridWidth() const;
    int GridHeight() const;

    // ---- Geometry -------------------------------------------------------------------------------
    // The cell's rectangle in client coordinates; the empty rectangle when it is not in view.
    QRect CellRect(int col, int row) const;
    // The cell under a client point; (-1, -1) when there is none.
    TGridCoord MouseCoord(int x, int y) const;
    void MouseToCell(int x, int y, int &col, int &row) const;

    void InvalidateCell(int col, int row);
    void InvalidateCol(int col);
    void InvalidateRow(int row);
    void InvalidateGrid();

    // Moves a column or row to another index (as the user does with goColMoving/goRowMoving).
    void MoveColumn(int fromIndex, int toIndex);
    void MoveRow(int fromIndex, int toIndex);

    // ---- Text helpers for OnDrawCell ------------------------------------------------------------
    // One line in the rectangle, aligned, clipped, two pixels in from the side it leans on.
    static void DrawStr(QPainter &painter, const QRect &rect, const QString &text, TAlignment alignment);
    // Word-wrapped lines from the top of the rectangle, aligned, clipped.
    static void DrawMultiline(QPainter &painter, const QRect &rect, const QString &text, TAlignment alignment);

    // ---- In-place editor ------------------------------------------------------------------------
    bool EditorMode() const;
    // True opens the editor over the current cell (when goEditing allows); false closes it.
    void SetEditorMode(bool value);
    void ShowEditor();
    void HideEditor();
    // The editor's text; the empty text when there is no editor.
    QString InplaceEditorText() const;
    // The editor widget (for tests and screenshots); null before it is first shown.
    QWidget *InplaceEditor() const;

    // ---- Events ---------------------------------------------------------------------------------
    std::function<void(int col, int row, const QRect &rect, TGridDrawState state, QPainter &painter)> OnDrawCell;
    std::function<void(int col, int row, bool &canSelect)> OnSelectCell;
    std::function<void()> OnTopLeftChanged;
    std::function<void(int fromIndex, int toIndex)> OnColumnMoved;
    std::function<void(int fromIndex, int toIndex)> OnRowMoved;
    std::function<void()> OnColumnSized;
    std::function<void()> OnRowSized;
    std::function<void(int col, int row, QString &value)> OnGetEditText;
    std::function<void(int col, int row, const QString &value)> OnSetEditText;
    std::function<void(int col, int row, QString &value)> OnGetEditMask;
    std::function<void(int &maxLength)> OnGetEditLimit;
    std::function<void(int col, int row, TAlignment &alignment)> OnGetEditAlign;
    std::function<void(int col, int row, TEditStyle &style)> OnGetEditStyle;
    std::function<void(int col, int row, QStringList &items)> OnGetPicklist;
    std::function<void(int col, int row, bool &allowEdit)> OnShowEditor;
    // A character typed into the editor; the hook may replace it (QChar(0) swallows it).
    std::function<void(QChar &key)> OnAcceptEditKey;
    std::function<void()> OnEditChange;
    std::function<void()> OnCancelEdit;
    std::function<void()> OnEditButtonClick;
    std::function<void(int col, int row)> OnFixedCellClick;
    std::function<void(int col, int row, bool &enabled)> OnCheckButton;
    // The grid gained or lost the keyboard focus (its own editor does not count).
    std::function<void()> OnChangeFocus;
    std::function<void()> OnResize;

protected:
    // Draws one cell; the default fills it when DefaultDrawing and calls OnDrawCell.
    virtual void DrawCell(QPainter &painter, int col, int row, const QRect &rect, TGridDrawState state);
    // Fills a cell as DefaultDrawing does: the fixed colour, the highlight or Color.
    void FillCell(QPainter &painter, int col, int row, const QRect &rect, TGridDrawState state);
    virtual bool SelectCell(int col, int row);
    virtual QString GetEditText(int col, int row);
    virtual void SetEditText(int col, int row, const QString &value);
    virtual bool CanEditShow();
    virtual void FixedCellClick(int col, int row);
    virtual void ColWidthsChanged();
    // ColCount or RowCount changed (the old values given).
    virtual void SizeChanged(int oldColCount, int oldRowCount);
    virtual void RowHeightsChanged();
    virtual void TopLeftChanged();
    // Moving a column or row (goColMoving/goRowMoving); the default moves its size and reports it.
    virtual void ColumnMoved(int fromIndex, int toIndex);
    virtual void RowMoved(int fromIndex, int toIndex);
    // Keys the grid acts on itself (navigation, the editor); subclasses run theirs first.
    void keyPressEvent(QKeyEvent *event) override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    QSize sizeHint() const override;

private:
    friend class TInplaceEditor;
    enum class Drag { None, Select, ColSizing, RowSizing, ColMoving, RowMoving, Button };

    void drawFixedEdges(QPainter &painter, int col, int row, const QRect &rect);
    int lineWidthAfter(int index, bool fixed, bool vertical) const;
    // The x of each column from `first` up to the client's right edge (fixed ones first).
    int colLeft(int col) const;
    int rowTop(int row) const;
    int fixedWidth() const;
    int fixedHeight() const;
    int maxTopRow() const;
    int maxLeftCol() const;
    void updateScrollBars();
    void clampPosition();
    void scrollIntoView(int col, int row);
    void moveCurrent(int col, int row, bool extend);
    void selectionChanged(const TGridRect &before);
    void setTopLeft(int col, int row);
    void invalidateRect(const TGridRect &cells);
    // The column or row border under a point in the fixed area (-1: none), for sizing.
    int sizingColAt(int x, int y) const;
    int sizingRowAt(int x, int y) const;
    bool buttonEnabled(int col, int row);
    void editorTextChanged(const QString &text);
    void placeEditor();
    void forwardToFilters(QEvent *event);

    int FColCount = 5;
    int FRowCount = 5;
    int FFixedCols = 1;
    int FFixedRows = 1;
    int FDefaultColWidth = 64;
    int FDefaultRowHeight = 24;
    int FGridLineWidth = 1;
    QHash<int, int> FColWidths;  // columns whose width is not the default
    QHash<int, int> FRowHeights; // rows whose height is not the default
    qint64 FRowHeightExcess = 0; // sum of (height - default) over FRowHeights
    QHash<int, bool> FTabStops;
    TGridOptions FOptions = DefaultGridOptions;
    TColor FColor = clWindow;
    TColor FFixedColor = clBtnFace;
    TScrollStyle FScrollBars = ssBoth;
    bool FDefaultDrawing = true;
    bool FFixedButtons = false;
    TGridCoord FCurrent{1, 1};
    TGridCoord FAnchor{1, 1};
    TGridCoord FTopLeft{1, 1};
    bool FUpdatingScrollBars = false;

    Drag FDrag = Drag::None;
    int FDragIndex = -1;
    int FDragStart = 0;
    int FDragSize = 0;
    TGridCoord FPressed{-1, -1};
    bool FPressedInside = false;

    QPointer<TInplaceEditor> FEditor;
    TGridCoord FEditCell{-1, -1};
    QString FEditOriginal;
    bool FFillingEditor = false;
    bool FHadFocus = false;
    bool FForwarding = false;
    bool FForwardReached = false;
};

} // namespace vcl
