#include "platform/installer/bootstrapexecutor.h"

#include "core/helpers.h"
#include "platform/installer/clock.h"
#include "platform/installer/serverconfig.h"

#include <QRandomGenerator>

namespace bootstrapexecutor_p {
namespace {

const QByteArray kMarkerStart = QByteArrayLiteral("KRVBOOT-");

// One length-counted field "<n>|<n bytes>|" at pos; false when it is not there whole.
bool takeField(const QByteArray &text, qsizetype &pos, QByteArray *field)
{
    const qsizetype bar = text.indexOf('|', pos);
    if (bar < 0 || bar == pos || bar - pos > 9)
        return false;
    bool ok = false;
    const qsizetype length = text.mid(pos, bar - pos).toLongLong(&ok);
    if (!ok || length < 0 || bar + 1 + length >= text.size() || text.at(bar + 1 + length) != '|')
        return false;
    *field = text.mid(bar + 1, length);
    pos = bar + 2 + length;
    return true;
}

QByteArray newNonce()
{
    return QByteArray::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 16);
}

class FakeExecutorProxy : public IBootstrapExecutor {
public:
    explicit FakeExecutorProxy(FakeBootstrapExecutor &script) : FScript(script) {}
    TBootstrapResult Execute(const QString &nameSpace, const QByteArray &command) override
    {
        return FScript.Run(nameSpace, command);
    }

private:
    FakeBootstrapExecutor &FScript;
};

} // namespace
} // namespace bootstrapexecutor_p

TTerminalBootstrapExecutor::TTerminalBootstrapExecutor(QStringList terminalCommand, IClock &clock, int timeOutMs)
    : FCommand(std::move(terminalCommand)), FClock(clock), FTimeOut(timeOutMs)
{
}

QByteArray TTerminalBootstrapExecutor::InputFor(const QString &nameSpace, const QByteArray &command, const QByteArray &nonce)
{
    QByteArray first;
    if (!nameSpace.isEmpty())
        first = "zn \"" + doubleQuotes(nameSpace.toLatin1()) + "\" ";
    // A line break inside the command would run its rest as a line of its own.
    QByteArray oneLine = command;
    oneLine.replace('\r', ' ').replace('\n', ' ');
    first += oneLine;
    // The marker is written in two pieces, so the input itself never holds it whole.
    const QByteArray marker = "w !,\"KRV\",\"BOOT-" + nonce + "|\",$L($G(P0)),\"|\",$G(P0),\"|\",$L($ZE),\"|\",$ZE,"
                              "\"|\",$L($ZERROR),\"|\",$ZERROR,\"|\",!";
    return first + '\n' + marker + "\nh\n";
}

bool TTerminalBootstrapExecutor::ParseOutput(const QByteArray &output, const QByteArray &nonce, TBootstrapResult *result)
{
    using namespace bootstrapexecutor_p;
    const QByteArray marker = kMarkerStart + nonce + '|';
    const qsizetype at = output.lastIndexOf(marker);
    if (at < 0)
        return false;
    qsizetype pos = at + marker.size();
    QByteArray p0;
    QByteArray ze;
    QByteArray zerror;
    if (!takeField(output, pos, &p0) || !takeField(output, pos, &ze) || !takeField(output, pos, &zerror))
        return false;
    QByteArray before = output.left(at);
    if (before.endsWith("\r\n"))
        before.chop(2);
    result->Output = before;
    result->P0 = p0;
    result->Error = ze.isEmpty() ? 0 : 1;
    result->ErrorName = zerror.isEmpty() ? ze : zerror;
    return true;
}

TBootstrapResult TTerminalBootstrapExecutor::Execute(const QString &nameSpace, const QByteArray &command)
{
    TBootstrapResult result;
    const QByteArray nonce = bootstrapexecutor_p::newNonce();
    const TCommandRun run = RunCommand(FCommand, FClock, FTimeOut, InputFor(nameSpace, command, nonce));
    if (!run.Started || run.TimedOut) {
        result.Error = -1;
        result.ErrorName = run.Reason.toLocal8Bit();
        return result;
    }
    if (!ParseOutput(run.StandardOutput, nonce, &result)) {
        result.Error = -1;
        QByteArray why = run.StandardError.trimmed();
        if (why.isEmpty())
            why = "the terminal tool ended with exit code " + QByteArray::number(run.ExitCode);
        result.ErrorName = "No answer from the server's terminal: " + why;
        result.Output = run.StandardOutput;
    }
    return result;
}

void FakeBootstrapExecutor::AnswerP0(const QByteArray &p0)
{
    TBootstrapResult result;
    result.P0 = p0;
    FQueue.append(result);
}

void FakeBootstrapExecutor::AnswerError(const QByteArray &errorName, const QByteArray &p0)
{
    TBootstrapResult result;
    result.P0 = p0;
    result.Error = 1;
    result.ErrorName = errorName;
    FQueue.append(result);
}

QList<QByteArray> FakeBootstrapExecutor::Commands() const
{
    QList<QByteArray> commands;
    for (const Call &call : Calls)
        commands.append(call.Command);
    return commands;
}

TBootstrapExecutorFactory FakeBootstrapExecutor::Factory()
{
    return [this]() -> std::unique_ptr<IBootstrapExecutor> {
        return std::make_unique<bootstrapexecutor_p::FakeExecutorProxy>(*this);
    };
}

TBootstrapResult FakeBootstrapExecutor::Run(const QString &nameSpace, const QByteArray &command)
{
    Calls.append({nameSpace, command});
    if (FQueue.isEmpty())
        return Default;
    return FQueue.takeFirst();
}
