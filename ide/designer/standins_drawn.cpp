// The drawn stand-ins: controls drawn the way they look where the surface needs more than the
// engine's widget gives (grids without data, tabs and pages that switch by a click on the
// surface, the status bar, docks and toolbars), and the label. An adapter registered under the same class later
// replaces its drawing.

#include "ide/designer/standins.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace standinsdrawn_p {
namespace {

bool is(const QString &value, const char *ident) { return value.compare(QLatin1String(ident), Qt::CaseInsensitive) == 0; }

void frame3D(QPainter &p, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

void raised(QPainter &p, const QRect &r, const QPalette &pal) { frame3D(p, r, pal.color(QPalette::Light), pal.color(QPalette::Dark)); }
void sunken(QPainter &p, const QRect &r, const QPalette &pal) { frame3D(p, r, pal.color(QPalette::Dark), pal.color(QPalette::Light)); }

Qt::Alignment horizontalAlignment(const QString &alignment, Qt::Alignment fallback)
{
    if (is(alignment, "taLeftJustify"))
        return Qt::AlignLeft;
    if (is(alignment, "taRightJustify"))
        return Qt::AlignRight;
    if (is(alignment, "taCenter"))
        return Qt::AlignHCenter;
    return fallback;
}

// A view that draws itself from values taken at the last apply.
class DrawnView : public QWidget {
public:
    using Painter = std::function<void(QPainter &p, DrawnView &view)>;
    explicit DrawnView(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, false); }
    QVariantMap values;
    Painter painter;
    QColor background;
    QString value(const char *key) const { return values.value(QLatin1String(key)).toString(); }
    int number(const char *key, int fallback = 0) const { return values.value(QLatin1String(key), fallback).toInt(); }
    bool flag(const char *key) const { return values.value(QLatin1String(key)).toBool(); }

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

TStandIn drawnStandIn(std::function<void(DrawnView &view, const TStandInContext &c)> apply, DrawnView::Painter painter,
                      bool opaque = true)
{
    TStandIn s;
    s.Create = [painter](QWidget *parent) {
        auto *v = new DrawnView(parent);
        v->painter = painter;
        return v;
    };
    s.Apply = [apply, opaque](QWidget *view, const TStandInContext &c) {
        DrawnView &v = *drawn(view);
        v.values.clear();
        v.background = opaque ? c.BackgroundColor() : QColor();
        apply(v, c);
        v.update();
    };
    return s;
}

// ---- Labels and panels ----------------------------------------------------------------------------

void applyLabel(QWidget *view, const TStandInContext &c)
{
    auto *label = static_cast<QLabel *>(view);
    const bool data = c.Class() && c.Class()->Name().startsWith(QLatin1String("CDB"), Qt::CaseInsensitive);
    QString caption = data ? c.Name() : c.Text(QStringLiteral("Caption"));
    label->setTextFormat(Qt::PlainText);
    // "&" marks the accelerator; a doubled one stands for itself.
    if (c.Bool(QStringLiteral("ShowAccelChar"), true)) {
        caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        caption.remove(QLatin1Char('&'));
        caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    }
    label->setText(caption);
    label->setWordWrap(c.Bool(QStringLiteral("WordWrap")));
    const QString layout = c.Ident(QStringLiteral("Layout"));
    const Qt::Alignment vertical = is(layout, "tlCenter") ? Qt::AlignVCenter : is(layout, "tlBottom") ? Qt::AlignBottom : Qt::AlignTop;
    label->setAlignment(horizontalAlignment(c.Ident(QStringLiteral("Alignment")), Qt::AlignLeft) | vertical);
    label->setAutoFillBackground(!c.Bool(QStringLiteral("Transparent")));
    label->setBackgroundRole(QPalette::Window);
}

void paintScrollBox(QPainter &p, DrawnView &v)
{
    if (v.flag("single"))
        sunken(p, v.rect(), v.palette());
}

void applyScrollBox(DrawnView &v, const TStandInContext &c)
{
    v.values.insert(QStringLiteral("single"), !is(c.Ident(QStringLiteral("BorderStyle")), "bsNone"));
}

// ---- Grids ------------------------------------------------------------------------------------------

void paintGrid(QPainter &p, DrawnView &v)
{
    const QPalette pal = v.palette();
    const QRect area = v.rect().adjusted(1, 1, -1, -1);
    const int cols = qMax(0, v.number("cols", 5));
    const int rows = qMax(0, v.number("rows", 5));
    const int fixedCols = v.number("fixedCols", 1), fixedRows = v.number("fixedRows", 1);
    const int rowHeight = qMax(4, v.number("rowHeight", 24));
    const QVariantList widths = v.values.value(QStringLiteral("widths")).toList();
    const QStringList titles = v.values.value(QStringLiteral("titles")).toStringList();
    const QColor fixed = v.values.value(QStringLiteral("fixedColor")).value<QColor>();
    p.setClipRect(area);
    int y = area.top();
    for (int r = 0; r < rows && y <= area.bottom(); ++r) {
        int x = area.left();
        for (int col = 0; col < cols && x <= area.right(); ++col) {
            const int w = qMax(4, widths.value(col, v.number("colWidth", 64)).toInt());
            const QRect cell(x, y, w, rowHeight);
            const bool isFixed = r < fixedRows || col < fixedCols;
            if (isFixed) {
                p.fillRect(cell, fixed.isValid() ? fixed : pal.color(QPalette::Button));
                raised(p, cell.adjusted(0, 0, -1, -1), pal);
                if (r == 0 && col >= fixedCols && col - fixedCols < titles.size()) {
                    p.setPen(pal.color(QPalette::ButtonText));
                    p.drawText(cell.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, titles.at(col - fixedCols));
                }
            } else {
                p.setPen(pal.color(QPalette::Mid));
                p.drawRect(cell.adjusted(0, 0, -1, -1));
            }
            x += w;
        }
        y += rowHeight;
    }
    p.setClipping(false);
    if (v.flag("single"))
        sunken(p, v.rect(), pal);
}

QStringList columnCaptions(const TStandInContext &c, const char *first, const char *second = nullptr)
{
    QStringList out;
    const std::optional<FormValue> columns = c.Value(QStringLiteral("Columns"));
    if (!columns)
        return out;
    if (columns->kind == FormValue::Kind::Collection) {
        for (const FormCollectionItem &item : columns->collection) {
            QString caption;
            for (const FormProperty &prop : item.properties) {
                if (is(prop.name, first) || (second && is(prop.name, second)))
                    caption = prop.value.text;
            }
            out.append(caption);
        }
    }
    return out;
}

void applyGrid(DrawnView &v, const TStandInContext &c)
{
    QStringList titles = columnCaptions(c, "Caption", "Title.Caption");
    const bool data = c.Class() && c.Class()->InheritsFrom(u"TCustomDBGrid");
    if (data && titles.isEmpty())
        titles = c.Strings(QStringLiteral("Columns"));
    const int fixedCols = int(c.Int(QStringLiteral("FixedCols"), 1));
    v.values.insert(QStringLiteral("cols"), titles.isEmpty() ? int(c.Int(QStringLiteral("ColCount"), 5)) : int(titles.size()) + fixedCols);
    v.values.insert(QStringLiteral("rows"), int(c.Int(QStringLiteral("RowCount"), data ? 6 : 5)));
    v.values.insert(QStringLiteral("fixedCols"), fixedCols);
    v.values.insert(QStringLiteral("fixedRows"), int(c.Int(QStringLiteral("FixedRows"), 1)));
    v.values.insert(QStringLiteral("colWidth"), int(c.Int(QStringLiteral("DefaultColWidth"), 64)));
    v.values.insert(QStringLiteral("rowHeight"), int(c.Int(QStringLiteral("DefaultRowHeight"), 24)));
    v.values.insert(QStringLiteral("titles"), titles);
    v.values.insert(QStringLiteral("single"), !is(c.Ident(QStringLiteral("BorderStyle")), "bsNone"));
    v.values.insert(QStringLiteral("fixedColor"), c.Color(QStringLiteral("FixedColor")));
    QVariantList widths;
    if (const std::optional<FormValue> w = c.Value(QStringLiteral("ColWidths")); w && w->kind == FormValue::Kind::List) {
        for (const FormValue &item : w->items)
            widths.append(int(item.integer));
    }
    v.values.insert(QStringLiteral("widths"), widths);
}

// ---- Pictures, shapes, bevels -----------------------------------------------------------------------

void paintDashed(QPainter &p, DrawnView &v)
{
    QPen dashed(v.palette().color(QPalette::Dark));
    dashed.setStyle(Qt::DashLine);
    p.setPen(dashed);
    p.drawRect(v.rect().adjusted(0, 0, -1, -1));
}

void paintOle(QPainter &p, DrawnView &v)
{
    p.fillRect(v.rect(), Qt::white);
    sunken(p, v.rect(), v.palette());
}

void paintSplitter(QPainter &p, DrawnView &v)
{
    if (v.flag("beveled"))
        raised(p, v.rect(), v.palette());
}

// ---- Tabs and pages ---------------------------------------------------------------------------------

constexpr int TabHeight = 20;

// Tabs side by side at the top; answers their rectangles.
QList<QRect> tabRects(const QFontMetrics &fm, const QStringList &captions, int left)
{
    QList<QRect> out;
    int x = left;
    for (const QString &caption : captions) {
        const int w = fm.horizontalAdvance(caption) + 16;
        out.append(QRect(x, 2, w, TabHeight));
        x += w;
    }
    return out;
}

void paintTabs(QPainter &p, DrawnView &v, const QStringList &captions, int active, bool body)
{
    const QPalette pal = v.palette();
    const QFontMetrics fm(v.font());
    if (body)
        raised(p, v.rect().adjusted(0, TabHeight + 1, 0, 0), pal);
    const QList<QRect> rects = tabRects(fm, captions, 2);
    for (int i = 0; i < rects.size(); ++i) {
        QRect r = rects.at(i);
        if (i == active)
            r.adjust(-2, -2, 2, 1);
        p.fillRect(r, pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(r.bottomLeft(), r.topLeft());
        p.drawLine(r.topLeft(), r.topRight());
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(r.topRight(), r.bottomRight());
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(r, Qt::AlignCenter, captions.at(i));
    }
}

void paintTabControl(QPainter &p, DrawnView &v)
{
    paintTabs(p, v, v.values.value(QStringLiteral("tabs")).toStringList(), v.number("active", -1), true);
}

void applyTabControl(DrawnView &v, const TStandInContext &c)
{
    v.values.insert(QStringLiteral("tabs"), c.Strings(QStringLiteral("Tabs")));
    v.values.insert(QStringLiteral("active"), int(c.Int(QStringLiteral("TabIndex"), -1)));
}

void paintTabSet(QPainter &p, DrawnView &v)
{
    const QPalette pal = v.palette();
    const QStringList tabs = v.values.value(QStringLiteral("tabs")).toStringList();
    const int active = v.number("active", -1);
    p.setPen(pal.color(QPalette::Shadow));
    p.drawLine(0, 0, v.width(), 0);
    int x = 5;
    const QFontMetrics fm(v.font());
    for (int i = 0; i < tabs.size(); ++i) {
        const int w = fm.horizontalAdvance(tabs.at(i)) + 16;
        const QRect r(x, 0, w, qMin(v.height() - 1, TabHeight));
        p.fillRect(r, i == active ? pal.color(QPalette::Button) : pal.color(QPalette::Base));
        p.setPen(pal.color(QPalette::Shadow));
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.bottomRight(), r.topRight());
        p.drawText(r, Qt::AlignCenter, tabs.at(i));
        x += w;
    }
}

// A page control's tabs are its sheets' captions; the active sheet fills its body.
struct SheetList {
    QStringList names;
    QStringList captions;
    int active = -1;
};

SheetList sheetsOf(const FormObject &pageControl)
{
    SheetList out;
    QString activeName;
    if (const FormProperty *p = pageControl.findProperty(QStringLiteral("ActivePage")))
        activeName = p->value.text;
    for (const FormObject &child : pageControl.children) {
        if (child.name.isEmpty())
            continue;
        QString caption;
        if (const FormProperty *p = child.findProperty(QStringLiteral("Caption")))
            caption = p->value.text;
        if (child.name.compare(activeName, Qt::CaseInsensitive) == 0)
            out.active = int(out.names.size());
        out.names.append(child.name);
        out.captions.append(caption);
    }
    if (out.active < 0 && !out.names.isEmpty())
        out.active = 0;
    return out;
}

void paintPageControl(QPainter &p, DrawnView &v)
{
    paintTabs(p, v, v.values.value(QStringLiteral("tabs")).toStringList(), v.number("active", -1), true);
}

void applyPageControl(DrawnView &v, const TStandInContext &c)
{
    const SheetList sheets = sheetsOf(c.Block());
    v.values.insert(QStringLiteral("tabs"), sheets.captions);
    v.values.insert(QStringLiteral("active"), sheets.active);
    // The sheets fill the body below the tabs.
    v.setContentsMargins(4, TabHeight + 6, 4, 4);
}

std::optional<FormProperty> clickPageControl(QWidget *view, const FormObject &block, const QPoint &pos)
{
    const SheetList sheets = sheetsOf(block);
    const QList<QRect> rects = tabRects(QFontMetrics(view->font()), sheets.captions, 2);
    for (int i = 0; i < rects.size(); ++i) {
        if (rects.at(i).contains(pos))
            return FormProperty{QStringLiteral("ActivePage"), FormValue::identifier(sheets.names.at(i))};
    }
    return std::nullopt;
}

// ---- Status bar, speed buttons, docks and toolbars --------------------------------------------------

void paintStatusBar(QPainter &p, DrawnView &v)
{
    const QPalette pal = v.palette();
    const QVariantList panels = v.values.value(QStringLiteral("panels")).toList();
    const QRect area = v.rect().adjusted(0, 2, 0, 0);
    p.setPen(pal.color(QPalette::WindowText));
    if (v.flag("simple") || panels.isEmpty()) {
        sunken(p, area.adjusted(0, 0, -16, -1), pal);
        p.drawText(area.adjusted(4, 0, -20, 0), Qt::AlignVCenter | Qt::AlignLeft, v.value("simpleText"));
    } else {
        int x = 0;
        for (int i = 0; i < panels.size(); ++i) {
            const QVariantMap panel = panels.at(i).toMap();
            const int w = i + 1 == panels.size() ? qMax(10, area.width() - x - 16) : panel.value(QStringLiteral("width")).toInt();
            const QRect r(x, area.top(), w - 2, area.height() - 1);
            if (!is(panel.value(QStringLiteral("bevel")).toString(), "pbNone"))
                sunken(p, r, pal);
            p.setPen(pal.color(QPalette::WindowText));
            p.drawText(r.adjusted(3, 0, -2, 0),
                       int(horizontalAlignment(panel.value(QStringLiteral("alignment")).toString(), Qt::AlignLeft) | Qt::AlignVCenter),
                       panel.value(QStringLiteral("text")).toString());
            x += w;
        }
    }
    if (v.flag("grip")) {
        p.setPen(pal.color(QPalette::Dark));
        for (int i = 4; i <= 12; i += 4)
            p.drawLine(v.width() - i, v.height() - 2, v.width() - 2, v.height() - i);
    }
}

void applyStatusBar(DrawnView &v, const TStandInContext &c)
{
    QVariantList panels;
    if (const std::optional<FormValue> list = c.Value(QStringLiteral("Panels")); list && list->kind == FormValue::Kind::Collection) {
        for (const FormCollectionItem &item : list->collection) {
            QVariantMap panel{{QStringLiteral("width"), 50}};
            for (const FormProperty &prop : item.properties) {
                if (is(prop.name, "Width"))
                    panel.insert(QStringLiteral("width"), int(prop.value.integer));
                else if (is(prop.name, "Text"))
                    panel.insert(QStringLiteral("text"), prop.value.text);
                else if (is(prop.name, "Alignment"))
                    panel.insert(QStringLiteral("alignment"), prop.value.text);
                else if (is(prop.name, "Bevel"))
                    panel.insert(QStringLiteral("bevel"), prop.value.text);
            }
            panels.append(panel);
        }
    }
    v.values.insert(QStringLiteral("panels"), panels);
    v.values.insert(QStringLiteral("simple"), c.Bool(QStringLiteral("SimplePanel")));
    v.values.insert(QStringLiteral("simpleText"), c.Text(QStringLiteral("SimpleText")));
    v.values.insert(QStringLiteral("grip"), c.Bool(QStringLiteral("SizeGrip"), true));
}

void paintDock(QPainter &p, DrawnView &v)
{
    const QPalette pal = v.palette();
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(0, 0, v.width(), 0);
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(0, v.height() - 1, v.width(), v.height() - 1);
}

void paintToolbar(QPainter &p, DrawnView &v)
{
    const QPalette pal = v.palette();
    raised(p, v.rect(), pal);
    // The drag handle.
    for (int x = 3; x <= 6; x += 3) {
        raised(p, QRect(x, 3, 2, v.height() - 7), pal);
    }
}

void paintToolbarSep(QPainter &p, DrawnView &v)
{
    const QPalette pal = v.palette();
    const int x = v.width() / 2;
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(x - 1, 2, x - 1, v.height() - 3);
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(x, 2, x, v.height() - 3);
}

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
    auto nothing = [](DrawnView &, const TStandInContext &) {};
    const TStandIn label{[](QWidget *p) { return new QLabel(p); }, applyLabel, {}, {}};
    table.Register(QStringLiteral("CLabel"), label);
    table.Register(QStringLiteral("CDBLabel"), label);
    table.Register(QStringLiteral("CScrollBox"), drawnStandIn(applyScrollBox, paintScrollBox));
    for (const char *c : {"CStringGrid", "CButtonGrid", "CRxDrawGrid", "CDBGrid"})
        table.Register(QString::fromLatin1(c), drawnStandIn(applyGrid, paintGrid));
    table.Register(QStringLiteral("CPaintBox"), drawnStandIn(nothing, paintDashed, false));
    table.Register(QStringLiteral("COleContainer"), drawnStandIn(nothing, paintOle));
    table.Register(QStringLiteral("CSplitter"), drawnStandIn([](DrawnView &v, const TStandInContext &c) {
                                                    v.values.insert(QStringLiteral("beveled"), c.Bool(QStringLiteral("Beveled")));
                                                }, paintSplitter));
    table.Register(QStringLiteral("CTabControl"), drawnStandIn(applyTabControl, paintTabControl));
    table.Register(QStringLiteral("CTabSet"), drawnStandIn(applyTabControl, paintTabSet));
    TStandIn pageControl = drawnStandIn(applyPageControl, paintPageControl);
    pageControl.Click = clickPageControl;
    table.Register(QStringLiteral("CPageControl"), pageControl);
    table.Register(QStringLiteral("CTabSheet"), drawnStandIn(nothing, {}));
    table.Register(QStringLiteral("CNotebook"), drawnStandIn(nothing, {}));
    table.Register(QStringLiteral("TPage"), drawnStandIn(nothing, {}));
    table.Register(QStringLiteral("CStatusBar"), drawnStandIn(applyStatusBar, paintStatusBar));
    table.Register(QStringLiteral("CDock"), drawnStandIn(nothing, paintDock));
    table.Register(QStringLiteral("CToolbar"), drawnStandIn(nothing, paintToolbar));
    table.Register(QStringLiteral("CToolbarSep"), drawnStandIn(nothing, paintToolbarSep, false));
    TStandIn fallback = drawnStandIn([](DrawnView &v, const TStandInContext &c) { v.values.insert(QStringLiteral("name"), c.Name()); },
                                     paintFallback);
    table.Register(QStringLiteral("TControl"), fallback);
}
