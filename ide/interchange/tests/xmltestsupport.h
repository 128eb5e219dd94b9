#pragma once
// Shared by the XML interchange tests: golden files beside the tests, and an in-process test
// server with a connection to it (two of them make a source and an empty target).

#include "core/errors.h"
#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "core/tests/server/fixture.h"
#include "testserver/system/testserver.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace xmltest {

inline QString goldenPath(const char *name)
{
    return QString::fromUtf8(KORVEL_SOURCE_ROOT) + QStringLiteral("/ide/interchange/tests/xml/") + QString::fromLatin1(name);
}

// Compares the bytes with the golden file. With KORVEL_UPDATE_GOLDEN set the file is written
// instead (and the test still compares, so a first run shows what was written).
inline void expectGolden(const char *name, const QByteArray &bytes)
{
    const QString path = goldenPath(name);
    if (qEnvironmentVariableIsSet("KORVEL_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << "missing golden file " << path.toStdString();
    const QByteArray golden = in.readAll();
    EXPECT_EQ(bytes.toStdString(), golden.toStdString()) << "differs from " << name;
}

// One in-process server with a connection in the USER namespace.
struct ServerUnderTest : servertest::ServerClient {
    using servertest::ServerClient::ServerClient;

    TMConnect *c() { return connection.get(); }
    QByteArray eval(const QByteArray &expression) { return connection->Eval(expression); }
    int job() const { return connection->Job().toInt(); }
    std::vector<QByteArray> sent() { return server->protocol().transcript().received(job()); }
    void clearSent() { server->protocol().transcript().clear(); }

    // Every defined node at or below the global as "reference=value" lines, in collation order
    // ($D 10 nodes contribute nothing), walked by the server's $QUERY.
    QStringList dump(const QByteArray &global)
    {
        QStringList out;
        if (eval("$D(" + global + ")") == "1" || eval("$D(" + global + ")") == "11")
            out << fromServer(global) + QLatin1Char('=') + fromServer(eval(global));
        QByteArray ref = global;
        const QByteArray stem = global.endsWith(')') ? global.chopped(1) : global;
        for (;;) {
            ref = eval("$Q(" + ref + ")");
            if (ref.isEmpty() || !ref.startsWith(stem))
                break;
            out << fromServer(ref) + QLatin1Char('=') + fromServer(eval(ref));
        }
        return out;
    }
};

} // namespace xmltest
