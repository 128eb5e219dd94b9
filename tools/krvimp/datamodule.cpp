#include "tools/krvimp/datamodule.h"

#include "core/mconnect.h"
#include "core/vregistry.h"

TDM::TDM(QObject *parent, const QString &settingsFile) : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    CC = new TMConnect(this);
    CC->setObjectName(QStringLiteral("CC"));
    // Every value that matters is overwritten before connecting.
    CC->SetNameSpace(QStringLiteral("%SYS"));
    CC->SetServerPort(0);
    CC->SetTimeOut(100);
    CC->SetStoreSession(false);
    CC->Authorization()->SetActive(false);

    VR = new TVRegistry(this);
    VR->setObjectName(QStringLiteral("VR"));
    if (!settingsFile.isEmpty())
        VR->setSettingsFile(settingsFile);
    VR->setRootKey(SettingsRootKey());
    VR->AddEntry(QStringLiteral("CompileOptions"), QString(), QStringLiteral("u"), etString);
    VR->Loaded();
}

TDM::~TDM() = default;

QString TDM::SettingsRootKey()
{
    return QStringLiteral("Software\\Dravex\\Korvel Developer");
}

void TDM::Connect(const TConnectValues &values)
{
    OpenConnection(*CC, values, QStringLiteral("Korvel Projects Import Utility"));
}

void TDM::Disconnect()
{
    CloseConnection(*CC);
}

QString TDM::CompileOptions() const
{
    return VR->Get(QStringLiteral("CompileOptions")).toString();
}
