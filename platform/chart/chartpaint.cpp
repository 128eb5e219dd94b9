// Painting what Qt Charts does not: the panel with its bevels and gradient, the back image, the
// flat walls, the series' own drawing (pointers, styled bars), marks, titles, the legend and the
// zoom rectangle.

#include "platform/chart/customchart.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QtCharts/QChart>

namespace chartpaint_p {
namespace {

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
        painter.setPen(raised ? dark : light);
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
        rect.adjust(1, 1, -1, -1);
    }
}

void drawImage(QPainter &painter, const QImage &image, const QRect &area, chart::BackImageMode mode)
{
    if (image.isNull() || area.isEmpty())
        return;
    painter.save();
    painter.setClipRect(area);
    switch (mode) {
    case chart::BackImageMode::Stretch:
        painter.drawImage(area, image);
        break;
    case chart::BackImageMode::Tile:
        for (int y = area.top(); y < area.top() + area.height(); y += image.height()) {
            for (int x = area.left(); x < area.left() + area.width(); x += image.width())
                painter.drawImage(QPoint(x, y), image);
        }
        break;
    case chart::BackImageMode::Center:
        painter.drawImage(QPoint(area.center().x() - image.width() / 2, area.center().y() - image.height() / 2),
                          image);
        break;
    }
    painter.restore();
}

} // namespace
} // namespace chartpaint_p

void TCustomChart::paintEvent(QPaintEvent *event)
{
    if (FPainting) {
        QChartView::paintEvent(event);
        return;
    }
    QPointer<TCustomChart> self(this);
    {
        FPainting = true;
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
    if (self)
        Q_EMIT afterDraw();
}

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
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        area.adjust(1, 1, -1, -1);
    }
    QRect edge = area.adjusted(0, 0, -1, -1);
    chartpaint_p::bevel(painter, edge, FBevelOuter, FBevelWidth);
    edge.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    chartpaint_p::bevel(painter, edge, FBevelInner, FBevelWidth);
}

void TCustomChart::drawBackground(QPainter *painter, const QRectF &rect)
{
    painter->save();
    paintPanel(*painter, rect);
    // The back wall, behind the grid and the series; without axes (a pie alone) there is none.
    const bool anyAxis = FLeftAxis->isShown() || FTopAxis->isShown() || FRightAxis->isShown() || FBottomAxis->isShown();
    const vcl::TColor back = FBackColor != vcl::clDefault ? FBackColor : FBackWall->Color();
    if (anyAxis && back != vcl::clDefault && back != vcl::clNone) {
        painter->setPen(FBackWall->Pen()->toQPen());
        painter->setBrush(chart::paintBrush(back, FBackWall->Brush()->Style(), Qt::white));
        painter->drawRect(QRectF(FChartRect).adjusted(0, 0, -0.5, -0.5));
    }
    if (!FBackImage.isNull())
        chartpaint_p::drawImage(*painter, FBackImage, FBackImageInside ? FChartRect : innerRect(), FBackImageMode);
    painter->restore();
}

void TCustomChart::paintWalls(QPainter &painter) const
{
    if (!FView3D || !FView3DWalls)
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
        painter.drawRect(QRect(plot.left() - left, plot.top() + plot.height(), plot.width() + left, bottom));
    }
}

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
    for (int i = 0; i < FLegendItems.size() && i < FLegendRows.size(); ++i) {
        const QRect row = FLegendRows.at(i);
        const int colorX = i < FLegendColorX.size() ? FLegendColorX.at(i) : row.left();
        const QRect colorBox = GetColorRect(colorX, row.top(), row.top() + row.height());
        painter.setPen(Qt::black);
        painter.setBrush(FLegendItems.at(i).color);
        painter.drawRect(colorBox.adjusted(0, 0, -1, -1));
        painter.setPen(FLegend->Font()->textColor());
        painter.drawText(QRect(colorBox.right() + 5, row.top(), qMax(1, box.right() - colorBox.right() - 5),
                               row.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, FLegendItems.at(i).text);
        if (i > 0 && FLegend->DividingLines()->draws()) {
            painter.setPen(FLegend->DividingLines()->toQPen());
            painter.drawLine(box.left(), row.top(), box.right(), row.top());
        }
    }
    painter.restore();
}

void TCustomChart::paintMarks(QPainter &painter, TChartSeries *series, const SeriesView &view)
{
    TSeriesMarks *marks = series->Marks();
    const QFont font = marks->Font()->toQFont();
    const QFontMetrics metrics(font);
    const bool sideways = series->kind() == chart::SeriesKind::HorizBar;
    painter.save();
    if (marks->Clip())
        painter.setClipRect(FChartRect);
    painter.setFont(font);
    QPointer<TChartSeries> alive(series);
    const int first = series->firstVisibleIndex();
    for (int i = first; first >= 0 && alive && i <= series->lastVisibleIndex(); ++i) {
        if (series->isNull(i))
            continue;
        const QString text = series->ValueMarkText(i);
        if (!alive || text.isEmpty())
            continue;
        const QPointF anchor = series->markAnchor(i, view);
        const QStringList lines = text.split(u'\n');
        int width = 0;
        for (const QString &line : lines)
            width = qMax(width, metrics.horizontalAdvance(line));
        const QSizeF size(width + 6, int(lines.size()) * metrics.height() + 2);
        const int arrow = marks->ArrowLength();
        const QRectF box = sideways
                               ? QRectF(QPointF(anchor.x() + arrow, anchor.y() - size.height() / 2), size)
                               : QRectF(QPointF(anchor.x() - size.width() / 2, anchor.y() - arrow - size.height()), size);
        if (arrow > 0 && marks->Arrow()->draws()) {
            painter.setPen(marks->Arrow()->toQPen(Qt::white));
            painter.drawLine(anchor, sideways ? QPointF(box.left(), box.center().y())
                                              : QPointF(box.center().x(), box.bottom()));
        }
        painter.setPen(marks->Frame()->toQPen());
        painter.setBrush(marks->Transparent() ? QBrush(Qt::NoBrush)
                                              : QBrush(chart::paintColor(marks->BackColor(), QColor(255, 255, 128))));
        painter.drawRect(box);
        painter.setPen(marks->Font()->textColor());
        painter.drawText(box, Qt::AlignCenter, text);
    }
    painter.restore();
}

void TCustomChart::drawForeground(QPainter *painter, const QRectF &)
{
    QPointer<TCustomChart> self(this);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintWalls(*painter);
    const QList<TChartSeries *> series = FSeries;
    for (TChartSeries *each : series) {
        QPointer<TChartSeries> alive(each);
        if (!self || !alive || !FSeries.contains(each) || !each->Active())
            continue;
        Q_EMIT each->beforeDrawValues();
        if (!self || !alive)
            continue;
        painter->save();
        if (FClipPoints)
            painter->setClipRect(FChartRect);
        each->paintOwn(*painter, each->view());
        painter->restore();
    }
    for (TChartSeries *each : series) {
        QPointer<TChartSeries> alive(each);
        if (!self || !alive || !FSeries.contains(each) || !each->Active())
            continue;
        if (each->Marks()->Visible() && each->usesAxes())
            paintMarks(*painter, each, each->view());
        if (alive)
            Q_EMIT each->afterDrawValues();
    }
    if (!self) {
        painter->restore();
        return;
    }
    paintTitle(*painter, FTitle);
    paintTitle(*painter, FFoot);
    paintLegend(*painter);
    const bool anyAxis = FLeftAxis->isShown() || FTopAxis->isShown() || FRightAxis->isShown() || FBottomAxis->isShown();
    if (FFrame->draws() && anyAxis) {
        painter->setPen(FFrame->toQPen());
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(FChartRect).adjusted(0, 0, -0.5, -0.5));
    }
    if (!FRubberBand.isNull()) {
        QPen band(Qt::black, 0, Qt::DashLine);
        painter->setPen(band);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(FRubberBand);
    }
    painter->restore();
}
