#include "testserver/script/routines.h"

#include "testserver/script/mnumber.h"
#include "testserver/script/parser.h"

namespace ts {

namespace {

// More lines than any routine has; guards against a damaged count.
constexpr qint64 MaxRoutineLines = 1000000;

} // namespace

bool readRoutineLines(GlobalStore &store, const QByteArray &global, const QByteArray &name,
                      QList<QByteArray> *lines)
{
    lines->clear();
    return store.withReadLock([&](const GlobalData &data) {
        const GlobalTree *tree = data.tree(global);
        if (!tree)
            return false;
        const GlobalTree::Node *node = tree->find({name, "0"});
        if (!node)
            return false;
        auto countIt = node->children.find(QByteArrayLiteral("0"));
        if (countIt == node->children.end() || !countIt->second->value)
            return false;
        const qint64 count = std::min(MNumber::parse(countIt->second->value->text).toInt64(),
                                      MaxRoutineLines);
        for (qint64 i = 1; i <= count; ++i) {
            auto it = node->children.find(QByteArray::number(i));
            if (it != node->children.end() && it->second->value)
                lines->append(it->second->value->text);
            else
                lines->append(QByteArray());
        }
        return true;
    });
}

std::shared_ptr<const ParsedRoutine> RoutineCache::get(GlobalStore &store, const QByteArray &name)
{
    const quint64 changes = store.changes();
    auto it = FEntries.find(name);
    if (it != FEntries.end() && it->checkedAt == changes)
        return it->parsed;

    QList<QByteArray> lines;
    if (!readRoutineLines(store, "ROUTINE", name, &lines)
        && !readRoutineLines(store, "rMAC", name, &lines)) {
        FEntries.remove(name);
        return nullptr;
    }
    if (it != FEntries.end() && it->parsed->source == lines) {
        it->checkedAt = changes;
        return it->parsed;
    }
    auto includes = [&store](const QByteArray &include, QList<QByteArray> *out) {
        return readRoutineLines(store, "rINC", include, out);
    };
    auto parsed = std::make_shared<ParsedRoutine>(Parser::parseRoutine(name, lines, includes));
    parsed->source = lines;
    FEntries.insert(name, Entry{parsed, changes});
    return parsed;
}

} // namespace ts
