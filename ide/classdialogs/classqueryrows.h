#pragma once
// A class query run on the server through the object holder, its rows read into plain text
// lists: the dialogs read a few columns and keep nothing of the data set.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class TMConnect;

struct TClassQueryRows {
    QStringList Columns;     // the query's column names, in order
    QList<QStringList> Rows; // one text per column

    // The column of that name, -1 when the query has none.
    int ColumnOf(const QString &name) const { return Columns.indexOf(name); }
};

// Runs the query (the class name put into the server's form by the holder); the holder's
// errors ("Can't find compiled query '%s'", server errors) reach the caller.
TClassQueryRows RunClassQueryRows(TMConnect &connection, const QString &className, const QString &queryName,
                                  const QVariantList &args = {});
