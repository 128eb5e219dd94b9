#include "runtime/objects/handles.h"

#include "runtime/objects/ventilexception.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <limits>

namespace {

// A platform object's tag. The pointer notices the object's death, so that an entry left behind
// by an object that has gone never lends its tag to a later object at the same address.
struct Tag {
    QPointer<QObject> object;
    int handle = 0;
};

struct Registry {
    QHash<int, TMComponent *> live;
    int next = HandleRegistry::LastReservedNumber + 1;
    // Tags are kept here rather than as properties of the objects: a property costs a lookup of
    // its name among the class's properties and an event to the object on every change.
    QHash<const QObject *, Tag> tags;
    // The entries of dead objects are swept out when the table has doubled since the last sweep.
    qsizetype sweepAt = 1024;
};

Registry &registry()
{
    // Never destroyed: a wrapper or a tagged object may outlive the program's static objects.
    static auto *instance = new Registry;
    return *instance;
}

void sweepDeadTags(Registry &r)
{
    r.tags.removeIf([](const QHash<const QObject *, Tag>::iterator it) { return it->object.isNull(); });
    r.sweepAt = std::max<qsizetype>(1024, 2 * r.tags.size());
}

} // namespace

int HandleRegistry::acquire(TMComponent *wrapper)
{
    const int handle = reserve(1);
    registry().live.insert(handle, wrapper);
    return handle;
}

int HandleRegistry::acquireNumber()
{
    return reserve(1);
}

int HandleRegistry::reserve(int count)
{
    Registry &r = registry();
    if (r.next > std::numeric_limits<int>::max() - count)
        throw EVentilException(QStringLiteral("No more wrapper handles are available"));
    const int first = r.next;
    r.next += count;
    return first;
}

void HandleRegistry::acquireReserved(TMComponent *wrapper, int handle)
{
    registry().live.insert(handle, wrapper);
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
    const Registry &r = registry();
    QList<int> handles = r.live.keys();
    std::sort(handles.begin(), handles.end());
    QList<TMComponent *> wrappers;
    wrappers.reserve(handles.size());
    for (const int handle : std::as_const(handles))
        wrappers.append(r.live.value(handle));
    return wrappers;
}

void setTag(QObject *object, int handle)
{
    if (!object)
        return;
    Registry &r = registry();
    if (handle == 0) {
        r.tags.remove(object);
        return;
    }
    const auto it = r.tags.find(object);
    if (it != r.tags.end()) {
        // The entry may be a dead object's at the same address: it is this object's now.
        it->object = object;
        it->handle = handle;
        return;
    }
    if (r.tags.size() >= r.sweepAt)
        sweepDeadTags(r);
    r.tags.insert(object, Tag{object, handle});
}

int tagOf(const QObject *object)
{
    if (!object)
        return 0;
    const Registry &r = registry();
    const auto it = r.tags.constFind(object);
    return it != r.tags.cend() && it->object.data() == object ? it->handle : 0;
}

TMComponent *wrapperOfObject(const QObject *object)
{
    return HandleRegistry::find(tagOf(object));
}
