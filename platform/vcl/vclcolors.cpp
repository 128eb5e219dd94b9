/*
 * Turns 32-bit colour numbers into Qt colours and back, maps them to and from their identifiers,
 * and stores a colour on a widget. Conversion tells the two markers, the system colours and plain
 * RGB values apart, and a system colour reads its shade from a palette through a table. The widget
 * functions share one dynamic property that holds the number as it was set, so a system colour can
 * be read back as such. A widget without that property counts as taking its parent's colour, and a
 * read then climbs the parent chain.
 */
#include "platform/vcl/vclcolors.h"

#include <QVariant>
#include <QWidget>

namespace vcl {
namespace {

// The group is kept beside the role because some entries, such as clGrayText, take their shade
// from the disabled group.
struct SystemRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// By system colour index. Caption colours have no palette role of their own: the active caption
// is painted like a selection, the inactive one like a recessed face.
const SystemRole systemRoles[] = {
    {QPalette::Active, QPalette::Button},          // clScrollBar
    {QPalette::Active, QPalette::Window},          // clBackground
    {QPalette::Active, QPalette::Highlight},       // clActiveCaption
    {QPalette::Active, QPalette::Mid},             // clInactiveCaption
    {QPalette::Active, QPalette::Window},          // clMenu
    {QPalette::Active, QPalette::Base},            // clWindow
    {QPalette::Active, QPalette::Shadow},          // clWindowFrame
    {QPalette::Active, QPalette::WindowText},      // clMenuText
    {QPalette::Active, QPalette::Text},            // clWindowText
    {QPalette::Active, QPalette::HighlightedText}, // clCaptionText
    {QPalette::Active, QPalette::Window},          // clActiveBorder
    {QPalette::Active, QPalette::Window},          // clInactiveBorder
    {QPalette::Active, QPalette::Dark},            // clAppWorkSpace
    {QPalette::Active, QPalette::Highlight},       // clHighlight
    {QPalette::Active, QPalette::HighlightedText}, // clHighlightText
    {QPalette::Active, QPalette::Button},          // clBtnFace
    {QPalette::Active, QPalette::Mid},             // clBtnShadow
    {QPalette::Disabled, QPalette::Text},          // clGrayText
    {QPalette::Active, QPalette::ButtonText},      // clBtnText
    {QPalette::Disabled, QPalette::WindowText},    // clInactiveCaptionText
    {QPalette::Active, QPalette::Light},           // clBtnHighlight
    {QPalette::Active, QPalette::Shadow},          // cl3DDkShadow
    {QPalette::Active, QPalette::Midlight},        // cl3DLight
    {QPalette::Active, QPalette::ToolTipText},     // clInfoText
    {QPalette::Active, QPalette::ToolTipBase},     // clInfoBk
};

struct NamedColor {
    TColor color;
    const char *ident;
};

// Both directions of the name lookup scan this one table, so a colour added here gains its
// identifier and its parsing together.
const NamedColor namedColors[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clNone, "clNone"}, {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"}, {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"}, {clMenu, "clMenu"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"}, {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"}, {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"}, {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"}, {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"}, {clInfoBk, "clInfoBk"},
};

// The presence of this property is itself the parent-colour flag; no separate flag is kept that
// could disagree with it.
constexpr char ColorProperty[] = "korvelColor";

} // namespace

bool systemColorRole(TColor color, QPalette::ColorGroup *group, QPalette::ColorRole *role)
{
    if (!isSystemColor(color))
        return false;
    // The low 24 bits are the table position: clBtnFace is 0x8000000F, which gives 15 and so the
    // Button role. The outputs are written only after the bounds check, and a caller must not read
    // them when the result is false.
    const quint32 index = quint32(color) & 0x00FFFFFFu;
    if (index >= std::size(systemRoles))
        return false;
    *group = systemRoles[index].group;
    *role = systemRoles[index].role;
    return true;
}

QColor ColorToQColor(TColor color, const QPalette &palette)
{
    // Both markers must be caught before the RGB step, which looks at the low 24 bits only: clNone
    // would come out white and clDefault black.
    if (color == clNone)
        return QColor(Qt::transparent);
    if (color == clDefault)
        return QColor();
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    if (systemColorRole(color, &group, &role))
        return palette.color(group, role);
    // A system number past the end of the table paints black. Without this test 0x80000019 would
    // be taken for an RGB value with red 25.
    if (isSystemColor(color))
        return QColor(Qt::black);
    // Red sits in the lowest byte, the reverse of Qt's own packed order: clMaroon, 0x000080,
    // becomes red 128, green 0, blue 0.
    const quint32 rgb = quint32(color);
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// The result is a plain RGB number, so markers and system colours don't survive a round trip: the
// transparent colour made from clNone comes back as 0, which is clBlack.
TColor QColorToColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return TColor(quint32(rgb.red()) | (quint32(rgb.green()) << 8) | (quint32(rgb.blue()) << 16));
}

QByteArray ColorToIdent(TColor color)
{
    // The whole number has to match, so a system colour gives its own identifier even when the
    // palette shows it in the same shade as a named RGB colour.
    for (const NamedColor &named : namedColors) {
        if (named.color == color)
            return QByteArray(named.ident);
    }
    return QByteArray();
}

// On failure the target keeps its old value, so a caller may preset a fallback.
bool IdentToColor(QByteArrayView ident, TColor *color)
{
    for (const NamedColor &named : namedColors) {
        if (QByteArrayView(named.ident).compare(ident, Qt::CaseInsensitive) == 0) {
            *color = named.color;
            return true;
        }
    }
    return false;
}

void setControlColor(QWidget *widget, TColor color)
{
    if (!widget)
        return;
    // The number is stored even when nothing gets painted, as with clDefault, and from here on
    // parentColor answers false.
    widget->setProperty(ColorProperty, color);
    QPalette palette = widget->palette();
    // System colours are looked up in the parent's palette because the widget's own may already
    // hold a colour painted earlier: clMenu reads the Window role, which is often the very role
    // overwritten below.
    const QColor painted = ColorToQColor(color, widget->parentWidget() ? widget->parentWidget()->palette()
                                                                       : QPalette());
    if (painted.isValid()) {
        palette.setColor(widget->backgroundRole(), painted);
        widget->setPalette(palette);
        // A plain child widget doesn't fill its background by default, so the palette change alone
        // might not show.
        widget->setAutoFillBackground(true);
    }
}

namespace {

// A widget's own colour, invalid when it has none. Most widgets carry no property of their own at
// all, which their list of them tells without looking the name up among the class's properties.
QVariant ownColor(const QWidget *widget)
{
    if (!widget->dynamicPropertyNames().contains(QByteArrayView(ColorProperty)))
        return QVariant();
    return widget->property(ColorProperty);
}

} // namespace

TColor controlColor(const QWidget *widget, TColor defaultColor)
{
    // The nearest widget with a stored number wins, starting with the widget itself. A null widget
    // skips the loop and gives the default.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant own = ownColor(w);
        if (own.isValid())
            return own.toInt();
    }
    return defaultColor;
}

bool parentColor(const QWidget *widget)
{
    return widget && !ownColor(widget).isValid();
}

void setParentColor(QWidget *widget, bool value)
{
    // Nothing happens when the flag already has the wanted value, so a repeated false doesn't
    // replace the widget's own colour with another one.
    if (!widget || value == parentColor(widget))
        return;
    if (value) {
        // Setting an invalid value removes a dynamic property, which makes parentColor true again.
        // The default palette then drops the widget's own entries, so that it inherits once more.
        widget->setProperty(ColorProperty, QVariant());
        widget->setPalette(QPalette());
        widget->setAutoFillBackground(false);
    } else {
        // The widget has no number of its own at this point, so the read climbs to the parents and
        // the inherited number is pinned here: under a clWindow parent it stores clWindow and
        // keeps it when the parent changes later.
        setControlColor(widget, controlColor(widget));
    }
}

} // namespace vcl
