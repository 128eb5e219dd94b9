#include "runtime/charts/chartbridges.h"

#include "platform/chart/customchart.h"

#include <memory>

namespace chartbridges_p {
namespace {

// The drawing objects have no meta-object of their own: they are told apart by their C++ type.
template <typename Object>
Object *childOf(QObject *owner)
{
    for (QObject *child : owner->children()) {
        if (auto *object = dynamic_cast<Object *>(child))
            return object;
    }
    return nullptr;
}

// Which way a copy runs: a change pushed to the chart's object must not be copied back half done,
// and a copy from it must not be pushed back.
struct SyncState {
    bool copying = false;
    bool pushing = false;
    struct Scope {
        explicit Scope(bool &flag) : FFlag(flag) { FFlag = true; }
        ~Scope() { FFlag = false; }
        bool &FFlag;
    };
};

} // namespace
} // namespace chartbridges_p

FontObject *chartFontObject(TChartFont *font)
{
    if (!font)
        return nullptr;
    if (auto *existing = chartbridges_p::childOf<FontObject>(font))
        return existing;
    auto *object = new FontObject(font);
    auto state = std::make_shared<chartbridges_p::SyncState>();
    // The chart's font copied over: the copy's changes go nowhere meanwhile.
    auto copy = [object, font, state] {
        if (state->pushing)
            return;
        const chartbridges_p::SyncState::Scope scope(state->copying);
        object->SetCharSet(font->CharSet());
        object->SetColor(font->Color());
        object->SetHeight(font->Height());
        object->SetName(font->Name());
        object->SetPitch(TFontPitch(qBound(0, font->Pitch(), 2)));
        object->SetStyle(TFontStyles::fromBits(quint32(font->Style())));
    };
    copy();
    QPointer<TChartFont> target(font);
    // The copy's values pushed to the chart's font, all of them before any comes back.
    object->OnChange = [target, state](FontObject *sender) {
        if (state->copying || !target)
            return;
        const chartbridges_p::SyncState::Scope scope(state->pushing);
        target->SetCharSet(sender->CharSet());
        target->SetColor(sender->Color());
        target->SetHeight(sender->Height());
        target->SetName(sender->Name());
        target->SetPitch(int(sender->Pitch()));
        target->SetStyle(int(sender->Style().bits()));
    };
    QObject::connect(font, &ChartObject::changed, object, copy);
    return object;
}

BrushObject *chartBrushObject(TChartBrush *brush)
{
    if (!brush)
        return nullptr;
    if (auto *existing = chartbridges_p::childOf<BrushObject>(brush))
        return existing;
    auto *object = new BrushObject(brush);
    auto state = std::make_shared<chartbridges_p::SyncState>();
    auto copy = [object, brush, state] {
        if (state->pushing)
            return;
        const chartbridges_p::SyncState::Scope scope(state->copying);
        object->SetColor(brush->Color());
        object->SetStyle(TBrushStyle(int(brush->Style())));
    };
    copy();
    QPointer<TChartBrush> target(brush);
    object->OnChange = [target, state](BrushObject *sender) {
        if (state->copying || !target)
            return;
        const chartbridges_p::SyncState::Scope scope(state->pushing);
        target->SetColor(sender->Color());
        target->SetStyle(chart::BrushStyle(int(sender->Style())));
    };
    QObject::connect(brush, &ChartObject::changed, object, copy);
    return object;
}

GraphicObject *chartBackImage(TCustomChart *chart)
{
    if (!chart)
        return nullptr;
    if (auto *existing = chartbridges_p::childOf<GraphicObject>(chart))
        return existing;
    auto *bitmap = new GraphicObject(GraphicKind::Bitmap, chart);
    if (!chart->BackImage().isNull())
        bitmap->setImage(chart->BackImage());
    QPointer<TCustomChart> target(chart);
    bitmap->OnChange = [target](GraphicObject *sender) {
        if (target)
            target->SetBackImage(sender->drawnImage());
    };
    return bitmap;
}

ChartLinesObject::ChartLinesObject(QObject *parent, std::function<QStringList()> get,
                                   std::function<void(const QStringList &)> set)
    : StringsObject(parent), FGet(std::move(get)), FSet(std::move(set))
{
}

void ChartLinesObject::put(int index, const QString &text)
{
    QStringList lines = FGet();
    lines[index] = text;
    FSet(lines);
}

void ChartLinesObject::putObject(int index, int object)
{
    while (FObjects.size() <= index)
        FObjects << 0;
    FObjects[index] = object;
}

void ChartLinesObject::insertItem(int index, const QString &text, int object)
{
    QStringList lines = FGet();
    lines.insert(index, text);
    while (FObjects.size() < index)
        FObjects << 0;
    FObjects.insert(index, object);
    FSet(lines);
}

void ChartLinesObject::deleteItem(int index)
{
    QStringList lines = FGet();
    lines.removeAt(index);
    if (index < FObjects.size())
        FObjects.removeAt(index);
    FSet(lines);
}

void ChartLinesObject::clearItems()
{
    FObjects.clear();
    FSet(QStringList());
}

ChartLinesObject *chartLinesObject(QObject *owner, std::function<QStringList()> get,
                                   std::function<void(const QStringList &)> set)
{
    if (auto *existing = chartbridges_p::childOf<ChartLinesObject>(owner))
        return existing;
    return new ChartLinesObject(owner, std::move(get), std::move(set));
}
