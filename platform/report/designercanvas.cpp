#include "platform/report/designercanvas.h"

#include "platform/report/reportobjects.h"
#include "platform/report/reportprepared.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace designercanvas_p {
namespace {

// How far from an edge (in points) the mouse still grabs it.
constexpr double EdgeGrip = 3;
constexpr double HandleSize = 5;

// The order the engine prints bands in on a page; the page footer stands at the bottom.
int printRank(TfrBand::TBandType type)
{
    switch (type) {
    case TfrBand::btReportTitle: return 0;
    case TfrBand::btPageHeader: return 1;
    case TfrBand::btColumnHeader: return 2;
    case TfrBand::btMasterHeader: return 3;
    case TfrBand::btMasterData: return 4;
    case TfrBand::btDetailHeader: return 5;
    case TfrBand::btDetailData: return 6;
    case TfrBand::btSubDetailHeader: return 7;
    case TfrBand::btSubDetailData: return 8;
    case TfrBand::btSubDetailFooter: return 9;
    case TfrBand::btDetailFooter: return 10;
    case TfrBand::btMasterFooter: return 11;
    case TfrBand::btColumnFooter: return 12;
    case TfrBand::btReportSummary: return 13;
    case TfrBand::btPageFooter: return 14;
    }
    return 15;
}

QColor bandColor(const TfrBand *band)
{
    if (band->IsData())
        return QColor(0xff, 0xf4, 0xd6);
    if (band->IsHeader() || band->IsFooter())
        return QColor(0xe3, 0xee, 0xfb);
    if (band->BandType == TfrBand::btReportTitle || band->BandType == TfrBand::btReportSummary)
        return QColor(0xe4, 0xf5, 0xe1);
    return QColor(0xee, 0xee, 0xee);
}

QString bandKindText(const TfrBand *band)
{
    // "btMasterData" shows as "Master data".
    QString key = QString::fromLatin1(QMetaEnum::fromType<TfrBand::TBandType>().valueToKey(band->BandType)).mid(2);
    QString out;
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (i > 0 && key[i].isUpper())
            out += QLatin1Char(' ') + key[i].toLower();
        else
            out += key[i];
    }
    return out;
}

double minimumExtent(const TfrView *view)
{
    // A line is drawn along its longer side: its other side may shrink to nothing.
    return qobject_cast<const TfrLineView *>(view) ? 0 : TfrDesignerCanvas::GridSize;
}

} // namespace
} // namespace designercanvas_p

// The whole page as one item: the canvas redraws it from the model, which keeps the picture and
// the model from ever disagreeing.
class TfrDesignPageItem : public QGraphicsItem {
public:
    explicit TfrDesignPageItem(TfrDesignerCanvas *canvas) : FCanvas(canvas) {}

    QRectF boundingRect() const override { return FBounds; }
    void setBounds(const QRectF &bounds)
    {
        prepareGeometryChange();
        FBounds = bounds;
    }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        using namespace designercanvas_p;
        TfrPage *page = FCanvas->page();
        if (!page)
            return;
        painter->setRenderHint(QPainter::Antialiasing, false);
        const QRectF paper(0, 0, page->Width, FPageHeight);
        painter->fillRect(paper.translated(3, 3), QColor(0, 0, 0, 40));
        painter->fillRect(paper, Qt::white);
        painter->setPen(QPen(QColor(0x9a, 0x9a, 0x9a), 0));
        painter->drawRect(paper);
        painter->setPen(QPen(QColor(0xc8, 0xc8, 0xc8), 0, Qt::DotLine));
        painter->drawRect(page->PrintableRect());

        QFont caption = painter->font();
        caption.setPixelSize(8);
        for (TfrBand *band : FCanvas->orderedBands()) {
            const QRectF r = FCanvas->bandRect(band);
            const QColor color = bandColor(band);
            painter->fillRect(r, color);
            painter->setPen(QPen(color.darker(135), 0, Qt::DashLine));
            painter->drawLine(r.bottomLeft(), r.bottomRight());
            const QRectF tab(-TfrDesignerCanvas::CaptionWidth, r.top(), TfrDesignerCanvas::CaptionWidth - 6,
                             qMin(r.height(), 14.0));
            painter->fillRect(tab, color.darker(108));
            painter->setPen(QColor(0x40, 0x40, 0x40));
            painter->setFont(caption);
            const QRectF room = tab.adjusted(3, 0, -2, 0);
            const QString text = QFontMetricsF(caption).elidedText(
                QStringLiteral("%1: %2").arg(bandKindText(band), band->Name()), Qt::ElideRight, room.width());
            painter->drawText(room, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
        }

        // The views through the same painter that prints them, with the memos' template texts.
        TfrPreparedPage views;
        for (TfrBand *band : FCanvas->orderedBands()) {
            for (TfrView *view : band->Views()) {
                const QRectF r = FCanvas->sceneRectOf(view);
                const TfrDisplayItem item = templateDisplayItem(*view, r);
                views.items << item;
                // Frameless memos and pictures still show where they are.
                if (!view->Frame && (item.kind == TfrDisplayItem::Text || item.kind == TfrDisplayItem::Picture)) {
                    painter->setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 0, Qt::DotLine));
                    painter->setBrush(Qt::NoBrush);
                    painter->drawRect(r);
                }
                if (item.kind == TfrDisplayItem::Picture && QImage::fromData(item.picture).isNull()) {
                    painter->setPen(QColor(0x90, 0x90, 0x90));
                    painter->setFont(caption);
                    painter->drawText(r, Qt::AlignCenter, QStringLiteral("Picture"));
                }
            }
        }
        paintPreparedPage(*painter, views);

        if (TfrObject *selected = FCanvas->selected()) {
            const QRectF r = FCanvas->sceneRectOf(selected);
            if (!r.isNull()) {
                painter->setPen(QPen(QColor(0x1f, 0x6f, 0xd0), 0));
                painter->setBrush(Qt::NoBrush);
                painter->drawRect(r);
                painter->setBrush(QColor(0x1f, 0x6f, 0xd0));
                QList<QPointF> handles;
                if (qobject_cast<TfrBand *>(selected))
                    handles << QPointF(r.center().x(), r.bottom());
                else
                    handles << r.topLeft() << r.topRight() << r.bottomLeft() << r.bottomRight()
                            << QPointF(r.center().x(), r.top()) << QPointF(r.center().x(), r.bottom())
                            << QPointF(r.left(), r.center().y()) << QPointF(r.right(), r.center().y());
                for (const QPointF &h : handles)
                    painter->drawRect(QRectF(h.x() - HandleSize / 2, h.y() - HandleSize / 2, HandleSize, HandleSize));
            }
        }
    }

    double FPageHeight = 0;

private:
    TfrDesignerCanvas *FCanvas;
    QRectF FBounds;
};

TfrDesignerCanvas::TfrDesignerCanvas(QWidget *parent) : QGraphicsView(parent)
{
    setObjectName(QStringLiteral("DesignerCanvas"));
    FScene = new QGraphicsScene(this);
    FItem = new TfrDesignPageItem(this);
    FScene->addItem(FItem);
    setScene(FScene);
    setBackgroundBrush(QColor(0xd9, 0xdc, 0xe0));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Points on a screen of 96 dots per inch: the page at its real size.
    scale(96.0 / 72.0, 96.0 / 72.0);
}

double TfrDesignerCanvas::snap(double value)
{
    return std::round(value / GridSize) * GridSize;
}

void TfrDesignerCanvas::setPage(TfrPage *page)
{
    FPage = page;
    if (FSelected && FSelected != page) {
        bool onPage = false;
        for (const QObject *o = FSelected.data(); o; o = o->parent())
            onPage = onPage || o == page;
        if (!onPage)
            FSelected.clear();
    }
    refresh();
}

void TfrDesignerCanvas::select(TfrObject *object)
{
    if (FSelected == object)
        return;
    FSelected = object;
    FItem->update();
    Q_EMIT selectionChanged(object);
}

void TfrDesignerCanvas::setInsertKind(const QString &kind)
{
    FInsertKind = kind;
    viewport()->setCursor(kind.isEmpty() ? Qt::ArrowCursor : Qt::CrossCursor);
}

QList<TfrBand *> TfrDesignerCanvas::orderedBands() const
{
    using namespace designercanvas_p;
    QList<TfrBand *> bands = FPage ? FPage->Bands() : QList<TfrBand *>();
    std::stable_sort(bands.begin(), bands.end(),
                     [](TfrBand *a, TfrBand *b) { return printRank(a->BandType) < printRank(b->BandType); });
    return bands;
}

void TfrDesignerCanvas::layoutBands()
{
    FBandRects.clear();
    if (!FPage)
        return;
    const QRectF printable = FPage->PrintableRect();
    double y = printable.top();
    for (TfrBand *band : orderedBands()) {
        FBandRects.insert(band, QRectF(printable.left(), y, printable.width(), qMax(0.0, band->Height)));
        y += qMax(0.0, band->Height);
    }
    FItem->FPageHeight = qMax(FPage->Height, y + FPage->BottomMargin);
    FItem->setBounds(QRectF(-CaptionWidth, 0, CaptionWidth + FPage->Width + 4, FItem->FPageHeight + 4));
}

void TfrDesignerCanvas::refresh()
{
    layoutBands();
    if (FSelected && !sceneRectOf(FSelected).isValid() && FSelected != FPage)
        FSelected.clear();
    FScene->setSceneRect(FItem->boundingRect().adjusted(-8, -8, 8, 8));
    FItem->update();
}

QRectF TfrDesignerCanvas::sceneRectOf(const TfrObject *object) const
{
    if (auto *band = qobject_cast<const TfrBand *>(object))
        return FBandRects.value(band);
    if (auto *view = qobject_cast<const TfrView *>(object)) {
        const TfrBand *band = view->Band();
        if (!band || !FBandRects.contains(band))
            return {};
        return view->Rect().translated(FBandRects.value(band).topLeft());
    }
    return {};
}

QPoint TfrDesignerCanvas::viewportPoint(const QPointF &scenePoint) const
{
    return mapFromScene(scenePoint);
}

TfrView *TfrDesignerCanvas::viewAt(const QPointF &p) const
{
    const QList<TfrBand *> bands = orderedBands();
    // The last drawn is on top.
    for (auto b = bands.crbegin(); b != bands.crend(); ++b) {
        const QList<TfrView *> views = (*b)->Views();
        for (auto v = views.crbegin(); v != views.crend(); ++v) {
            constexpr double g = designercanvas_p::EdgeGrip;
            const QRectF r = sceneRectOf(*v).adjusted(-g, -g, g, g);
            if (r.contains(p))
                return *v;
        }
    }
    return nullptr;
}

TfrBand *TfrDesignerCanvas::bandAt(const QPointF &p) const
{
    // The caption strip left of the page belongs to its band too; the grip below a band's bottom
    // edge counts only where no band lies.
    for (const double grip : {0.0, designercanvas_p::EdgeGrip}) {
        for (auto it = FBandRects.cbegin(); it != FBandRects.cend(); ++it) {
            QRectF r = it.value();
            r.setLeft(-CaptionWidth);
            r.setBottom(r.bottom() + grip);
            if (r.contains(p))
                return const_cast<TfrBand *>(it.key());
        }
    }
    return nullptr;
}

TfrBand *TfrDesignerCanvas::bandEdgeAt(const QPointF &p) const
{
    // The bottom edge of a band is its sizing handle, also where the next band starts.
    for (auto it = FBandRects.cbegin(); it != FBandRects.cend(); ++it) {
        const QRectF r = it.value();
        if (p.x() >= -CaptionWidth && p.x() <= r.right() && std::abs(p.y() - r.bottom()) <= designercanvas_p::EdgeGrip)
            return const_cast<TfrBand *>(it.key());
    }
    return nullptr;
}

int TfrDesignerCanvas::edgesAt(const TfrObject *object, const QPointF &p) const
{
    const QRectF r = sceneRectOf(object);
    int edges = 0;
    if (std::abs(p.y() - r.bottom()) <= designercanvas_p::EdgeGrip)
        edges |= EdgeBottom;
    if (qobject_cast<const TfrView *>(object) && std::abs(p.x() - r.right()) <= designercanvas_p::EdgeGrip)
        edges |= EdgeRight;
    return edges;
}

void TfrDesignerCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !FPage) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPointF p = mapToScene(event->position().toPoint());
    if (!FInsertKind.isEmpty()) {
        if (TfrBand *band = bandAt(p))
            insertAt(band, p);
        setInsertKind(QString());
        return;
    }
    TfrObject *hit = viewAt(p);
    if (!hit)
        hit = bandEdgeAt(p);
    if (!hit)
        hit = bandAt(p);
    select(hit ? hit : static_cast<TfrObject *>(FPage.data()));
    FDrag = DragNone;
    if (!hit)
        return;
    FDragEdges = edgesAt(hit, p);
    const bool isView = qobject_cast<TfrView *>(hit) != nullptr;
    if (FDragEdges) {
        if (!allowed(TfrDesigner::frdrDontSizeObj) || !allowed(TfrDesigner::frdrDontModifyObj)) {
            Q_EMIT refused(QStringLiteral("Objects may not be resized in this report"));
            return;
        }
        FDrag = DragSize;
    } else if (isView) {
        if (!allowed(TfrDesigner::frdrDontMoveObj) || !allowed(TfrDesigner::frdrDontModifyObj)) {
            Q_EMIT refused(QStringLiteral("Objects may not be moved in this report"));
            return;
        }
        FDrag = DragMove;
    } else {
        return;
    }
    FDragStart = p;
    FDragOrigin = isView ? static_cast<TfrView *>(hit)->Rect() : sceneRectOf(hit);
    FDragChanged = false;
}

void TfrDesignerCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF p = mapToScene(event->position().toPoint());
    if (FDrag == DragNone || !FSelected) {
        // Show what a press here would do.
        Qt::CursorShape shape = FInsertKind.isEmpty() ? Qt::ArrowCursor : Qt::CrossCursor;
        if (FInsertKind.isEmpty()) {
            TfrObject *hit = viewAt(p);
            if (!hit)
                hit = bandEdgeAt(p);
            if (!hit)
                hit = bandAt(p);
            if (hit) {
                const int edges = edgesAt(hit, p);
                shape = edges == (EdgeRight | EdgeBottom) ? Qt::SizeFDiagCursor
                        : edges == EdgeRight              ? Qt::SizeHorCursor
                        : edges == EdgeBottom             ? Qt::SizeVerCursor
                        : qobject_cast<TfrView *>(hit)    ? Qt::SizeAllCursor
                                                          : Qt::ArrowCursor;
            }
        }
        viewport()->setCursor(shape);
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    const QPointF delta = p - FDragStart;
    if (auto *view = qobject_cast<TfrView *>(FSelected.data())) {
        const double least = designercanvas_p::minimumExtent(view);
        QRectF r = FDragOrigin;
        if (FDrag == DragMove) {
            r.moveTo(snap(FDragOrigin.left() + delta.x()), snap(FDragOrigin.top() + delta.y()));
            // A view may leave its band downwards or upwards (it changes band on release), but
            // never the band's left edge.
            r.moveLeft(qMax(0.0, r.left()));
        } else {
            if (FDragEdges & EdgeRight)
                r.setWidth(qMax(least, snap(FDragOrigin.width() + delta.x())));
            if (FDragEdges & EdgeBottom)
                r.setHeight(qMax(least, snap(FDragOrigin.height() + delta.y())));
        }
        if (r != view->Rect()) {
            view->Left = r.left();
            view->Top = r.top();
            view->Width = r.width();
            view->Height = r.height();
            FDragChanged = true;
            refresh();
        }
    } else if (auto *band = qobject_cast<TfrBand *>(FSelected.data())) {
        const double height = qMax(GridSize, snap(FDragOrigin.height() + delta.y()));
        if (height != band->Height) {
            band->Height = height;
            FDragChanged = true;
            refresh();
        }
    }
}

void TfrDesignerCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && FDrag != DragNone) {
        finishDrag();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void TfrDesignerCanvas::finishDrag()
{
    const Drag drag = FDrag;
    FDrag = DragNone;
    auto *view = qobject_cast<TfrView *>(FSelected.data());
    if (drag == DragMove && view && FDragChanged) {
        // A view dropped over another band moves into it, keeping where it stands on the page.
        const QRectF r = sceneRectOf(view);
        TfrBand *target = bandAt(QPointF(qMax(0.0, r.left()), r.top()));
        if (target && target != view->Band()) {
            const QRectF band = FBandRects.value(target);
            view->Left = snap(r.left() - band.left());
            view->Top = snap(qMax(0.0, r.top() - band.top()));
            target->AddView(view);
            refresh();
        }
    }
    if (FDragChanged)
        Q_EMIT modelChanged();
    FDragChanged = false;
}

void TfrDesignerCanvas::insertAt(TfrBand *band, const QPointF &p)
{
    if (!allowed(TfrDesigner::frdrDontCreateObj)) {
        Q_EMIT refused(QStringLiteral("Objects may not be inserted in this report"));
        return;
    }
    TfrView *view = createView(FInsertKind);
    if (!view)
        return;
    const QRectF r = FBandRects.value(band);
    view->Left = snap(qMax(0.0, p.x() - r.left()));
    view->Top = snap(qMax(0.0, p.y() - r.top()));
    if (qobject_cast<TfrLineView *>(view)) {
        view->Width = 96;
        view->Height = 0;
    } else if (qobject_cast<TfrMemoView *>(view)) {
        view->Width = 96;
        view->Height = 16;
    } else {
        view->Width = 64;
        view->Height = 48;
    }
    // A new view stays inside its band's height where it can.
    if (view->Top + view->Height > band->Height)
        view->Top = snap(qMax(0.0, band->Height - view->Height));
    auto *report = qobject_cast<TfrReport *>(FPage->parent());
    view->SetName(designerUniqueName(report, FInsertKind));
    band->AddView(view);
    refresh();
    select(view);
    Q_EMIT modelChanged();
}

void TfrDesignerCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !FPage)
        return;
    const QPointF p = mapToScene(event->position().toPoint());
    TfrObject *hit = viewAt(p);
    if (!hit)
        hit = bandAt(p);
    if (hit) {
        select(hit);
        Q_EMIT editRequested(hit);
    }
}

void TfrDesignerCanvas::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && FSelected && FSelected != FPage) {
        Q_EMIT deleteRequested();
        return;
    }
    if (event->key() == Qt::Key_Escape && !FInsertKind.isEmpty()) {
        setInsertKind(QString());
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

QString designerUniqueName(const TfrReport *report, const QString &prefix)
{
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!report || !report->FindObject(name))
            return name;
    }
}
