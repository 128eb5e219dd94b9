#include "ide/shell/datamodule.h"

#include "ide/shell/settingstable.h"

#include "core/cachelist.h"
#include "core/classnames.h"
#include "core/dataset/field.h"
#include "core/listquery.h"
#include "core/listquerytarget.h"
#include "core/mconnect.h"
#include "core/objectholder.h"
#include "core/prompts.h"
#include "core/servertext.h"
#include "core/vregistry.h"

namespace datamodule_p {
namespace {

// Delphi's Format with one string argument: "%s" takes the text, "%%" is a percent sign.
QString formatOne(const QString &format, const QString &text)
{
    QString result;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar next = format.at(i + 1);
            if (next == QLatin1Char('s') || next == QLatin1Char('S')) {
                result += text;
                ++i;
                continue;
            }
            if (next == QLatin1Char('%')) {
                result += c;
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

bool containsIgnoringCase(const QStringList &list, const QString &text)
{
    for (const QString &item : list) {
        if (item.compare(text, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace
} // namespace datamodule_p

QByteArray DebugEventSubscription()
{
    return QByteArrayLiteral("d SubsMsgs^%ZQRTLK(\"DEBUGEVENT\",1,0,\"OnMsgCallBack^%ZQRTLK\")");
}

TDM::TDM(QObject *parent, const QString &settingsFile) : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    CC = new TMConnect(this);
    CC->setObjectName(QStringLiteral("CC"));
    CC->SetRaiseBreakFlowError(true);
    CC->SetStoreSession(false);
    CC->SetNameSpace(QStringLiteral("%SYS"));
    CC->SetServerPort(0);
    CC->SetTimeOut(100);
    CC->Authorization()->SetActive(false);
    CC->OnServerEvent = [this](TMConnect *, const QByteArray &name, const QByteArray &params) {
        CCServerEvent(name, params);
    };
    CC->OnTerminalOutput = [this](TMConnect *, const QByteArray &value) { CCTerminalOutput(value); };

    CLQ = new TMListQuery;
    PrepareClassQueryList(*CLQ, CC);
    FQueryTarget = std::make_unique<ListQueryTarget>(*CLQ);

    COH = new TMObjectHolder(this);
    COH->setObjectName(QStringLiteral("COH"));
    COH->SetCacheConnect(CC);
    COH->SetCacheListQuery(FQueryTarget.get());

    VR = new TVRegistry(this);
    VR->setObjectName(QStringLiteral("VR"));
    if (!settingsFile.isEmpty())
        VR->setSettingsFile(settingsFile);
    DeclareDeveloperSettings(*VR);
    VR->Loaded();
}

TDM::~TDM()
{
    COH->SetCacheListQuery(nullptr);
    delete CLQ;
}

void TDM::subscribe()
{
    CC->Execute(DebugEventSubscription());
}

void TDM::Connect(const TConnectValues &values)
{
    VR->setRootKey(DeveloperSettingsRootKey());
    CC->SetActive(false);
    ApplyConnectValues(*CC, values);
    activate(values.UserName, values.Password);
}

void TDM::activate(const QString &userName, const QString &password)
{
    TMAuthorization *login = CC->Authorization();
    login->SetUserName(userName);
    login->SetPassword(password);
    login->SetApplication(QStringLiteral("Developer"));
    login->SetActive(true);
    FServerVersion = -1;
    CC->SetActive(true);
    if (CC->Active())
        subscribe();
}

bool TDM::ReconnectServer(const TConnectValues &values)
{
    const QString address = CC->ServerAddress();
    const QString host = CC->Host();
    const int port = CC->ServerPort();
    const QString nameSpace = CC->NameSpace();
    const int timeOutMs = CC->TimeOut();
    const QString user = CC->Authorization()->UserName();
    const QString password = CC->Authorization()->Password();
    try {
        Connect(values);
        return true;
    } catch (const KorvelError &e) {
        userPrompts()->message(e.message(), mtCustom, mbOK, QString());
    }
    CC->SetActive(false);
    CC->SetServerAddress(address);
    CC->SetHost(host);
    CC->SetServerPort(port);
    CC->SetNameSpace(nameSpace);
    CC->setTimeOutMs(timeOutMs);
    activate(user, password);
    return false;
}

void TDM::CCTerminalOutput(const QByteArray &value)
{
    if (FOutput && !value.isEmpty())
        FOutput->AppendTerminalOutput(fromServer(value));
}

void TDM::CCServerEvent(const QByteArray &eventName, const QByteArray &eventParams)
{
    if (eventName != "DEBUGEVENT" || !FOutput)
        return;
    FOutput->ShowOutputWindow(true);
    FOutput->ShowOutputTab(otEventLog);
    const TCacheList list(eventParams);
    FOutput->AddEventLogRow(fromServer(list.GetPiece(1)), fromServer(list.GetPiece(2)), fromServer(list.GetPiece(3)));
}

void TDM::CacheServerVersion()
{
    FServerVersion = CC->ServerVersion();
}

int TDM::ServerVersion()
{
    if (FServerVersion < 0)
        CacheServerVersion();
    return FServerVersion;
}

void TDM::ShowClassProgress(const QString &format, const QString &text, int percent)
{
    if (!FStatus)
        return;
    FStatus->SetStatusText(datamodule_p::formatOne(format, text));
    FStatus->SetProgress(percent);
}

void TDM::CollectDerivedClasses(QStringList &list, const QString &className)
{
    struct Row {
        QString name;
        QString mapped;
        QStringList supers; // mapped to the server's naming
    };
    const int version = ServerVersion();
    COH->RunClassQuery(QStringLiteral("%ClassDefinition"), QStringLiteral("ClassInfo"));
    std::vector<Row> rows;
    while (!CLQ->Eof()) {
        Row row;
        row.name = CLQ->Fields().Fields(0)->AsString();
        row.mapped = ClassNameForServer(row.name, version);
        const QString supers = CLQ->FieldCount() > 1 ? CLQ->Fields().Fields(1)->AsString() : QString();
        for (const QString &super : supers.split(QLatin1Char(','), Qt::SkipEmptyParts))
            row.supers.append(ClassNameForServer(super.trimmed(), version));
        rows.push_back(std::move(row));
        CLQ->Next();
    }
    CLQ->Close();

    list.clear();
    for (const Row &row : rows) {
        if (row.name == className)
            list.append(row.name);
        for (const QString &super : row.supers) {
            if (super == className && !list.contains(row.mapped))
                list.append(row.mapped);
        }
    }
    // Classes further down the chain, whatever order the rows come in.
    for (bool added = true; added;) {
        added = false;
        for (const Row &row : rows) {
            if (datamodule_p::containsIgnoringCase(list, row.mapped))
                continue;
            for (const QString &super : row.supers) {
                if (datamodule_p::containsIgnoringCase(list, super)) {
                    list.append(row.mapped);
                    added = true;
                    break;
                }
            }
        }
    }
}
