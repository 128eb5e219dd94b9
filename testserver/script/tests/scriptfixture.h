#pragma once
// A process on a private store, with its terminal output captured.

#include "testserver/script/process.h"
#include "testserver/script/scripterror.h"

#include <gtest/gtest.h>

namespace ts::testing {

class CaptureIO : public ProcessIO {
public:
    void terminalWrite(const QByteArray &bytes) override { output += bytes; }
    QByteArray callback(int id, const QByteArray &body) override
    {
        callbacks.append(QByteArray::number(id) + ':' + body);
        return answer;
    }
    void serverEvent(int id, const QByteArray &listBody) override
    {
        events.append(QByteArray::number(id) + ':' + listBody);
    }
    void sendGroup(const QByteArray &value) override { groups.append(value); }

    QByteArray output;
    QByteArray answer;
    QList<QByteArray> callbacks;
    QList<QByteArray> events;
    QList<QByteArray> groups;
};

class ScriptTest : public ::testing::Test {
protected:
    ScriptTest() : process(std::make_unique<Process>(store, registry, 7, "USER", &io))
    {
        process->setDirectLocation("zz+1^%ZQRVXD");
    }

    QByteArray eval(const QByteArray &expression) { return process->evaluate(expression).toBytes(); }
    void run(const QByteArray &line) { process->execute(line); }
    // The error reply a request would produce, or "" when it ran without error.
    QByteArray errorOf(const QByteArray &line, bool expression = false)
    {
        try {
            if (expression)
                process->evaluate(line);
            else
                process->execute(line);
        } catch (const ScriptError &e) {
            return e.replyText();
        }
        return {};
    }
    // Writes a routine into ^ROUTINE the way the programs store it.
    void storeRoutine(const QByteArray &name, const QList<QByteArray> &lines, const QByteArray &global = "ROUTINE")
    {
        store.kill(global, {name});
        store.set(global, {name, "0", "0"}, StoredValue{QByteArray::number(lines.size()), true});
        for (int i = 0; i < lines.size(); ++i)
            store.set(global, {name, "0", QByteArray::number(i + 1)}, StoredValue{lines.at(i), false});
    }

    GlobalStore store;
    NativeRegistry registry;
    CaptureIO io;
    std::unique_ptr<Process> process;
};

} // namespace ts::testing
