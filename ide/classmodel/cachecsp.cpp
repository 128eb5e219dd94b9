#include "ide/classmodel/cachecsp.h"

#include "core/errors.h"
#include "core/helpers.h"
#include "core/mconnect.h"
#include "core/servertext.h"

#include <QUrl>

namespace {

const QByteArray kPage = QByteArrayLiteral("cspage");

// Opens the page's file object on the server, runs body, and closes the object whatever
// happened; an exception of body passes on after the closing.
template <class Body> void withFileObject(TMConnect *c, const QString &fileName, Body &&body)
{
    c->Execute("n " + kPage);
    c->Execute("s " + kPage + "=##class(%File).%New(\"" + serverQuoted(fileName) + "\")");
    auto close = [c] {
        c->Execute("d " + kPage + ".Close()");
        c->Execute("d " + kPage + ".%Close()");
    };
    try {
        body();
    } catch (...) {
        try {
            close();
        } catch (...) {
            // The first error is the one the caller must see.
        }
        throw;
    }
    close();
}

bool isInteger(const QByteArray &text, qint64 *value)
{
    bool ok = false;
    *value = text.trimmed().toLongLong(&ok);
    return ok;
}

// The open file's size in bytes, or -1 when the server cannot tell: the text then keeps the
// line end after its last line, as a reader without this question would.
qint64 fileSize(TMConnect *c)
{
    qint64 size = -1;
    try {
        if (!isInteger(c->Eval(kPage + ".Size"), &size))
            size = -1;
    } catch (const KorvelError &) {
        size = -1;
    }
    return size;
}

} // namespace

bool TCacheCSP::urlLeavesApplication(const QString &url)
{
    // Decoded first: "%2e%2e" is ".." to a server that decodes the URL.
    const QString decoded = QUrl::fromPercentEncoding(toServer(url));
    if (decoded.contains(QChar(0)) || decoded.contains(QLatin1Char('\\')) || url.contains(QChar(0)))
        return true;
    const QString path = decoded.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return true;
    }
    return false;
}

QString TCacheCSP::GetFileNameByUrl(TMConnect *connection, const QString &url)
{
    if (urlLeavesApplication(url))
        return QString();
    const QString projectClass = ClassNameForServer(QStringLiteral("%KRVProject"), connection->ServerVersion());
    return fromServer(connection->Eval("##class(" + toServer(projectClass) + ").GetFileNameByUrl(\""
                                      + serverQuoted(url) + "\")"));
}

QString TCacheCSP::ReadFile(TMConnect *connection, const QString &fileName)
{
    if (fileName.isEmpty())
        return QString();
    QByteArray text;
    withFileObject(connection, fileName, [&] {
        qint64 exists = 0;
        if (!isInteger(connection->Eval(kPage + ".Exists(\"" + serverQuoted(fileName) + "\")"), &exists) || exists == 0)
            return;
        connection->Execute("d " + kPage + ".Open(\"R\")");
        // A piece shorter than PieceSize is a whole line whose line end the server swallowed;
        // a full piece is part of a longer line and goes on unchanged.
        qint64 contentLength = 0;
        qint64 lines = 0;
        bool lastWasLine = false;
        while (connection->Eval(kPage + ".AtEnd") == "0") {
            const QByteArray piece = connection->Eval(kPage + ".Read(" + QByteArray::number(PieceSize) + ')');
            text += piece;
            contentLength += piece.size();
            lastWasLine = piece.size() < PieceSize;
            if (lastWasLine) {
                text += "\r\n";
                ++lines;
            }
        }
        // Only the last line may lack its line end, and the pieces cannot tell. The file's size
        // can: it is the content plus the line ends, so with one kind of line end throughout (CR
        // LF, as this program writes, or LF) a file without the last one is 2 or 1 bytes per
        // line end shorter. Asked only when the last piece was a line.
        if (lastWasLine) {
            const qint64 size = fileSize(connection);
            if (size == contentLength + 2 * (lines - 1) || size == contentLength + (lines - 1))
                text.chop(2);
        }
    });
    return fromServer(text);
}

bool TCacheCSP::WriteFile(TMConnect *connection, const QString &fileName, const QString &text)
{
    if (fileName.isEmpty())
        return false;
    const QByteArray bytes = toServer(text);
    bool written = true;
    withFileObject(connection, fileName, [&] {
        connection->Execute("d " + kPage + ".Open(\"WN\")");
        // A failed open shows when the first write fails; an empty text writes nothing, so the
        // file the open should have made is asked for instead.
        if (bytes.isEmpty()) {
            qint64 exists = 0;
            written = isInteger(connection->Eval(kPage + ".Exists(\"" + serverQuoted(fileName) + "\")"), &exists) && exists != 0;
            return;
        }
        // Line breaks inside a piece reach the file unchanged; only the quotes are doubled, for
        // the command.
        for (qsizetype start = 0; start < bytes.size(); start += PieceSize) {
            const QByteArray piece = bytes.mid(start, PieceSize);
            connection->Execute("d " + kPage + ".Write(\"" + doubleQuotes(piece) + "\")");
        }
    });
    return written;
}
