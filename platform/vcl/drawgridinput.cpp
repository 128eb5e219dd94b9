#include "platform/vcl/drawgrid.h"

#include "platform/vcl/editmask.h"
#include "platform/vcl/inplaceeditor.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>

// The draw grid's keyboard, pointer and focus handling, and its in-place editor.

namespace vcl {

namespace drawgridinput_p {
namespace {

// How close to a border the pointer must be to size a column or row.
constexpr int SizingMargin = 3;

bool isPointerEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

} // namespace
} // namespace drawgridinput_p

// ---- Events -------------------------------------------------------------------------------------

void TDrawGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    placeEditor();
    if (OnResize)
        OnResize();
}

void TDrawGrid::forwardToFilters(QEvent *event)
{
    // Pointer events land on the viewport; the grid's own event filters (its wrapper's) must see
    // them too, in client coordinates, as they see the grid's keys. A copy goes to the grid; when
    // it never reaches the grid, a filter took it.
    FForwarding = true;
    FForwardReached = false;
    QPointer<TDrawGrid> self(this);
    if (event->type() == QEvent::Wheel) {
        auto *e = static_cast<QWheelEvent *>(event);
        QWheelEvent copy(e->position(), e->globalPosition(), e->pixelDelta(), e->angleDelta(), e->buttons(),
                         e->modifiers(), e->phase(), e->inverted(), e->source(), e->pointingDevice());
        QCoreApplication::sendEvent(this, &copy);
    } else {
        auto *e = static_cast<QMouseEvent *>(event);
        QMouseEvent copy(e->type(), e->position(), e->scenePosition(), e->globalPosition(), e->button(), e->buttons(),
                         e->modifiers(), e->pointingDevice());
        QCoreApplication::sendEvent(this, &copy);
    }
    if (self)
        FForwarding = false;
}

bool TDrawGrid::event(QEvent *event)
{
    if (FForwarding && drawgridinput_p::isPointerEvent(event->type())) {
        // A copy handed to the filters: it ends here, the original goes on on the viewport.
        FForwardReached = true;
        event->accept();
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride && EditorMode()) {
        // Keys the editor uses (plain keys, Escape, the clipboard keys) are not window shortcuts
        // while it is open; other combinations still are.
        auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain || key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)
            || key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Undo)
            || key->matches(QKeySequence::SelectAll)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool TDrawGrid::viewportEvent(QEvent *event)
{
    if (drawgridinput_p::isPointerEvent(event->type()) && !FForwarding) {
        QPointer<TDrawGrid> self(this);
        forwardToFilters(event);
        if (!self)
            return true;
        // A filter that took the event (a wheel the server handled) keeps it from the grid.
        if (!FForwardReached)
            return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TDrawGrid::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (FEditor && EditorMode())
        FEditor->setCaretShown(true);
    InvalidateCell(FCurrent.X, FCurrent.Y);
    if (!FHadFocus) {
        FHadFocus = true;
        if (OnChangeFocus)
            OnChangeFocus();
    }
}

void TDrawGrid::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // The pick list takes the focus while it is open; the grid still counts as focused then.
    if (FEditor && FEditor->isDroppedDown())
        return;
    if (FEditor && EditorMode()) {
        FEditor->setCaretShown(false);
        if (!HasOption(goAlwaysShowEditor))
            HideEditor();
    }
    InvalidateCell(FCurrent.X, FCurrent.Y);
    if (FHadFocus) {
        FHadFocus = false;
        if (OnChangeFocus)
            OnChangeFocus();
    }
}

void TDrawGrid::keyPressEvent(QKeyEvent *event)
{
    bool editing = EditorMode();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool rowSelect = HasOption(goRowSelect);
    int col = FCurrent.X;
    int row = FCurrent.Y;
    QLineEdit *edit = editing && FEditor ? FEditor->edit() : nullptr;

    switch (event->key()) {
    case Qt::Key_Escape:
        if (editing) {
            // Back to the text the cell had, and the editor closes.
            const TGridCoord cell = FEditCell;
            if (FEditor)
                FEditor->closeUp(false);
            SetEditText(cell.X, cell.Y, FEditOriginal);
            if (OnCancelEdit)
                OnCancelEdit();
            HideEditor();
            return;
        }
        event->ignore();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (editing && ctrl && FEditor && FEditor->style() == ieEllipsis) {
            if (OnEditButtonClick)
                OnEditButtonClick();
            return;
        }
        if (editing) {
            if (!HasOption(goAlwaysShowEditor))
                HideEditor();
            return;
        }
        if (HasOption(goEditing)) {
            ShowEditor();
            return;
        }
        event->ignore();
        return;
    case Qt::Key_F2:
        if (HasOption(goEditing)) {
            ShowEditor();
            if (FEditor && EditorMode())
                FEditor->edit()->deselect();
        }
        return;
    case Qt::Key_F4:
        if (editing && FEditor && FEditor->style() == iePickList) {
            FEditor->dropDown();
            return;
        }
        break;
    case Qt::Key_Up:
        if (editing && (mods & Qt::AltModifier) && FEditor && FEditor->style() == iePickList) {
            FEditor->dropDown();
            return;
        }
        row -= 1;
        break;
    case Qt::Key_Down:
        if (editing && (mods & Qt::AltModifier) && FEditor && FEditor->style() == iePickList) {
            FEditor->dropDown();
            return;
        }
        row += 1;
        break;
    case Qt::Key_Left:
        if (edit && (edit->cursorPosition() > 0 || edit->hasSelectedText()) && !edit->text().isEmpty()) {
            QCoreApplication::sendEvent(edit, event);
            return;
        }
        if (rowSelect) {
            SetLeftCol(FTopLeft.X - 1);
            return;
        }
        col -= 1;
        break;
    case Qt::Key_Right:
        if (edit && (edit->cursorPosition() < edit->text().size() || edit->hasSelectedText())) {
            QCoreApplication::sendEvent(edit, event);
            return;
        }
        if (rowSelect) {
            SetLeftCol(FTopLeft.X + 1);
            return;
        }
        col += 1;
        break;
    case Qt::Key_PageUp:
        row -= qMax(1, VisibleRowCount());
        break;
    case Qt::Key_PageDown:
        row += qMax(1, VisibleRowCount());
        break;
    case Qt::Key_Home:
        if (edit && !ctrl) {
            QCoreApplication::sendEvent(edit, event);
            return;
        }
        if (ctrl) {
            col = FFixedCols;
            row = FFixedRows;
        } else if (rowSelect) {
            row = FFixedRows;
        } else {
            col = FFixedCols;
        }
        break;
    case Qt::Key_End:
        if (edit && !ctrl) {
            QCoreApplication::sendEvent(edit, event);
            return;
        }
        if (ctrl) {
            col = FColCount - 1;
            row = FRowCount - 1;
        } else if (rowSelect) {
            row = FRowCount - 1;
        } else {
            col = FColCount - 1;
        }
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        if (!HasOption(goTabs)) {
            event->ignore();
            return;
        }
        const bool back = event->key() == Qt::Key_Backtab || shift;
        // The next column that takes Tab, wrapping to the next row; none: the grid keeps it.
        int c = col;
        int r = row;
        const int cells = (FColCount - FFixedCols) * (FRowCount - FFixedRows);
        for (int step = 0; step < cells; ++step) {
            c += back ? -1 : 1;
            if (c >= FColCount) {
                c = FFixedCols;
                if (++r >= FRowCount)
                    break;
            } else if (c < FFixedCols) {
                c = FColCount - 1;
                if (--r < FFixedRows)
                    break;
            }
            if (TabStops(c)) {
                FocusCell(c, r);
                return;
            }
        }
        return;
    }
    default: {
        const QString text = event->text();
        if (!text.isEmpty() && text.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            if (!editing && HasOption(goEditing)) {
                ShowEditor();
                editing = EditorMode();
                edit = editing && FEditor ? FEditor->edit() : nullptr;
            }
            if (edit) {
                QChar key = text.at(0);
                if (OnAcceptEditKey) {
                    QPointer<TDrawGrid> self(this);
                    OnAcceptEditKey(key);
                    if (!self || !FEditor || !EditorMode())
                        return;
                    edit = FEditor->edit();
                }
                if (key.isNull())
                    return;
                if (key != text.at(0)) {
                    QKeyEvent replaced(QEvent::KeyPress, 0, mods, QString(key));
                    QCoreApplication::sendEvent(edit, &replaced);
                } else {
                    QCoreApplication::sendEvent(edit, event);
                }
                return;
            }
        }
        if (edit) {
            // Backspace, Delete, clipboard keys and the like belong to the text.
            QCoreApplication::sendEvent(edit, event);
            return;
        }
        event->ignore();
        return;
    }
    }
    if (col == FCurrent.X && row == FCurrent.Y)
        return;
    col = qBound(FFixedCols, col, FColCount - 1);
    row = qBound(FFixedRows, row, FRowCount - 1);
    if (col == FCurrent.X && row == FCurrent.Y)
        return;
    FocusCell(col, row, shift);
}

int TDrawGrid::sizingColAt(int x, int y) const
{
    if (!HasOption(goColSizing) || y >= fixedHeight())
        return -1;
    const TGridCoord cell = MouseCoord(x, y);
    for (int c : {cell.X, cell.X - 1}) {
        if (c < 0 || c >= FColCount)
            continue;
        const int left = colLeft(c);
        if (left < 0)
            continue;
        const int edge = left + ColWidths(c);
        if (qAbs(x - edge) <= drawgridinput_p::SizingMargin)
            return c;
    }
    return -1;
}

int TDrawGrid::sizingRowAt(int x, int y) const
{
    if (!HasOption(goRowSizing) || x >= fixedWidth())
        return -1;
    const TGridCoord cell = MouseCoord(x, y);
    for (int r : {cell.Y, cell.Y - 1}) {
        if (r < 0 || r >= FRowCount)
            continue;
        const int top = rowTop(r);
        if (top < 0)
            continue;
        const int edge = top + RowHeights(r);
        if (qAbs(y - edge) <= drawgridinput_p::SizingMargin)
            return r;
    }
    return -1;
}

bool TDrawGrid::buttonEnabled(int col, int row)
{
    bool enabled = true;
    if (OnCheckButton)
        OnCheckButton(col, row, enabled);
    return enabled;
}

void TDrawGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    if (!hasFocus() && focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    QPointer<TDrawGrid> self(this);
    if (const int c = sizingColAt(p.x(), p.y()); c >= 0) {
        FDrag = Drag::ColSizing;
        FDragIndex = c;
        FDragStart = p.x();
        FDragSize = ColWidths(c);
        return;
    }
    if (const int r = sizingRowAt(p.x(), p.y()); r >= 0) {
        FDrag = Drag::RowSizing;
        FDragIndex = r;
        FDragStart = p.y();
        FDragSize = RowHeights(r);
        return;
    }
    const TGridCoord cell = MouseCoord(p.x(), p.y());
    if (cell.X < 0)
        return;
    const bool fixed = cell.X < FFixedCols || cell.Y < FFixedRows;
    if (fixed) {
        if (FFixedButtons) {
            if (!buttonEnabled(cell.X, cell.Y) || !self)
                return;
            FDrag = Drag::Button;
            FPressed = cell;
            FPressedInside = true;
            InvalidateCell(cell.X, cell.Y);
            return;
        }
        if (HasOption(goColMoving) && cell.Y < FFixedRows && cell.X >= FFixedCols) {
            FDrag = Drag::ColMoving;
            FDragIndex = cell.X;
            viewport()->setCursor(Qt::SizeHorCursor);
            return;
        }
        if (HasOption(goRowMoving) && cell.X < FFixedCols && cell.Y >= FFixedRows) {
            FDrag = Drag::RowMoving;
            FDragIndex = cell.Y;
            viewport()->setCursor(Qt::SizeVerCursor);
            return;
        }
        return;
    }
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    FocusCell(cell.X, cell.Y, extend);
    if (self && HasOption(goRangeSelect))
        FDrag = Drag::Select;
}

void TDrawGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    switch (FDrag) {
    case Drag::None:
        if (sizingColAt(p.x(), p.y()) >= 0)
            viewport()->setCursor(Qt::SplitHCursor);
        else if (sizingRowAt(p.x(), p.y()) >= 0)
            viewport()->setCursor(Qt::SplitVCursor);
        else
            viewport()->unsetCursor();
        break;
    case Drag::ColSizing:
        SetColWidths(FDragIndex, FDragSize + p.x() - FDragStart);
        break;
    case Drag::RowSizing:
        SetRowHeights(FDragIndex, FDragSize + p.y() - FDragStart);
        break;
    case Drag::Select: {
        const TGridCoord cell = MouseCoord(p.x(), p.y());
        if (cell.X >= FFixedCols && cell.Y >= FFixedRows && (cell.X != FCurrent.X || cell.Y != FCurrent.Y))
            FocusCell(cell.X, cell.Y, true);
        break;
    }
    case Drag::Button: {
        const TGridCoord cell = MouseCoord(p.x(), p.y());
        const bool inside = cell == FPressed;
        if (inside != FPressedInside) {
            FPressedInside = inside;
            InvalidateCell(FPressed.X, FPressed.Y);
        }
        break;
    }
    case Drag::ColMoving:
    case Drag::RowMoving:
        break;
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void TDrawGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const Drag drag = FDrag;
    FDrag = Drag::None;
    const QPoint p = event->position().toPoint();
    const TGridCoord cell = MouseCoord(p.x(), p.y());
    switch (drag) {
    case Drag::ColSizing:
        if (OnColumnSized)
            OnColumnSized();
        break;
    case Drag::RowSizing:
        if (OnRowSized)
            OnRowSized();
        break;
    case Drag::Button: {
        const TGridCoord pressed = FPressed;
        FPressed = TGridCoord{-1, -1};
        InvalidateCell(pressed.X, pressed.Y);
        if (cell == pressed)
            FixedCellClick(pressed.X, pressed.Y);
        break;
    }
    case Drag::ColMoving:
        viewport()->unsetCursor();
        if (cell.X >= FFixedCols && cell.X != FDragIndex)
            ColumnMoved(FDragIndex, cell.X);
        break;
    case Drag::RowMoving:
        viewport()->unsetCursor();
        if (cell.Y >= FFixedRows && cell.Y != FDragIndex)
            RowMoved(FDragIndex, cell.Y);
        break;
    case Drag::Select:
    case Drag::None:
        break;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void TDrawGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    const TGridCoord cell = MouseCoord(p.x(), p.y());
    if (event->button() == Qt::LeftButton && HasOption(goEditing) && cell.X >= FFixedCols && cell.Y >= FFixedRows
        && cell == FCurrent) {
        ShowEditor();
        return;
    }
    QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void TDrawGrid::wheelEvent(QWheelEvent *event)
{
    QAbstractScrollArea::wheelEvent(event);
}

// ---- In-place editor ----------------------------------------------------------------------------

bool TDrawGrid::EditorMode() const
{
    return FEditor && FEditCell.X >= 0;
}

void TDrawGrid::SetEditorMode(bool value)
{
    if (value)
        ShowEditor();
    else
        HideEditor();
}

QString TDrawGrid::InplaceEditorText() const
{
    return FEditor ? FEditor->text() : QString();
}

QWidget *TDrawGrid::InplaceEditor() const
{
    return FEditor.data();
}

void TDrawGrid::ShowEditor()
{
    if (EditorMode() && FEditCell == FCurrent)
        return;
    QPointer<TDrawGrid> self(this);
    if (!CanEditShow() || !self)
        return;
    const int col = FCurrent.X;
    const int row = FCurrent.Y;
    QString mask;
    if (OnGetEditMask)
        OnGetEditMask(col, row, mask);
    int limit = 0;
    if (OnGetEditLimit)
        OnGetEditLimit(limit);
    TAlignment alignment = taLeftJustify;
    if (OnGetEditAlign)
        OnGetEditAlign(col, row, alignment);
    TEditStyle style = ieSimple;
    if (OnGetEditStyle)
        OnGetEditStyle(col, row, style);
    QStringList pickList;
    if (style == iePickList && OnGetPicklist)
        OnGetPicklist(col, row, pickList);
    const QString text = GetEditText(col, row);
    if (!self || FCurrent.X != col || FCurrent.Y != row)
        return;
    if (!FEditor)
        FEditor = new TInplaceEditor(this);
    FFillingEditor = true;
    FEditor->setup(text, editMaskToInputMask(mask), limit, alignment, style, pickList);
    FFillingEditor = false;
    FEditCell = FCurrent;
    FEditOriginal = text;
    placeEditor();
    if (hasFocus())
        FEditor->setCaretShown(true);
    InvalidateCell(col, row);
}

void TDrawGrid::HideEditor()
{
    if (!EditorMode())
        return;
    const TGridCoord cell = FEditCell;
    FEditCell = TGridCoord{-1, -1};
    FEditor->closeUp(false);
    FEditor->setCaretShown(false);
    FEditor->hide();
    InvalidateCell(cell.X, cell.Y);
}

void TDrawGrid::placeEditor()
{
    if (!EditorMode())
        return;
    const QRect rect = CellRect(FEditCell.X, FEditCell.Y);
    if (rect.isEmpty()) {
        FEditor->hide();
        return;
    }
    FEditor->setGeometry(rect);
    FEditor->show();
    FEditor->raise();
}

void TDrawGrid::editorTextChanged(const QString &text)
{
    if (FFillingEditor || !EditorMode())
        return;
    QPointer<TDrawGrid> self(this);
    SetEditText(FEditCell.X, FEditCell.Y, text);
    if (self && OnEditChange)
        OnEditChange();
}

} // namespace vcl
