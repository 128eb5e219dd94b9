#pragma once
// The data module's test bench: an in-process test server, a TDM connected to it, prompts that
// record instead of showing, and server code in ObjectScript.
//
// Server side: the routine KRVTEST holds the tests' event methods. The class KRVTest.Peer makes
// server objects with an Address (what %KRVOrefs holds). Unless a test asks for the server's own
// event entry, %TMPersistent is replaced by a small one whose HandleEvent(target, method, args)
// runs $$method^KRVTEST(target, .args) and returns args, so each test writes its event methods as
// routine labels.

#include "runtime/engine/dm.h"

#include "core/prompts.h"
#include "testserver/system/testserver.h"

#include <gtest/gtest.h>

#include <memory>

namespace enginetest {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Before the server starts. The default installs the routine-based %TMPersistent.
    virtual bool useOwnEventEntry() const { return false; }
    // Before the server starts: native classes a test needs on the server.
    virtual void addServerCode(ts::NativeRegistry &) {}

    // Writes the routine KRVTEST (replacing it); each line as the server keeps it.
    void writeRoutine(const QList<QByteArray> &lines);
    // Server code sends `body` as a callback while our request is outstanding; the result is the
    // client's answer as the server received it.
    QByteArray serverCallback(const QByteArray &body);
    // A server object of KRVTest.Peer filed in %KRVOrefs; its reference number.
    QByteArray newServerPeer();
    // A global node's value ("" when absent).
    QByteArray global(const QByteArray &reference);

    QStringList promptTexts() const;
    int job() const { return dm->MCC()->Job().toInt(); }
    // The messages the client sent since the last call.
    std::vector<QByteArray> takeSent();

    std::unique_ptr<ts::TestServer> server;
    std::unique_ptr<TDM> dm;
    SilentUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scopedPrompts;
    size_t seen = 0;
};

// $LIST helpers for readable expectations.
QByteArray lb(std::initializer_list<TCacheList::Value> values);
// The same list as an ObjectScript expression.
QByteArray asCode(const QByteArray &list);

} // namespace enginetest
