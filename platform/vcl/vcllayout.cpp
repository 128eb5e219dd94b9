#include "platform/vcl/vcllayout.h"

#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace vcl {
namespace {

// What one widget carries: its own alignment and anchors, the place its anchors keep (with the
// parent size it was taken at), and, as a parent, whether its children are being placed.
class LayoutState;

// Each widget's state, found without a look through the widget's children: a form's children are
// hundreds of controls and their wrappers. An entry lives exactly as long as its state, which is a
// child of the widget and dies with it.
QHash<const QWidget *, LayoutState *> &states()
{
    // Never destroyed: a widget may outlive the program's static objects.
    static auto *table = new QHash<const QWidget *, LayoutState *>;
    return *table;
}

class LayoutState : public QObject {
public:
    explicit LayoutState(QWidget *widget) : QObject(widget), FWidget(widget)
    {
        widget->installEventFilter(this);
        states().insert(widget, this);
    }
    ~LayoutState() override
    {
        const auto it = states().constFind(FWidget);
        if (it != states().cend() && it.value() == this)
            states().erase(it);
    }
    LayoutState(const LayoutState &) = delete;
    LayoutState &operator=(const LayoutState &) = delete;

    Align align = Align::None;
    Anchors anchors = DefaultAnchors;
    QRect origin;
    QSize originParentSize;
    bool hasOrigin = false;
    int disabled = 0;
    bool placing = false;
    bool pendingRealign = false;
    std::function<void()> beforePlacing;

    void recordOrigin()
    {
        QWidget *parent = FWidget->parentWidget();
        origin = FWidget->geometry();
        originParentSize = parent ? parent->contentsRect().size() : QSize();
        hasOrigin = true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *FWidget;
};

LayoutState *stateOf(const QWidget *widget)
{
    return widget ? states().value(widget, nullptr) : nullptr;
}

// The widget's parent watches its own size from now on, to keep the widget in place.
void watchParentOf(QWidget *widget)
{
    if (QWidget *parent = widget->parentWidget(); parent && !stateOf(parent))
        new LayoutState(parent);
}

LayoutState &ensureState(QWidget *widget)
{
    if (LayoutState *state = stateOf(widget))
        return *state;
    watchParentOf(widget);
    return *new LayoutState(widget);
}

// The widget's parent brings its size up to date before it is read.
void syncParentOf(const QWidget *widget)
{
    LayoutState *parent = stateOf(widget->parentWidget());
    if (parent && parent->beforePlacing && !parent->placing)
        parent->beforePlacing();
}

bool parentIsPlacing(const QWidget *widget)
{
    const LayoutState *parent = stateOf(widget->parentWidget());
    return parent && parent->placing;
}

bool LayoutState::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FWidget)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        // As a parent: its children follow its new size. As an aligned child resized by someone
        // else than its parent's placing: the parent places its children again.
        realign(FWidget);
        if (align != Align::None && align != Align::Custom && !parentIsPlacing(FWidget) && FWidget->parentWidget())
            realign(FWidget->parentWidget());
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        if (align != Align::None && align != Align::Custom && FWidget->parentWidget())
            realign(FWidget->parentWidget());
        break;
    case QEvent::ParentChange:
        // An aligned or anchored widget moved under another parent (docking, a form put into
        // another): the new parent must watch its own size to keep this widget in place, and an
        // anchored one keeps its distances to the new parent's edges, not to the old one's.
        if (align == Align::None || align == Align::Custom) {
            if (anchors == DefaultAnchors)
                break;
            syncParentOf(FWidget);
            recordOrigin();
        }
        watchParentOf(FWidget);
        break;
    default:
        break;
    }
    return false;
}

bool takesPart(const QWidget *child)
{
    return child && !child->isWindow() && !child->isHidden();
}

void placeAnchored(QWidget *child, const LayoutState &state, const QSize &parentSize)
{
    if (!state.hasOrigin || state.anchors == DefaultAnchors || !state.originParentSize.isValid())
        return;
    const int dx = parentSize.width() - state.originParentSize.width();
    const int dy = parentSize.height() - state.originParentSize.height();
    QRect r = state.origin;
    const auto axis = [](bool lowEdge, bool highEdge, int delta, int &pos, int &size) {
        if (lowEdge && highEdge)
            size = qMax(0, size + delta);
        else if (highEdge)
            pos += delta;
        else if (!lowEdge)
            pos += delta / 2;
    };
    int left = r.left(), top = r.top(), width = r.width(), height = r.height();
    axis(state.anchors & AnchorLeft, state.anchors & AnchorRight, dx, left, width);
    axis(state.anchors & AnchorTop, state.anchors & AnchorBottom, dy, top, height);
    child->setGeometry(left, top, width, height);
}

} // namespace

Align alignOf(const QWidget *widget)
{
    const LayoutState *state = stateOf(widget);
    return state ? state->align : Align::None;
}

void setAlign(QWidget *widget, Align align)
{
    if (!widget)
        return;
    syncParentOf(widget);
    LayoutState &state = ensureState(widget);
    if (state.align == align)
        return;
    state.align = align;
    if (align == Align::None || align == Align::Custom)
        state.recordOrigin();
    if (QWidget *parent = widget->parentWidget())
        realign(parent);
}

Anchors anchorsOf(const QWidget *widget)
{
    const LayoutState *state = stateOf(widget);
    return state ? state->anchors : DefaultAnchors;
}

void setAnchors(QWidget *widget, Anchors anchors)
{
    if (!widget)
        return;
    syncParentOf(widget);
    LayoutState &state = ensureState(widget);
    state.anchors = anchors & (AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);
    state.recordOrigin();
}

void disableAlign(QWidget *parent)
{
    if (parent)
        ++ensureState(parent).disabled;
}

void enableAlign(QWidget *parent)
{
    LayoutState *state = stateOf(parent);
    if (!state || state->disabled == 0)
        return;
    if (--state->disabled == 0)
        realign(parent);
}

bool isAlignDisabled(const QWidget *parent)
{
    const LayoutState *state = stateOf(parent);
    return state && state->disabled > 0;
}

void realign(QWidget *parent)
{
    if (!parent)
        return;
    LayoutState &state = ensureState(parent);
    if (state.disabled > 0 || state.placing)
        return;
    if (state.beforePlacing)
        state.beforePlacing();
    if (state.disabled > 0 || state.placing)
        return;
    state.placing = true;
    QRect rest = parent->contentsRect();
    const QSize parentSize = rest.size();
    const QObjectList children = parent->children();
    const Align order[] = {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client};
    for (Align pass : order) {
        for (QObject *object : children) {
            auto *child = qobject_cast<QWidget *>(object);
            if (!takesPart(child) || alignOf(child) != pass)
                continue;
            const QSize own = child->size();
            switch (pass) {
            case Align::Top:
                child->setGeometry(rest.left(), rest.top(), rest.width(), own.height());
                rest.setTop(rest.top() + own.height());
                break;
            case Align::Bottom:
                child->setGeometry(rest.left(), rest.bottom() + 1 - own.height(), rest.width(), own.height());
                rest.setBottom(rest.bottom() - own.height());
                break;
            case Align::Left:
                child->setGeometry(rest.left(), rest.top(), own.width(), qMax(0, rest.height()));
                rest.setLeft(rest.left() + own.width());
                break;
            case Align::Right:
                child->setGeometry(rest.right() + 1 - own.width(), rest.top(), own.width(), qMax(0, rest.height()));
                rest.setRight(rest.right() - own.width());
                break;
            case Align::Client:
                child->setGeometry(rest.left(), rest.top(), qMax(0, rest.width()), qMax(0, rest.height()));
                break;
            default:
                break;
            }
        }
    }
    for (QObject *object : children) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child->isWindow() || alignOf(child) != Align::None)
            continue;
        if (const LayoutState *childState = stateOf(child))
            placeAnchored(child, *childState, parentSize);
    }
    state.placing = false;
}

namespace {

// The children of `parent` that keep a place through their anchors other than the default way.
template <typename Visit>
void forAnchoredChildren(QWidget *parent, Visit visit)
{
    if (!parent)
        return;
    for (QObject *object : parent->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child->isWindow())
            continue;
        LayoutState *state = stateOf(child);
        if (state && (state->align == Align::None || state->align == Align::Custom) &&
            state->anchors != DefaultAnchors)
            visit(*state);
    }
}

} // namespace

void keepAnchoredPlaces(QWidget *parent)
{
    if (LayoutState *state = stateOf(parent); state && state->beforePlacing && !state->placing)
        state->beforePlacing();
    forAnchoredChildren(parent, [](LayoutState &state) { state.recordOrigin(); });
}

void ignoreResize(QWidget *parent, const QSize &delta)
{
    forAnchoredChildren(parent, [&delta](LayoutState &state) {
        if (state.hasOrigin && state.originParentSize.isValid())
            state.originParentSize += delta;
    });
}

void setBounds(QWidget *widget, const QRect &bounds)
{
    if (!widget)
        return;
    syncParentOf(widget);
    widget->setGeometry(bounds);
    // A hidden widget's move reaches nobody: a parent that follows what its children reach
    // hears of it here.
    syncParentOf(widget);
    // A widget without a state is neither aligned nor anchored other than the default way, which
    // keeps its place by itself; the place is taken when a state is made (setAlign, setAnchors).
    LayoutState *state = stateOf(widget);
    if (!state)
        return;
    if (state->align == Align::None || state->align == Align::Custom)
        state->recordOrigin();
    else if (QWidget *parent = widget->parentWidget())
        realign(parent);
}

void setBeforePlacing(QWidget *parent, std::function<void()> update)
{
    if (parent)
        ensureState(parent).beforePlacing = std::move(update);
}

int mulDiv(int a, int b, int c)
{
    if (c == 0)
        return a;
    const qint64 product = qint64(a) * b;
    const qint64 half = (c < 0 ? -qint64(c) : qint64(c)) / 2;
    const qint64 sign = (product < 0) != (c < 0) ? -1 : 1;
    const qint64 magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -qint64(c) : qint64(c));
    return int(sign * magnitude);
}

} // namespace vcl
