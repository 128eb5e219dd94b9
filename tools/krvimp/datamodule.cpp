#include "tools/krvimp/datamodule.h"

#include "core/errors.h"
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
    CC->SetActive(false);
    ApplyConnectValues(*CC, values);
    CC->Authorization()->SetApplication(QStringLiteral("Korvel Projects Import Utility"));
    CC->SetActive(true);
}

void TDM::Disconnect()
{
    try {
        if (CC->Active())
            CC->SetActive(false);
    } catch (const KorvelError &) {
        // Nothing is left to tell a server that has gone.
    }
}

QString TDM::CompileOptions() const
{
    return VR->Get(QStringLiteral("CompileOptions")).toString();
}
