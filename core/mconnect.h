#pragma once
// TMConnect: the one connection of a program to the dispatcher routine %ZQRVXD on the database
// server. It opens the TCP connection, performs the connect handshake and the login, and offers
// synchronous requests. While a request runs, the server may call back into the client and push
// events; they are served inside the request, and callback handlers may send requests of their
// own, nesting to any depth. Between requests the socket waits non-blocking and pushed messages
// are served from the Qt event loop.
//
// Everything runs on the thread that owns the object (the GUI thread). A request blocks that
// thread: it waits in a receive with a time-out and never spins a nested event loop.

#include "core/errors.h"
#include "core/replyframer.h"
#include "core/socketclient.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QBuffer;
class QIODevice;

enum TConnectError {
    ceNoJob,
    ceBadFormat,
    ceNotConnected,
    ceCannotChangeProperty,
    ceInvalidType,
    ceNoServerLicense,
    ceNoSession,
    ceSocketNotConnected,
    ceDataNotSended,
    ceUnknown
};

enum TErrorHandler { htException, htEvent };

// The user-facing text of a connection error code.
QString ConnectErrorMessage(TConnectError code);
// The text shown after "Windows socket error. Code %d: " for a WinSock error code.
QString WinSockErrorText(int code);

class EMConnectError : public KorvelError {
public:
    // The code's own message.
    explicit EMConnectError(TConnectError code);
    // A message of its own; the internal errors of the request loop carry no code.
    explicit EMConnectError(const QString &message, std::optional<TConnectError> code = std::nullopt);
    std::optional<TConnectError> ErrorCode() const { return FErrorCode; }

private:
    std::optional<TConnectError> FErrorCode;
};

// Compressed BLOB content that does not inflate as a zlib stream.
class EZDecompressionError : public KorvelError {
public:
    using KorvelError::KorvelError;
};

// The log-on values sent with the connect request; only while Active.
class TMAuthorization {
public:
    bool Active() const { return FActive; }
    void SetActive(bool value) { FActive = value; }
    QString UserName() const { return FUserName; }
    void SetUserName(const QString &value) { FUserName = value; }
    QString Password() const { return FPassword; }
    void SetPassword(const QString &value) { FPassword = value; }
    QString Application() const { return FApplication; }
    void SetApplication(const QString &value) { FApplication = value; }

private:
    bool FActive = false;
    QString FUserName;
    QString FPassword;
    QString FApplication;
};

class TMConnect : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TMConnect *sender)>;
    using TMConnectEvent = std::function<void(TMConnect *sender, bool connected)>;
    using TConnectErrorEvent = std::function<void(TMConnect *sender, TConnectError error)>;
    using TCallbackCommandEvent =
        std::function<void(TMConnect *sender, const QByteArray &command, QByteArray &callBackResult)>;
    using TServerEvent =
        std::function<void(TMConnect *sender, const QByteArray &eventName, const QByteArray &eventParams)>;
    using TMTerminalEvent = std::function<void(TMConnect *sender, const QByteArray &value)>;
    using TMConnectGroupRead = std::function<void(TMConnect *sender, const QByteArray &value, bool &continueReading)>;

    // Size of the receive buffer; the server keeps every message (header and body) within it.
    static constexpr int ReceiveBufferSize = 32768;

    explicit TMConnect(QObject *parent = nullptr);
    ~TMConnect() override;

    // ---- Settings ----------------------------------------------------------------------------
    QString ServerAddress() const { return FServerAddress; }
    void SetServerAddress(const QString &value);
    QString Host() const { return FHost; }
    void SetHost(const QString &value);
    int ServerPort() const { return FServerPort; }
    void SetServerPort(int value);
    QString NameSpace() const { return FNameSpace; }
    void SetNameSpace(const QString &value);
    // Read in milliseconds; written in minutes (0 or below ignored, above 100 counts as 100).
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int minutes);
    // The time-out in milliseconds, for tests and tools that need less than a minute.
    void setTimeOutMs(int ms) { FTimeOut = ms > 0 ? ms : FTimeOut; }
    // The longest the connect and the login wait for the server (milliseconds; 0: TimeOut), so
    // that a server that takes the connection but never answers is reported soon.
    int connectTimeOutMs() const { return FConnectTimeOut; }
    void setConnectTimeOutMs(int ms) { FConnectTimeOut = ms > 0 ? ms : 0; }
    TErrorHandler ErrorHandler() const { return FErrorHandler; }
    void SetErrorHandler(TErrorHandler value) { FErrorHandler = value; }
    bool RaiseBreakFlowError() const { return FRaiseBreakFlowError; }
    void SetRaiseBreakFlowError(bool value) { FRaiseBreakFlowError = value; }
    TMAuthorization *Authorization() { return &FAuthorization; }
    bool Active() const { return FActive; }
    void SetActive(bool value);
    bool ActiveSession() const { return !FSession.isEmpty(); }
    QByteArray CacheError() const { return FCacheError; }
    bool StoreSession() const { return FStoreSession; }
    void SetStoreSession(bool value) { FStoreSession = value; }

    // The job and session texts of the last handshake and login.
    QByteArray Job() const { return FJob; }
    QByteArray Session() const { return FSession; }

    // Form designer and design loading: while designing, Active cannot be written and property
    // changes are refused with a message box; while loading, values are only stored and a stored
    // Active connects in Loaded().
    bool Designing() const { return FDesigning; }
    void setDesigning(bool value) { FDesigning = value; }
    void BeginLoading() { FLoading = true; }
    void Loaded();

    // ---- Events ------------------------------------------------------------------------------
    TNotifyEvent OnBeginConnect;
    TMConnectEvent OnEndConnect;
    TConnectErrorEvent OnConnectError;
    TCallbackCommandEvent OnCallback;
    TServerEvent OnServerEvent;
    TMTerminalEvent OnTerminalOutput;
    TMConnectGroupRead OnGroupRead;

    // ---- Requests (each returns the request's result; empty when it could not be sent) -----
    QByteArray Eval(const QByteArray &expression);
    QByteArray SetLocal(const QByteArray &name, const QByteArray &value);
    QByteArray Execute(const QByteArray &commandLine);
    QByteArray KillLocal(const QByteArray &name);
    QByteArray ExecuteTerminal(const QByteArray &command);
    QByteArray EvalGroups(const QByteArray &expression);
    QByteArray SendClientAddress();
    // The server's major version: the first character of the fourth blank-separated word of
    // $$GetVersion^%apiOBJ(); 4 when it is not a digit. Asks the server on every call.
    int ServerVersion();
    // The same rule applied to a version text.
    static int MajorVersionOf(const QByteArray &versionText);
    QString GetLocalIPAddress();

    // ---- Connection ---------------------------------------------------------------------------
    void Connect();
    void Disconnect();
    // Reports a code as the error handler says: raises EMConnectError (htException) or fires
    // OnConnectError (htEvent) and returns.
    void ConnectError(TConnectError code);

    // ---- Request loop (for the request kinds built on top of this class) ---------------------
    // A request message: kind ":" length NUL list.
    static QByteArray RequestMessage(const QByteArray &kind, const QByteArray &list);
    // False (after reporting ceNotConnected) when the connection is not active.
    bool CheckActive();
    // Sends one message whole. False when it could not be sent (already reported).
    bool SendBuffer(const QByteArray &message);
    // Sends the prepared request and serves replies until it is finished; the result is the
    // request's result (the last group, or the raw reply where the request ended early).
    QByteArray Transact(const QByteArray &message);
    // The next message, or the empty reply after a time-out.
    QByteArray ReadMessage();
    // Cuts one whole message from the receive buffer into CurrentReply(); false when none is whole.
    bool TakeMessage();
    const QByteArray &CurrentReply() const { return FReply; }
    void SetBusy(bool busy);
    bool IsBusy() const { return FBusy > 0; }
    int busyCount() const { return FBusy; }
    // The socket's read notification while idle: receives what is waiting and serves it.
    void SocketRead();
    // Serves the whole pushed messages in the receive buffer (callbacks and events).
    void DispatchPushed();
    // Bytes received but not yet served.
    int bufferedBytes() const { return FFramer.fill(); }

    TTcpClient *Socket() const { return FSocket; }

    // Holds the busy counter up for a scope.
    class BusyGuard {
    public:
        explicit BusyGuard(TMConnect &connection) : FConnection(connection) { FConnection.SetBusy(true); }
        ~BusyGuard() { FConnection.SetBusy(false); }
        BusyGuard(const BusyGuard &) = delete;
        BusyGuard &operator=(const BusyGuard &) = delete;

    private:
        TMConnect &FConnection;
    };

private:
    enum class ReaderState { Normal, Terminal };

    QByteArray request(const QByteArray &kind, std::initializer_list<QByteArrayView> args);
    // The whole message of a request into message (whose buffer is kept): the kind, the length
    // and the $LIST of the arguments, each a string element. Raises EDravexUserError when the
    // list would pass TCacheList::MaxListLength.
    static void buildRequest(QByteArray &message, const QByteArray &kind, std::initializer_list<QByteArrayView> args);
    // A request whose message buildRequest made.
    QByteArray sendRequest(const QByteArray &message);
    void OpenSocket();
    void AcceptConnectReply();
    void Login();
    void SocketError(TBaseSocket *sender, int code);
    [[noreturn]] void RaiseSocketError(int code);
    bool refuseChange(const char *property);
    void closeConnection();
    void clearBuffer() { FFramer.clear(); }
    QByteArray takeTerminalOutput();
    [[noreturn]] void raiseOversizedReply();
    void answerCallback(const QByteArray &id, const QByteArray &answer);
    void schedulePendingServe();
    void servePending();
    bool socketReadable() const;

    TTcpClient *FSocket = nullptr;
    TMAuthorization FAuthorization;
    QString FServerAddress;
    QString FHost;
    int FServerPort = 0;
    QString FNameSpace = QStringLiteral("%SYS");
    int FTimeOut = 10000;
    int FConnectTimeOut = 0;
    TErrorHandler FErrorHandler = htException;
    bool FRaiseBreakFlowError = true;
    bool FActive = false;
    bool FStoredActive = false;
    bool FStoreSession = false;
    bool FDesigning = false;
    bool FLoading = false;
    QByteArray FCacheError;
    QByteArray FJob;
    QByteArray FSession;

    ReplyFramer FFramer{ReceiveBufferSize}; // the receive buffer, allocated once
    ReaderState FState = ReaderState::Normal;
    QByteArray FReply;
    QByteArray FLastSent;
    int FBusy = 0;
    bool FServeQueued = false;

    // ---- BLOBs and object streams (blobs.cpp) ----------------------------------------------
public:
    // Sender and the stream, positioned at 0; a handler may replace the stream (it keeps
    // ownership of its replacement, which must live until the operation returns). The operation
    // goes on with whatever stream the handler leaves.
    using TBlobReadWriteEvent = std::function<void(TMConnect *sender, QIODevice *&stream)>;
    TBlobReadWriteEvent OnBlobRead;
    TBlobReadWriteEvent OnBlobWrite;

    // The block operations return the id, or -1 when the BLOB's lock could not be had within
    // blobLockTimeout() seconds (nothing is then read or changed). Each runs with the busy
    // counter up and always sends the unlock, also when a request fails.
    //
    // A new BLOB of the kind (filed under ^BLOB(kind, id) by the server); 0 when the reply is
    // not a number.
    int CreateBlob(const QByteArray &kindName);
    // The BLOB's content into the memory stream, inflated when the server marks it compressed.
    // The stream's old content is replaced once the lock is had; it ends at position 0. A
    // compression flag that is not a number raises EMConnectError; corrupt compressed data
    // raise EZDecompressionError.
    int ReadBlob(int id, QBuffer *stream);
    // The stored blocks as they are, without inflating (a memory stream is truncated to them).
    int ReadBlobPlain(int id, QIODevice *stream);
    int ReadBlobCompressed(int id, QBuffer *stream);
    // Replaces the BLOB's content with the whole stream, in 2048-byte blocks, never compressed.
    // The new blocks are built in a scratch BLOB first and only then put in place by one
    // server-side command, so a failure on the way leaves the old content whole.
    int WriteBlob(int id, QIODevice *stream);
    int WriteBlobBlocks(int id, QIODevice *stream);
    int DeleteBlob(int id);
    // The whole content of the server stream object with that reference (digits, optionally
    // "@" and the class name) into the stream, which ends at position 0. Stops early when the
    // server hands out no more bytes. A reference of another form raises EMConnectError.
    void ReadObjectStream(const QByteArray &objectReference, QIODevice *stream);

    // The lock time-out of the block operations in seconds (10 unless set; tests shorten it).
    int blobLockTimeout() const { return FBlobLockTimeout; }
    void setBlobLockTimeout(int seconds) { FBlobLockTimeout = seconds >= 0 ? seconds : FBlobLockTimeout; }
    // The size of one written block.
    static constexpr int BlobBlockSize = 2048;
    // The longest command that carries blocks to the server, and the most block bytes (with
    // their list headers) one reply brings back: both within one message and within the
    // oldest server's longest string.
    static constexpr qsizetype BlobCommandBytes = 32000;
    static constexpr qsizetype BlobReplyBytes = 32000;
    // The kind under which a write files its scratch BLOB while the new blocks are sent.
    static QByteArray blobScratchKind() { return QByteArrayLiteral("KorvelScratch"); }

private:
    // Runs once right after the next request has gone out, before its reply is waited for:
    // work for the request after it (the next batch of BLOB blocks) is done while the server
    // works on this one. It must not throw, and must not send anything.
    std::function<void()> FWhileWaiting;
    int blobLockFrame(int id, bool setByCommand, const std::function<void()> &step);
    void readBlobBlocks(int id, QIODevice *stream);
    void writeBlobBlocksStep(int id, QIODevice *stream);
    int FBlobLockTimeout = 10;
};
