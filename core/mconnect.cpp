#include "core/mconnect.h"

#include "core/cachelist.h"
#include "core/prompts.h"
#include "core/servertext.h"

#include <charconv>

namespace {

const QString kComponentCaption = QStringLiteral("Cache Connect component");

// Cuts a handshake reply at ":"; the empty text has no pieces.
QByteArrayList pieces(const QByteArray &text)
{
    return text.isEmpty() ? QByteArrayList() : text.split(':');
}

} // namespace

QString ConnectErrorMessage(TConnectError code)
{
    switch (code) {
    case ceNoJob: return QStringLiteral("Can't create new job.");
    case ceBadFormat: return QStringLiteral("Not compatible server data format.");
    case ceNotConnected: return QStringLiteral("Connect does not exist.");
    case ceCannotChangeProperty: return QStringLiteral("Can't change property.");
    case ceInvalidType: return QStringLiteral("Invalid command type.");
    case ceNoServerLicense: return QStringLiteral("No InterSystems license.");
    case ceNoSession: return QStringLiteral("Can't create session.");
    case ceSocketNotConnected: return QStringLiteral("Socket is not connected.");
    case ceDataNotSended: return QStringLiteral("Socket data not sent.");
    case ceUnknown: return QStringLiteral("Unknown error.");
    }
    return QStringLiteral("Unknown error.");
}

QString WinSockErrorText(int code)
{
    switch (code) {
    case 10004: return QStringLiteral("Interrupted function call.");
    case 10013: return QStringLiteral("Permission denied.");
    case 10014: return QStringLiteral("Bad address.");
    case 10022: return QStringLiteral("Invalid argument.");
    case 10024: return QStringLiteral("Too many open files.");
    case 10035: return QStringLiteral("Resource temporarily unavailable.");
    case 10036: return QStringLiteral("Operation now in progress.");
    case 10037: return QStringLiteral("Operation already in progress.");
    case 10038: return QStringLiteral("Socket operation on non-socket.");
    case 10039: return QStringLiteral("Destination address required.");
    case 10040: return QStringLiteral("Message too long.");
    case 10041: return QStringLiteral("Protocol wrong type for socket.");
    case 10042: return QStringLiteral("Bad protocol option.");
    case 10043: return QStringLiteral("Protocol not supported.");
    case 10044: return QStringLiteral("Socket type not supported.");
    case 10045: return QStringLiteral("Operation not supported.");
    case 10046: return QStringLiteral("Protocol family not supported.");
    case 10047: return QStringLiteral("Address family not supported by protocol family.");
    case 10048: return QStringLiteral("Address already in use.");
    case 10049: return QStringLiteral("Cannot assign requested address.");
    case 10050: return QStringLiteral("Network is down.");
    case 10051: return QStringLiteral("Network is unreachable.");
    case 10052: return QStringLiteral("Network dropped connection on reset.");
    case 10053: return QStringLiteral("Software caused connection abort.");
    case 10054: return QStringLiteral("Connection reset by peer.");
    case 10055: return QStringLiteral("No buffer space available.");
    case 10056: return QStringLiteral("Socket is already connected.");
    case 10057: return QStringLiteral("Socket is not connected.");
    case 10058: return QStringLiteral("Cannot send after socket shutdown.");
    case 10060: return QStringLiteral("Connection timed out.");
    case 10061:
        return QStringLiteral("Connection refused. Can't establish connection with database.\r"
                              "Check if Cache' or %ZQRVXD server is running.");
    case 10064: return QStringLiteral("Host is down.");
    case 10065: return QStringLiteral("No route to host.");
    case 10067: return QStringLiteral("Too many processes.");
    case 10091: return QStringLiteral("Network subsystem is unavailable.");
    case 10092: return QStringLiteral("WINSOCK.DLL version out of range.");
    case 11001: return QStringLiteral("Host not found.");
    case 11002: return QStringLiteral("Non-authoritative host not found.");
    default: return QStringLiteral("Unknown error code.");
    }
}

EMConnectError::EMConnectError(TConnectError code) : KorvelError(ConnectErrorMessage(code)), FErrorCode(code) {}

EMConnectError::EMConnectError(const QString &message, std::optional<TConnectError> code)
    : KorvelError(message), FErrorCode(code)
{
}

// ---------------------------------------------------------------------------------------------

TMConnect::TMConnect(QObject *parent) : QObject(parent), FSocket(new TTcpClient(this))
{
    FSocket->OnError = [this](TBaseSocket *sender, int code) { SocketError(sender, code); };
    FSocket->OnAsyncRead = [this](TBaseSocket *) { SocketRead(); };
    // Bytes of a closed connection must never be read as part of the next one.
    FSocket->OnDestroyHandle = [this](TBaseSocket *) { clearBuffer(); };
}

TMConnect::~TMConnect()
{
    if (FActive && !FDesigning) {
        try {
            Disconnect();
        } catch (...) {
            // The server may be gone already; the socket is closed below either way.
        }
    }
    FSocket->OnError = nullptr;
    FSocket->OnAsyncRead = nullptr;
    FSocket->OnDestroyHandle = nullptr;
    delete FSocket;
    FSocket = nullptr;
}

// ---- Settings ------------------------------------------------------------------------------

bool TMConnect::refuseChange(const char *property)
{
    if (!FActive || FLoading)
        return false;
    if (FDesigning) {
        userPrompts()->message(QStringLiteral("Can't change property '%1' while connect session is active.")
                                   .arg(QLatin1String(property)),
                               mtInformation, mbOK, kComponentCaption);
    } else {
        ConnectError(ceCannotChangeProperty);
    }
    return true;
}

void TMConnect::SetServerAddress(const QString &value)
{
    if (!refuseChange("ServerAddress"))
        FServerAddress = value;
}

void TMConnect::SetHost(const QString &value)
{
    if (!refuseChange("Host"))
        FHost = value;
}

void TMConnect::SetServerPort(int value)
{
    if (!refuseChange("ServerPort"))
        FServerPort = value;
}

void TMConnect::SetNameSpace(const QString &value)
{
    if (!refuseChange("NameSpace"))
        FNameSpace = value;
}

void TMConnect::SetTimeOut(int minutes)
{
    if (minutes <= 0)
        return;
    FTimeOut = qMin(minutes, 100) * 60000;
}

void TMConnect::SetActive(bool value)
{
    if (FDesigning) {
        userPrompts()->message(QStringLiteral("Can't do this in design time."), mtInformation, mbOK,
                               kComponentCaption);
        return;
    }
    if (FLoading) {
        FStoredActive = value;
        return;
    }
    if (value == FActive)
        return;
    if (!value) {
        Disconnect();
        return;
    }
    if (OnBeginConnect)
        OnBeginConnect(this);
    try {
        Connect();
    } catch (...) {
        if (OnEndConnect)
            OnEndConnect(this, FActive);
        throw;
    }
    if (OnEndConnect)
        OnEndConnect(this, FActive);
}

void TMConnect::Loaded()
{
    FLoading = false;
    if (FStoredActive && !FDesigning) {
        FStoredActive = false;
        SetActive(true);
    }
}

// ---- Errors --------------------------------------------------------------------------------

void TMConnect::ConnectError(TConnectError code)
{
    if (FErrorHandler == htException)
        throw EMConnectError(code);
    if (OnConnectError)
        OnConnectError(this, code);
}

void TMConnect::SocketError(TBaseSocket *, int code)
{
    RaiseSocketError(code);
}

void TMConnect::RaiseSocketError(int code)
{
    closeConnection();
    throw EDravexUserError(
        QStringLiteral("Windows socket error. Code %1: %2").arg(QString::number(code), WinSockErrorText(code)));
}

void TMConnect::closeConnection()
{
    FSocket->Close();
    FActive = false;
    clearBuffer();
}

// ---- Connect and disconnect ----------------------------------------------------------------

void TMConnect::Connect()
{
    BusyGuard busy(*this);
    // The handshake waits no longer than the connect time-out; requests get the whole TimeOut.
    struct TimeOutRestore {
        int &timeOut;
        const int saved;
        ~TimeOutRestore() { timeOut = saved; }
    } restore{FTimeOut, FTimeOut};
    if (FConnectTimeOut > 0)
        FTimeOut = qMin(FTimeOut, FConnectTimeOut);
    OpenSocket();
    AcceptConnectReply();
}

void TMConnect::OpenSocket()
{
    FSocket->Close();
    FActive = false;
    clearBuffer();
    FState = ReaderState::Normal;
    FSocket->SetRemotePort(QString::number(FServerPort));
    FSocket->SetRemoteHost(FHost.isEmpty() && !FServerAddress.isEmpty() ? FServerAddress : FHost);
    FSocket->SetBlockMode(bmBlocking);
    FSocket->SetConnectTimeOut(FTimeOut);
    FSocket->Open();
}

void TMConnect::AcceptConnectReply()
{
    QByteArray message = QByteArrayLiteral("QR:cr:") + toServer(FNameSpace);
    if (FAuthorization.Active()) {
        const QByteArray logon = TCacheList::Build(
            {toServer(FAuthorization.UserName()), toServer(FAuthorization.Password()),
             toServer(FAuthorization.Application())});
        message += ':' + QByteArray::number(logon.size()) + '\0' + logon;
    } else {
        message += '\0';
    }
    if (!SendBuffer(message))
        return;

    const QByteArray raw = ReadMessage();
    QByteArray reply = raw;
    const qsizetype lt = reply.indexOf('<');
    if (lt > 0)
        reply = reply.mid(lt);
    if (reply.endsWith('\0'))
        reply.chop(1);
    const QByteArrayList parts = pieces(reply);

    if (parts.size() == 2 && parts.at(0) == "<OK>") {
        FJob = parts.at(1);
        FActive = FSocket->Active();
        Login();
        return;
    }
    if (parts.size() == 3 && parts.at(0) == "<CONNECT>") {
        bool portOk = false;
        const int port = parts.at(1).toInt(&portOk);
        if (!portOk || port <= 0 || port > 65535) {
            FCacheError = QByteArrayLiteral("Unknown format of received data.");
            closeConnection();
            ConnectError(ceBadFormat);
            return;
        }
        FSocket->Close();
        FSocket->SetRemotePort(QString::number(port));
        FSocket->Open();
        FActive = FSocket->Active();
        FJob = parts.at(2);
        Login();
        return;
    }

    // A refusal is recognised by its tag whatever text follows it, so that a server that explains
    // itself ("<NO LICENSE>:detail") is still reported instead of silently dropped.
    static const struct {
        const char *tag;
        TConnectError code;
    } refusals[] = {
        {"<INVALID TYPE>", ceInvalidType}, {"<NO JOB>", ceNoJob},   {"<NO LICENSE>", ceNoServerLicense},
        {"<NO SESSION>", ceNoSession},     {"<CONNECT>", ceUnknown},
    };
    for (const auto &refusal : refusals) {
        if (reply.startsWith(refusal.tag)) {
            FCacheError = refusal.tag;
            closeConnection();
            ConnectError(refusal.code);
            return;
        }
    }
    closeConnection();
    // No reply at all: the time-out has been shown already.
    if (raw.isEmpty())
        return;
    FCacheError = QByteArrayLiteral("Unknown format of received data.");
    ConnectError(ceBadFormat);
}

void TMConnect::Login()
{
    if (FDesigning)
        return;
    FActive = false;
    if (!SendBuffer(QByteArrayLiteral("lg:") + FJob + '\0'))
        return;
    const QByteArray reply = ReadMessage();
    const qsizetype lt = reply.indexOf('<');
    const qsizetype gt = lt < 0 ? -1 : reply.indexOf('>', lt);
    const QByteArray tag = gt < 0 ? QByteArray() : reply.mid(lt, gt - lt + 1);
    if (tag == "<OK>") {
        const qsizetype colon = reply.indexOf(':');
        QByteArray session = colon < 0 ? QByteArray() : reply.mid(colon + 1);
        const qsizetype nul = session.indexOf('\0');
        if (nul >= 0)
            session.truncate(nul);
        FSession = session;
        FActive = true;
        SendClientAddress();
        return;
    }
    closeConnection();
    ConnectError(tag == "<INVALID TYPE>" ? ceInvalidType : ceBadFormat);
}

void TMConnect::Disconnect()
{
    BusyGuard busy(*this);
    if (FSocket->Active())
        SendBuffer(QByteArrayLiteral("qt"));
    closeConnection();
}

// ---- Requests ------------------------------------------------------------------------------

QByteArray TMConnect::RequestMessage(const QByteArray &kind, const QByteArray &list)
{
    // Built in one allocation: every request goes through here.
    char digits[24];
    const auto counted = std::to_chars(digits, digits + sizeof digits, list.size());
    const qsizetype digitCount = counted.ptr - digits;
    QByteArray message;
    message.reserve(kind.size() + 1 + digitCount + 1 + list.size());
    message.append(kind).append(':').append(digits, digitCount).append('\0').append(list);
    return message;
}

bool TMConnect::CheckActive()
{
    if (FActive)
        return true;
    // Under htEvent the caller goes on: the request is not sent, since the job it belonged to is
    // gone and a bare reconnect would talk to a server that never saw a handshake or a login.
    ConnectError(ceNotConnected);
    return false;
}

void TMConnect::buildRequest(QByteArray &message, const QByteArray &kind, std::initializer_list<QByteArrayView> args)
{
    // Built in one allocation: every request goes through here.
    qsizetype listSize = 0;
    for (const QByteArrayView arg : args)
        listSize += TCacheList::EncodedStringSize(arg.size());
    if (listSize > TCacheList::MaxListLength)
        throw EDravexUserError(QStringLiteral("MAX LIST LENGTH (32768) EXCEEDED"));
    char digits[24];
    const auto counted = std::to_chars(digits, digits + sizeof digits, listSize);
    message.truncate(0);
    message.reserve(kind.size() + 1 + (counted.ptr - digits) + 1 + listSize);
    message.append(kind).append(':').append(digits, counted.ptr - digits).append('\0');
    for (const QByteArrayView arg : args)
        TCacheList::AppendString(message, arg);
}

QByteArray TMConnect::sendRequest(const QByteArray &message)
{
    if (!CheckActive())
        return QByteArray();
    BusyGuard busy(*this);
    return Transact(message);
}

QByteArray TMConnect::request(const QByteArray &kind, std::initializer_list<QByteArrayView> args)
{
    if (!CheckActive())
        return QByteArray();
    // Every argument is a string element.
    QByteArray message;
    buildRequest(message, kind, args);
    return sendRequest(message);
}

QByteArray TMConnect::Eval(const QByteArray &expression)
{
    return request(QByteArrayLiteral("r"), {expression});
}

QByteArray TMConnect::SetLocal(const QByteArray &name, const QByteArray &value)
{
    return request(QByteArrayLiteral("w"), {name, value});
}

QByteArray TMConnect::Execute(const QByteArray &commandLine)
{
    return request(QByteArrayLiteral("x"), {commandLine});
}

QByteArray TMConnect::KillLocal(const QByteArray &name)
{
    return request(QByteArrayLiteral("k"), {name});
}

QByteArray TMConnect::ExecuteTerminal(const QByteArray &command)
{
    if (!CheckActive())
        return QByteArray();
    struct TerminalScope {
        ReaderState &state;
        explicit TerminalScope(ReaderState &s) : state(s) { state = ReaderState::Terminal; }
        ~TerminalScope() { state = ReaderState::Normal; }
    } terminal(FState);
    return request(QByteArrayLiteral("t"), {command});
}

QByteArray TMConnect::EvalGroups(const QByteArray &expression)
{
    return request(QByteArrayLiteral("fl"), {expression});
}

QByteArray TMConnect::SendClientAddress()
{
    return request(QByteArrayLiteral("si"), {toServer(TIpSocket::LocalHostAddr())});
}

int TMConnect::ServerVersion()
{
    return MajorVersionOf(Eval(QByteArrayLiteral("$$GetVersion^%apiOBJ()")));
}

int TMConnect::MajorVersionOf(const QByteArray &version)
{
    const QByteArrayList words = version.split(' ');
    if (words.size() >= 4 && !words.at(3).isEmpty()) {
        const char first = words.at(3).at(0);
        if (first >= '0' && first <= '9')
            return first - '0';
    }
    return 4;
}

QString TMConnect::GetLocalIPAddress()
{
    return TIpSocket::LocalHostAddr();
}
