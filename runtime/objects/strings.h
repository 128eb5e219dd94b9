#pragma once
// String lists the server works on: the items of a list box, the lines of a memo, file names of a
// dialog, or a free list of its own.
//
// StringsObject is the list as the wrappers see it: entries of text with an integer object slot.
// A control offers its own strings by implementing the few virtual operations over its widget
// (items of a QListWidget, lines of a QPlainTextEdit ...); StringListObject is the plain list.
// Everything else (text, comma text, names and values, search, move) is built on those operations.
//
// TMStrings is the sub-wrapper a control attaches to its strings; TMStringList is the free list the
// server creates by name. Both move their whole text to and from a server stream object in chunks
// of 16384 bytes through two server variables, and to and from a ^BLOB.

#include "runtime/objects/mcomponent.h"
#include "runtime/objects/serverstream.h"

#include "core/errors.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// An index outside the list, and similar misuse.
class EStringListError : public KorvelError {
public:
    using KorvelError::KorvelError;
};

// ---- Comma text -----------------------------------------------------------------------------------

// The entries as comma text: an entry holding a blank, a control character, a comma or a double
// quote is quoted (quotes doubled); a list of one empty entry is "".
QString stringsToCommaText(const QStringList &entries);
// Comma text split: commas and blanks separate, double quotes group (a doubled quote is one);
// a comma at the very end adds an empty entry.
QStringList commaTextToStrings(const QString &text);

// ---- The list -------------------------------------------------------------------------------------

class StringsObject : public QObject {
public:
    explicit StringsObject(QObject *parent = nullptr) : QObject(parent) {}

    // ---- What an implementation provides (indexes are checked before these run) ------------------
    virtual int count() const = 0;
    virtual QString get(int index) const = 0;
    virtual int objectAt(int index) const = 0;
    virtual void put(int index, const QString &text) = 0;
    virtual void putObject(int index, int object) = 0;
    // index == count() appends.
    virtual void insertItem(int index, const QString &text, int object) = 0;
    virtual void deleteItem(int index) = 0;
    virtual void clearItems() = 0;
    virtual int capacity() const { return count(); }
    virtual void setCapacity(int) {}
    // Called when the outermost update bracket opens (true) and closes (false).
    virtual void setUpdateState(bool) {}

    // ---- Built on them (raising EStringListError for a bad index) ---------------------------------
    int add(const QString &text, int object = 0);
    void insert(int index, const QString &text, int object = 0);
    void remove(int index);
    void clear();
    QString at(int index) const;
    void setAt(int index, const QString &text);
    int objectOf(int index) const;
    void setObjectOf(int index, int object);
    void exchange(int index1, int index2);
    void move(int from, int to);

    // Without regard to letter case, as the list compares; -1 when absent.
    int indexOf(const QString &text) const;
    int indexOfName(const QString &name) const;
    int indexOfObject(int object) const;
    // The text before the first "=" (empty when there is none).
    QString nameAt(int index) const;
    QString value(const QString &name) const;
    // Sets "name=value", adds it when absent, removes the entry when the value is empty.
    void setValue(const QString &name, const QString &value);

    QStringList entries() const;
    // Every entry followed by CR LF.
    QString text() const;
    // Splits at CR, LF or CR LF; a final line break adds no entry.
    void setText(const QString &text);
    QString commaText() const;
    void setCommaText(const QString &text);
    // Server bytes (one byte per character) of text(), and back.
    QByteArray textBytes() const;
    void setTextBytes(const QByteArray &bytes);

    void assign(const StringsObject &other);
    void addStrings(const StringsObject &other);
    bool equals(const StringsObject &other) const;

    void beginUpdate();
    void endUpdate();
    int updateCount() const { return FUpdateCount; }

    // Local text files, one byte per character; the path is used exactly as given.
    void loadFromFile(const QString &path);
    void saveToFile(const QString &path) const;

protected:
    void checkIndex(int index, int limit) const;

private:
    int FUpdateCount = 0;
};

// The plain list, with change notifications (none while an update bracket is open; the bracket
// itself reports one changing when it opens and one change when it closes).
class StringListObject : public StringsObject {
public:
    explicit StringListObject(QObject *parent = nullptr) : StringsObject(parent) {}

    int count() const override { return int(FItems.size()); }
    QString get(int index) const override { return FItems.at(index).text; }
    int objectAt(int index) const override { return FItems.at(index).object; }
    void put(int index, const QString &text) override;
    void putObject(int index, int object) override;
    void insertItem(int index, const QString &text, int object) override;
    void deleteItem(int index) override;
    void clearItems() override;
    int capacity() const override { return qMax(FCapacity, count()); }
    void setCapacity(int value) override;
    void setUpdateState(bool updating) override;

    std::function<void(StringListObject *sender)> OnChange;
    std::function<void(StringListObject *sender)> OnChanging;

private:
    struct Item {
        QString text;
        int object = 0;
    };
    void changing();
    void changed();

    QList<Item> FItems;
    int FCapacity = 0;
};

// ---- Wrappers -------------------------------------------------------------------------------------

class TMStrings : public TMComponent {
    KORVEL_WRAPPER(TMStrings, TMComponent)
public:
    // Made by the owner whose control holds the strings; the server cannot create a bare one by
    // name, since it would have no list to work on.
    explicit TMStrings(TMComponent *owner);

    StringsObject *Strings() const { return Wrapped<StringsObject>(); }
    // Points the wrapper at the list (never owned) and binds the events again.
    virtual void AttachStrings(StringsObject *strings);

    // The list, or EVentilException while none is attached.
    StringsObject &List() const { return WrappedRef<StringsObject>(); }

    // Server stream objects, named by reference number ("12" or "12@Class").
    void LoadFromStream(const QByteArray &reference);
    void SaveToStream(const QByteArray &reference);
    void LoadFromBLOB(int id);
    void SaveToBLOB(int id);

    // The chunk size of the stream transfers, both ways.
    static constexpr int ChunkSize = ServerStream::ChunkSize;

protected:
    struct OwnListTag {};
    // For descendants that bring a list of their own.
    TMStrings(QObject *owner, OwnListTag);

private:
    TMConnect &connection() const;
};

class TMStringList : public TMStrings {
    KORVEL_WRAPPER(TMStringList, TMStrings)
public:
    explicit TMStringList(QObject *owner);

    bool IsAttached() const { return FAttached; }
    // The attach rule: the first attach frees the own list; later ones only re-point.
    void AttachStrings(StringsObject *strings) override;
    // Hooks the change notifications of the list held now (a StringListObject).
    void BindEvents() override;

private:
    bool FAttached = false;
};

void registerStringWrappers();
