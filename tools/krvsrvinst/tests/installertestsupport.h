#pragma once
// What the wizard's tests share: a program folder made from the package's files, a free port,
// and the version texts the executor answers with.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "testserver/system/testserver.h"

namespace installertest {

inline const QString packageDir()
{
    return QStringLiteral(KORVEL_SRVINST_PACKAGE);
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Copies the package's files (all of them, or those named) into folder.
inline void copyPackage(const QString &folder, const QStringList &only = {})
{
    const QDir source(packageDir());
    const QStringList files{QStringLiteral("install.xml"),
                            QStringLiteral("zqrobj.rsa"),
                            QStringLiteral("zqrobj5.xml"),
                            QStringLiteral("classes/Korvel.InstallCheck.cdl"),
                            QStringLiteral("routines/KRVInstall.inc.rsa"),
                            QStringLiteral("routines/KRVInstallDemo.rsa"),
                            QStringLiteral("routines/KRVInstallDemo.xml")};
    for (const QString &file : files) {
        if (!only.isEmpty() && !only.contains(file))
            continue;
        writeFile(QDir(folder).filePath(file), readFile(source.filePath(file)));
    }
}

// A port nothing listens on now.
inline std::uint16_t freePort()
{
    ts::TestServer probe(ts::TestServerOptions{});
    return probe.start();
}

inline const QByteArray kVersion5 = QByteArrayLiteral("Cache Objects Version 5.0.21 Cache for Linux");
inline const QByteArray kVersion4 = QByteArrayLiteral("Cache Objects Version 4.1.16 Cache for Linux");
inline const QByteArray kJobScan = QByteArrayLiteral(
    "s (P0,ix)=\"\" f  s ix=$o(^$j(ix)) q:ix=\"\"  s:$zu(67,0,ix)=2 P0=P0_ix_\":\"_$p($v(-1,ix),\"^\",6)");
inline const QByteArray kInstalledProbe = QByteArrayLiteral("s P0=$d(^rOBJ(\"%ZQRVXD\"))");
inline const QByteArray kVersionProbe = QByteArrayLiteral("s P0=$$GetVersion^%apiOBJ()");
inline const QByteArray kRun = QByteArrayLiteral("d RUN^%ZQRVXD");
inline const QByteArray kHalt = QByteArrayLiteral("d HALT^%ZQRVXD");

} // namespace installertest
