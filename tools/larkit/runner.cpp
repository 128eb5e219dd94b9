#include "tools/larkit/runner.h"

#include "tools/larkit/datamodule.h"
#include "tools/larkit/openform.h"

#include "core/mconnect.h"
#include "core/prompts.h"
#include "ide/connection/conform.h"
#include "ide/connection/connectvalues.h"

#include <QApplication>

int RunnerMain(TRunnerEnvironment &environment)
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Korvel Runner"));
    TOpenForm chooser;
    TConForm conForm(nullptr, environment.SettingsFile);

    std::unique_ptr<TDM> dm;
    const auto ask = [&](TConnectValues &values) {
        return environment.AskConnection ? environment.AskConnection(values) : AskConnectValues(conForm, values);
    };
    const auto connect = [&dm](const TConnectValues &values) {
        dm = std::make_unique<TDM>();
        try {
            dm->Connect(values);
        } catch (...) {
            if (!ShowKnownError(std::current_exception()))
                throw;
        }
        return dm->CC->Active();
    };
    switch (ConnectAttempts(MaxRunnerConnectAttempts, ask, connect)) {
    case coCancelled: return RunnerCancelled;
    case coFailed: return RunnerFailed;
    case coConnected: break;
    }
    // The values were good; the connection opens again only while a list is read.
    dm->Disconnect();

    TForm1 window(*dm, chooser, environment.Launcher ? environment.Launcher : TEngineLauncher(LaunchEngine));
    if (environment.RunWindow) {
        environment.RunWindow(window);
    } else {
        window.show();
        QApplication::exec();
    }
    return RunnerOk;
}
