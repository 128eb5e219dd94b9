#pragma once
// Where the chart's 3D box lands on the screen. A point of the box is given as x and y on the front
// plane (pixels, y down) and z pixels deep behind it. The default view is the oblique one: depth
// runs up and to the right, a pixel for a pixel. Zoom (percent, about the box's centre) and the
// offsets (pixels) move that picture. Without the oblique view the box turns about its centre
// (rotation about the vertical axis, then elevation about the horizontal one, then tilt about the
// line of sight), is seen in a mild perspective and is fitted into the room the oblique box takes.
//
// Every drawing and hit test of the box goes through one projection, so walls, axes, series and
// clicks agree. Plain value type; any thread.

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <array>

namespace chart {

struct View3DSettings {
    int rotation = 345;
    int elevation = 345;
    int tilt = 0;
    int zoom = 100;
    int horizOffset = 0;
    int vertOffset = 0;
    bool orthogonal = true;
};

// A point of the box: x and y on the front plane, z pixels deep.
struct BoxPoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

class ChartProjection {
public:
    // The oblique view of nothing: every point lies where the oblique drawing puts it.
    ChartProjection() = default;
    // The view of the box whose front plane is `front` and which is `depth` pixels deep.
    ChartProjection(const QRectF &front, double depth, const View3DSettings &settings);
    // The same, with the room the view is fitted into (and zoomed about) given: a turned box fills
    // it one way, keeping its proportions.
    ChartProjection(const QRectF &front, double depth, const View3DSettings &settings, const QRectF &room);

    // The zoom in use (percent, 5 .. 1000) and the angles in use (degrees, 0 .. 359).
    static int usableZoom(int zoom);
    static int usableAngle(int degrees);
    static int usableOffset(int pixels);

    // True when the options ask for the oblique view itself (nothing turned, moved or zoomed).
    static bool obliqueView(const View3DSettings &settings);
    // True when the projection is the oblique one itself (nothing turned, moved or zoomed).
    bool isOblique() const { return FOblique; }
    // True when the box is turned (not the oblique view, however zoomed or moved): a screen
    // coordinate then depends on both coordinates of a plane's point.
    bool isTurned() const { return !FOrthogonal; }
    QPointF project(double x, double y, double z) const;
    QPointF project(const BoxPoint &p) const { return project(p.x, p.y, p.z); }
    // How far a point lies from the viewer along the line of sight (further is larger): what is
    // drawn first.
    double distance(double x, double y, double z) const;
    double distance(const BoxPoint &p) const { return distance(p.x, p.y, p.z); }
    // The plane z deep: its x and y to the screen (a projective transform).
    QTransform plane(double z) const;
    // The oblique picture of the plane z deep (the front plane's x and y moved by z to the right
    // and up) to the screen; the identity for the oblique view.
    QTransform oblique(double z) const;
    // The point of the plane z deep that the screen point shows, in that plane's oblique picture.
    QPointF unprojectOblique(const QPointF &screen, double z) const;
    // The screen polygon of a face given by its corners; true when its outer side faces the viewer.
    // The corners go round so that (corner 3 - corner 0) x (corner 1 - corner 0) points outwards.
    QPolygonF face(const std::array<BoxPoint, 4> &corners, bool *facing = nullptr) const;
    // Twice the signed area of a screen polygon: above 0 when it goes round clockwise on the
    // screen (y down), as the faces turned to the viewer do.
    static double screenArea(const QPolygonF &polygon);
    // The bounding rectangle of the whole box on the screen.
    QRectF bounds() const { return FBounds; }

private:
    // Where a point lies once turned, relative to the box's centre (before perspective).
    void turn(double x, double y, double z, double out[3]) const;

    bool FOblique = true;
    bool FOrthogonal = true;
    QPointF FCentre;      // the box's centre in the oblique picture / the screen point it lands on
    double FBoxCentre[3] = {0, 0, 0};
    double FScale = 1;    // zoom (and the fit of the turned box) as a factor
    QPointF FShift;       // offsets
    QPointF FSeenCentre;  // the centre of the turned box's picture before fitting
    double FMatrix[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double FEye = 1;      // the viewer's distance from the centre
    QRectF FBounds;
};

// Something drawn, with how far from the viewer it lies (ChartProjection::distance).
template <class T>
struct Placed {
    T item;
    double distance = 0;
};

// The items in drawing order: the farthest first, items as far as one another in the order given.
template <class T>
QList<T> farthestFirst(QList<Placed<T>> placed)
{
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed<T> &a, const Placed<T> &b) { return a.distance > b.distance; });
    QList<T> out;
    out.reserve(placed.size());
    for (const Placed<T> &each : std::as_const(placed))
        out << each.item;
    return out;
}

} // namespace chart
