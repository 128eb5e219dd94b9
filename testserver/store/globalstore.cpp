#include "testserver/store/globalstore.h"

#include <QFile>
#include <QSaveFile>

namespace ts {

bool isValidGlobalName(const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.at(0) != '%' && !isLetter(name.at(0)))
        return false;
    for (qsizetype i = 1; i < name.size(); ++i) {
        const char c = name.at(i);
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '.')
            return false;
    }
    return true;
}

namespace {

// Where a value may be written: a valid global name and no "" subscript (M's <SUBSCRIPT>).
bool writableNode(const QByteArray &name, const Subscripts &subs)
{
    return validSubscripts(subs) && isValidGlobalName(name);
}

} // namespace

// ---- GlobalData -----------------------------------------------------------------------------

std::optional<StoredValue> GlobalData::get(const QByteArray &name, const Subscripts &subs) const
{
    const GlobalTree *t = tree(name);
    const StoredValue *v = t ? t->get(subs) : nullptr;
    return v ? std::optional<StoredValue>(*v) : std::nullopt;
}

bool GlobalData::set(const QByteArray &name, const Subscripts &subs, StoredValue value)
{
    if (!writableNode(name, subs))
        return false;
    writableTree(name).set(subs, std::move(value));
    ++FChanges;
    ++FGeneration;
    return true;
}

void GlobalData::kill(const QByteArray &name, const Subscripts &subs)
{
    ++FChanges;
    ++FGeneration;
    const auto it = FGlobals.find(stored(name));
    if (it == FGlobals.end())
        return;
    it->second.kill(subs);
    if (it->second.empty())
        FGlobals.erase(it);
}

int GlobalData::data(const QByteArray &name, const Subscripts &subs) const
{
    const GlobalTree *t = tree(name);
    return t ? t->data(subs) : 0;
}

QByteArray GlobalData::order(const QByteArray &name, const Subscripts &subs, int direction) const
{
    const GlobalTree *t = tree(name);
    return t ? t->order(subs, direction) : QByteArray();
}

std::optional<Subscripts> GlobalData::query(const QByteArray &name, const Subscripts &subs,
                                            int direction) const
{
    const GlobalTree *t = tree(name);
    return t ? t->query(subs, direction) : std::nullopt;
}

QByteArray GlobalData::orderGlobalName(const QByteArray &name, int direction) const
{
    if (FGlobals.empty())
        return QByteArray();
    if (direction >= 0) {
        const auto it = name.isEmpty() ? FGlobals.begin() : FGlobals.upper_bound(name);
        return it == FGlobals.end() ? QByteArray() : it->first;
    }
    const auto it = name.isEmpty() ? FGlobals.end() : FGlobals.lower_bound(name);
    return it == FGlobals.begin() ? QByteArray() : std::prev(it)->first;
}

bool GlobalData::merge(const QByteArray &name, const Subscripts &subs, const QByteArray &fromName,
                       const Subscripts &fromSubs)
{
    if (!writableNode(name, subs))
        return false;
    const GlobalTree *from = tree(fromName);
    const GlobalTree::Node *source = from ? from->find(fromSubs) : nullptr;
    if (!source)
        return true;
    // The tree merge copies the source before it writes, so overlapping ranges are safe. Inserting
    // a new global into the map does not move the existing trees, so source stays valid.
    writableTree(name).merge(subs, *source);
    ++FChanges;
    ++FGeneration;
    return true;
}

GlobalTree &GlobalData::writableTree(const QByteArray &name)
{
    GlobalTree &t = FGlobals[stored(name)];
    if (!t.metered())
        t.setMeter(FMeter);
    return t;
}

const GlobalTree *GlobalData::tree(const QByteArray &name) const
{
    const auto it = FGlobals.find(stored(name));
    return it == FGlobals.end() ? nullptr : &it->second;
}

void GlobalData::clear()
{
    FGlobals.clear();
    ++FChanges;
    ++FGeneration;
}

// ---- GlobalStore ----------------------------------------------------------------------------

std::optional<StoredValue> GlobalStore::get(const QByteArray &name, const Subscripts &subs) const
{
    std::shared_lock guard(FMutex);
    return FData.get(name, subs);
}

bool GlobalStore::set(const QByteArray &name, const Subscripts &subs, StoredValue value)
{
    std::unique_lock guard(FMutex);
    const SizeRefresh refresh{*this};
    return FData.set(name, subs, std::move(value));
}

void GlobalStore::kill(const QByteArray &name, const Subscripts &subs)
{
    std::unique_lock guard(FMutex);
    const SizeRefresh refresh{*this};
    FData.kill(name, subs);
}

int GlobalStore::data(const QByteArray &name, const Subscripts &subs) const
{
    std::shared_lock guard(FMutex);
    return FData.data(name, subs);
}

QByteArray GlobalStore::order(const QByteArray &name, const Subscripts &subs, int direction) const
{
    std::shared_lock guard(FMutex);
    return FData.order(name, subs, direction);
}

std::optional<Subscripts> GlobalStore::query(const QByteArray &name, const Subscripts &subs,
                                             int direction) const
{
    std::shared_lock guard(FMutex);
    return FData.query(name, subs, direction);
}

QByteArray GlobalStore::orderGlobalName(const QByteArray &name, int direction) const
{
    std::shared_lock guard(FMutex);
    return FData.orderGlobalName(name, direction);
}

std::optional<StoredValue> GlobalStore::update(
    const QByteArray &name, const Subscripts &subs,
    const std::function<StoredValue(const std::optional<StoredValue> &)> &compute)
{
    if (!writableNode(name, subs))
        return std::nullopt;
    std::unique_lock guard(FMutex);
    const SizeRefresh refresh{*this};
    StoredValue next = compute(FData.get(name, subs));
    FData.set(name, subs, next);
    return next;
}

QByteArray GlobalStore::exportText() const
{
    std::shared_lock guard(FMutex);
    return FData.exportText();
}

bool GlobalStore::importText(const QByteArray &text, QString *error)
{
    // Parse outside the lock into a fresh store, then swap the content in.
    GlobalData parsed;
    if (!parsed.importText(text, error))
        return false;
    std::unique_lock guard(FMutex);
    const SizeRefresh refresh{*this};
    FData.swapContent(parsed);
    return true;
}

bool GlobalStore::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: cannot open: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("%1: cannot read: %2").arg(path, file.errorString());
        return false;
    }
    QString why;
    if (!importText(text, &why)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

bool GlobalStore::save(const QString &path, QString *error) const
{
    const QByteArray text = exportText();
    // QSaveFile writes a temporary file in the target's folder and renames it over the target
    // only when everything was written; on any failure the old file stays as it was.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    auto fail = [&](const QString &what) {
        if (error)
            *error = QStringLiteral("%1: %2: %3").arg(path, what, file.errorString());
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot create a temporary file"));
    if (file.write(text) != text.size())
        return fail(QStringLiteral("cannot write"));
    if (!file.commit())
        return fail(QStringLiteral("cannot replace the file"));
    return true;
}

void GlobalStore::clear()
{
    std::unique_lock guard(FMutex);
    const SizeRefresh refresh{*this};
    FData.clear();
}

} // namespace ts
