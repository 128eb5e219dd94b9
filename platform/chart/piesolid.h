#pragma once
// A pie in 3D: a disc (round or elliptical) as thick as the chart's pie edge, cut into its slices,
// drawn as the view options ask. In the oblique view the disc faces the viewer with its edge below
// it, as the flat drawing shows it, zoomed about the middle of the pie's room and moved by the
// offsets; with no edge it is the flat pie itself. Turned, the disc lies flat in a box as wide and
// as deep as the flat ellipse is wide and high: the rotation turns it about its upright axis, the
// elevation says how far above (or below) it the viewer stands, the tilt turns the picture, and
// the whole is fitted into the pie's room in the box's mild perspective.
//
// The solid is a list of screen polygons in drawing order: the visible parts of the slices' outer
// sides and of the cut faces exploded slices show, farthest first, then the cap facing the viewer.
// Clicks find the last polygon drawn under them. Plain value type; any thread.

#include "platform/chart/chartprojection.h"

#include <QColor>
#include <QList>
#include <QPolygonF>
#include <QRectF>

class QPainter;
class QPen;

namespace chart {

class PieSolid {
public:
    struct Slice {
        double startAngle = 0; // degrees, clockwise from twelve o'clock
        double span = 0;       // degrees
        double explode = 0;    // how far the slice moves out, in parts of the radius along its middle
        QColor color;
    };
    struct Face {
        enum Kind { Cap, Side, Cut };
        QPolygonF polygon;
        int slice = -1; // position in the slice list
        Kind kind = Cap;
        QColor color;
    };

    // `disc` is the rectangle of the flat pie's ellipse (a circle when square), `edge` its thickness,
    // `room` where the picture goes. With `dark` the sides are drawn darker than the caps.
    PieSolid(const QRectF &disc, double edge, const QRectF &room, const View3DSettings &settings,
             const QList<Slice> &slices, bool dark);

    const QList<Face> &faces() const { return FFaces; }
    // The slice drawn at a screen point (its position in the list), -1 for none.
    int sliceAt(const QPointF &screen) const;
    // The screen point of the cap that shows in slice i at `angle` (degrees, clockwise from twelve
    // o'clock), `reach` of the radius out from the slice's hub.
    QPointF at(int slice, double angle, double reach) const;
    // Where slice i's middle meets the rim of the cap that shows, and the middle of that cap (for
    // marks, which point away from it).
    QPointF rimPoint(int slice) const;
    QPointF centre() const;
    // The bounding rectangle of everything drawn.
    QRectF bounds() const;
    // Draws the faces, outlined with `outline`.
    void paint(QPainter &painter, const QPen &outline) const;

private:
    // A point of the solid: x across, y down through the thickness (the top cap at 0), z deep
    // (twelve o'clock at the back), relative to the disc's centre.
    QPointF map(double x, double y, double z) const;
    double distance(double x, double y, double z) const;
    bool facing(const QPolygonF &polygon) const;
    // The point of the whole disc's rim at `angle` (degrees, clockwise from twelve o'clock), and
    // slice i's hub and a point of its rim, in the disc's plane (x across, z deep).
    QPointF onRim(double angle) const;
    QPointF shift(int slice) const;
    QPointF rim(int slice, double angle) const;

    QList<Slice> FSlices;
    QList<Face> FFaces;
    QPointF FRadii; // across and deep
    double FEdge = 0;
    bool FTopShows = true;
    bool FTurned = false;
    ChartProjection FProjection;
    QPointF FCentre;     // the disc's centre in the flat picture
    QTransform FOblique; // the oblique picture's zoom and offsets
};

} // namespace chart
