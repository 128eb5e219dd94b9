#include "runtime/objects/strings.h"

#include "runtime/objects/classbuilder.h"
#include "runtime/objects/serverstream.h"
#include "runtime/objects/graphics.h"
#include "runtime/objects/ventilexception.h"

#include "core/mconnect.h"
#include "core/servertext.h"

#include <QBuffer>
#include <QFile>

// ---- Comma text -----------------------------------------------------------------------------------

namespace {

bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= ' ';
}

} // namespace

QString stringsToCommaText(const QStringList &entries)
{
    if (entries.size() == 1 && entries.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    parts.reserve(entries.size());
    for (const QString &entry : entries) {
        bool quote = false;
        for (QChar c : entry) {
            if (c.unicode() <= ' ' || c == QLatin1Char('"') || c == QLatin1Char(',')) {
                quote = true;
                break;
            }
        }
        if (quote) {
            QString quoted = entry;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            parts << QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            parts << entry;
        }
    }
    return parts.join(QLatin1Char(','));
}

QStringList commaTextToStrings(const QString &text)
{
    QStringList out;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n && isBlank(text.at(p)))
        ++p;
    while (p < n) {
        QString entry;
        if (text.at(p) == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (text.at(p) == QLatin1Char('"')) {
                    if (p + 1 < n && text.at(p + 1) == QLatin1Char('"')) {
                        entry += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                entry += text.at(p++);
            }
        } else {
            const qsizetype start = p;
            while (p < n && text.at(p).unicode() > ' ' && text.at(p) != QLatin1Char(','))
                ++p;
            entry = text.mid(start, p - start);
        }
        out << entry;
        while (p < n && isBlank(text.at(p)))
            ++p;
        if (p < n && text.at(p) == QLatin1Char(',')) {
            if (p + 1 == n)
                out << QString();
            do
                ++p;
            while (p < n && isBlank(text.at(p)));
        }
    }
    return out;
}

// ---- StringsObject --------------------------------------------------------------------------------

void StringsObject::checkIndex(int index, int limit) const
{
    if (index < 0 || index >= limit)
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

int StringsObject::add(const QString &text, int object)
{
    const int index = count();
    insertItem(index, text, object);
    return index;
}

void StringsObject::insert(int index, const QString &text, int object)
{
    checkIndex(index, count() + 1);
    insertItem(index, text, object);
}

void StringsObject::remove(int index)
{
    checkIndex(index, count());
    deleteItem(index);
}

void StringsObject::clear()
{
    clearItems();
}

QString StringsObject::at(int index) const
{
    checkIndex(index, count());
    return get(index);
}

void StringsObject::setAt(int index, const QString &text)
{
    checkIndex(index, count());
    put(index, text);
}

int StringsObject::objectOf(int index) const
{
    checkIndex(index, count());
    return objectAt(index);
}

void StringsObject::setObjectOf(int index, int object)
{
    checkIndex(index, count());
    putObject(index, object);
}

void StringsObject::exchange(int index1, int index2)
{
    checkIndex(index1, count());
    checkIndex(index2, count());
    if (index1 == index2)
        return;
    beginUpdate();
    const QString text1 = get(index1);
    const int object1 = objectAt(index1);
    put(index1, get(index2));
    putObject(index1, objectAt(index2));
    put(index2, text1);
    putObject(index2, object1);
    endUpdate();
}

void StringsObject::move(int from, int to)
{
    if (from == to)
        return;
    checkIndex(from, count());
    checkIndex(to, count());
    beginUpdate();
    const QString text = get(from);
    const int object = objectAt(from);
    deleteItem(from);
    insertItem(to, text, object);
    endUpdate();
}

int StringsObject::indexOf(const QString &text) const
{
    for (int i = 0; i < count(); ++i) {
        if (get(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int StringsObject::indexOfName(const QString &name) const
{
    for (int i = 0; i < count(); ++i) {
        const QString entry = get(i);
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(entry).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int StringsObject::indexOfObject(int object) const
{
    for (int i = 0; i < count(); ++i) {
        if (objectAt(i) == object)
            return i;
    }
    return -1;
}

QString StringsObject::nameAt(int index) const
{
    const QString entry = at(index);
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : entry.left(eq);
}

QString StringsObject::value(const QString &name) const
{
    const int index = indexOfName(name);
    if (index < 0)
        return QString();
    const QString entry = get(index);
    return entry.mid(entry.indexOf(QLatin1Char('=')) + 1);
}

void StringsObject::setValue(const QString &name, const QString &value)
{
    const int index = indexOfName(name);
    if (!value.isEmpty()) {
        const QString entry = name + QLatin1Char('=') + value;
        if (index < 0)
            add(entry);
        else
            put(index, entry);
    } else if (index >= 0) {
        deleteItem(index);
    }
}

QStringList StringsObject::entries() const
{
    QStringList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i)
        out << get(i);
    return out;
}

QString StringsObject::text() const
{
    QString out;
    for (int i = 0; i < count(); ++i)
        out += get(i) + QStringLiteral("\r\n");
    return out;
}

void StringsObject::setText(const QString &text)
{
    beginUpdate();
    try {
        clearItems();
        const qsizetype n = text.size();
        qsizetype p = 0;
        while (p < n) {
            const qsizetype start = p;
            while (p < n && text.at(p) != QLatin1Char('\r') && text.at(p) != QLatin1Char('\n'))
                ++p;
            insertItem(count(), text.mid(start, p - start), 0);
            if (p < n && text.at(p) == QLatin1Char('\r'))
                ++p;
            if (p < n && text.at(p) == QLatin1Char('\n'))
                ++p;
        }
    } catch (...) {
        endUpdate();
        throw;
    }
    endUpdate();
}

QString StringsObject::commaText() const
{
    return stringsToCommaText(entries());
}

void StringsObject::setCommaText(const QString &text)
{
    const QStringList parts = commaTextToStrings(text);
    beginUpdate();
    clearItems();
    for (const QString &part : parts)
        insertItem(count(), part, 0);
    endUpdate();
}

QByteArray StringsObject::textBytes() const
{
    return toServer(text());
}

void StringsObject::setTextBytes(const QByteArray &bytes)
{
    setText(fromServer(bytes));
}

void StringsObject::assign(const StringsObject &other)
{
    if (&other == this)
        return;
    beginUpdate();
    clearItems();
    for (int i = 0; i < other.count(); ++i)
        insertItem(count(), other.get(i), other.objectAt(i));
    endUpdate();
}

void StringsObject::addStrings(const StringsObject &other)
{
    // A copy first: the other list may be this one.
    const int n = other.count();
    QList<std::pair<QString, int>> items;
    items.reserve(n);
    for (int i = 0; i < n; ++i)
        items.append({other.get(i), other.objectAt(i)});
    beginUpdate();
    for (const auto &item : items)
        insertItem(count(), item.first, item.second);
    endUpdate();
}

bool StringsObject::equals(const StringsObject &other) const
{
    if (count() != other.count())
        return false;
    for (int i = 0; i < count(); ++i) {
        if (get(i) != other.get(i))
            return false;
    }
    return true;
}

void StringsObject::beginUpdate()
{
    if (FUpdateCount++ == 0)
        setUpdateState(true);
}

void StringsObject::endUpdate()
{
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0)
        setUpdateState(false);
}

void StringsObject::loadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw KorvelError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    setTextBytes(file.readAll());
}

void StringsObject::saveToFile(const QString &path) const
{
    const QByteArray bytes = textBytes();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw KorvelError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
}

// ---- StringListObject -----------------------------------------------------------------------------

void StringListObject::changing()
{
    if (updateCount() == 0 && OnChanging) {
        const auto handler = OnChanging;
        handler(this);
    }
}

void StringListObject::changed()
{
    if (updateCount() == 0 && OnChange) {
        const auto handler = OnChange;
        handler(this);
    }
}

void StringListObject::setUpdateState(bool updating)
{
    // The bracket reports as one change: changing when it opens, changed when it closes.
    if (updating) {
        if (OnChanging) {
            const auto handler = OnChanging;
            handler(this);
        }
    } else if (OnChange) {
        const auto handler = OnChange;
        handler(this);
    }
}

void StringListObject::put(int index, const QString &text)
{
    changing();
    FItems[index].text = text;
    changed();
}

void StringListObject::putObject(int index, int object)
{
    changing();
    FItems[index].object = object;
    changed();
}

void StringListObject::insertItem(int index, const QString &text, int object)
{
    changing();
    FItems.insert(index, Item{text, object});
    changed();
}

void StringListObject::deleteItem(int index)
{
    changing();
    FItems.removeAt(index);
    changed();
}

void StringListObject::clearItems()
{
    if (FItems.isEmpty())
        return;
    changing();
    FItems.clear();
    changed();
}

void StringListObject::setCapacity(int value)
{
    if (value < count())
        throw EStringListError(QStringLiteral("List capacity out of bounds (%1)").arg(value));
    FCapacity = value;
    FItems.reserve(value);
}

// ---- TMStrings ------------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMStrings)

void TMStrings::declare(TMClassBuilder<TMStrings> &c)
{
    // Reads without a list answer the empty list; writes and methods need one.
    c.property("Capacity", [](TMStrings &w) { return w.Strings() ? w.Strings()->capacity() : 0; },
               [](TMStrings &w, int v) { w.List().setCapacity(v); })
        .property("CommaText", [](TMStrings &w) { return w.Strings() ? w.Strings()->commaText() : QString(); },
                  [](TMStrings &w, const QString &v) { w.List().setCommaText(v); })
        .property("Count", [](TMStrings &w) { return w.Strings() ? w.Strings()->count() : 0; })
        .property("Text", [](TMStrings &w) { return w.Strings() ? w.Strings()->textBytes() : QByteArray(); },
                  [](TMStrings &w, const QByteArray &v) { w.List().setTextBytes(v); })
        .property("Strings", [](TMStrings &w) { return w.Strings() ? w.Strings()->textBytes() : QByteArray(); },
                  [](TMStrings &w, const QByteArray &v) { w.List().setTextBytes(v); });

    auto other = [](const TMArgs &a, int i) -> StringsObject * {
        auto *wrapper = a.WrapperAs<TMStrings>(i);
        return wrapper ? wrapper->Strings() : nullptr;
    };
    c.method("LoadFromStream", [](TMStrings &w, const TMArgs &a) { w.LoadFromStream(a.Bytes(1)); })
        .method("SaveToStream", [](TMStrings &w, const TMArgs &a) { w.SaveToStream(a.Bytes(1)); })
        .method("LoadFromBLOB", [](TMStrings &w, const TMArgs &a) { w.LoadFromBLOB(a.Int(1)); })
        .method("SaveToBLOB", [](TMStrings &w, const TMArgs &a) { w.SaveToBLOB(a.Int(1)); })
        .method("Add", [](TMStrings &w, const TMArgs &a) { return w.List().add(a.Text(1)); })
        .method("AddObject", [](TMStrings &w, const TMArgs &a) { return w.List().add(a.Text(1), a.Int(2)); })
        .method("Append", [](TMStrings &w, const TMArgs &a) { w.List().add(a.Text(1)); })
        .method("AddStrings", [other](TMStrings &w, const TMArgs &a) {
            StringsObject &list = w.List();
            if (StringsObject *from = other(a, 1))
                list.addStrings(*from);
        })
        .method("Assign", [other](TMStrings &w, const TMArgs &a) {
            StringsObject &list = w.List();
            if (StringsObject *from = other(a, 1))
                list.assign(*from);
        })
        .method("BeginUpdate", [](TMStrings &w) { w.List().beginUpdate(); })
        .method("EndUpdate", [](TMStrings &w) { w.List().endUpdate(); })
        .method("Clear", [](TMStrings &w) { w.List().clear(); })
        .method("Delete", [](TMStrings &w, const TMArgs &a) { w.List().remove(a.Int(1)); })
        .method("Equals", [other](TMStrings &w, const TMArgs &a) {
            StringsObject &list = w.List();
            StringsObject *with = other(a, 1);
            return with != nullptr && list.equals(*with);
        })
        .method("Exchange", [](TMStrings &w, const TMArgs &a) { w.List().exchange(a.Int(1), a.Int(2)); })
        .method("GetNames", [](TMStrings &w, const TMArgs &a) { return w.List().nameAt(a.Int(1)); })
        .method("GetObjects", [](TMStrings &w, const TMArgs &a) { return w.List().objectOf(a.Int(1)); })
        .method("GetStrings", [](TMStrings &w, const TMArgs &a) { return w.List().at(a.Int(1)); })
        .method("GetText", [](TMStrings &w) { return w.List().textBytes(); })
        .method("GetValues", [](TMStrings &w, const TMArgs &a) { return w.List().value(a.Text(1)); })
        .method("IndexOf", [](TMStrings &w, const TMArgs &a) { return w.List().indexOf(a.Text(1)); })
        .method("IndexOfName", [](TMStrings &w, const TMArgs &a) { return w.List().indexOfName(a.Text(1)); })
        .method("IndexOfObject", [](TMStrings &w, const TMArgs &a) { return w.List().indexOfObject(a.Int(1)); })
        .method("Insert", [](TMStrings &w, const TMArgs &a) { w.List().insert(a.Int(1), a.Text(2)); })
        .method("InsertObject",
                [](TMStrings &w, const TMArgs &a) { w.List().insert(a.Int(1), a.Text(2), a.Int(3)); })
        .method("LoadFromFile", [](TMStrings &w, const TMArgs &a) { w.List().loadFromFile(a.Text(1)); })
        .method("Move", [](TMStrings &w, const TMArgs &a) { w.List().move(a.Int(1), a.Int(2)); })
        .method("SaveToFile", [](TMStrings &w, const TMArgs &a) { w.List().saveToFile(a.Text(1)); })
        .method("SetObjects", [](TMStrings &w, const TMArgs &a) { w.List().setObjectOf(a.Int(1), a.Int(2)); })
        .method("SetStrings", [](TMStrings &w, const TMArgs &a) { w.List().setAt(a.Int(1), a.Text(2)); })
        .method("SetText", [](TMStrings &w, const TMArgs &a) { w.List().setTextBytes(a.Bytes(1)); })
        .method("SetValues", [](TMStrings &w, const TMArgs &a) { w.List().setValue(a.Text(1), a.Text(2)); });
}

TMStrings::TMStrings(TMComponent *owner) : TMComponent(owner) {}

TMStrings::TMStrings(QObject *owner, OwnListTag) : TMComponent(owner) {}

void TMStrings::AttachStrings(StringsObject *strings)
{
    SetWrappedObject(strings, Ownership::Adopted);
    BindEvents();
}

TMConnect &TMStrings::connection() const
{
    TMConnect *connection = Connection();
    if (!connection)
        throw EVentilException(QStringLiteral("The wrapper has no connection to the server"));
    return *connection;
}

void TMStrings::LoadFromStream(const QByteArray &reference)
{
    StringsObject &list = List();
    list.setTextBytes(ServerStream::read(connection(), reference));
}

void TMStrings::SaveToStream(const QByteArray &reference)
{
    StringsObject &list = List();
    ServerStream::write(connection(), reference, list.textBytes());
}

void TMStrings::LoadFromBLOB(int id)
{
    StringsObject &list = List();
    list.setTextBytes(ServerBlob::read(connection(), id));
}

void TMStrings::SaveToBLOB(int id)
{
    StringsObject &list = List();
    ServerBlob::write(connection(), id, list.textBytes());
}

// ---- TMStringList ---------------------------------------------------------------------------------

KORVEL_DEFINE_WRAPPER(TMStringList)

void TMStringList::declare(TMClassBuilder<TMStringList> &c)
{
    c.event("OnChange").event("OnChanging");
}

TMStringList::TMStringList(QObject *owner) : TMStrings(owner, OwnListTag{})
{
    SetWrappedObject(new StringListObject, Ownership::Owned);
}

void TMStringList::AttachStrings(StringsObject *strings)
{
    if (attachSubObject(*this, strings, FAttached))
        BindEvents();
}

void TMStringList::BindEvents()
{
    TMStrings::BindEvents();
    auto *list = Wrapped<StringListObject>();
    if (!list)
        return;
    const QPointer<TMStringList> self(this);
    list->OnChange = [self](StringListObject *) {
        if (self)
            self->FireEvent(QStringLiteral("OnChange"));
    };
    list->OnChanging = [self](StringListObject *) {
        if (self)
            self->FireEvent(QStringLiteral("OnChanging"));
    };
}

void registerStringWrappers()
{
    RegisterClasses<TMStringList>();
}
