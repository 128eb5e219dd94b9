#pragma once
// The link registry of the chart wrappers: which wrapper stands for which chart object that has no
// tag of its own to say so (an axis, a value list). An event or method that meets such an object
// names its wrapper to the server through it. Series, the chart and the other parts are found
// through their tags instead.
//
// One registry for the program; axis and value-list wrappers add their links when they attach and
// remove them when they die. A link whose object or wrapper is gone names nothing.

#include <QPointer>
#include <QString>

class QObject;
class TMComponent;
class TChartSeries;

struct TInternalLink {
    QPointer<QObject> Object;
    const TMComponent *Key = nullptr; // the wrapper as added, to remove its link while it dies
    QPointer<TMComponent> Wrapper;
};

void AddChartLink(QObject *object, TMComponent *wrapper);
// Removes the first link of the wrapper; nothing when it has none.
void RemoveChartLinks(const TMComponent *wrapper);
// The wrapper of the first live link for the object; null when none.
TMComponent *FindLinkedWrapper(const QObject *object);
// That wrapper's Oref; empty when there is none.
QString LinkedOref(const QObject *object);
// The Oref of the wrapper the series' tag names; empty for no series or no live wrapper.
QString SeriesOref(const TChartSeries *series);
// The number of links held (dead ones included), for tests.
int ChartLinkCount();
