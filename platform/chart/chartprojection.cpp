/*
 * Maps points of the chart's 3D box to screen pixels, and screen points back to a plane of the
 * box. The constructor works out scale, centre, shift and, for a turned box, the matrix and viewer
 * distance; the other methods only read them. Points take one of three routes: the plain oblique
 * shift, that shift zoomed and moved, or a turn followed by a perspective division. The project
 * and plane methods write the same mapping in two forms, so a change to one must be matched in the
 * other.
 */
#include "platform/chart/chartprojection.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace chart {

namespace {

// A lower limit above 0 keeps the scale from becoming 0, which would leave the plane transforms
// without an inverse.
constexpr int MinZoom = 5;
constexpr int MaxZoom = 1000;
constexpr int MaxOffset = 100000;
// The viewer stands this many times the box's half diagonal in front of its centre: a mild
// perspective, in which a turn of some 7 degrees already shows a side of the whole box, and every
// point of the turned box stays well in front of the viewer.
constexpr double EyeDistance = 8.0;

// The eight corners of the box.
std::array<BoxPoint, 8> corners(const QRectF &front, double depth)
{
    std::array<BoxPoint, 8> out;
    int i = 0;
    for (double z : {0.0, depth}) {
        for (double y : {front.top(), front.bottom()}) {
            for (double x : {front.left(), front.right()})
                out[i++] = BoxPoint{x, y, z};
        }
    }
    return out;
}

} // namespace

int ChartProjection::usableZoom(int zoom)
{
    return std::clamp(zoom, MinZoom, MaxZoom);
}

// The remainder keeps the sign of a negative angle, hence the added turn: -15 gives -15, then 345;
// 725 gives 5.
int ChartProjection::usableAngle(int degrees)
{
    return ((degrees % 360) + 360) % 360;
}

int ChartProjection::usableOffset(int pixels)
{
    return std::clamp(pixels, -MaxOffset, MaxOffset);
}

// Rotation, elevation and tilt are not tested, since an orthogonal view ignores them.
bool ChartProjection::obliqueView(const View3DSettings &settings)
{
    return settings.orthogonal && usableZoom(settings.zoom) == 100 && usableOffset(settings.horizOffset) == 0
           && usableOffset(settings.vertOffset) == 0;
}

// The back plane lies depth pixels right and up, so a 100 by 50 front at (0, 0) with depth 20
// needs the room (0, -20, 120, 70).
ChartProjection::ChartProjection(const QRectF &front, double depth, const View3DSettings &settings)
    // The room the oblique box takes: the front plane and the back plane together.
    : ChartProjection(front, depth, settings,
                      QRectF(front.left(), front.top() - std::max(0.0, depth), front.width() + std::max(0.0, depth),
                             front.height() + std::max(0.0, depth)))
{
}

ChartProjection::ChartProjection(const QRectF &front, double depth, const View3DSettings &settings, const QRectF &room)
{
    depth = std::max(0.0, depth);
    const int zoom = usableZoom(settings.zoom);
    FShift = QPointF(usableOffset(settings.horizOffset), usableOffset(settings.vertOffset));
    FOrthogonal = settings.orthogonal;
    FCentre = room.center();
    FScale = zoom / 100.0;
    FOblique = obliqueView(settings);
    if (!FOrthogonal) {
        // With the sign reversed, 345 acts as a turn of +15 degrees: deeper points move right and,
        // by the elevation, up, as in the oblique view.
        const double a = qDegreesToRadians(-double(usableAngle(settings.rotation)));
        const double b = qDegreesToRadians(-double(usableAngle(settings.elevation)));
        const double c = qDegreesToRadians(double(usableAngle(settings.tilt)));
        // Turn about the vertical axis, then about the horizontal one, then about the line of sight.
        const double ry[3][3] = {{std::cos(a), 0, std::sin(a)}, {0, 1, 0}, {-std::sin(a), 0, std::cos(a)}};
        const double rx[3][3] = {{1, 0, 0}, {0, std::cos(b), -std::sin(b)}, {0, std::sin(b), std::cos(b)}};
        const double rz[3][3] = {{std::cos(c), -std::sin(c), 0}, {std::sin(c), std::cos(c), 0}, {0, 0, 1}};
        double xy[3][3] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    xy[i][j] += rx[i][k] * ry[k][j];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // The matrix starts as the identity, so each cell is cleared before the products
                // are summed.
                FMatrix[i][j] = 0;
                for (int k = 0; k < 3; ++k)
                    FMatrix[i][j] += rz[i][k] * xy[k][j];
            }
        FBoxCentre[0] = front.center().x();
        FBoxCentre[1] = front.center().y();
        FBoxCentre[2] = depth / 2;
        const double halfDiagonal =
            std::sqrt(front.width() * front.width() + front.height() * front.height() + depth * depth) / 2;
        // No corner is nearer than the half diagonal, so the divisor below stays at 7/8 of this
        // distance or more; the minimum of 1 keeps it positive for an empty box.
        FEye = EyeDistance * std::max(1.0, halfDiagonal);
        // The turned box is fitted into the room the oblique one takes, then zoomed.
        QPolygonF turned;
        for (const BoxPoint &p : corners(front, depth)) {
            double t[3];
            turn(p.x, p.y, p.z, t);
            const double k = FEye / (FEye + t[2]);
            turned << QPointF(t[0] * k, t[1] * k);
        }
        const QRectF seen = turned.boundingRect();
        // The smaller ratio wins so that both sides fit: a 500 by 300 picture in a 400 by 300 room
        // gives 0.8. The tiny floor avoids dividing by zero.
        const double fit = std::min(room.width() / std::max(1e-6, seen.width()),
                                    room.height() / std::max(1e-6, seen.height()));
        FScale *= std::max(1e-3, fit);
        FSeenCentre = seen.center();
    }
    // This comes last because project reads the scale and centres set above.
    QPolygonF seen;
    for (const BoxPoint &p : corners(front, depth))
        seen << project(p);
    FBounds = seen.boundingRect();
}

void ChartProjection::turn(double x, double y, double z, double out[3]) const
{
    const double v[3] = {x - FBoxCentre[0], y - FBoxCentre[1], z - FBoxCentre[2]};
    for (int i = 0; i < 3; ++i)
        out[i] = FMatrix[i][0] * v[0] + FMatrix[i][1] * v[1] + FMatrix[i][2] * v[2];
}

QPointF ChartProjection::project(double x, double y, double z) const
{
    if (FOblique)
        return QPointF(x + z, y - z);
    if (FOrthogonal)
        return FCentre + FScale * (QPointF(x + z, y - z) - FCentre) + FShift;
    double t[3];
    turn(x, y, z, t);
    const double k = FEye / (FEye + t[2]);
    return FCentre + FScale * (QPointF(t[0] * k, t[1] * k) - FSeenCentre) + FShift;
}

// An orthogonal view returns bare depth and a turned one the straight line to the viewer, so
// compare distances only within one projection.
double ChartProjection::distance(double x, double y, double z) const
{
    if (FOrthogonal)
        return z;
    double t[3];
    turn(x, y, z, t);
    return std::sqrt(t[0] * t[0] + t[1] * t[1] + (t[2] + FEye) * (t[2] + FEye));
}

QTransform ChartProjection::plane(double z) const
{
    if (FOblique)
        return QTransform::fromTranslate(z, -z);
    if (FOrthogonal) {
        // This is project's formula with the constant part gathered. At scale 2, centre (100, 50),
        // z 10 and no shift it is (-80, -70), so (100, 50) lands on (120, 30).
        const QPointF at = FCentre * (1 - FScale) + FScale * QPointF(z, -z) + FShift;
        return QTransform(FScale, 0, 0, FScale, at.x(), at.y());
    }
    // The turned point is linear in x and y; the screen point is that over its distance.
    const double t0[3] = {0 - FBoxCentre[0], 0 - FBoxCentre[1], z - FBoxCentre[2]};
    double t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = FMatrix[i][0] * t0[0] + FMatrix[i][1] * t0[1] + FMatrix[i][2] * t0[2];
    const double se = FScale * FEye;
    const double kx = FCentre.x() - FScale * FSeenCentre.x() + FShift.x();
    const double ky = FCentre.y() - FScale * FSeenCentre.y() + FShift.y();
    const double w = FEye + t[2];
    // QTransform multiplies row vectors: the rows hold the factors of x, of y and the constant
    // part. Adding kx and ky times the divisor leaves them as plain offsets after the division.
    return QTransform(se * FMatrix[0][0] + kx * FMatrix[2][0], se * FMatrix[1][0] + ky * FMatrix[2][0], FMatrix[2][0],
                      se * FMatrix[0][1] + kx * FMatrix[2][1], se * FMatrix[1][1] + ky * FMatrix[2][1], FMatrix[2][1],
                      se * t[0] + kx * w, se * t[1] + ky * w, w);
}

QTransform ChartProjection::oblique(double z) const
{
    if (FOblique)
        return QTransform();
    // The left factor applies first: it takes the oblique shift off, then the plane is projected.
    return QTransform::fromTranslate(-z, z) * plane(z);
}

QPointF ChartProjection::unprojectOblique(const QPointF &screen, double z) const
{
    if (FOblique)
        return screen;
    bool invertible = false;
    const QTransform back = oblique(z).inverted(&invertible);
    // A plane seen edge on shows no point of it.
    if (!invertible)
        return QPointF(-1e9, -1e9);
    const QPointF p = back.map(screen);
    // Tested before clamping, which would not remove a NaN.
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
        return QPointF(-1e9, -1e9);
    return QPointF(std::clamp(p.x(), -1e9, 1e9), std::clamp(p.y(), -1e9, 1e9));
}

QPolygonF ChartProjection::face(const std::array<BoxPoint, 4> &corners, bool *facing) const
{
    QPolygonF polygon;
    for (const BoxPoint &p : corners)
        polygon << project(p);
    // An edge-on face has no area and counts as not facing.
    if (facing)
        *facing = screenArea(polygon) > 1e-9;
    return polygon;
}

// Sums cross products around the edges, the modulus closing the last one. The square (0,0),
// (10,0), (10,10), (0,10) gives 200; an empty polygon gives 0.
double ChartProjection::screenArea(const QPolygonF &polygon)
{
    double area = 0;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF &a = polygon.at(i);
        const QPointF &b = polygon.at((i + 1) % polygon.size());
        area += a.x() * b.y() - b.x() * a.y();
    }
    return area;
}

} // namespace chart
