#include "platform/chart/mchart.h"

MChart::MChart(QWidget *parent) : TCustomChart(parent) {}

const QList<MChart::PublishedMember> &MChart::publishedMembers()
{
    static const QList<PublishedMember> members = [] {
        QList<PublishedMember> list;
        auto add = [&list](const char *name, MemberKind kind, const char *defaultText = "") {
            list << PublishedMember{QString::fromLatin1(name), kind, QString::fromLatin1(defaultText)};
        };
        for (const char *part : {"BackWall", "BottomWall", "LeftWall", "SeriesList", "BottomAxis", "LeftAxis",
                                 "TopAxis", "RightAxis", "BackImage", "Foot", "Title", "Frame", "Gradient", "Legend",
                                 "View3DOptions"})
            add(part, MemberKind::Part);
        add("AllowPanning", MemberKind::Setting, "pmBoth");
        add("AllowZoom", MemberKind::Setting, "True");
        add("AnimatedZoom", MemberKind::Setting, "False");
        add("AnimatedZoomSteps", MemberKind::Setting, "8");
        add("BackImageInside", MemberKind::Setting, "False");
        add("BackImageMode", MemberKind::Setting, "pbmStretch");
        add("MarginBottom", MemberKind::Setting, "4");
        add("MarginLeft", MemberKind::Setting, "3");
        add("MarginRight", MemberKind::Setting, "3");
        add("MarginTop", MemberKind::Setting, "4");
        add("AxisVisible", MemberKind::Setting, "True");
        add("BackColor", MemberKind::Setting, "536870912");
        add("Chart3DPercent", MemberKind::Setting, "15");
        add("ClipPoints", MemberKind::Setting, "True");
        add("MaxPointsPerPage", MemberKind::Setting, "0");
        add("Monochrome", MemberKind::Setting, "False");
        add("Page", MemberKind::Setting, "1");
        add("ScaleLastPage", MemberKind::Setting, "True");
        add("View3d", MemberKind::Setting, "True");
        add("View3dWalls", MemberKind::Setting, "True");
        add("BorderStyle", MemberKind::Setting, "bsNone");
        add("Anchors", MemberKind::Setting, "[akLeft,akTop]");
        add("AutoSize", MemberKind::Setting, "False");
        add("Constraints", MemberKind::Setting);
        // clBtnFace as the design text stores it.
        add("Color", MemberKind::Setting, "-16777201");
        add("Align", MemberKind::Setting, "alNone");
        add("BevelInner", MemberKind::Setting, "bvNone");
        add("BevelOuter", MemberKind::Setting, "bvRaised");
        add("BevelWidth", MemberKind::Setting, "1");
        add("BorderWidth", MemberKind::Setting, "0");
        add("DragCursor", MemberKind::Setting, "-12");
        add("DragMode", MemberKind::Setting, "dmManual");
        add("Enabled", MemberKind::Setting, "True");
        add("ParentColor", MemberKind::Setting, "False");
        add("ParentShowHint", MemberKind::Setting, "True");
        add("PopupMenu", MemberKind::Setting);
        add("ShowHint", MemberKind::Setting);
        add("TabOrder", MemberKind::Setting, "-1");
        add("TabStop", MemberKind::Setting, "False");
        add("Visible", MemberKind::Setting, "True");
        for (const char *event : {"OnAfterDraw", "OnGetAxisLabel", "OnGetLegendText", "OnGetNextAxisLabel",
                                  "OnPageChange", "OnAllowScroll", "OnClickAxis", "OnClickLegend", "OnClickSeries",
                                  "OnClickBackground", "OnGetLegendPos", "OnGetLegendRect", "OnScroll", "OnUndoZoom",
                                  "OnZoom", "OnClick", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag",
                                  "OnEnter", "OnExit", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnResize"})
            add(event, MemberKind::Event);
        return list;
    }();
    return members;
}

const MChart::PublishedMember *MChart::findPublished(const QString &name)
{
    for (const PublishedMember &member : publishedMembers()) {
        if (member.name.compare(name, Qt::CaseInsensitive) == 0)
            return &member;
    }
    return nullptr;
}

namespace mchart_p {
namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString bevelText(chart::BevelCut cut)
{
    static const char *const names[] = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};
    return QString::fromLatin1(names[int(cut)]);
}

} // namespace
} // namespace mchart_p

QString MChart::publishedValueText(const QString &name) const
{
    using mchart_p::boolText;
    const QString n = name.toLower();
    static const char *const panning[] = {"pmNone", "pmHorizontal", "pmVertical", "pmBoth"};
    static const char *const imageModes[] = {"pbmStretch", "pbmTile", "pbmCenter"};
    if (n == u"allowpanning")
        return QString::fromLatin1(panning[int(AllowPanning())]);
    if (n == u"allowzoom")
        return boolText(AllowZoom());
    if (n == u"animatedzoom")
        return boolText(AnimatedZoom());
    if (n == u"animatedzoomsteps")
        return QString::number(AnimatedZoomSteps());
    if (n == u"backimageinside")
        return boolText(BackImageInside());
    if (n == u"backimagemode")
        return QString::fromLatin1(imageModes[int(BackImageMode())]);
    if (n == u"marginbottom")
        return QString::number(MarginBottom());
    if (n == u"marginleft")
        return QString::number(MarginLeft());
    if (n == u"marginright")
        return QString::number(MarginRight());
    if (n == u"margintop")
        return QString::number(MarginTop());
    if (n == u"axisvisible")
        return boolText(AxisVisible());
    if (n == u"backcolor")
        return QString::number(BackColor());
    if (n == u"chart3dpercent")
        return QString::number(Chart3DPercent());
    if (n == u"clippoints")
        return boolText(ClipPoints());
    if (n == u"maxpointsperpage")
        return QString::number(MaxPointsPerPage());
    if (n == u"monochrome")
        return boolText(Monochrome());
    if (n == u"page")
        return QString::number(Page());
    if (n == u"scalelastpage")
        return boolText(ScaleLastPage());
    if (n == u"view3d")
        return boolText(View3D());
    if (n == u"view3dwalls")
        return boolText(View3DWalls());
    if (n == u"borderstyle")
        return BorderStyle() == chart::BorderStyle::None ? QStringLiteral("bsNone") : QStringLiteral("bsSingle");
    if (n == u"color") {
        // Designs write a system colour with the high byte set: clBtnFace is -16777201.
        const vcl::TColor color = Color();
        return QString::number(vcl::isSystemColor(color) ? qint32(0xFF000000u | (quint32(color) & 0xFFu)) : color);
    }
    if (n == u"bevelinner")
        return mchart_p::bevelText(BevelInner());
    if (n == u"bevelouter")
        return mchart_p::bevelText(BevelOuter());
    if (n == u"bevelwidth")
        return QString::number(BevelWidth());
    if (n == u"borderwidth")
        return QString::number(BorderWidth());
    return QString();
}
