#pragma once
// The TCP client the connection talks through: one IPv4 stream socket over POSIX sockets.
//
// While a request is outstanding the socket is blocking and read with explicit time-outs; between
// requests it is non-blocking and a QSocketNotifier reports arriving data from the event loop, so that
// messages the server pushes are served there. Failures never raise here: every failing call reports
// the WinSock-style error code through OnError and returns -1; the owner decides what to do.
//
// The mode is a property of each call, not of the descriptor: the descriptor stays blocking, and a
// call in non-blocking mode passes MSG_DONTWAIT. Switching modes is therefore free (the connection
// switches twice per request), and a blocking wait for data is one receive with a receive time-out
// instead of a readiness call followed by a receive.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;
class SpinWait;

enum TServerSocketBlockMode { bmBlocking, bmNonBlocking, bmThreadBlocking };
using TSocketBlockMode = TServerSocketBlockMode;

// The WinSock error code that corresponds to a POSIX errno value (10000 + the BSD number for the
// classic socket errors), so that the user sees the same codes and texts on every platform.
int winSockErrorFromErrno(int err);
// The WinSock code for a getaddrinfo failure (11001 host not found, 11002 try again, ...).
int winSockErrorFromGai(int gaiError);

class TBaseSocket : public QObject {
    Q_OBJECT
public:
    using TSocketNotifyEvent = std::function<void(TBaseSocket *sender)>;
    using TSocketErrorEvent = std::function<void(TBaseSocket *sender, int socketError)>;

    explicit TBaseSocket(QObject *parent = nullptr);
    ~TBaseSocket() override;

    bool Active() const { return FSocket != -1; }
    void SetActive(bool value);
    TSocketBlockMode BlockMode() const { return FBlockMode; }
    virtual void SetBlockMode(TSocketBlockMode value);
    int Handle() const { return FSocket; }
    quint32 BytesReceived() const { return FBytesReceived; }
    quint32 BytesSent() const { return FBytesSent; }

    virtual void Open();
    virtual void Close();

    // One send call; the count sent or -1.
    int SendBuf(const char *buffer, int length);
    // Sends every byte, waiting up to timeOutMs for the socket to take more whenever it is full
    // (also in non-blocking mode). Returns false after an error (reported) or when the time ran out
    // with bytes still unsent (not reported: the caller knows which condition it is).
    bool SendAll(const QByteArray &data, int timeOutMs, bool *timedOut = nullptr);
    // One receive call; the count, 0 when the peer closed, or -1.
    int ReceiveBuf(char *buffer, int size, int flags = 0);
    // One receive that waits at most timeOutMs for data, whatever the mode: a short poll first
    // (SpinWait), then a blocking receive. Returns the count, 0 when the peer closed, or -1 with
    // errno set (EAGAIN when the time ran out, EINTR after a signal). Nothing is reported: the
    // caller decides what a failure means.
    int receiveWithin(char *buffer, int size, int timeOutMs);
    int PeekBuf(char *buffer, int size);
    // Everything waiting right now (may be empty).
    QByteArray ReceivePending();
    // Readiness test: false at once when closed; a negative time-out waits without limit.
    bool Select(bool *readReady, bool *writeReady, bool *exceptFlag, int timeOutMs);
    // True only when data can be read: a peer that closed gives false without waiting.
    bool WaitForData(int timeOutMs);
    // Passes result through; -1 reports the last error through OnError.
    int ErrorCheck(int result);
    // The WinSock code of the last failed call.
    int LastError() const { return FLastError; }

    TSocketNotifyEvent OnCreateHandle;
    TSocketNotifyEvent OnDestroyHandle;
    TSocketErrorEvent OnError;
    TSocketNotifyEvent OnAsyncRead;
    // Whether arriving data will be reported through OnAsyncRead by the event loop.
    bool readNotificationOn() const;

protected:
    virtual void DoError(int socketError);
    virtual void DoCreateHandle();
    virtual void DoDestroyHandle();
    // Records errno (mapped) as the last error and returns -1.
    int failWithErrno();
    void setLastError(int code) { FLastError = code; }
    void updateNotifier();
    // MSG_DONTWAIT in non-blocking mode.
    int modeFlags() const;
    // Sets the receive time-out of blocking receives (0: none) unless it is set already.
    bool setReceiveTimeOut(int ms);

    int FSocket = -1;
    TSocketBlockMode FBlockMode = bmBlocking;
    quint32 FBytesReceived = 0;
    quint32 FBytesSent = 0;
    int FLastError = 0;
    int FReceiveTimeOut = 0;
    QSocketNotifier *FNotifier = nullptr;
    std::unique_ptr<SpinWait> FWait; // the short poll before a blocking receive
};

class TIpSocket : public TBaseSocket {
    Q_OBJECT
public:
    explicit TIpSocket(QObject *parent = nullptr);

    QString RemoteHost() const { return FRemoteHost; }
    void SetRemoteHost(const QString &value);
    QString RemotePort() const { return FRemotePort; }
    void SetRemotePort(const QString &value);

    static QString LocalHostName();
    static QString LocalHostAddr();
    // "0.0.0.0" for the empty host; a dotted address unchanged when valid; a name resolved to its
    // first IPv4 address; empty when it cannot be resolved.
    static QString LookupHostAddr(const QString &host);
    // 0 for the empty text; a service name's port; otherwise the number (EDravexUserError when the
    // text is neither).
    static int LookupPort(const QString &port);

protected:
    QString FRemoteHost;
    QString FRemotePort;
};

class TCustomIpClient : public TIpSocket {
    Q_OBJECT
public:
    explicit TCustomIpClient(QObject *parent = nullptr);
    ~TCustomIpClient() override;

    bool Connected() const { return FConnected; }
    void Open() override;
    void Close() override;

    // How long a connect may take before it fails with 10060.
    int ConnectTimeOut() const { return FConnectTimeOut; }
    void SetConnectTimeOut(int ms) { FConnectTimeOut = ms; }

    TSocketNotifyEvent OnConnect;
    TSocketNotifyEvent OnDisconnect;

protected:
    virtual void DoConnect();
    virtual void DoDisconnect();

    bool FConnected = false;
    int FConnectTimeOut = 10000;
};

class TTcpClient : public TCustomIpClient {
    Q_OBJECT
public:
    explicit TTcpClient(QObject *parent = nullptr);
    void SetBlockMode(TSocketBlockMode value) override;
};
