#pragma once
// The designer's band canvas: one page of a report drawn at its real size, its bands stacked in
// the order the engine prints them (title, headers, the data levels with their footers, summary,
// page footer last) and the views inside their bands. The mouse selects, moves and resizes views
// and resizes bands (a band's place follows from its kind); everything snaps to a grid of
// GridSize points. Scene coordinates are points: x from the page's left edge, y from its top.
//
// The canvas changes the model directly and says so through modelChanged; what it may change is
// limited by the designer's restriction flags.

#include <QGraphicsView>
#include <QHash>
#include <QPointer>

class TfrBand;
class TfrObject;
class TfrPage;
class TfrReport;
class TfrView;
class TfrDesignPageItem;

class TfrDesignerCanvas : public QGraphicsView {
    Q_OBJECT
public:
    explicit TfrDesignerCanvas(QWidget *parent = nullptr);

    static constexpr double GridSize = 4;
    // The width of the strip left of the page that holds the bands' captions.
    static constexpr double CaptionWidth = 132;
    static double snap(double value);

    void setPage(TfrPage *page);
    TfrPage *page() const { return FPage.data(); }
    // TfrDesigner restriction flags.
    void setRestrictions(int restrictions) { FRestrictions = restrictions; }

    TfrObject *selected() const { return FSelected.data(); }
    void select(TfrObject *object);

    // The kind of view ("Memo", "Picture", "Line", "Rect") the next click on a band inserts; the
    // empty text for none.
    void setInsertKind(const QString &kind);
    QString insertKind() const { return FInsertKind; }

    // Draws the page again after the model changed from outside.
    void refresh();
    // Where a band or a view stands on the scene; an empty rectangle for anything else.
    QRectF sceneRectOf(const TfrObject *object) const;
    QRectF bandRect(const TfrBand *band) const { return FBandRects.value(band); }
    // The bands of the page in the order they are drawn.
    QList<TfrBand *> orderedBands() const;
    // The viewport point of a scene point (for tests and for placing pop-ups).
    QPoint viewportPoint(const QPointF &scenePoint) const;

Q_SIGNALS:
    void selectionChanged(TfrObject *object);
    // The model was changed by a gesture (a move, a resize, an insertion).
    void modelChanged();
    // A double click on an object: open its editor.
    void editRequested(TfrObject *object);
    void deleteRequested();
    // A gesture the restrictions refuse; the text says which.
    void refused(const QString &why);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class TfrDesignPageItem;
    enum Drag { DragNone, DragMove, DragSize };
    enum Edge { EdgeRight = 1, EdgeBottom = 2 };

    void layoutBands();
    TfrView *viewAt(const QPointF &scenePoint) const;
    TfrBand *bandAt(const QPointF &scenePoint) const;
    // The band whose bottom edge is under the point, if any.
    TfrBand *bandEdgeAt(const QPointF &scenePoint) const;
    // Which edges of the object a point grabs (EdgeRight | EdgeBottom), 0 for its body.
    int edgesAt(const TfrObject *object, const QPointF &scenePoint) const;
    bool allowed(int restriction) const { return (FRestrictions & restriction) == 0; }
    void insertAt(TfrBand *band, const QPointF &scenePoint);
    void finishDrag();

    QGraphicsScene *FScene = nullptr;
    TfrDesignPageItem *FItem = nullptr;
    QPointer<TfrPage> FPage;
    QPointer<TfrObject> FSelected;
    QHash<const TfrBand *, QRectF> FBandRects;
    int FRestrictions = 0;
    QString FInsertKind;

    Drag FDrag = DragNone;
    int FDragEdges = 0;
    QPointF FDragStart;
    QRectF FDragOrigin;
    bool FDragChanged = false;
};

// The first free name of the report made of the prefix and a number: "Memo1", "Memo2", ...
QString designerUniqueName(const TfrReport *report, const QString &prefix);
