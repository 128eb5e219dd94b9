// BLOB transfer between client streams and the server's ^BLOB store, and the reading of server
// stream objects. Everything goes through the connection's ordinary requests; the block
// operations hold the server lock on ^BLOB(id) while they work.

#include "core/cachelist.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"

#include <QBuffer>
#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <exception>
#include <limits>

#include <zlib.h>

namespace {

QByteArray num(qint64 n)
{
    return QByteArray::number(n);
}

// A reply read as an integer; false when it is not one.
bool replyInteger(const QByteArray &reply, qint64 *value)
{
    bool ok = false;
    const qint64 v = reply.trimmed().toLongLong(&ok);
    if (ok)
        *value = v;
    return ok;
}

qint64 replyIntegerOr(const QByteArray &reply, qint64 fallback)
{
    qint64 v = fallback;
    return replyInteger(reply, &v) ? v : fallback;
}

void rewind(QIODevice *stream)
{
    if (stream && !stream->isSequential())
        stream->seek(0);
}

// A memory stream about to be filled loses its old content, so a shorter BLOB leaves no stale
// tail behind it; other devices are written from their start.
void startFilling(QIODevice *stream)
{
    if (auto *buffer = qobject_cast<QBuffer *>(stream)) {
        buffer->seek(0);
        buffer->buffer().clear();
        buffer->seek(0);
        return;
    }
    rewind(stream);
}

void writeAll(QIODevice *stream, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    if (stream->write(bytes.data(), bytes.size()) != bytes.size())
        throw KorvelError(QStringLiteral("Cannot write BLOB data to the stream: %1").arg(stream->errorString()));
}

// Up to one block of the stream into block (whose buffer is kept from block to block); short
// only at its end.
void readBlock(QIODevice *stream, QByteArray &block)
{
    block.resize(TMConnect::BlobBlockSize);
    qsizetype filled = 0;
    while (filled < block.size()) {
        const qint64 n = stream->read(block.data() + filled, block.size() - filled);
        // A failing stream must not pass for a shorter one: that would store a cut BLOB.
        if (n < 0)
            throw KorvelError(QStringLiteral("Cannot read the data for the BLOB: %1").arg(stream->errorString()));
        if (n == 0)
            break;
        filled += n;
    }
    block.resize(filled);
}

// The blocks of a stream, one at a time, each up to one block long and short only at the end. A
// memory buffer hands out views of its own bytes, read from its position on without a copy
// (its position is left where it was); other devices are read into a buffer kept from block to
// block. A block stays valid until the next one is asked for.
class BlockSource {
public:
    explicit BlockSource(QIODevice *stream) : FStream(stream), FMemory(qobject_cast<QBuffer *>(stream))
    {
        if (FMemory && !FMemory->isReadable())
            FMemory = nullptr; // read() says why
        if (FMemory)
            FAt = FMemory->pos();
    }
    QByteArrayView next()
    {
        if (!FMemory) {
            readBlock(FStream, FBlock);
            return FBlock;
        }
        const QByteArray &bytes = FMemory->data();
        const qsizetype n = qBound(qsizetype(0), bytes.size() - FAt, qsizetype(TMConnect::BlobBlockSize));
        const QByteArrayView block(bytes.constData() + FAt, n);
        FAt += n;
        return block;
    }

private:
    QIODevice *FStream;
    QBuffer *FMemory;
    qint64 FAt = 0;
    QByteArray FBlock;
};

// The commands that carry a stream's blocks, one "d AddBLOBBlock(id,"bytes")" call after the
// other, as many in one command as fit within TMConnect::BlobCommandBytes (a call that does not
// fit goes first in the next command). The stream is read one block ahead.
class BlockBatcher {
public:
    explicit BlockBatcher(QIODevice *stream) : FSource(stream) { FBlock = FSource.next(); }

    bool empty() const { return FBlock.isEmpty() && FCall.isEmpty(); }

    // The next command into command (whose buffer is kept from command to command); false, with
    // command empty, when every block has gone into a command.
    bool fill(QByteArray &command, const QByteArray &callStart)
    {
        command.truncate(0);
        command.reserve(TMConnect::BlobCommandBytes + 1);
        for (;;) {
            if (FCall.isEmpty()) {
                if (FBlock.isEmpty())
                    return !command.isEmpty();
                FCall += callStart;
                appendDoubleQuoted(FCall, FBlock);
                FCall += "\")";
                ++FBlocks;
                FBlock = FSource.next();
            }
            if (!command.isEmpty()) {
                if (command.size() + 1 + FCall.size() > TMConnect::BlobCommandBytes)
                    return true;
                command += ' ';
            }
            command += FCall;
            FCall.truncate(0);
        }
    }

    // The number of blocks that have gone into commands.
    qint64 blocks() const { return FBlocks; }

private:
    BlockSource FSource;
    QByteArrayView FBlock; // the next block, valid until the one after it is read
    QByteArray FCall;      // a call made that has not gone into a command yet
    qint64 FBlocks = 0;
};

QByteArray inflateAll(QIODevice *source, int id)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw EZDecompressionError(QStringLiteral("Cannot start decompressing BLOB %1.").arg(id));
    QByteArray out;
    QByteArray chunk(4096, Qt::Uninitialized);
    int status = Z_OK;
    for (;;) {
        const QByteArray in = source->read(4096);
        if (in.isEmpty())
            break;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        z.avail_in = static_cast<uInt>(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(chunk.data());
            z.avail_out = static_cast<uInt>(chunk.size());
            status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                const QString reason = z.msg ? QString::fromLatin1(z.msg) : QStringLiteral("error %1").arg(status);
                inflateEnd(&z);
                throw EZDecompressionError(
                    QStringLiteral("Compressed BLOB %1 is corrupt: %2.").arg(id).arg(reason));
            }
            out.append(chunk.constData(), chunk.size() - static_cast<qsizetype>(z.avail_out));
        } while (status != Z_STREAM_END && z.avail_out == 0);
        if (status == Z_STREAM_END)
            break;
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END)
        throw EZDecompressionError(QStringLiteral("Compressed BLOB %1 is truncated.").arg(id));
    return out;
}

} // namespace

int TMConnect::CreateBlob(const QByteArray &kindName)
{
    const QByteArray reply = Eval("$$CreateBLOB(\"" + doubleQuotes(kindName) + "\")");
    const qint64 id = replyIntegerOr(reply, 0);
    return id > 0 && id <= std::numeric_limits<int>::max() ? static_cast<int>(id) : 0;
}

int TMConnect::blobLockFrame(int id, bool setByCommand, const std::function<void()> &step)
{
    BusyGuard busy(*this);
    const QByteArray node = "^BLOB(" + num(id) + ")";
    const QByteArray result = "LockResult(\"" + doubleQuotes(FSession) + "\")";
    int outcome = -1;
    try {
        if (setByCommand)
            Execute("s " + result + "=0");
        else
            SetLocal(result, QByteArrayLiteral("0"));
        Execute("l +" + node + ":" + num(FBlobLockTimeout) + " e  s " + result + "=-1");
        qint64 locked = 0;
        if (!(replyInteger(Eval(result), &locked) && locked == -1)) {
            step();
            outcome = id;
        }
        KillLocal(result);
    } catch (...) {
        // Neither the lock nor the result variable may outlive a failed operation; a second
        // failure here would only hide the first.
        try {
            KillLocal(result);
        } catch (...) {
        }
        try {
            Execute("l -" + node);
        } catch (...) {
        }
        throw;
    }
    Execute("l -" + node);
    return outcome;
}

void TMConnect::readBlobBlocks(int id, QIODevice *stream)
{
    const QByteArray node = "^BLOB(" + num(id) + ",";
    const QByteArray header = Eval("^BLOB(" + num(id) + ")");
    const qint64 blocks = qMax<qint64>(0, replyIntegerOr(header.split('~').value(1), 0));
    startFilling(stream);
    if (blocks == 0) {
        rewind(stream);
        return;
    }
    // Blocks come back several to a reply, as one $LIST, as many as one reply may carry. The
    // server may hold blocks of any size, so it is asked first for the longest of them, by one
    // loop that runs on the server under the lock; every reply then carries as many blocks as
    // that length allows, and a block too long to share a reply comes alone, as itself.
    const QByteArray killLoopVariables = QByteArrayLiteral("k KRVBlk,KRVMax");
    QByteArray reply;
    try {
        Execute("s KRVMax=0 f KRVBlk=1:1:" + num(blocks) + " s:$l(" + node + "KRVBlk))>KRVMax KRVMax=$l(" + node
                + "KRVBlk))");
        reply = Eval(QByteArrayLiteral("KRVMax"));
    } catch (...) {
        try {
            Execute(killLoopVariables);
        } catch (...) {
        }
        throw;
    }
    Execute(killLoopVariables);
    qint64 longest = -1;
    if (!replyInteger(reply, &longest) || longest < 0)
        throw EMConnectError(
            QStringLiteral("Invalid longest block length '%1' of BLOB %2.").arg(fromServer(reply)).arg(id));
    // A list element's header and type take at most 4 bytes for a block of up to 64 KB.
    const qint64 perReply = longest + 4 <= BlobReplyBytes ? BlobReplyBytes / (longest + 4) : 1;
    // A memory stream gets room for the whole content at once rather than growing block by block
    // (within reason: a header may claim any count).
    if (auto *buffer = qobject_cast<QBuffer *>(stream)) {
        constexpr qint64 MostReserved = qint64(1) << 28;
        buffer->buffer().reserve(qsizetype(longest > 0 && blocks > MostReserved / longest ? MostReserved : blocks * longest));
    }
    QByteArray expression;
    for (qint64 i = 1; i <= blocks;) {
        if (perReply == 1 || i == blocks) {
            writeAll(stream, Eval(node + num(i) + ")"));
            ++i;
            continue;
        }
        // Blocks i to j - 1, as many as the reply and the request may carry. Made in one buffer
        // kept from request to request.
        expression.truncate(0);
        expression += "$lb(";
        qint64 j = i;
        for (; j <= blocks && j - i < perReply; ++j) {
            char digits[24];
            const qsizetype count = std::to_chars(digits, digits + sizeof digits, j).ptr - digits;
            // The reference, its comma and the closing parenthesis must fit.
            if (j > i && expression.size() + 1 + node.size() + count + 1 + 1 > BlobCommandBytes)
                break;
            if (j > i)
                expression += ',';
            expression.append(node).append(digits, count).append(')');
        }
        expression += ')';
        const QByteArray reply = Eval(expression);
        qint64 got = 0;
        for (TCacheList::Reader reader(reply); reader.next(); ++got) {
            if (got < j - i)
                writeAll(stream, reader.text());
        }
        if (got != j - i)
            throw EMConnectError(QStringLiteral("Invalid blocks %1 to %2 of BLOB %3.").arg(i).arg(j - 1).arg(id));
        i = j;
    }
    rewind(stream);
}

int TMConnect::ReadBlob(int id, QBuffer *stream)
{
    const QByteArray flag = Eval("$$ReadBLOBCompression(" + num(id) + ")");
    qint64 compressed = 0;
    // Guessing "compressed" for a reply that is no number would hand a plain BLOB to the
    // decompressor (or a compressed one to the caller); say what the server answered instead.
    if (!replyInteger(flag, &compressed))
        throw EMConnectError(QStringLiteral("Invalid compression flag '%1' of BLOB %2.").arg(fromServer(flag)).arg(id));
    return compressed == 1 ? ReadBlobCompressed(id, stream) : ReadBlobPlain(id, stream);
}

int TMConnect::ReadBlobPlain(int id, QIODevice *stream)
{
    return blobLockFrame(id, false, [&] {
        readBlobBlocks(id, stream);
        QIODevice *s = stream;
        if (OnBlobRead)
            OnBlobRead(this, s);
        rewind(s);
    });
}

int TMConnect::ReadBlobCompressed(int id, QBuffer *stream)
{
    return blobLockFrame(id, false, [&] {
        readBlobBlocks(id, stream);
        QIODevice *s = stream;
        if (OnBlobRead)
            OnBlobRead(this, s);
        rewind(s);
        const QByteArray inflated = inflateAll(s, id);
        stream->seek(0);
        stream->buffer() = inflated;
        stream->seek(0);
    });
}

void TMConnect::writeBlobBlocksStep(int id, QIODevice *stream)
{
    rewind(stream);
    QIODevice *s = stream;
    if (OnBlobWrite)
        OnBlobWrite(this, s);
    if (s != stream)
        rewind(s);

    // Why a command that is answered by "<OK>" alone when it runs through did not: empty when it did.
    const auto notRun = [this](QByteArray reply, bool wentOut) {
        if (wentOut && FActive && reply.isEmpty())
            return QString();
        if (reply.endsWith('\0'))
            reply.chop(1);
        return wentOut && FActive ? QStringLiteral("the server answered '%1'").arg(fromServer(reply))
                                  : QStringLiteral("the connection is lost");
    };
    BlockBatcher batcher(s);
    if (batcher.empty()) {
        Execute("d ClearBLOB(" + num(id) + ",0)");
        return;
    }
    // The new content goes into a scratch BLOB first. Only when every block has arrived is it
    // copied into place, by one command that runs on the server, so a connection lost or a
    // stream failing half-way leaves the old content whole.
    const int scratch = CreateBlob(blobScratchKind());
    if (scratch <= 0)
        throw EMConnectError(QStringLiteral("Cannot create a BLOB on the server to write BLOB %1.").arg(id));
    try {
        // Several blocks travel in one command, as many as one request may carry; each is still
        // stored as a block of its own. Each command after the first is made while the server
        // runs the one before it.
        const QByteArray callStart = "d AddBLOBBlock(" + num(scratch) + ",\"";
        const QByteArray execute = QByteArrayLiteral("x");
        QByteArray command;
        QByteArray message;
        QByteArray nextMessage;
        // The next request's message, or nothing when every block has been sent.
        const auto prepare = [&](QByteArray &out) {
            out.truncate(0);
            if (batcher.fill(command, callStart))
                buildRequest(out, execute, {command});
        };
        prepare(message);
        std::exception_ptr failed;
        struct Forget {
            std::function<void()> &work;
            ~Forget() { work = nullptr; }
        } forget{FWhileWaiting};
        while (!message.isEmpty()) {
            FWhileWaiting = [&] {
                try {
                    prepare(nextMessage);
                } catch (...) {
                    failed = std::current_exception();
                }
            };
            QByteArray reply = sendRequest(message);
            // A request that did not go out did not prepare the next one either.
            const bool wentOut = !FWhileWaiting;
            FWhileWaiting = nullptr;
            if (failed)
                std::rethrow_exception(failed);
            // A batch the server stored is answered by "<OK>" alone. Anything else leaves blocks
            // out of the scratch BLOB, which copied into place would pass for the new content: a
            // break of the program flow that is not raised, a request that did not go out or a
            // connection lost on the way, reported to a handler instead of raised.
            if (const QString what = notRun(reply, wentOut); !what.isEmpty())
                throw EMConnectError(QStringLiteral("BLOB %1 was not written, its old content is kept: "
                                                    "the server did not store all of its blocks (%2).")
                                         .arg(id)
                                         .arg(what));
            std::swap(message, nextMessage);
        }
    } catch (...) {
        try {
            Execute("d DeleteBLOB(" + num(scratch) + ")");
        } catch (...) {
        }
        throw;
    }
    const qint64 blocks = batcher.blocks();
    // Should the copy itself fail on the server, the scratch BLOB is kept: it then holds the
    // only whole copy of the new content.
    const QByteArray copied = Execute("d ClearBLOB(" + num(id) + ",0) f KRVBlk=1:1:" + num(blocks)
                                      + " d AddBLOBBlock(" + num(id) + ",^BLOB(" + num(scratch) + ",KRVBlk))");
    if (const QString what = notRun(copied, true); !what.isEmpty())
        throw EMConnectError(QStringLiteral("BLOB %1 may not hold its new content: it was not copied into place "
                                            "(%2). The new content is kept in BLOB %3.")
                                 .arg(id)
                                 .arg(what)
                                 .arg(scratch));
    Execute("k KRVBlk d DeleteBLOB(" + num(scratch) + ")");
}

int TMConnect::WriteBlob(int id, QIODevice *stream)
{
    return WriteBlobBlocks(id, stream);
}

int TMConnect::WriteBlobBlocks(int id, QIODevice *stream)
{
    struct Rewind {
        QIODevice *stream;
        ~Rewind() { rewind(stream); }
    } atEnd{stream};
    return blobLockFrame(id, false, [&] { writeBlobBlocksStep(id, stream); });
}

int TMConnect::DeleteBlob(int id)
{
    return blobLockFrame(id, true, [&] { Execute("d DeleteBLOB(" + num(id) + ")"); });
}

void TMConnect::ReadObjectStream(const QByteArray &objectReference, QIODevice *stream)
{
    // The reference goes into a command: only an oref's own form may get there.
    static const QRegularExpression orefForm(QStringLiteral("^[0-9]+(@[%A-Za-z][A-Za-z0-9.]*)?$"));
    if (!orefForm.match(fromServer(objectReference)).hasMatch())
        throw EMConnectError(QStringLiteral("Invalid object reference '%1'.").arg(fromServer(objectReference)));
    const QByteArray object = "$zobjref(\"" + doubleQuotes(objectReference) + "\")";
    const QByteArray temp = QByteArrayLiteral("TempStream");

    startFilling(stream);
    Execute("s " + temp + "=" + object + ".Size");
    const qint64 size = replyIntegerOr(Eval(temp), 0);
    qint64 total = 0;
    while (total < size) {
        const QByteArray bytes = Eval(object + ".Read(." + temp + ")");
        const qint64 count = replyIntegerOr(Eval(temp), 0);
        // A stream that hands out nothing more (shorter than it said, or at its end) would
        // otherwise be asked again for ever.
        if (bytes.isEmpty() || count <= 0)
            break;
        writeAll(stream, bytes);
        total += count;
    }
    rewind(stream);
}
