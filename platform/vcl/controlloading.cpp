#include "platform/vcl/controlloading.h"

#include "platform/vcl/vcllayout.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr char LoadingProperty[] = "korvelLoading";
}

void BeginControlLoading(QObject *control)
{
    auto *widget = qobject_cast<QWidget *>(control);
    if (!widget || IsControlLoading(widget))
        return;
    widget->setProperty(LoadingProperty, true);
    vcl::disableAlign(widget);
}

void EndControlLoading(QObject *control)
{
    auto *widget = qobject_cast<QWidget *>(control);
    if (!widget || !IsControlLoading(widget))
        return;
    widget->setProperty(LoadingProperty, QVariant());
    vcl::enableAlign(widget);
    // Its own place among its siblings counts now that its properties are all set.
    if (QWidget *parent = widget->parentWidget())
        vcl::realign(parent);
}

bool IsControlLoading(const QObject *control)
{
    return control && control->property(LoadingProperty).toBool();
}
