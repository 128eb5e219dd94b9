// Painting what Qt Charts does not: the panel with its bevels and gradient, the back image, the
// flat walls, the series' own drawing (pointers, styled bars), marks, titles, the legend and the
// zoom rectangle.

#include "platform/chart/customchart.h"

#include <QtMath>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QtCharts/QChart>

#include <algorithm>
#include <cmath>

namespace chartpaint_p {
namespace {

// Each pass draws one ring and shrinks rect by a pixel on every side, so the caller gets back the
// area inside the bevel; paintPanel relies on this to place the inner bevel. A rect running from 0
// to 99 leaves 2 to 97 after a width of 2. With no cut or a width of zero or less, rect stays as
// it was.
void bevel(QPainter &painter, QRect &rect, chart::BevelCut cut, int width)
{
    if (cut == chart::BevelCut::None || width <= 0)
        return;
    const QPalette palette = QGuiApplication::palette();
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    const bool raised = cut == chart::BevelCut::Raised;
    for (int i = 0; i < width; ++i) {
        painter.setPen(raised ? light : dark);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        // The bottom and right lines come second, so they own the two corner pixels they share
        // with the top and left lines.
        painter.setPen(raised ? dark : light);
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
        rect.adjust(1, 1, -1, -1);
    }
}

// Draws the image into area in one of three ways. The tile loops advance by the image's own width
// and height, so the early return for a null image also keeps them from stepping by zero and never
// ending.
void drawImage(QPainter &painter, const QImage &image, const QRect &area, chart::BackImageMode mode)
{
    if (image.isNull() || area.isEmpty())
        return;
    painter.save();
    // Tiles and a centred image keep their own size and can reach past area, so the clip cuts them
    // off. It is read in the painter's current coordinates, which lets it follow the back wall
    // when a transform is set.
    painter.setClipRect(area);
    switch (mode) {
    case chart::BackImageMode::Stretch:
        painter.drawImage(area, image);
        break;
    case chart::BackImageMode::Tile:
        // The loops run until the start of a tile leaves area, and the last tile is usually
        // partial. An area 250 wide with an image 100 wide gets tiles at offsets 0, 100 and 200,
        // the last showing only its first 50 columns.
        for (int y = area.top(); y < area.top() + area.height(); y += image.height()) {
            for (int x = area.left(); x < area.left() + area.width(); x += image.width())
                painter.drawImage(QPoint(x, y), image);
        }
        break;
    case chart::BackImageMode::Center:
        // An image larger than area starts outside it, above or to the left, so its middle part is
        // the one that shows.
        painter.drawImage(QPoint(area.center().x() - image.width() / 2, area.center().y() - image.height() / 2),
                          image);
        break;
    }
    painter.restore();
}

} // namespace
} // namespace chartpaint_p

// The outermost call lays the chart out, lets Qt Charts paint and then reports afterDraw. A call
// that arrives while FPainting is set only paints: laying out again from within a paint would ask
// the handlers once more and could recurse.
void TCustomChart::paintEvent(QPaintEvent *event)
{
    if (FPainting) {
        QChartView::paintEvent(event);
        return;
    }
    // Handlers run during layout and painting, and one of them may delete the chart, so each later
    // step asks this pointer before touching a member.
    QPointer<TCustomChart> self(this);
    {
        FPainting = true;
        // The destructor lowers the flag on each way out of the block, an early return or an
        // exception included. It goes through the guarded pointer, so nothing is written into a
        // chart that has been deleted meanwhile.
        struct Reset {
            QPointer<TCustomChart> chart;
            ~Reset()
            {
                if (chart)
                    chart->FPainting = false;
            }
        } reset{self};
        // Every paint lays the chart out: the form's label and legend handlers are asked each time.
        layoutChart();
        if (!self)
            return;
        QChartView::paintEvent(event);
    }
    // This stands outside the block so that FPainting is already false when the handlers run.
    if (self)
        Q_EMIT afterDraw();
}

// Works from the outside in: fill, single border, outer bevel, a gap of FBorderWidth, inner bevel.
// It covers the whole widget whatever rectangle is passed. With a single border, bevels one pixel
// wide and a gap of 2, the decoration takes 1 + 1 + 2 + 1 = 5 pixels at the left edge.
void TCustomChart::paintPanel(QPainter &painter, const QRectF &) const
{
    QRect area = rect();
    const QColor panel = chart::paintColor(FColor, palette().color(QPalette::Window));
    if (FGradient->Visible())
        painter.fillRect(area, FGradient->toQBrush(QRectF(area)));
    else
        painter.fillRect(area, panel);
    if (FBorderStyle == chart::BorderStyle::Single) {
        painter.setPen(Qt::black);
        // A one-pixel pen makes drawRect cover one pixel more than the rectangle's width and
        // height, so without the shrink the right and bottom lines would fall outside the widget.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        area.adjust(1, 1, -1, -1);
    }
    QRect edge = area.adjusted(0, 0, -1, -1);
    chartpaint_p::bevel(painter, edge, FBevelOuter, FBevelWidth);
    // The outer bevel has already moved edge inwards by its own width, so only the gap is added
    // here.
    edge.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    chartpaint_p::bevel(painter, edge, FBevelInner, FBevelWidth);
}

// Qt calls this before the chart's items are painted, so what is drawn here lies behind them.
// Later layers cover earlier ones: panel, back wall, back image, then with depth the other walls,
// the grid on them, the depth axis and the frame.
void TCustomChart::drawBackground(QPainter *painter, const QRectF &rect)
{
    painter->save();
    paintPanel(*painter, rect);
    // The back wall, behind the grid and the series; without axes (a pie alone) there is none.
    const bool anyAxis = FLeftAxis->isShown() || FTopAxis->isShown() || FRightAxis->isShown() || FBottomAxis->isShown();
    // The chart's own back colour wins, and clDefault there hands the choice to the back wall. If
    // the result is still clDefault or clNone, no back wall is painted.
    const vcl::TColor back = FBackColor != vcl::clDefault ? FBackColor : FBackWall->Color();
    // In depth the back wall stands at the back plane (drawn in its picture as the projection
    // puts it).
    const QRect wallRect = FDepth > 0 ? backRect() : FChartRect;
    const QTransform toBack = FProjection.oblique(FDepth);
    painter->save();
    // The second argument combines the projection with the transform already on the painter
    // instead of replacing it.
    painter->setTransform(toBack, true);
    if (anyAxis && back != vcl::clDefault && back != vcl::clNone) {
        painter->setPen(FBackWall->Pen()->toQPen());
        painter->setBrush(chart::paintBrush(back, FBackWall->Brush()->Style(), Qt::white));
        painter->drawRect(QRectF(wallRect).adjusted(0, 0, -0.5, -0.5));
    }
    if (!FBackImage.isNull() && FBackImageInside)
        chartpaint_p::drawImage(*painter, FBackImage, wallRect, FBackImageMode);
    painter->restore();
    // The transform to the back plane has been restored by now, so this image is laid flat over
    // the inner rectangle. Being drawn after the back wall, it covers the wall where the two
    // overlap.
    if (!FBackImage.isNull() && !FBackImageInside)
        chartpaint_p::drawImage(*painter, FBackImage, innerRect(), FBackImageMode);
    // The walls must come before the grid, since their filled polygons would hide its lines. The
    // frame is drawn here only with depth; drawForeground draws it for a flat chart, so it appears
    // once.
    if (FDepth > 0) {
        painter->setRenderHint(QPainter::Antialiasing);
        paintDepthWalls(*painter);
        paintDepthGrid(*painter);
        paintDepthAxis(*painter);
        if (FFrame->draws() && anyAxis) {
            painter->save();
            painter->setTransform(toBack, true);
            painter->setPen(FFrame->toQPen());
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(wallRect).adjusted(0, 0, -0.5, -0.5));
            painter->restore();
        }
    }
    // A pie's edge lies under the disc Qt Charts draws.
    paintPieEdges(*painter);
    painter->restore();
}

// Paints the left wall and the floor as planes, then the visible faces of those that have a size.
// The back wall is already in place from drawBackground, so these faces go over it.
void TCustomChart::paintDepthWalls(QPainter &painter) const
{
    if (!FView3DWalls)
        return;
    const QRectF front(FChartRect);
    const QColor wallColor = palette().color(QPalette::Midlight);
    // The last argument is a percentage for QColor::darker: 100 leaves the colour alone and 115
    // divides its brightness by 1.15. Only solid brushes are shaded; a hatched one keeps its
    // colour on each face.
    auto face = [&](const TChartWall *wall, const QPolygonF &polygon, int darker) {
        painter.setPen(wall->Pen()->toQPen());
        QBrush brush = wall->Brush()->toQBrush(wallColor);
        if (brush.style() == Qt::SolidPattern)
            brush.setColor(brush.color().darker(darker));
        painter.setBrush(brush);
        painter.drawPolygon(polygon);
    };
    face(FLeftWall, wallFace(FLeftWall), 100);
    face(FBottomWall, wallFace(FBottomWall), 100);
    // Walls with a size are slabs: their front edge and their outer side show.
    const int left = FLeftWall->Size();
    const int bottom = FBottomWall->Size();
    const double d = FDepth;
    using P = chart::BoxPoint;
    if (left > 0) {
        // The slab reaches down past the plot by the floor's thickness to fill the corner between
        // the two. For a plot 200 high, a left size of 4 and a bottom size of 6, its front edge is
        // 4 wide and 206 high. The first face is its top side running back to the depth, the
        // second its front.
        const QRectF edge(front.left() - left, front.top(), left, front.height() + bottom);
        face(FLeftWall,
             FProjection.face({P{edge.left(), edge.top(), 0}, P{edge.right(), edge.top(), 0},
                               P{edge.right(), edge.top(), d}, P{edge.left(), edge.top(), d}}),
             115);
        face(FLeftWall, FProjection.plane(0).map(QPolygonF(edge)), 100);
    }
    if (bottom > 0) {
        // The floor's slab starts further left by the left wall's size and is drawn later, so its
        // front takes the shared corner. Its extra face is the right-hand end, shaded more than
        // the top of the left wall to set the two directions apart.
        const QRectF edge(front.left() - left, front.bottom(), front.width() + left, bottom);
        face(FBottomWall,
             FProjection.face({P{edge.right(), edge.top(), 0}, P{edge.right(), edge.bottom(), 0},
                               P{edge.right(), edge.bottom(), d}, P{edge.right(), edge.top(), d}}),
             130);
        face(FBottomWall, FProjection.plane(0).map(QPolygonF(edge)), 100);
    }
}

// Each label value gives one line of three points: front edge, back plane, far side. For a
// vertical axis at pixel 120 in a plot running from 40 to 240, the line goes from (40, 120) in
// front to (40, 120) at full depth, then to (240, 120) there.
void TCustomChart::paintDepthGrid(QPainter &painter) const
{
    // The grid lies on the walls: a vertical axis's lines run across the left wall and the back
    // wall, a horizontal axis's across the floor and up the back wall.
    const QRectF front(FChartRect);
    const double d = FDepth;
    for (const TChartAxis *axis : {FLeftAxis, FRightAxis, FBottomAxis, FTopAxis}) {
        if (!axis->isShown() || !axis->Grid()->draws())
            continue;
        painter.setPen(axis->Grid()->toQPen());
        for (const TChartAxis::Label &label : axis->labels()) {
            if (!axis->canShow(label.value))
                continue;
            const double at = axis->valueToPixel(label.value);
            if (axis->Horizontal()) {
                // A label can lie beyond the plot's ends, and its line would then run past the
                // edge of the wall.
                if (at < front.left() || at > front.right())
                    continue;
                painter.drawPolyline(QPolygonF({FProjection.project(at, front.bottom(), 0),
                                                FProjection.project(at, front.bottom(), d),
                                                FProjection.project(at, front.top(), d)}));
            } else {
                if (at < front.top() || at > front.bottom())
                    continue;
                painter.drawPolyline(QPolygonF({FProjection.project(front.left(), at, 0),
                                                FProjection.project(front.left(), at, d),
                                                FProjection.project(front.right(), at, d)}));
            }
        }
    }
}

void TCustomChart::paintDepthAxis(QPainter &painter) const
{
    // The depth axis runs back from the front plane's bottom right corner; its labels name the
    // series at the middle of their slices.
    if (!FDepthAxis->Visible() || !FAxisVisible)
        return;
    // Left plus width is used because QRect::right() names the last pixel inside: a plot at 40
    // that is 200 wide ends at 240, while right() gives 239.
    const double right = FChartRect.left() + FChartRect.width();
    const double bottom = FChartRect.top() + FChartRect.height();
    if (FDepthAxis->Axis()->draws()) {
        painter.setPen(FDepthAxis->Axis()->toQPen());
        painter.drawLine(FProjection.project(right, bottom, 0), FProjection.project(right, bottom, FDepth));
    }
    if (!FDepthAxis->Labels())
        return;
    painter.setFont(FDepthAxis->LabelsFont()->toQFont());
    painter.setPen(FDepthAxis->LabelsFont()->textColor());
    const QFontMetrics metrics(painter.font());
    // Holds the front depths already labelled. The doubles are compared exactly, so two series
    // count as sharing a slice only if seriesDepth gives both the very same front.
    QList<double> named;
    for (int i = 0; i < FSeries.size(); ++i) {
        const TChartSeries *series = FSeries.at(i);
        double front, back;
        seriesDepth(*series, &front, &back);
        // Series sharing a slice (bars side by side) are named once, by the first of them.
        if (back <= front || named.contains(front))
            continue;
        named << front;
        // The name starts two pixels beyond the tick length, to the right of the slice's middle.
        // The text is placed by its baseline, so the later shift by half the ascent centres it on
        // that point.
        const QPointF at = FProjection.project(right, bottom, (front + back) / 2) + QPointF(FDepthAxis->TickLength() + 2, 0);
        const QString text = seriesTitle(series, i);
        painter.drawText(QPointF(at.x(), at.y() + metrics.ascent() / 2.0), text);
    }
}

// For each shown axis this draws the line, then ticks and labels while tracking how far out they
// reach, and last the title beyond that reach. drawForeground calls it only with depth and a
// projection that is not oblique.
void TCustomChart::paintTurnedAxes(QPainter &painter) const
{
    // The axes of a turned or zoomed plot stand on its front plane as the projection puts it; their
    // labels and titles stay upright at the ends of their ticks.
    const QRectF front(FChartRect);
    for (const TChartAxis *axis : {FLeftAxis, FTopAxis, FRightAxis, FBottomAxis}) {
        if (!axis->isShown())
            continue;
        const bool horizontal = axis->Horizontal();
        const double line = axis->linePos();
        // The way out of the plot on the front plane, and a point of the axis.
        const QPointF out = axis->Position() == chart::AxisPosition::Left    ? QPointF(-1, 0)
                            : axis->Position() == chart::AxisPosition::Right ? QPointF(1, 0)
                            : axis->Position() == chart::AxisPosition::Top   ? QPointF(0, -1)
                                                                             : QPointF(0, 1);
        // Turns a position along the axis and a distance outwards into a screen point. The
        // distance is added before projecting, so ticks turn with the plot, whereas text is placed
        // around the projected point and keeps its own size.
        auto onAxis = [&](double along, double outwards) {
            const QPointF p = horizontal ? QPointF(along, line) : QPointF(line, along);
            return FProjection.project(p.x() + out.x() * outwards, p.y() + out.y() * outwards, 0);
        };
        const double from = horizontal ? front.left() : front.top();
        const double to = horizontal ? front.right() : front.bottom();
        if (axis->Axis()->draws()) {
            painter.setPen(axis->Axis()->toQPen());
            painter.drawLine(onAxis(from, 0), onAxis(to, 0));
        }
        const int tick = axis->TickLength();
        const QFont font = axis->LabelsFont()->toQFont();
        const QFontMetrics metrics(font);
        // Starts at the tick's end at the middle of the axis, so the title clears the ticks even
        // when no label is drawn.
        QPointF farthest = onAxis((from + to) / 2, tick);
        for (const TChartAxis::Label &label : axis->labels()) {
            if (!axis->canShow(label.value))
                continue;
            const double at = axis->valueToPixel(label.value);
            // The half pixel lets a label exactly at a limit survive rounding in valueToPixel.
            if (at < from - 0.5 || at > to + 0.5)
                continue;
            if (axis->Ticks()->draws() && tick > 0) {
                painter.setPen(axis->Ticks()->toQPen());
                painter.drawLine(onAxis(at, 0), onAxis(at, tick));
            }
            if (!axis->Labels() || label.text.isEmpty())
                continue;
            const QPointF anchor = onAxis(at, tick + 2);
            // Labels may hold several lines: the width is that of the widest one, and one line
            // break makes the height two font heights.
            const QSizeF size(chart::widestLine(metrics, label.text), metrics.height() * (label.text.count(u'\n') + 1));
            // The label lies beyond its anchor, away from the plot.
            const QPointF corner(anchor.x() + (out.x() < 0 ? -size.width() : out.x() > 0 ? 0 : -size.width() / 2),
                                 anchor.y() + (out.y() < 0 ? -size.height() : out.y() > 0 ? 0 : -size.height() / 2));
            const QRectF box(corner, size);
            painter.save();
            painter.setFont(font);
            painter.setPen(axis->LabelsFont()->textColor());
            // The turn is made about the centre of the label's box, by moving the origin there and
            // back. Qt turns clockwise for positive angles, so the minus sign makes a positive
            // LabelsAngle turn anticlockwise.
            if (axis->LabelsAngle() % 360 != 0) {
                painter.translate(box.center());
                painter.rotate(-axis->LabelsAngle());
                painter.translate(-box.center());
            }
            const int align = out.x() < 0 ? Qt::AlignRight : out.x() > 0 ? Qt::AlignLeft : Qt::AlignHCenter;
            painter.drawText(box, align | Qt::AlignVCenter, label.text);
            painter.restore();
            const QPointF edge = anchor + QPointF(out.x() * size.width(), out.y() * size.height());
            // The product with the outward direction compares the reach away from the plot and
            // ignores shifts along the axis. On a left axis with farthest at x 40 and a label edge
            // at x 22, it is (22 - 40) * -1 = 18, so the label becomes the new farthest point.
            if (QPointF::dotProduct(edge - farthest, out) > 0)
                farthest = edge;
        }
        const QString caption = axis->Title()->Caption();
        if (caption.isEmpty())
            continue;
        // The title beyond the labels, at the middle of the axis; a vertical axis's turned.
        const QFont titleFont = axis->Title()->Font()->toQFont();
        const int height = QFontMetrics(titleFont).height();
        const QPointF middle = onAxis((from + to) / 2, 0);
        // Half the text height plus two pixels keeps the title clear of the farthest label. With
        // farthest at y 300 below the plot and a height of 16, the centre is at y 310.
        const QPointF centre = horizontal ? QPointF(middle.x(), farthest.y() + out.y() * (height / 2.0 + 2))
                                          : QPointF(farthest.x() + out.x() * (height / 2.0 + 2), middle.y());
        painter.save();
        painter.setFont(titleFont);
        painter.setPen(axis->Title()->Font()->textColor());
        painter.translate(centre);
        if (!horizontal)
            painter.rotate(-90);
        // After the move the origin is the title's centre. The box is symmetric about it and far
        // wider than usual captions, so they stay centred without being fitted to the axis length.
        painter.drawText(QRectF(-2000, -height / 2.0, 4000, height), Qt::AlignCenter, caption);
        painter.restore();
    }
}

// Builds the thickness of a pie by stacking copies of each slice below the disc. The pies'
// rectangles must already be laid out, which paintEvent sees to before any painting starts.
void TCustomChart::paintPieEdges(QPainter &painter) const
{
    if (FPieEdge <= 0)
        return;
    for (const TChartSeries *each : FSeries) {
        // The solids draw their own edges.
        const auto *pie = qobject_cast<const TPieSeries *>(each);
        if (!pie || !pie->Active() || !pie->drawnByQt())
            continue;
        const QRectF circle(pie->circleRect());
        const QList<TPieSeries::Slice> slices = pie->slices();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The edge is the disc repeated downwards in the slices' darker colours.
        for (int i = 0; i < slices.size(); ++i) {
            const TPieSeries::Slice &slice = slices.at(i);
            const int explode = slice.explode;
            const double mid = qDegreesToRadians(slice.startAngle + slice.span / 2);
            // An exploded slice moves out along its middle angle by a percentage of the radius,
            // and its edge must move with it. Angles run clockwise from twelve, hence sine for x
            // and minus cosine for y: a circle 200 wide, explode 20 and a middle angle of 90
            // degrees give a shift of 20 to the right.
            const QPointF shift(std::sin(mid) * circle.width() / 2 * explode / 100.0,
                                -std::cos(mid) * circle.height() / 2 * explode / 100.0);
            painter.setBrush(pie->Dark3D() ? slice.color.darker(140) : slice.color);
            // Qt's angles run anticlockwise from three o'clock; the slices' clockwise from twelve.
            const int start = int(std::lround((90.0 - slice.startAngle - slice.span) * 16));
            // drawPie takes sixteenths of a degree. A slice starting at 0 with a span of 90
            // becomes start 0 and span 1440, which is the quarter between three and twelve
            // o'clock.
            const int span = int(std::lround(slice.span * 16));
            // The lowest copy goes first so that higher ones cover it. The loop ends at 1 because
            // offset 0 is the disc itself.
            for (int k = FPieEdge; k >= 1; --k)
                painter.drawPie(circle.translated(shift + QPointF(0, k)), start, span);
        }
        painter.restore();
    }
}

// The flat counterpart of paintDepthWalls: two strips outside the plot, with no projection.
// drawForeground calls it each time and the test here decides, so a chart never gets both kinds of
// wall.
void TCustomChart::paintWalls(QPainter &painter) const
{
    if (!FView3D || !FView3DWalls || FDepth > 0)
        return;
    const QRect plot = FChartRect;
    const int left = FLeftWall->Size();
    const int bottom = FBottomWall->Size();
    if (left > 0) {
        painter.setPen(FLeftWall->Pen()->toQPen());
        painter.setBrush(FLeftWall->Brush()->toQBrush(palette().color(QPalette::Midlight)));
        painter.drawRect(QRect(plot.left() - left, plot.top(), left, plot.height() + bottom));
    }
    if (bottom > 0) {
        painter.setPen(FBottomWall->Pen()->toQPen());
        painter.setBrush(FBottomWall->Brush()->toQBrush(palette().color(QPalette::Midlight)));
        // This strip starts at the left wall's outer edge and is drawn after it, so the corner
        // where they overlap shows the floor's brush.
        painter.drawRect(QRect(plot.left() - left, plot.top() + plot.height(), plot.width() + left, bottom));
    }
}

// An empty TitleRect means the title has no room, and nothing is drawn. The pen is set twice
// because the frame and the text each need their own colour.
void TCustomChart::paintTitle(QPainter &painter, TChartTitle *title) const
{
    if (!title->Visible() || !title->hasText() || title->TitleRect().isEmpty())
        return;
    const QRect box = title->TitleRect();
    painter.save();
    painter.setBrush(title->Brush()->toQBrush());
    painter.setPen(title->Frame()->toQPen());
    if (title->Brush()->Style() != chart::BrushStyle::Clear || title->Frame()->draws())
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setFont(title->Font()->toQFont());
    painter.setPen(title->Font()->textColor());
    const QFontMetrics metrics(painter.font());
    int flags = Qt::AlignVCenter;
    switch (title->Alignment()) {
    case chart::Alignment::LeftJustify:
        flags |= Qt::AlignLeft;
        break;
    case chart::Alignment::RightJustify:
        flags |= Qt::AlignRight;
        break;
    case chart::Alignment::Center:
        flags |= Qt::AlignHCenter;
        break;
    }
    // Lines are stacked one font height apart without wrapping, and an empty line still takes its
    // height. With the box top at 10 and a font height of 15, they start at 12, 27 and 42.
    int y = box.top() + 2;
    for (const QString &line : title->Text()) {
        painter.drawText(QRect(box.left() + 4, y, box.width() - 8, metrics.height()), flags, line);
        y += metrics.height();
    }
    painter.restore();
}

void TCustomChart::paintLegend(QPainter &painter)
{
    if (FLegendItems.isEmpty() || !FLegend->Visible())
        return;
    const QRect box = FLegend->RectLegend();
    painter.save();
    // The shadow goes first, so the legend's box covers all of it but the offset strip at the
    // right and bottom.
    if (FLegend->ShadowSize() > 0)
        painter.fillRect(box.translated(FLegend->ShadowSize(), FLegend->ShadowSize()),
                         chart::paintColor(FLegend->ShadowColor(), Qt::black));
    painter.fillRect(box, chart::paintColor(FLegend->Color(), Qt::white));
    if (FLegend->Frame()->draws()) {
        painter.setPen(FLegend->Frame()->toQPen());
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
    painter.setFont(FLegend->Font()->toQFont());
    const QFontMetrics metrics(painter.font());
    // Items, rows and colour positions are parallel lists matched by index. The loop ends with the
    // shorter of items and rows, so an item that got no row is not drawn; a missing colour
    // position falls back to the row's left edge.
    for (int i = 0; i < FLegendItems.size() && i < FLegendRows.size(); ++i) {
        const QRect row = FLegendRows.at(i);
        const int colorX = i < FLegendColorX.size() ? FLegendColorX.at(i) : row.left();
        const QRect colorBox = GetColorRect(colorX, row.top(), row.top() + row.height());
        painter.setPen(Qt::black);
        painter.setBrush(FLegendItems.at(i).color);
        painter.drawRect(colorBox.adjusted(0, 0, -1, -1));
        painter.setPen(FLegend->Font()->textColor());
        // The width is kept at one or more, since a legend narrower than its colour box would
        // otherwise give a negative rectangle.
        painter.drawText(QRect(colorBox.right() + 5, row.top(), qMax(1, box.right() - colorBox.right() - 5),
                               row.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, FLegendItems.at(i).text);
        // Each line runs along the top of a row and the first row is skipped, so three rows get
        // two dividers.
        if (i > 0 && FLegend->DividingLines()->draws()) {
            painter.setPen(FLegend->DividingLines()->toQPen());
            painter.drawLine(box.left(), row.top(), box.right(), row.top());
        }
    }
    painter.restore();
}

// The larger component of away picks the side of the anchor on which the box stands; equal
// components count as vertical. The caller must have set the marks' font on the painter, since the
// text is measured with it.
void TCustomChart::paintMark(QPainter &painter, const TSeriesMarks &marks, const QPointF &anchor, const QPointF &away,
                             const QString &text) const
{
    const QFontMetrics metrics(painter.font());
    const QSizeF size(chart::widestLine(metrics, text) + 6, int(text.count(u'\n') + 1) * metrics.height() + 2);
    const int arrow = marks.ArrowLength();
    const bool sideways = std::abs(away.x()) > std::abs(away.y());
    QRectF box;
    QPointF end;
    if (sideways && away.x() > 0) {
        box = QRectF(QPointF(anchor.x() + arrow, anchor.y() - size.height() / 2), size);
        end = QPointF(box.left(), box.center().y());
    } else if (sideways) {
        box = QRectF(QPointF(anchor.x() - arrow - size.width(), anchor.y() - size.height() / 2), size);
        end = QPointF(box.right(), box.center().y());
    } else if (away.y() > 0) {
        box = QRectF(QPointF(anchor.x() - size.width() / 2, anchor.y() + arrow), size);
        end = QPointF(box.center().x(), box.top());
    } else {
        // For an anchor at (100, 80), an arrow of 8 and a box of 46 by 17, the box starts at (77,
        // 55) and its bottom is at 72, so the arrow spans the 8 pixels between.
        box = QRectF(QPointF(anchor.x() - size.width() / 2, anchor.y() - arrow - size.height()), size);
        end = QPointF(box.center().x(), box.bottom());
    }
    // The arrow precedes the box, so the box's fill and frame lie over its end.
    if (arrow > 0 && marks.Arrow()->draws()) {
        painter.setPen(marks.Arrow()->toQPen(Qt::white));
        painter.drawLine(anchor, end);
    }
    painter.setPen(marks.Frame()->toQPen());
    painter.setBrush(marks.Transparent() ? QBrush(Qt::NoBrush)
                                         : QBrush(chart::paintColor(marks.BackColor(), QColor(255, 255, 128))));
    painter.drawRect(box);
    painter.setPen(marks.Font()->textColor());
    painter.drawText(box, Qt::AlignCenter, text);
}

// Walks the visible points and places one mark for each that has a value, lies inside the view and
// yields some text. Marks of horizontal bars stand to the right, others above.
void TCustomChart::paintMarks(QPainter &painter, TChartSeries *series, const SeriesView &view)
{
    TSeriesMarks *marks = series->Marks();
    const QPointF away = series->kind() == chart::SeriesKind::HorizBar ? QPointF(1, 0) : QPointF(0, -1);
    painter.save();
    if (marks->Clip())
        painter.setClipRect(FDepth > 0 ? FProjection.bounds() : QRectF(depthBounds()));
    // Only the anchor is mapped to the screen. Setting this transform on the painter, as
    // drawForeground does for the series' own drawing, would distort the text and the boxes as
    // well.
    const QTransform toScreen = view.toScreen();
    painter.setFont(marks->Font()->toQFont());
    QPointer<TChartSeries> alive(series);
    const int first = series->firstVisibleIndex();
    // Asking for a mark's text may run a handler that deletes the series, so alive is tested
    // before each use of it, and marks is not touched after the series is gone. A negative first
    // index means no point is visible.
    for (int i = first; first >= 0 && alive && i <= series->lastVisibleIndex(); ++i) {
        if (series->isNull(i) || !view.shows(series->XValue(i), series->YValue(i)))
            continue;
        const QString text = series->ValueMarkText(i);
        if (!alive || text.isEmpty())
            continue;
        paintMark(painter, *marks, toScreen.map(series->markAnchor(i, view)), away, text);
    }
    painter.restore();
}

// Qt calls this after the chart's items, so it paints over them. The series are visited twice,
// values first and marks second, so that no series covers the marks of another.
void TCustomChart::drawForeground(QPainter *painter, const QRectF &)
{
    QPointer<TCustomChart> self(this);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintWalls(*painter);
    // Works on a copy, because handlers may add or remove series while the loops run; the contains
    // test below then skips those that have left the chart.
    QList<TChartSeries *> series = FSeries;
    if (FDepth > 0) {
        // The farthest series first: those nearer cover them.
        const QPointF centre = QRectF(FChartRect).center();
        QList<chart::Placed<TChartSeries *>> placed;
        for (TChartSeries *each : std::as_const(series)) {
            double front, back;
            seriesDepth(*each, &front, &back);
            // The sort key is the slice's front depth in an oblique view, where the order does not
            // depend on the angle. In a turned view it is the distance of the slice's middle,
            // measured at the plot's centre, since turning can bring the back slices forward.
            placed << chart::Placed<TChartSeries *>{
                each, FProjection.isOblique() ? front : FProjection.distance(centre.x(), centre.y(), (front + back) / 2)};
        }
        series = chart::farthestFirst(std::move(placed));
    }
    const QRectF clip = FDepth > 0 ? FProjection.bounds() : QRectF(depthBounds());
    for (TChartSeries *each : std::as_const(series)) {
        QPointer<TChartSeries> alive(each);
        if (!self || !alive || !FSeries.contains(each) || !each->Active())
            continue;
        Q_EMIT each->beforeDrawValues();
        // Leaving here is possible without upsetting the painter, because its state is saved only
        // after the handlers have run.
        if (!self || !alive)
            continue;
        painter->save();
        if (FClipPoints && each->usesAxes())
            painter->setClipRect(clip);
        // The view is taken after beforeDrawValues, so changes a handler has made to the chart can
        // still count.
        const SeriesView view = each->view();
        // A series without axes (a pie) draws on the screen itself.
        if (each->usesAxes())
            painter->setTransform(view.toScreen(), true);
        each->paintOwn(*painter, view);
        painter->restore();
    }
    // The axes of a turned plot stand on its front plane, in front of the series.
    if (self && FDepth > 0 && !FProjection.isOblique())
        paintTurnedAxes(*painter);
    for (TChartSeries *each : series) {
        QPointer<TChartSeries> alive(each);
        if (!self || !alive || !FSeries.contains(each) || !each->Active())
            continue;
        if (each->Marks()->Visible() && each->usesAxes())
            paintMarks(*painter, each, each->view());
        // Sent for each active series even if its marks are hidden. The test is repeated because
        // painting the marks may have run handlers.
        if (alive)
            Q_EMIT each->afterDrawValues();
    }
    // With the chart gone no member may be read, but the painter belongs to the caller and must
    // get its saved state back.
    if (!self) {
        painter->restore();
        return;
    }
    paintTitle(*painter, FTitle);
    paintTitle(*painter, FFoot);
    paintLegend(*painter);
    const bool anyAxis = FLeftAxis->isShown() || FTopAxis->isShown() || FRightAxis->isShown() || FBottomAxis->isShown();
    if (FFrame->draws() && anyAxis && FDepth == 0) {
        painter->setPen(FFrame->toQPen());
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(FChartRect).adjusted(0, 0, -0.5, -0.5));
    }
    if (!FRubberBand.isNull()) {
        // A pen of width 0 is cosmetic in Qt: it stays one pixel wide under any transform.
        QPen band(Qt::black, 0, Qt::DashLine);
        painter->setPen(band);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(FRubberBand);
    }
    painter->restore();
}
