#pragma once
// TMObjectHolder runs a class query on the server and leaves its rows in a list query: it opens
// the compiled query by id to learn its row specification, builds one string column per item,
// writes the Select text that calls the server's query routine, and opens the list query on its
// first row. The development environment's data module owns one holder wired to its connection
// and list query; pickers and dialogs use it to list classes, indices, CSP applications, files.
//
// Nothing is cached between calls: every call opens the compiled query (and, for "Extent", the
// EXTENTQUERYSPEC parameter) anew in the server local MOREFTEMP, which keeps the last opened
// object afterwards.

#include "core/memberrecords.h"
#include "core/mconnect.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

class TMObjectHolder;

// What the holder needs of its list query. The list query implements it; the holder neither
// creates nor owns it.
class IClassQueryTarget {
public:
    virtual ~IClassQueryTarget() = default;
    virtual bool isQueryActive() const = 0;
    // Closing drops the rows; opening runs the Select text and loads every row it sends.
    virtual void setQueryActive(bool active) = 0;
    virtual void clearFieldDefinitions() = 0;
    virtual void addStringFieldDefinition(const QString &name) = 0;
    virtual void setSelectQueryText(const QString &text) = 0;
    virtual void moveToFirstRow() = 0;
};

// The server local that holds the compiled query or parameter object being read.
QString MOREFTEMP();

// A text cut as comma text: leading blanks (control characters and spaces) are skipped; an item
// is a double-quoted text (a doubled quote stands for one quote) or the characters up to the
// next blank or comma; after an item, blanks, one comma and the blanks after it are skipped. Two
// commas in a row give an empty item, a trailing comma none.
QStringList SplitCommaText(const QString &text);

// One class the holder works on, with the query and parameter records it read from the server.
class TMObject {
public:
    explicit TMObject(TMObjectHolder *holder);
    TMObject(const TMObject &) = delete;
    TMObject &operator=(const TMObject &) = delete;

    QString ClassName() const { return FClassName; }
    // A different name frees the records read for the old one.
    void SetClassName(const QString &name);

    TMConnect *CacheConnect() const { return FConnection; }
    IClassQueryTarget *CacheListQuery() const { return FListQuery; }

    // Runs the query into the list query (see TMObjectHolder::RunClassQuery). A query the
    // server does not have raises EDravexUserError "Can't find compiled query '%s'" and leaves
    // the list query untouched.
    void RunClassQuery(const QString &queryName, const QVariantList &args);

    // The compiled query of that name: a record already read (exact name), else opened on the
    // server and kept. None when the server has no such query. The pointer stays valid until
    // the records are freed (SetClassName with another name, or the object's end).
    const TCacheQuery *FindCompiledQuery(const QString &queryName);
    // The class parameter of that name, the same way (Name, ClassName and Default are read).
    const TCacheParameter *FindParameter(const QString &parameterName);
    int IndexOfQuery(const QString &queryName) const;
    int IndexOfParameter(const QString &parameterName) const;

    // The Select text that runs the query through the server's query routine.
    QString RunQueryCode(const QString &queryName, const QVariantList &args);
    // The arguments as ObjectScript expressions separated by commas: numbers and booleans
    // unquoted ("." as the decimal point whatever the locale), texts, characters and other
    // values with a text quoted with their double quotes doubled, a QObject by its class name
    // in quotes. Values without a text form (pointers, a null object) are left out.
    static QString QueryArgs(const QVariantList &args);

    const std::vector<std::unique_ptr<TCacheQuery>> &Queries() const { return FQueries; }
    const std::vector<std::unique_ptr<TCacheParameter>> &Parameters() const { return FParameters; }
    bool RecordsRead() const { return FRecordsRead; }

private:
    TMConnect &connection() const;
    void freeRecords();

    QString FClassName;
    QPointer<TMConnect> FConnection;
    IClassQueryTarget *FListQuery = nullptr;
    std::vector<std::unique_ptr<TCacheQuery>> FQueries;
    std::vector<std::unique_ptr<TCacheParameter>> FParameters;
    bool FRecordsRead = false;
};

// The holder's objects; between calls it is empty.
class TMObjects {
public:
    explicit TMObjects(TMObjectHolder *holder) : FHolder(holder) {}
    TMObjects(const TMObjects &) = delete;
    TMObjects &operator=(const TMObjects &) = delete;

    TMObjectHolder *Holder() const { return FHolder; }
    // A new object with the holder's connection and list query.
    TMObject *Add();
    int Count() const { return int(FItems.size()); }
    TMObject *GetItem(int index) const;
    bool Remove(TMObject *object);
    void Clear() { FItems.clear(); }

private:
    TMObjectHolder *FHolder;
    std::vector<std::unique_ptr<TMObject>> FItems;
};

class TMObjectHolder : public QObject {
    Q_OBJECT
public:
    explicit TMObjectHolder(QObject *owner = nullptr);
    ~TMObjectHolder() override;

    // Not owned. The connection is watched: once it is destroyed the holder sees none.
    TMConnect *CacheConnect() const { return FCacheConnect; }
    void SetCacheConnect(TMConnect *connection) { FCacheConnect = connection; }
    // Not owned; whoever frees the list query first clears it here.
    IClassQueryTarget *CacheListQuery() const { return FCacheListQuery; }
    void SetCacheListQuery(IClassQueryTarget *listQuery) { FCacheListQuery = listQuery; }

    TMObjects &Objects() { return FObjects; }

    // Runs the class query of the class and leaves CacheListQuery open on the first of its
    // rows, one string column per column of the query. The caller reads the rows and closes the
    // list query. Without a connection or a list query it raises ECacheObjectError before
    // anything is sent; server and list-query errors reach the caller unchanged.
    void RunClassQuery(const QString &className, const QString &queryName, const QVariantList &args = {});

private:
    QPointer<TMConnect> FCacheConnect;
    IClassQueryTarget *FCacheListQuery = nullptr;
    TMObjects FObjects{this};
};
