#include "platform/vcl/controlloading.h"

#include "platform/vcl/vcllayout.h"

#include <QVariant>
#include <QWidget>

namespace controlloading_p {
namespace {
constexpr char LoadingProperty[] = "korvelLoading";
}
} // namespace controlloading_p

void BeginControlLoading(QObject *control)
{
    auto *widget = qobject_cast<QWidget *>(control);
    if (!widget || IsControlLoading(widget))
        return;
    widget->setProperty(controlloading_p::LoadingProperty, true);
    vcl::disableAlign(widget);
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
