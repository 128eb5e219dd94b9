#include "runtime/objects/handles.h"

#include "runtime/objects/ventilexception.h"

#include <QMap>
#include <QObject>
#include <QVariant>

#include <limits>

namespace {

struct Registry {
    QMap<int, TMComponent *> live;
    int next = HandleRegistry::LastReservedNumber + 1;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

// The dynamic property that carries a platform object's tag.
constexpr char TagProperty[] = "korvelTag";

} // namespace

int HandleRegistry::acquire(TMComponent *wrapper)
{
    Registry &r = registry();
    if (r.next == std::numeric_limits<int>::max())
        throw EVentilException(QStringLiteral("No more wrapper handles are available"));
    const int handle = r.next++;
    r.live.insert(handle, wrapper);
    return handle;
}

int HandleRegistry::acquireNumber()
{
    Registry &r = registry();
    if (r.next == std::numeric_limits<int>::max())
        throw EVentilException(QStringLiteral("No more wrapper handles are available"));
    return r.next++;
}

void HandleRegistry::release(int handle)
{
    registry().live.remove(handle);
}

TMComponent *HandleRegistry::find(int handle)
{
    if (handle <= LastReservedNumber)
        return nullptr;
    return registry().live.value(handle, nullptr);
}

int HandleRegistry::liveCount()
{
    return int(registry().live.size());
}

QList<TMComponent *> HandleRegistry::liveWrappers()
{
    return registry().live.values();
}

void setTag(QObject *object, int handle)
{
    if (object)
        object->setProperty(TagProperty, handle);
}

int tagOf(const QObject *object)
{
    return object ? object->property(TagProperty).toInt() : 0;
}

TMComponent *wrapperOfObject(const QObject *object)
{
    return HandleRegistry::find(tagOf(object));
}
