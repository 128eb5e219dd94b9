#pragma once
// Small helpers shared by the project storage and the project transfer files: server texts
// built from names that may come from files or users.

#include "core/helpers.h"
#include "core/servertext.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace projectserver {

// The body of an ObjectScript string literal for the text: server bytes, double quotes doubled.
inline QByteArray quoted(const QString &text) { return doubleQuotes(toServer(text)); }

// True when the answer is an optionally signed run of decimal digits that fits 64 bits.
inline bool isInteger(const QByteArray &text, qint64 *value)
{
    if (text.isEmpty())
        return false;
    qsizetype i = (text.at(0) == '-' || text.at(0) == '+') ? 1 : 0;
    if (i == text.size())
        return false;
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text.at(j) < '0' || text.at(j) > '9')
            return false;
    }
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

// The answer as a 32-bit integer, or fallback when it is not one.
inline qint32 toInt32(const QByteArray &text, qint32 fallback)
{
    qint64 v = 0;
    if (!isInteger(text, &v) || v < INT32_MIN || v > INT32_MAX)
        return fallback;
    return qint32(v);
}

} // namespace projectserver
