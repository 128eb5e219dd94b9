#pragma once
// The framing of what the server sends, apart from any socket: a fixed receive buffer that a
// reader fills, and the rules that cut whole messages from its front. A message is a header
// ended by NUL; headers tagged "<GO ON>", "<CALLBACK>" or "<ONMSGCALLBACK>" announce a body
// after the NUL with the number behind the first ":" after the first ">". Raw terminal output
// has no framing: it runs up to a NUL.
//
// The buffer is allocated once and never grows; a message that could never fit in it is
// reported as oversized instead of being waited for. Everything here must survive any bytes,
// since it is fed straight from the network.

#include <QByteArray>
#include <QByteArrayView>

class ReplyFramer {
public:
    enum class Status {
        NeedMore,  // no whole message is buffered yet
        Message,   // one message was cut from the front
        Oversized  // the message at the front can never fit in the buffer
    };

    explicit ReplyFramer(int capacity);

    int capacity() const { return FCapacity; }
    int fill() const { return FFill; }
    QByteArrayView buffered() const { return QByteArrayView(FBuffer.constData(), FFill); }
    void clear() { FFill = 0; }

    // Where a receive puts its bytes, and how many it may put there; commit() counts them in.
    char *freeSpace() { return FBuffer.data() + FFill; }
    int freeSize() const { return FCapacity - FFill; }
    void commit(int count) { FFill += count; }
    // Copies as much of the bytes as fits; returns the count taken.
    int append(const char *data, int size);

    // Cuts the next whole framed message (header, NUL and body) into reply. reply is left alone
    // unless a message was cut.
    Status take(QByteArray &reply);
    // Raw terminal output: every buffered byte up to the first NUL. The NUL itself is consumed
    // and ends the output (ended is set); without one the whole buffer is taken.
    QByteArray takeRaw(bool &ended);

private:
    void consume(int count);

    QByteArray FBuffer;
    int FCapacity;
    int FFill = 0;
};

// Reading the parts of one framed reply. All of them are views into the reply.
namespace replyframe {

// Up to the first NUL (the whole reply when it has none).
QByteArrayView header(QByteArrayView reply);
// After the first NUL (empty when there is none).
QByteArrayView body(QByteArrayView reply);
// From the first "<" to the first ">" after it, both included; empty when there is none.
QByteArrayView tag(QByteArrayView header);
// The callback id: the text between the first ">" and the first ":" after it (to the end when
// there is no ":"); empty without a ">".
QByteArrayView callbackId(QByteArrayView header);
// The id read as a decimal number; 0 when it is not one.
int idNumber(QByteArrayView id);
// Whether a header with this tag announces a body.
bool tagHasBody(QByteArrayView tag);
// The announced body length: the number after the first ":" after the first ">"; 0 when there is
// none, it is not a number or it is negative.
qint64 bodyLength(QByteArrayView header);

} // namespace replyframe
