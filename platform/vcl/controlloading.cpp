#include "platform/vcl/controlloading.h"

#include "platform/vcl/vcllayout.h"

#include <QScrollArea>
#include <QVariant>
#include <QWidget>

namespace controlloading_p {
namespace {
constexpr char LoadingProperty[] = "korvelLoading";
constexpr char LoadingHostProperty[] = "korvelLoadingHost";

// Where a control keeps its children when not on itself: a scroll box's client area.
QWidget *separateHostOf(QWidget *widget)
{
    auto *box = qobject_cast<QScrollArea *>(widget);
    return box ? box->widget() : nullptr;
}
}
} // namespace controlloading_p

void BeginControlLoading(QObject *control)
{
    auto *widget = qobject_cast<QWidget *>(control);
    if (!widget || IsControlLoading(widget))
        return;
    widget->setProperty(controlloading_p::LoadingProperty, true);
    vcl::disableAlign(widget);
    if (QWidget *host = controlloading_p::separateHostOf(widget)) {
        // The children loaded there wait to be aligned too; the host is told by pointer value
        // only, so that a host gone meanwhile is never touched.
        vcl::disableAlign(host);
        widget->setProperty(controlloading_p::LoadingHostProperty, QVariant::fromValue(quintptr(host)));
    }
    if (auto *steps = dynamic_cast<ControlLoadingSteps *>(widget)) {
        // Its own steps keep the children unaligned until they are done.
        vcl::disableAlign(widget);
        steps->BeginLoadingSteps();
    }
}

void EndControlLoading(QObject *control)
{
    auto *widget = qobject_cast<QWidget *>(control);
    if (!widget || !IsControlLoading(widget))
        return;
    widget->setProperty(controlloading_p::LoadingProperty, QVariant());
    const quintptr waiting = widget->property(controlloading_p::LoadingHostProperty).value<quintptr>();
    widget->setProperty(controlloading_p::LoadingHostProperty, QVariant());
    if (QWidget *host = controlloading_p::separateHostOf(widget); host && quintptr(host) == waiting)
        vcl::enableAlign(host);
    vcl::enableAlign(widget);
    if (auto *steps = dynamic_cast<ControlLoadingSteps *>(widget)) {
        steps->EndLoadingSteps();
        vcl::enableAlign(widget);
    }
    // Its own place among its siblings counts now that its properties are all set.
    if (QWidget *parent = widget->parentWidget())
        vcl::realign(parent);
}

bool IsControlLoading(const QObject *control)
{
    return control && control->property(controlloading_p::LoadingProperty).toBool();
}
