#include "platform/vcl/lockkeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include <dlfcn.h>

namespace vcl {

namespace lockkeys_p {
namespace {

// Learns the lock states from the key presses that pass through the application.
class LockKeyWatcher : public QObject {
public:
    bool on[3] = {false, false, false};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && !static_cast<QKeyEvent *>(event)->isAutoRepeat()) {
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_CapsLock: on[0] = !on[0]; break;
            case Qt::Key_NumLock: on[1] = !on[1]; break;
            case Qt::Key_ScrollLock: on[2] = !on[2]; break;
            default: break;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

LockKeyWatcher *watcher()
{
    static LockKeyWatcher *instance = nullptr;
    if (!instance && QCoreApplication::instance()) {
        instance = new LockKeyWatcher;
        instance->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(instance);
    }
    return instance;
}

// The X keyboard's indicator bits (Caps 1, Num 2, Scroll 4); false when there is no X display.
bool x11Indicators(unsigned *bits)
{
#if QT_CONFIG(xcb)
    auto *app = qGuiApp;
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return false;
    using GetIndicatorState = int (*)(Display *, unsigned, unsigned *);
    static GetIndicatorState query = [] {
        void *library = dlopen("libX11.so.6", RTLD_LAZY);
        return library ? reinterpret_cast<GetIndicatorState>(dlsym(library, "XkbGetIndicatorState")) : nullptr;
    }();
    constexpr unsigned XkbUseCoreKbd = 0x0100;
    return query && query(x11->display(), XkbUseCoreKbd, bits) == 0;
#else
    Q_UNUSED(bits);
    return false;
#endif
}

} // namespace
} // namespace lockkeys_p

bool lockKeyOn(LockKey key)
{
    const int index = int(key);
    unsigned bits = 0;
    if (lockkeys_p::x11Indicators(&bits))
        return (bits & (1u << index)) != 0;
    const lockkeys_p::LockKeyWatcher *seen = lockkeys_p::watcher();
    return seen && seen->on[index];
}

} // namespace vcl
