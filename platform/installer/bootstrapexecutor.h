#pragma once
// Runs ObjectScript on a local database server before the request dispatcher runs there, by
// driving the configuration's own terminal tool: the tool is started for one command, is fed
// three lines on its standard input and ends:
//
//   zn "NAMESPACE" <command>       the namespace switch and the command, on one line so that a
//                                  refused switch runs nothing
//   w !,"KRV","BOOT-<n>|",...      a marker line that prints the lengths and texts of P0, $ZE
//                                  and $ZERROR
//   h
//
// The output before the marker is the command's; the marker's fields give the variable P0 that
// commands set for their answer, and the error the command raised ($ZE empty: none). The marker's
// text is joined only when the server runs the line, so neither an echo of the input nor what the
// command writes can be taken for it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IClock;

struct TBootstrapResult {
    QByteArray P0;
    int Error = 0;          // 0: no error; 1: the command raised one; -1: the tool failed
    QByteArray ErrorName;   // the error ($ZERROR), or why the tool failed
    QByteArray Output;      // what the command wrote
};

class IBootstrapExecutor {
public:
    virtual ~IBootstrapExecutor() = default;
    // Runs one command line; nameSpace empty: where the terminal starts.
    virtual TBootstrapResult Execute(const QString &nameSpace, const QByteArray &command) = 0;
};

// Makes one executor for each use, as each use of the server's control has its own.
using TBootstrapExecutorFactory = std::function<std::unique_ptr<IBootstrapExecutor>()>;

class TTerminalBootstrapExecutor : public IBootstrapExecutor {
public:
    // terminalCommand: program and arguments of the terminal tool. clock: the wait for its end.
    TTerminalBootstrapExecutor(QStringList terminalCommand, IClock &clock, int timeOutMs = 300000);

    TBootstrapResult Execute(const QString &nameSpace, const QByteArray &command) override;

    // The three input lines for a command, with the marker's nonce.
    static QByteArray InputFor(const QString &nameSpace, const QByteArray &command, const QByteArray &nonce);
    // Reads the marker out of the tool's output; false (result untouched) when it is not there
    // whole.
    static bool ParseOutput(const QByteArray &output, const QByteArray &nonce, TBootstrapResult *result);

private:
    QStringList FCommand;
    IClock &FClock;
    int FTimeOut;
};

// For tests: records every command and answers from a queue in order; once the queue is empty,
// Default answers. Every executor its factory makes shares the one script.
class FakeBootstrapExecutor {
public:
    struct Call {
        QString NameSpace;
        QByteArray Command;
    };

    void Answer(const TBootstrapResult &result) { FQueue.append(result); }
    void AnswerP0(const QByteArray &p0);
    void AnswerError(const QByteArray &errorName, const QByteArray &p0 = QByteArray());
    int PendingAnswers() const { return int(FQueue.size()); }

    TBootstrapResult Default;
    QList<Call> Calls;
    QList<QByteArray> Commands() const;

    TBootstrapExecutorFactory Factory();
    TBootstrapResult Run(const QString &nameSpace, const QByteArray &command);

private:
    QList<TBootstrapResult> FQueue;
};
