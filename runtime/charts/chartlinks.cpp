#include "runtime/charts/chartlinks.h"

#include "runtime/objects/handles.h"
#include "runtime/objects/mcomponent.h"

#include "platform/chart/chartseries.h"

#include <QList>

namespace chartlinks_p {
namespace {

QList<TInternalLink> &links()
{
    static QList<TInternalLink> registry;
    return registry;
}

} // namespace
} // namespace chartlinks_p

void AddChartLink(QObject *object, TMComponent *wrapper)
{
    if (!object || !wrapper)
        return;
    chartlinks_p::links().append(TInternalLink{object, wrapper, wrapper});
}

void RemoveChartLinks(const TMComponent *wrapper)
{
    QList<TInternalLink> &all = chartlinks_p::links();
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all.at(i).Key == wrapper) {
            all.removeAt(i);
            return;
        }
    }
}

TMComponent *FindLinkedWrapper(const QObject *object)
{
    if (!object)
        return nullptr;
    for (const TInternalLink &link : std::as_const(chartlinks_p::links())) {
        if (link.Object == object && link.Wrapper)
            return link.Wrapper.data();
    }
    return nullptr;
}

QString LinkedOref(const QObject *object)
{
    const TMComponent *wrapper = FindLinkedWrapper(object);
    return wrapper ? wrapper->Oref() : QString();
}

QString SeriesOref(const TChartSeries *series)
{
    const TMComponent *wrapper = series ? wrapperOfObject(series) : nullptr;
    return wrapper ? wrapper->Oref() : QString();
}

int ChartLinkCount()
{
    return int(chartlinks_p::links().size());
}
