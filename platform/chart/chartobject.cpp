#include "platform/chart/chartobject.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QRadialGradient>

namespace chart {

QColor paintColor(TColor color, const QColor &fallback)
{
    if (color == vcl::clDefault)
        return fallback;
    return vcl::ColorToQColor(color, QGuiApplication::palette());
}

QBrush paintBrush(TColor color, BrushStyle style, const QColor &fallback)
{
    static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,      Qt::HorPattern,   Qt::VerPattern,
                                            Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    const int index = int(style);
    const QColor c = paintColor(color, fallback);
    if (!c.isValid())
        return QBrush(Qt::NoBrush);
    return QBrush(c, index >= 0 && index < 8 ? styles[index] : Qt::SolidPattern);
}

} // namespace chart

EChartError EChartError::badIndex(int index)
{
    return EChartError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void ChartObject::adopt(ChartObject *part)
{
    QObject::connect(part, &ChartObject::changed, this, &ChartObject::changed);
}

QPen TChartPen::toQPen(const QColor &fallback) const
{
    if (!draws())
        return QPen(Qt::NoPen);
    static const Qt::PenStyle styles[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine,  Qt::DashDotLine,
                                          Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine};
    QColor color = chart::paintColor(FColor, fallback.isValid() ? fallback : QColor(Qt::black));
    QPen pen(color);
    pen.setStyle(styles[qBound(0, int(FStyle), 6)]);
    pen.setWidth(FWidth <= 1 ? 0 : FWidth);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

TChartHiddenPen::TChartHiddenPen(QObject *parent) : TChartPen(parent)
{
    SetVisible(false);
}

TChartAxisPen::TChartAxisPen(QObject *parent) : TChartPen(parent)
{
    SetWidth(2);
}

TDottedGrayPen::TDottedGrayPen(QObject *parent) : TChartPen(parent)
{
    SetColor(vcl::clGray);
    SetStyle(chart::PenStyle::Dot);
}

TDarkGrayPen::TDarkGrayPen(QObject *parent) : TChartPen(parent)
{
    SetColor(0x404040);
}

QBrush TChartBrush::toQBrush(const QColor &fallback) const
{
    return chart::paintBrush(FColor, FStyle, fallback);
}

QFont TChartFont::toQFont() const
{
    QFont font(FName);
    font.setPixelSize(qMax(1, FHeight < 0 ? -FHeight : FHeight));
    font.setBold((FStyle & Bold) != 0);
    font.setItalic((FStyle & Italic) != 0);
    font.setUnderline((FStyle & Underline) != 0);
    font.setStrikeOut((FStyle & StrikeOut) != 0);
    if (FPitch == 2)
        font.setFixedPitch(true);
    return font;
}

QBrush TChartGradient::toQBrush(const QRectF &rect) const
{
    const QColor start = chart::paintColor(FStartColor, Qt::white);
    const QColor end = chart::paintColor(FEndColor, Qt::yellow);
    using chart::GradientDirection;
    if (FDirection == GradientDirection::FromCenter) {
        QRadialGradient radial(rect.center(), qMax(rect.width(), rect.height()) / 2);
        radial.setColorAt(0, end);
        radial.setColorAt(1, start);
        return QBrush(radial);
    }
    QPointF from = rect.topLeft();
    QPointF to = rect.bottomLeft();
    switch (FDirection) {
    case GradientDirection::TopBottom:
        break;
    case GradientDirection::BottomTop:
        std::swap(from, to);
        break;
    case GradientDirection::LeftRight:
        to = rect.topRight();
        break;
    case GradientDirection::RightLeft:
        from = rect.topRight();
        to = rect.topLeft();
        break;
    case GradientDirection::FromTopLeft:
        to = rect.bottomRight();
        break;
    case GradientDirection::FromBottomLeft:
        from = rect.bottomLeft();
        to = rect.topRight();
        break;
    case GradientDirection::FromCenter:
        break;
    }
    QLinearGradient linear(from, to);
    linear.setColorAt(0, start);
    linear.setColorAt(1, end);
    return QBrush(linear);
}
