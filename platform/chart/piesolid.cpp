#include "platform/chart/piesolid.h"

#include <QtMath>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace chart {
namespace piesolid_p {
namespace {

// The outer side of a slice is drawn in steps of at most this many degrees.
constexpr double StepDegrees = 3.0;

} // namespace
} // namespace piesolid_p

using piesolid_p::StepDegrees;

PieSolid::PieSolid(const QRectF &disc, double edge, const QRectF &room, const View3DSettings &settings,
                   const QList<Slice> &slices, bool dark)
    : FSlices(slices), FRadii(std::max(0.0, disc.width() / 2), std::max(0.0, disc.height() / 2)),
      FEdge(std::max(0.0, edge)), FTurned(!settings.orthogonal), FCentre(disc.center())
{
    if (FTurned) {
        // The projection fits the disc's box into the room; the disc itself should fill it (and
        // be zoomed about its own middle): a first, plain view measures the disc, the second is
        // fitted by what it measures.
        const QRectF front(FCentre.x() - FRadii.x(), FCentre.y() - FEdge / 2, 2 * FRadii.x(), FEdge);
        View3DSettings plain = settings;
        plain.zoom = 100;
        plain.horizOffset = plain.vertOffset = 0;
        FProjection = ChartProjection(front, 2 * FRadii.y(), plain, room);
        QPolygonF outline;
        for (int k = 0; k < 72; ++k) {
            const QPointF p = onRim(k * 5.0);
            for (double y : {0.0, FEdge})
                outline << map(p.x(), y, p.y());
        }
        const QRectF seen = outline.boundingRect();
        const double k = std::clamp(std::min(room.width() / std::max(1e-6, seen.width()),
                                             room.height() / std::max(1e-6, seen.height())),
                                    1e-3, 1e3);
        const QPointF middle = room.center() - k * (seen.center() - room.center());
        const QRectF fitted(middle.x() - k * room.width() / 2, middle.y() - k * room.height() / 2, k * room.width(),
                            k * room.height());
        FProjection = ChartProjection(front, 2 * FRadii.y(), settings, fitted);
    } else {
        const double s = ChartProjection::usableZoom(settings.zoom) / 100.0;
        const QPointF c = room.center();
        const QPointF offsets(ChartProjection::usableOffset(settings.horizOffset),
                            ChartProjection::usableOffset(settings.vertOffset));
        FOblique = QTransform(s, 0, 0, s, c.x() * (1 - s) + offsets.x(), c.y() * (1 - s) + offsets.y());
    }
    if (FRadii.x() <= 0 || FRadii.y() <= 0 || FSlices.isEmpty())
        return;
    const double rx = FRadii.x(), rz = FRadii.y();
    // Which cap faces the viewer: the top one goes round clockwise on the screen from its front
    // left corner to its back left one, the bottom one the other way. Seen edge on (in perspective,
    // from between the two planes) neither does.
    auto capArea = [&](double y) {
        return ChartProjection::screenArea(
            QPolygonF({map(-rx, y, -rz), map(-rx, y, rz), map(rx, y, rz), map(rx, y, -rz)}));
    };
    const double tiny = 1e-6 * rx * rz;
    FTopShows = capArea(0) > tiny;
    const bool capShows = FTopShows || capArea(FEdge) < -tiny;

    QList<Placed<Face>> sides;
    const int count = int(FSlices.size());
    for (int i = 0; i < count; ++i) {
        const Slice &slice = FSlices.at(i);
        if (!(slice.span > 0))
            continue;
        const int steps = std::max(2, int(std::ceil(slice.span / StepDegrees)));
        const QColor sideColor = dark ? slice.color.darker(140) : slice.color;
        // The outer side: runs of steps that face the viewer, each one polygon.
        if (FEdge > 0) {
            QList<double> run;
            auto flush = [&] {
                if (run.size() >= 2) {
                    QPolygonF polygon;
                    for (double a : std::as_const(run))
                        polygon << map(rim(i, a).x(), 0, rim(i, a).y());
                    for (qsizetype k = run.size() - 1; k >= 0; --k)
                        polygon << map(rim(i, run.at(k)).x(), FEdge, rim(i, run.at(k)).y());
                    const QPointF middle = rim(i, run.at(run.size() / 2));
                    sides << Placed<Face>{Face{polygon, i, Face::Side, sideColor},
                                          distance(middle.x(), FEdge / 2, middle.y())};
                }
                run.clear();
            };
            for (int k = 0; k < steps; ++k) {
                const double a = slice.startAngle + slice.span * k / steps;
                const double b = slice.startAngle + slice.span * (k + 1) / steps;
                const QPointF pa = rim(i, a), pb = rim(i, b);
                const QPolygonF quad({map(pa.x(), 0, pa.y()), map(pa.x(), FEdge, pa.y()), map(pb.x(), FEdge, pb.y()),
                                      map(pb.x(), 0, pb.y())});
                if (facing(quad)) {
                    if (run.isEmpty())
                        run << a;
                    run << b;
                } else {
                    flush();
                }
            }
            flush();
            // The cut faces show where a slice stands apart from its neighbour.
            const Slice &before = FSlices.at((i + count - 1) % count);
            const Slice &after = FSlices.at((i + 1) % count);
            const QPointF hub = shift(i);
            const QColor cutColor = dark ? slice.color.darker(120) : slice.color;
            for (int end = 0; end < 2 && count > 1; ++end) {
                if (slice.explode <= 0 && (end == 0 ? before : after).explode <= 0)
                    continue;
                const QPointF p = rim(i, slice.startAngle + (end == 0 ? 0 : slice.span));
                QPolygonF cut({map(hub.x(), 0, hub.y()), map(hub.x(), FEdge, hub.y()), map(p.x(), FEdge, p.y()),
                               map(p.x(), 0, p.y())});
                if (end == 1)
                    std::reverse(cut.begin() + 1, cut.end());
                if (!facing(cut))
                    continue;
                const QPointF middle = (hub + p) / 2;
                sides << Placed<Face>{Face{cut, i, Face::Cut, cutColor}, distance(middle.x(), FEdge / 2, middle.y())};
            }
        }
    }
    FFaces << farthestFirst(std::move(sides));
    // The cap in front of everything else: nothing of the solid lies beyond its plane.
    if (!capShows)
        return;
    const double y = FTopShows ? 0 : FEdge;
    for (int i = 0; i < count; ++i) {
        const Slice &slice = FSlices.at(i);
        if (!(slice.span > 0))
            continue;
        const int steps = std::max(2, int(std::ceil(slice.span / StepDegrees)));
        QPolygonF polygon;
        if (slice.span < 360) {
            const QPointF hub = shift(i);
            polygon << map(hub.x(), y, hub.y());
        }
        for (int k = 0; k <= steps; ++k) {
            const QPointF p = rim(i, slice.startAngle + slice.span * k / steps);
            polygon << map(p.x(), y, p.y());
        }
        FFaces << Face{polygon, i, Face::Cap, FTopShows ? slice.color : slice.color.darker(dark ? 160 : 100)};
    }
}

QPointF PieSolid::onRim(double angle) const
{
    const double a = qDegreesToRadians(angle);
    return QPointF(FRadii.x() * std::sin(a), FRadii.y() * std::cos(a));
}

QPointF PieSolid::shift(int slice) const
{
    const Slice &s = FSlices.at(slice);
    return s.explode * onRim(s.startAngle + s.span / 2);
}

QPointF PieSolid::rim(int slice, double angle) const
{
    return shift(slice) + onRim(angle);
}

QPointF PieSolid::map(double x, double y, double z) const
{
    if (FTurned)
        return FProjection.project(FCentre.x() + x, FCentre.y() - FEdge / 2 + y, FRadii.y() + z);
    // The disc faces the viewer: the back of the disc is up, the thickness goes down.
    return FOblique.map(FCentre + QPointF(x, y - z));
}

double PieSolid::distance(double x, double y, double z) const
{
    if (FTurned)
        return FProjection.distance(FCentre.x() + x, FCentre.y() - FEdge / 2 + y, FRadii.y() + z);
    // The oblique view looks along (0, 1, 1): down and back.
    return y + z;
}

bool PieSolid::facing(const QPolygonF &polygon) const
{
    return ChartProjection::screenArea(polygon) > 1e-9 * std::max(1.0, FRadii.x() * FRadii.y());
}

int PieSolid::sliceAt(const QPointF &screen) const
{
    for (qsizetype i = FFaces.size() - 1; i >= 0; --i) {
        if (FFaces.at(i).polygon.containsPoint(screen, Qt::WindingFill))
            return FFaces.at(i).slice;
    }
    return -1;
}

QPointF PieSolid::at(int slice, double angle, double reach) const
{
    if (slice < 0 || slice >= FSlices.size())
        return centre();
    const QPointF p = shift(slice) + reach * onRim(angle);
    return map(p.x(), FTopShows ? 0 : FEdge, p.y());
}

QPointF PieSolid::rimPoint(int slice) const
{
    if (slice < 0 || slice >= FSlices.size())
        return centre();
    const Slice &s = FSlices.at(slice);
    return at(slice, s.startAngle + s.span / 2, 1);
}

QPointF PieSolid::centre() const
{
    return map(0, FTopShows ? 0 : FEdge, 0);
}

QRectF PieSolid::bounds() const
{
    QRectF out;
    for (const Face &face : FFaces)
        out = out.united(face.polygon.boundingRect());
    return out;
}

void PieSolid::paint(QPainter &painter, const QPen &outline) const
{
    painter.save();
    painter.setPen(outline);
    for (const Face &face : FFaces) {
        painter.setBrush(face.color);
        painter.drawPolygon(face.polygon, Qt::WindingFill);
    }
    painter.restore();
}

} // namespace chart
