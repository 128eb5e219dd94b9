#pragma once
// MChart: the chart control of the system's forms, and TChart, the chart class of the library's
// own designs. Both are TCustomChart; what tells them apart is what they publish: MChart offers
// the inspector and the design streaming exactly the members listed by publishedMembers(), with
// their declared defaults, and nothing else of TCustomChart.

#include "platform/chart/customchart.h"

#include <QList>
#include <QString>

class MChart : public TCustomChart {
    Q_OBJECT
public:
    enum class MemberKind { Part, Setting, Event };
    struct PublishedMember {
        QString name;
        MemberKind kind;
        // The declared default as the design text writes it ("True", "pmBoth", "-16777201"); empty
        // for parts, events and members without one.
        QString defaultText;
    };

    explicit MChart(QWidget *parent = nullptr);
    // The published members in declaration order: parts, chart settings, panel and control
    // settings, chart events, control events.
    static const QList<PublishedMember> &publishedMembers();
    static const PublishedMember *findPublished(const QString &name);
    // A published setting's current value as the design text writes it (system colours in the
    // design form, 0xFF0000nn); empty for the members the chart does not keep itself (layout,
    // constraints, focus and the like belong to the control layer).
    QString publishedValueText(const QString &name) const;
};

class TChart : public TCustomChart {
    Q_OBJECT
public:
    explicit TChart(QWidget *parent = nullptr) : TCustomChart(parent) {}
};
