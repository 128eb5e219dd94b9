// The drawn stand-in: the framed box with its name that a control without a stand-in of its own
// shows.

#include "ide/designer/standins.h"

#include <QPainter>

namespace standinsdrawn_p {
namespace {

void frame3D(QPainter &p, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

void sunken(QPainter &p, const QRect &r, const QPalette &pal) { frame3D(p, r, pal.color(QPalette::Dark), pal.color(QPalette::Light)); }

// A view that draws itself from values taken at the last apply.
class DrawnView : public QWidget {
public:
    using Painter = std::function<void(QPainter &p, DrawnView &view)>;
    explicit DrawnView(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, false); }
    QVariantMap values;
    Painter painter;
    QColor background;
    QString value(const char *key) const { return values.value(QLatin1String(key)).toString(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (background.isValid())
            p.fillRect(rect(), background);
        if (painter)
            painter(p, *this);
    }
};

DrawnView *drawn(QWidget *view) { return static_cast<DrawnView *>(view); }

TStandIn drawnStandIn(std::function<void(DrawnView &view, const TStandInContext &c)> apply, DrawnView::Painter painter)
{
    TStandIn s;
    s.Create = [painter](QWidget *parent) {
        auto *v = new DrawnView(parent);
        v->painter = painter;
        return v;
    };
    s.Apply = [apply](QWidget *view, const TStandInContext &c) {
        DrawnView &v = *drawn(view);
        v.values.clear();
        v.background = c.BackgroundColor();
        apply(v, c);
        v.update();
    };
    return s;
}

// ---- Any other control ----------------------------------------------------------------------------

// A box with the component's name, for designer classes without a stand-in of their own.
void paintFallback(QPainter &p, DrawnView &v)
{
    const QPalette pal = v.palette();
    sunken(p, v.rect(), pal);
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(v.rect(), Qt::AlignCenter, v.value("name"));
}

} // namespace
} // namespace standinsdrawn_p

void standins::registerDrawnStandIns(TStandInTable &table)
{
    using namespace standinsdrawn_p;
    TStandIn fallback = drawnStandIn([](DrawnView &v, const TStandInContext &c) { v.values.insert(QStringLiteral("name"), c.Name()); },
                                     paintFallback);
    table.Register(QStringLiteral("TControl"), fallback);
}
