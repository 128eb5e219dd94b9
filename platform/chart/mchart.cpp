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
