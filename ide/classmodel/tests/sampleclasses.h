#pragma once
// The sample namespace's classes, by their fixture files.

#include "testserver/system/testserver.h"

#include <QDir>
#include <QStringList>

inline QStringList sampleClassNames()
{
    QStringList names;
    const QDir dir(ts::defaultSampleDir() + QStringLiteral("/classes"));
    for (const QString &file : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        names.append(file.chopped(4));
    return names;
}
