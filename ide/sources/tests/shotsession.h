#pragma once
// The start of the screenshot programs: the application object, the sample namespace on an
// in-process test server and a connection to its USER namespace, closed and stopped when the
// program ends.

#include "core/mconnect.h"
#include "testserver/system/testserver.h"

#include <QApplication>

namespace shots {

class SampleSession {
    static ts::TestServerOptions options()
    {
        ts::TestServerOptions o;
        o.sample = true;
        return o;
    }
    QApplication FApp;
    ts::TestServer FServer;

public:
    SampleSession(int &argc, char **argv) : FApp(argc, argv), FServer(options())
    {
        connection.SetServerAddress(QStringLiteral("127.0.0.1"));
        connection.SetServerPort(FServer.start());
        connection.SetNameSpace(QStringLiteral("USER"));
        connection.SetActive(true);
    }
    ~SampleSession()
    {
        connection.SetActive(false);
        FServer.stop();
    }
    SampleSession(const SampleSession &) = delete;
    SampleSession &operator=(const SampleSession &) = delete;

    TMConnect connection;
};

} // namespace shots
