#include "peerhandler.h"

#include "core/cachelist.h"

#include <QRegularExpression>

namespace rttest {

namespace {

QRegularExpressionMatch fullMatch(const char *pattern, const QByteArray &text)
{
    const QRegularExpression re(QRegularExpression::anchoredPattern(QLatin1String(pattern)));
    return re.match(QString::fromLatin1(text));
}

QByteArray group(const QRegularExpressionMatch &m, int n)
{
    return m.captured(n).toLatin1();
}

// The body of an ObjectScript string literal with its doubled quotes made single.
QByteArray undouble(QByteArray body)
{
    return body.replace("\"\"", "\"");
}

[[noreturn]] void syntaxError(const QByteArray &text)
{
    throw ts::ErrorReply("<SYNTAX>peer *" + text);
}

} // namespace

bool decodeCharList(const QByteArray &text, QByteArray *bytes)
{
    if (text == "\"\"") {
        bytes->clear();
        return true;
    }
    if (!text.startsWith("$C(") || !text.endsWith(')'))
        return false;
    QByteArray out;
    for (const QByteArray &code : text.mid(3, text.size() - 4).split(',')) {
        bool ok = false;
        const int n = code.toInt(&ok);
        if (!ok || n < 0 || n > 255)
            return false;
        out.append(char(n));
    }
    *bytes = out;
    return true;
}

QByteArray PeerHandler::runMethod(const QByteArray &method, QByteArray &args)
{
    PeerRecord::Method body;
    {
        std::lock_guard<std::mutex> lock(FRecord->mutex);
        const auto it = FRecord->methods.find(method);
        if (it == FRecord->methods.end())
            throw ts::ErrorReply("<METHOD DOES NOT EXIST>peer *" + method);
        body = it->second;
    }
    return body(args);
}

QByteArray PeerHandler::evaluate(const QByteArray &expression)
{
    if (const auto m = fullMatch(R"re(##class\(%TMPersistent\)\.HandleEvent\((\d+),"((?:[^"]|"")*)",(\$C\([0-9,]*\)|"")\))re",
                                 expression);
        m.hasMatch()) {
        EventCall call{group(m, 1), undouble(group(m, 2)), {}};
        if (!decodeCharList(group(m, 3), &call.args))
            syntaxError(expression);
        {
            std::lock_guard<std::mutex> lock(FRecord->mutex);
            FRecord->events.push_back(call);
        }
        QByteArray args = call.args;
        runMethod(call.method, args);
        return args;
    }
    if (const auto m = fullMatch(R"re(\+##class\(([%A-Za-z][A-Za-z0-9.]*)\)\.%New\("((?:[^"]|"")*)"\))re", expression);
        m.hasMatch()) {
        std::lock_guard<std::mutex> lock(FRecord->mutex);
        const int oref = FRecord->nextOref++;
        FRecord->peers[oref] = Peer{group(m, 1), undouble(group(m, 2))};
        return QByteArray::number(oref);
    }
    if (expression == "$ST")
        return QByteArray::number(FRecord->stackBase + FDepth - 1);
    if (const auto m = fullMatch(R"re(([A-Za-z%][A-Za-z0-9]*)\.([A-Za-z%][A-Za-z0-9]*)\(\.([A-Za-z%][A-Za-z0-9]*)\))re",
                                 expression);
        m.hasMatch()) {
        const QByteArray objectVar = group(m, 1);
        const QByteArray listVar = group(m, 3);
        if (!FLocals.contains(objectVar))
            throw ts::ErrorReply("<UNDEFINED>peer *" + objectVar);
        if (!FLocals.contains(listVar))
            throw ts::ErrorReply("<UNDEFINED>peer *" + listVar);
        EventCall call{FLocals.value(objectVar), group(m, 2), FLocals.value(listVar)};
        {
            std::lock_guard<std::mutex> lock(FRecord->mutex);
            FRecord->events.push_back(call);
        }
        QByteArray args = call.args;
        const QByteArray result = runMethod(call.method, args);
        FLocals.insert(listVar, args);
        return result;
    }
    if (const auto m = fullMatch(R"re(\$G\(([A-Za-z%][A-Za-z0-9]*),""\))re", expression); m.hasMatch())
        return FLocals.value(group(m, 1));
    syntaxError(expression);
}

void PeerHandler::handle(ts::JobChannel &channel, const QByteArray &kind, const QByteArray &args)
{
    struct Depth {
        int &depth;
        explicit Depth(int &d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(FDepth);

    const TCacheList list(args);
    struct Snapshot {
        PeerHandler &handler;
        ~Snapshot()
        {
            std::lock_guard<std::mutex> lock(handler.FRecord->mutex);
            handler.FRecord->locals = handler.FLocals;
        }
    } snapshot{*this};

    if (kind == "si")
        return;
    if (kind == "w") {
        FLocals.insert(list.GetPiece(1), list.GetPiece(2));
        return;
    }
    if (kind == "k") {
        FLocals.remove(list.GetPiece(1));
        return;
    }
    if (kind == "x") {
        const QByteArray command = list.GetPiece(1);
        const auto m = fullMatch(R"re(k %KRVOrefs\(\+"((?:[^"]|"")*)"\))re", command);
        if (!m.hasMatch())
            syntaxError(command);
        const QByteArray ref = undouble(group(m, 1));
        std::lock_guard<std::mutex> lock(FRecord->mutex);
        FRecord->kills.push_back(ref);
        FRecord->peers.erase(ref.toInt());
        return;
    }
    if (kind == "r") {
        channel.sendGroup(evaluate(list.GetPiece(1)));
        return;
    }
    throw ts::ErrorReply("<COMMAND>peer *" + kind);
}

ts::HandlerFactory peerFactory(const std::shared_ptr<PeerRecord> &record)
{
    return [record](const ts::JobInfo &) { return std::make_unique<PeerHandler>(record); };
}

} // namespace rttest
