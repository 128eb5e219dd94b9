// The stand-ins that are the run-time engine's own widgets from platform/vcl: the panel, the bevel,
// the radio group, the shape, the image, the speed button and the scroll and track bars. A form
// then shows on the surface what the engine will show when it plays the form. They register after
// the drawn ones and so replace them.

#include "ide/designer/standins.h"

#include "platform/vcl/bars.h"
#include "platform/vcl/graphiccontrols.h"
#include "platform/vcl/speedbutton.h"
#include "platform/vcl/vclpanel.h"

#include <QPainter>
#include <QRadioButton>

namespace standinsadapters_p {
namespace {

bool isIdent(const QString &value, const char *ident) { return value.compare(QLatin1String(ident), Qt::CaseInsensitive) == 0; }

// An enumeration identifier's position in its type (the engine's enums keep the design's order);
// the fallback for an unknown or unset one.
int ordinalOf(const QString &ident, std::initializer_list<const char *> names, int fallback)
{
    int i = 0;
    for (const char *name : names) {
        if (isIdent(ident, name))
            return i;
        ++i;
    }
    return fallback;
}

vcl::BevelCut cutOf(const QString &ident, vcl::BevelCut fallback)
{
    return vcl::BevelCut(ordinalOf(ident, {"bvNone", "bvLowered", "bvRaised", "bvSpace"}, int(fallback)));
}

template <typename Enum>
Enum alignmentOf(const QString &ident)
{
    return isIdent(ident, "taLeftJustify") ? Enum::Left : isIdent(ident, "taRightJustify") ? Enum::Right : Enum::Center;
}

bool isDataControl(const TStandInContext &c)
{
    return c.Class() && c.Class()->Name().startsWith(QLatin1String("CDB"), Qt::CaseInsensitive);
}

void applyPanel(QWidget *view, const TStandInContext &c)
{
    auto *panel = static_cast<vcl::Panel *>(view);
    panel->setText(c.Text(QStringLiteral("Caption")));
    panel->setAlignment(alignmentOf<vcl::Panel::HAlign>(c.Ident(QStringLiteral("Alignment"))));
    panel->setBevelOuter(cutOf(c.Ident(QStringLiteral("BevelOuter")), vcl::BevelCut::Raised));
    panel->setBevelInner(cutOf(c.Ident(QStringLiteral("BevelInner")), vcl::BevelCut::None));
    panel->setBevelWidth(int(qMax<qint64>(1, c.Int(QStringLiteral("BevelWidth"), 1))));
    panel->setBorderWidth(int(qMax<qint64>(0, c.Int(QStringLiteral("BorderWidth"), 0))));
    panel->setSingleBorder(isIdent(c.Ident(QStringLiteral("BorderStyle")), "bsSingle"));
    panel->setAutoFillBackground(true);
}

void applyBevel(QWidget *view, const TStandInContext &c)
{
    auto *bevel = static_cast<vcl::Bevel *>(view);
    bevel->setShape(vcl::Bevel::Shape(
        ordinalOf(c.Ident(QStringLiteral("Shape")), {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"}, 0)));
    bevel->setRaised(isIdent(c.Ident(QStringLiteral("Style")), "bsRaised"));
}

void applyRadioGroup(QWidget *view, const TStandInContext &c)
{
    auto *group = static_cast<vcl::RadioGroup *>(view);
    group->setTitle(c.Text(QStringLiteral("Caption")));
    group->setColumns(int(qBound(qint64(1), c.Int(QStringLiteral("Columns"), 1), qint64(16))));
    group->setItems(isDataControl(c) ? QStringList() : c.Strings(QStringLiteral("Items")));
    group->setItemIndex(int(c.Int(QStringLiteral("ItemIndex"), -1)));
    // The buttons are made anew with the items; on the surface none of them takes the focus.
    for (QRadioButton *radio : group->findChildren<QRadioButton *>())
        radio->setFocusPolicy(Qt::NoFocus);
}

void applyShape(QWidget *view, const TStandInContext &c)
{
    auto *shape = static_cast<vcl::ShapeBox *>(view);
    shape->setShape(vcl::ShapeType(ordinalOf(c.Ident(QStringLiteral("Shape")),
                                             {"stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse", "stCircle"}, 0)));
    const QColor penColor = c.Color(QStringLiteral("Pen.Color"));
    QPen pen(penColor.isValid() ? penColor : QColor(Qt::black), int(qMax<qint64>(1, c.Int(QStringLiteral("Pen.Width"), 1))));
    if (isIdent(c.Ident(QStringLiteral("Pen.Style")), "psClear"))
        pen.setStyle(Qt::NoPen);
    shape->setPen(pen);
    const QColor brushColor = c.Color(QStringLiteral("Brush.Color"));
    shape->setBrush(isIdent(c.Ident(QStringLiteral("Brush.Style")), "bsClear") ? QBrush(Qt::NoBrush)
                                                                                : QBrush(brushColor.isValid() ? brushColor : QColor(Qt::white)));
}

// An image box outlined by a dashed frame, so that one without a picture can still be found and
// grabbed on the surface.
class DesignImageBox : public vcl::ImageBox {
public:
    explicit DesignImageBox(QWidget *parent) : vcl::ImageBox(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        vcl::ImageBox::paintEvent(event);
        QPainter p(this);
        QPen dashed(palette().color(QPalette::Dark));
        dashed.setStyle(Qt::DashLine);
        p.setPen(dashed);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

void applyImage(QWidget *view, const TStandInContext &c)
{
    auto *image = static_cast<DesignImageBox *>(view);
    const std::optional<FormValue> data = c.Value(QStringLiteral("Picture.Data"));
    image->setPicture(data ? standins::pictureOf(*data, true).toImage() : QImage());
    image->setStretch(c.Bool(QStringLiteral("Stretch")));
    image->setCenter(c.Bool(QStringLiteral("Center")));
    image->setProportional(c.Bool(QStringLiteral("Proportional")));
    image->setTransparent(c.Bool(QStringLiteral("Transparent")));
}

void applySpeedButton(QWidget *view, const TStandInContext &c)
{
    auto *button = static_cast<vcl::SpeedButton *>(view);
    button->setText(c.Text(QStringLiteral("Caption")));
    button->setFlat(c.Bool(QStringLiteral("Flat"), true));
    button->setNoBorder(c.Bool(QStringLiteral("NoBorder")));
    button->setOpaque(c.Bool(QStringLiteral("Opaque"), true));
    button->setShowBorderWhenInactive(c.Bool(QStringLiteral("ShowBorderWhenInactive")));
    const std::optional<FormValue> glyph = c.Value(QStringLiteral("Glyph.Data"));
    button->setNumGlyphs(int(qBound(qint64(1), c.Int(QStringLiteral("NumGlyphs"), 1), qint64(4))));
    button->setGlyph(glyph ? standins::pictureOf(*glyph, false).toImage() : QImage());
    button->setGlyphLayout(vcl::SpeedButton::Layout(
        ordinalOf(c.Ident(QStringLiteral("Layout")), {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"}, 0)));
    button->setMargin(int(c.Int(QStringLiteral("Margin"), -1)));
    button->setSpacing(int(c.Int(QStringLiteral("Spacing"), 4)));
    // Down shows only within a group, as it does when the form plays.
    button->setAllowAllUp(c.Bool(QStringLiteral("AllowAllUp")));
    button->setGroupIndex(int(c.Int(QStringLiteral("GroupIndex"), 0)));
    button->setDownState(c.Bool(QStringLiteral("Down")));
}

void applyScrollBar(QWidget *view, const TStandInContext &c)
{
    auto *bar = static_cast<vcl::ScrollBar *>(view);
    bar->setOrientation(isIdent(c.Ident(QStringLiteral("Kind")), "sbVertical") ? Qt::Vertical : Qt::Horizontal);
    const int min = int(c.Int(QStringLiteral("Min"), 0));
    const int max = qMax(min, int(c.Int(QStringLiteral("Max"), 100)));
    bar->setParams(qBound(min, int(c.Int(QStringLiteral("Position"), 0)), max), min, max);
}

void applyTrackBar(QWidget *view, const TStandInContext &c)
{
    auto *track = static_cast<vcl::TrackBar *>(view);
    track->setOrientation(isIdent(c.Ident(QStringLiteral("Orientation")), "trVertical") ? Qt::Vertical : Qt::Horizontal);
    track->setRange(int(c.Int(QStringLiteral("Min"), 0)), int(c.Int(QStringLiteral("Max"), 10)));
    track->setValue(int(c.Int(QStringLiteral("Position"), 0)));
    track->setFrequency(int(qMax<qint64>(1, c.Int(QStringLiteral("Frequency"), 1))));
    track->setTickMarks(vcl::TickMark(ordinalOf(c.Ident(QStringLiteral("TickMarks")), {"tmBottomRight", "tmTopLeft", "tmBoth"}, 0)));
    track->setTickStyle(vcl::TickStyle(ordinalOf(c.Ident(QStringLiteral("TickStyle")), {"tsNone", "tsAuto", "tsManual"}, 1)));
}

} // namespace
} // namespace standinsadapters_p

void standins::registerAdapterStandIns(TStandInTable &table)
{
    namespace p = standinsadapters_p;
    table.Register(QStringLiteral("CPanel"), {[](QWidget *parent) { return new vcl::Panel(parent); }, p::applyPanel, {}, {}});
    table.Register(QStringLiteral("CBevel"), {[](QWidget *parent) { return new vcl::Bevel(parent); }, p::applyBevel, {}, {}});
    const TStandIn radioGroup{[](QWidget *parent) { return new vcl::RadioGroup(parent); }, p::applyRadioGroup, {}, {}};
    table.Register(QStringLiteral("CRadioGroup"), radioGroup);
    table.Register(QStringLiteral("CDBRadioGroup"), radioGroup);
    table.Register(QStringLiteral("CShape"), {[](QWidget *parent) { return new vcl::ShapeBox(parent); }, p::applyShape, {}, {}});
    const TStandIn image{[](QWidget *parent) { return new p::DesignImageBox(parent); }, p::applyImage, {}, {}};
    table.Register(QStringLiteral("CImage"), image);
    table.Register(QStringLiteral("CDBImage"), image);
    table.Register(QStringLiteral("CSpeedButton"), {[](QWidget *parent) { return new vcl::SpeedButton(parent); }, p::applySpeedButton, {}, {}});
    table.Register(QStringLiteral("CScrollBar"), {[](QWidget *parent) { return new vcl::ScrollBar(parent); }, p::applyScrollBar, {}, {}});
    table.Register(QStringLiteral("CTrackBar"), {[](QWidget *parent) { return new vcl::TrackBar(parent); }, p::applyTrackBar, {}, {}});
}
