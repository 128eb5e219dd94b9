#pragma once
// Cuts the byte stream a client sends into its messages. The client's messages are a header
// ended by NUL, some of them followed by a length-counted body, plus the bare two bytes "qt".
// Everything that arrives from the socket goes through here, so it must survive any bytes:
// malformed input is reported, never guessed at.

#include <QByteArray>

namespace ts {

// Largest body a client message may announce unless the server is told otherwise. Request
// arguments are built within 32768 bytes by the client; callback answers may run longer.
constexpr qsizetype kDefaultMaxClientBody = 1 << 20;

// A header without its NUL is never longer than this; more bytes without a NUL are junk.
constexpr qsizetype kMaxClientHeader = 1024;

struct ClientMessage {
    enum class Kind {
        Connect,        // "QR:" type ":" namespace [":" n] NUL [$LIST of user, password, application]
        Login,          // "lg:" job NUL
        Request,        // kind ":" n NUL $LIST
        CallbackAnswer, // "<CALLBACK>" id ":" n NUL answer
        Quit            // "qt"
    };
    Kind kind = Kind::Quit;
    QByteArray name;   // Connect: the connect type ("cr"); Request: the request kind ("r", "fl", ...)
    QByteArray text;   // Connect: the namespace; Login: the job text; CallbackAnswer: the id text
    int id = -1;       // CallbackAnswer: the id read as an integer, -1 when it is not one
    bool hasBody = false;
    QByteArray body;   // the bytes after the NUL (log-on list, request arguments, answer)
    QByteArray raw;    // the whole message exactly as received
};

class FrameReader {
public:
    enum class Status { NeedMore, Message, Malformed };

    explicit FrameReader(qsizetype maxBody = kDefaultMaxClientBody) : FMaxBody(maxBody) {}

    void feed(const char *data, qsizetype size) { FBuffer.append(data, size); }
    void feed(const QByteArray &bytes) { FBuffer.append(bytes); }

    // Room for a receive straight behind the buffered bytes, so that they are not copied on
    // the way in: at least a few kilobytes, and the rest of a message whose header announced a
    // longer body. received() then keeps what the receive put there (0 when it failed) and
    // must come before anything else is done with the reader.
    char *room(qsizetype &size);
    void received(qsizetype count);

    // Whether messages carry raw (the whole message as received). Without it a message that is
    // all the reader holds hands its bytes to the body without copying them.
    void setKeepRaw(bool keep) { FKeepRaw = keep; }

    // Takes the next whole message from the buffered bytes. Malformed: the stream cannot be
    // framed any further (bad length, junk, oversized message); error says why and the reader
    // keeps its bytes, so the caller ends the connection.
    Status next(ClientMessage &message, QByteArray *error = nullptr);

    qsizetype buffered() const { return FBuffer.size(); }

private:
    QByteArray FBuffer;
    qsizetype FMaxBody;
    qsizetype FNeeded = 0;    // the whole size of the message being assembled, once known
    qsizetype FRoomAt = -1;   // where room() put its space, until received()
    bool FKeepRaw = true;
};

} // namespace ts
