#pragma once
// What the report engine needs of a data set: a forward cursor with a first record and an end
// test, field values as display texts, a null test, blob contents, bookmarks for ranges that start
// or end at the record the data set stands on, and the field names for a field list. The host
// binds its own data sets through this interface; the engine never sees their classes.

#include <QByteArray>
#include <QString>
#include <QStringList>

class TfrDataSource {
public:
    virtual ~TfrDataSource() = default;

    // Before a report uses the data set, and when it is done with it.
    virtual void Init() = 0;
    virtual void Finish() = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    virtual bool Eof() = 0;

    virtual bool HasField(const QString &name) const = 0;
    // The text the field shows; the empty text for an unknown field.
    virtual QString DisplayText(const QString &field) const = 0;
    virtual bool IsNull(const QString &field) const = 0;
    virtual bool IsBlob(const QString &field) const = 0;
    virtual QByteArray BlobData(const QString &field) const = 0;
    // Fills the list; false with the reason in *error when the data set could not say.
    virtual bool GetFieldNames(QStringList &names, QString *error) const = 0;

    // Bookmarks are opaque texts; the empty text holds no bookmark.
    virtual QString GetBookmark() = 0;
    virtual void GotoBookmark(const QString &bookmark) = 0;
    virtual void FreeBookmark(const QString &bookmark) = 0;
    virtual bool BookmarksEqual(const QString &a, const QString &b) = 0;
};
