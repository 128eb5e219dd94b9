#include "runtime/controls/gridsupport.h"

#include "runtime/objects/canvasobject.h"
#include "runtime/objects/ventilexception.h"

#include "core/cachelist.h"
#include "core/helpers.h"

#include <QPainter>
#include <QPointer>

namespace gridsupport {

namespace gridsupport_p {
namespace {

// The canvas of a draw-cell event: the grid's font, the colours the cell is drawn in.
void prepareCanvas(CanvasObject &canvas, const vcl::TDrawGrid &grid, vcl::TGridDrawState state)
{
    const QPalette &pal = grid.palette();
    const QFont font = grid.font();
    canvas.font()->SetName(font.family());
    if (font.pointSize() > 0)
        canvas.font()->SetSize(font.pointSize());
    QPalette::ColorRole text = QPalette::Text;
    QColor back = vcl::ColorToQColor(grid.Color(), pal);
    if (state & vcl::gdFixed) {
        text = QPalette::ButtonText;
        back = vcl::ColorToQColor(grid.FixedColor(), pal);
    } else if (state & vcl::gdSelected) {
        text = QPalette::HighlightedText;
        back = pal.color(QPalette::Highlight);
    }
    canvas.font()->SetColor(vcl::QColorToColor(pal.color(text)));
    canvas.brush()->SetColor(vcl::QColorToColor(back));
}

bool isBound(const TMComponent &wrapper, const QString &eventName)
{
    return wrapper.OnEvent && (!wrapper.OnIsEventBound || wrapper.OnIsEventBound(&wrapper, eventName));
}

} // namespace
} // namespace gridsupport_p

void bindEvents(TMWinControl &wrapper, vcl::TDrawGrid &grid, quint32 events, CanvasObject *canvas,
                BeforeDraw beforeDraw)
{
    const QPointer<TMWinControl> self(&wrapper);
    const QPointer<CanvasObject> canvasObject(canvas);
    auto fire = [self](const char *name, std::initializer_list<TMEventArg> args = {}) {
        return self ? self->FireEvent(QString::fromLatin1(name), args) : TMEventReply();
    };
    if (events & evAcceptEditKey) {
        grid.OnAcceptEditKey = [fire](QChar &key) {
            const QByteArray sent = toServer(QString(key));
            const TMEventReply reply = fire("OnAcceptEditKey", {key});
            // A key the server left as it was stays the key typed (also one the wire cannot carry).
            if (reply.Sent() && reply.Bytes(2) != sent)
                key = reply.Char(2);
        };
    }
    if (events & evCancelEdit)
        grid.OnCancelEdit = [fire] { fire("OnCancelEdit"); };
    if (events & evChangeFocus)
        grid.OnChangeFocus = [fire] { fire("OnChangeFocus"); };
    if (events & evCheckButton) {
        grid.OnCheckButton = [fire](int col, int row, bool &enabled) {
            enabled = fire("OnCheckButton", {col, row, enabled}).Bool(4);
        };
    }
    if (events & evColumnMoved)
        grid.OnColumnMoved = [fire](int from, int to) { fire("OnColumnMoved", {from, to}); };
    if (events & evColumnSized)
        grid.OnColumnSized = [fire] { fire("OnColumnSized"); };
    if (events & evDrawCell) {
        const QPointer<vcl::TDrawGrid> gridPointer(&grid);
        grid.OnDrawCell = [self, gridPointer, canvasObject, beforeDraw](int col, int row, const QRect &rect,
                                                                        vcl::TGridDrawState state, QPainter &painter) {
            if (!self || !gridPointer)
                return;
            if (beforeDraw && !beforeDraw(col, row, rect, state, painter))
                return;
            if (!self || !gridsupport_p::isBound(*self, QStringLiteral("OnDrawCell")))
                return;
            // The server's canvas calls made while it handles the event draw into this cell.
            painter.save();
            std::unique_ptr<CanvasObject::PaintScope> scope;
            if (canvasObject) {
                gridsupport_p::prepareCanvas(*canvasObject, *gridPointer, state);
                scope = std::make_unique<CanvasObject::PaintScope>(*canvasObject, painter);
            }
            self->FireEvent(QStringLiteral("OnDrawCell"),
                            {col, row, rect, TGridDrawState::fromBits(state)});
            scope.reset();
            painter.restore();
        };
    }
    if (events & evEditButtonClick)
        grid.OnEditButtonClick = [fire] { fire("OnEditButtonClick"); };
    if (events & evEditChange)
        grid.OnEditChange = [fire] { fire("OnEditChange"); };
    if (events & evFixedCellClick)
        grid.OnFixedCellClick = [fire](int col, int row) { fire("OnFixedCellClick", {col, row}); };
    if (events & evGetEditAlign) {
        grid.OnGetEditAlign = [fire](int col, int row, vcl::TAlignment &alignment) {
            const TMEventReply reply = fire("OnGetEditAlign", {col, row, TAlignment(int(alignment))});
            alignment = vcl::TAlignment(int(TextToAlignment(reply.Bytes(4))));
        };
    }
    if (events & evGetEditLimit)
        grid.OnGetEditLimit = [fire](int &maxLength) { maxLength = fire("OnGetEditLimit", {maxLength}).Int(2); };
    if (events & evGetEditMask)
        grid.OnGetEditMask = [fire](int col, int row, QString &value) {
            value = fire("OnGetEditMask", {col, row, value}).Text(4);
        };
    if (events & evGetEditStyle) {
        grid.OnGetEditStyle = [fire](int col, int row, vcl::TEditStyle &style) {
            const TMEventReply reply = fire("OnGetEditStyle", {col, row, TEditStyle(int(style))});
            style = vcl::TEditStyle(int(TextToEditStyle(reply.Bytes(4))));
        };
    }
    if (events & evGetEditText)
        grid.OnGetEditText = [fire](int col, int row, QString &value) {
            value = fire("OnGetEditText", {col, row, value}).Text(4);
        };
    if (events & evGetPicklist) {
        grid.OnGetPicklist = [fire](int col, int row, QStringList &items) {
            const QString lines = items.isEmpty() ? QString() : items.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
            items = SplitTextLines(fire("OnGetPicklist", {col, row, lines}).Text(4));
        };
    }
    if (events & evRowMoved)
        grid.OnRowMoved = [fire](int from, int to) { fire("OnRowMoved", {from, to}); };
    if (events & evRowSized)
        grid.OnRowSized = [fire] { fire("OnRowSized"); };
    if (events & evSelectCell) {
        grid.OnSelectCell = [fire](int col, int row, bool &canSelect) {
            canSelect = fire("OnSelectCell", {col, row, canSelect}).Bool(4);
        };
    }
    if (events & evSetEditText)
        grid.OnSetEditText = [fire](int col, int row, const QString &value) { fire("OnSetEditText", {col, row, value}); };
    if (events & evShowEditor) {
        grid.OnShowEditor = [fire](int col, int row, bool &allowEdit) {
            allowEdit = fire("OnShowEditor", {col, row, allowEdit}).Bool(4);
        };
    }
    if (events & evTopLeftChanged)
        grid.OnTopLeftChanged = [fire] { fire("OnTopLeftChanged"); };
}

QByteArray gridRectToList(const vcl::TGridRect &rect)
{
    return TCacheList::Build({rect.Left, rect.Top, rect.Right, rect.Bottom});
}

vcl::TGridRect listToGridRect(QByteArrayView list)
{
    const TCacheList l(list.toByteArray());
    return vcl::TGridRect{l.GetPieceInt(1), l.GetPieceInt(2), l.GetPieceInt(3), l.GetPieceInt(4)};
}

QByteArray cellRect(const vcl::TDrawGrid &grid, const TMArgs &args)
{
    return RectToList(grid.CellRect(args.Int(1), args.Int(2)));
}

QByteArray mouseToCell(const vcl::TDrawGrid &grid, const TMArgs &args)
{
    const vcl::TGridCoord cell = grid.MouseCoord(args.Int(1), args.Int(2));
    TCacheList list(args.List().Data());
    list.SetPieceInt(3, cell.X);
    list.SetPieceInt(4, cell.Y);
    return list.Data();
}

QByteArray mouseCoord(const vcl::TDrawGrid &grid, const TMArgs &args)
{
    const vcl::TGridCoord cell = grid.MouseCoord(args.Int(1), args.Int(2));
    TCacheList list(args.List().Data());
    list.SetPieceInt(1, cell.X);
    list.SetPieceInt(2, cell.Y);
    return list.Data();
}

void drawStr(TMCanvas &canvas, const TMArgs &args)
{
    CanvasObject *c = canvas.Canvas();
    if (!c)
        throw EVentilException(QStringLiteral("Canvas does not allow drawing"));
    const QRect rect = args.Rect(1);
    const QString text = args.Text(2);
    const TAlignment alignment = TextToAlignment(args.Bytes(3));
    // One line, two pixels in from the side it leans on, centred in the height.
    const QSize extent = c->TextExtent(text);
    int x = rect.left() + 2;
    if (alignment == taRightJustify)
        x = rect.left() + rect.width() - extent.width() - 2;
    else if (alignment == taCenter)
        x = rect.left() + (rect.width() - extent.width()) / 2;
    const int y = rect.top() + (rect.height() - extent.height()) / 2;
    c->TextRect(rect, x, y, text);
}

void drawMultiline(TMCanvas &canvas, const TMArgs &args)
{
    CanvasObject *c = canvas.Canvas();
    if (!c)
        throw EVentilException(QStringLiteral("Canvas does not allow drawing"));
    constexpr int DtCenter = 0x1;
    constexpr int DtRight = 0x2;
    constexpr int DtWordBreak = 0x10;
    constexpr int DtNoPrefix = 0x800;
    const TAlignment alignment = TextToAlignment(args.Bytes(3));
    int flags = DtWordBreak | DtNoPrefix;
    if (alignment == taRightJustify)
        flags |= DtRight;
    else if (alignment == taCenter)
        flags |= DtCenter;
    c->DrawText(args.Text(2), args.Rect(1).adjusted(2, 2, -2, -2), flags);
}

void checkCol(const vcl::TDrawGrid &grid, int col)
{
    if (col < 0 || col >= grid.ColCount())
        throw EVentilException(QStringLiteral("Grid index out of range"));
}

void checkRow(const vcl::TDrawGrid &grid, int row)
{
    if (row < 0 || row >= grid.RowCount())
        throw EVentilException(QStringLiteral("Grid index out of range"));
}

QByteArray colWidthsText(const vcl::TDrawGrid &grid)
{
    return ColWidthsToList(grid.ColCount(), [&grid](int col) { return grid.ColWidths(col); });
}

void setColWidthsText(vcl::TDrawGrid &grid, const QByteArray &list)
{
    ListToColWidths(list, grid.ColCount(), grid.DefaultColWidth(),
                    [&grid](int col, int width) { grid.SetColWidths(col, width); });
}

} // namespace gridsupport
