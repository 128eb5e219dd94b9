#include "ide/connection/connectvalues.h"

#include "core/aliases.h"
#include "core/errors.h"
#include "core/mconnect.h"
#include "ide/connection/conform.h"

TConnectValues ConnectValuesOf(const TConForm &dialog)
{
    return TConnectValues{dialog.Address,  dialog.Host,     dialog.Port,    dialog.Namespace,
                          dialog.TimeOut,  dialog.UserName, dialog.Password};
}

bool AskConnectValues(TConForm &dialog, TConnectValues &values)
{
    if (dialog.exec() != QDialog::Accepted)
        return false;
    values = ConnectValuesOf(dialog);
    return true;
}

void ApplyConnectValues(TMConnect &connection, const TConnectValues &values)
{
    connection.SetServerAddress(values.Address);
    connection.SetHost(values.Host);
    bool ok = false;
    const int port = values.Port.trimmed().toInt(&ok);
    connection.SetServerPort(ok ? port : DefaultServerPort);
    connection.SetNameSpace(values.Namespace);
    // The connection keeps at most 100 minutes and ignores 0 or less.
    const int minutes = values.TimeOut.trimmed().toInt(&ok);
    connection.SetTimeOut(ok ? minutes : DefaultTimeOutMinutes);
    TMAuthorization *login = connection.Authorization();
    login->SetUserName(values.UserName);
    login->SetPassword(values.Password);
    login->SetActive(true);
}

void OpenConnection(TMConnect &connection, const TConnectValues &values, const QString &application)
{
    connection.SetActive(false);
    ApplyConnectValues(connection, values);
    connection.Authorization()->SetApplication(application);
    connection.SetActive(true);
}

void CloseConnection(TMConnect &connection)
{
    try {
        if (connection.Active())
            connection.SetActive(false);
    } catch (const KorvelError &) {
        // Nothing is left to tell a server that has gone.
    }
}

TConnectOutcome ConnectAttempts(int attempts, const std::function<bool(TConnectValues &values)> &ask,
                                const std::function<bool(const TConnectValues &values)> &connect)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        TConnectValues values;
        if (!ask(values))
            return coCancelled;
        if (connect(values))
            return coConnected;
    }
    return coFailed;
}
