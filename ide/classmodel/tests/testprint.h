#pragma once
// Readable failure messages for Qt values in this binary's tests.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>
#include <string>

// Long values are cut, so a failure on a large text stays readable.
inline std::string shownText(const QString &text)
{
    const qsizetype limit = 200;
    return text.size() <= limit ? text.toStdString()
                                : text.left(limit).toStdString() + "...(" + std::to_string(text.size()) + " chars)";
}

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << shownText(text) << '"'; }
inline void PrintTo(const QByteArray &bytes, std::ostream *os) { *os << '"' << shownText(QString::fromLatin1(bytes)) << '"'; }
inline void PrintTo(const QStringList &lines, std::ostream *os)
{
    *os << '[';
    for (qsizetype i = 0; i < lines.size(); ++i)
        *os << (i ? ", " : "") << '"' << shownText(lines.at(i)) << '"';
    *os << ']';
}
