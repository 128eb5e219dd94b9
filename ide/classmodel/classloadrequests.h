#pragma once
// The request patterns of the class and storage loaders. Command texts are built from templates
// whose %s and %d take the arguments in order and whose %% is one percent sign, so every text
// sent is exactly the template with its values in place.
//
// An item list is read in one of two ways: "set, then read" executes a line that sets MITEMINFO
// to a $LIST of object properties and then evaluates MITEMINFO; "read directly" evaluates the
// $LIST expression itself. Items are read as text, integer (0 when not a number) or flag (any
// integer but 0).

#include "core/cachelist.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <initializer_list>

class TMConnect;

namespace classload {

// The template with each %s or %d replaced by the next argument and %% by "%". Arguments run out
// as empty texts; a template is ours, so surplus arguments are a programming error and ignored.
QByteArray fill(QByteArrayView tmpl, std::initializer_list<QByteArray> args);
// An item-list or selecting template whose first %s is `first` and every further %s is `rest`;
// each %d takes the next number.
QByteArray fillLocals(QByteArrayView tmpl, const QByteArray &first, const QByteArray &rest,
                      std::initializer_list<int> numbers = {});
QByteArray num(qint64 n);

// Kills the locals of a load or save that failed half-way, so that no server objects are left open
// in them. The connection may itself be what failed; a kill that fails too changes nothing.
void killQuietly(TMConnect &connection, std::initializer_list<QByteArray> locals);
// Percent done, rounded to the nearest integer with halves to the even neighbour.
int percentOf(int done, int total);

// One decoded item list.
class Items {
public:
    explicit Items(const QByteArray &data) : FList(data) {}
    QString text(int index) const;
    int integer(int index) const;
    bool flag(int index) const { return integer(index) != 0; }
    int count(int index) const { return qMax(0, integer(index)); }
    int size() const { return FList.Count(); }

private:
    TCacheList FList;
};

class Requests {
public:
    explicit Requests(TMConnect &connection) : FConnection(connection) {}
    TMConnect &connection() const { return FConnection; }

    void execute(const QByteArray &line);
    QByteArray eval(const QByteArray &expression);
    // Executes the line that sets MITEMINFO, then reads MITEMINFO.
    Items setThenRead(const QByteArray &setLine);
    Items readDirectly(const QByteArray &expression);
    // The "name=value" lines of a member's parameter array, key by key, through the member's
    // path from the class local (V.Properties.GetAt(3) ...).
    QStringList parameterLines(const QByteArray &memberPath);
    // The whole text of a stream property (Content, Implementation) of the object in `local`:
    // its size is taken into TempStream and the stream rewound, then reads run until the size
    // is reached or a read answers nothing. A size of 0 (or no number) sends no read.
    QString readStream(const QByteArray &local, const QByteArray &property);

private:
    TMConnect &FConnection;
};

} // namespace classload
