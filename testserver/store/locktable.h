#pragma once
// The lock table shared by every job (M's LOCK). A lock names a variable and subscripts; it
// conflicts with another job's lock on the same name whose subscripts are a prefix of its own
// or the other way round (an ancestor or a descendant): ^X(1) blocks ^X, ^X(1) and ^X(1,2), but
// not ^X(2). A job may take the same lock again and again; each take needs its own release.
//
// Names are taken as written, so ^X (global) and X (a local name, process-wide like any lock
// name) are different resources: pass "^X" for globals.
//
// A lock is exclusive or shared (LOCK +^X#"S"). Shared locks of several jobs on the same or
// overlapping names coexist; an exclusive lock conflicts with any lock of another job, shared
// or not. A job counts its shared and its exclusive takes of a name apart, and gives each back
// with a release of its own kind.

#include "testserver/store/mtree.h"

#include <QList>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace ts {

struct LockName {
    QByteArray name;
    Subscripts subs;
    bool shared = false;
};

class LockTable {
public:
    // Takes every one of names for job, all or none, waiting up to timeoutMs (-1: forever, 0: one
    // try). False on time-out (M's $T = 0) or when waits were aborted.
    bool lock(quint64 job, const QList<LockName> &names, int timeoutMs);
    bool lock(quint64 job, const QByteArray &name, const Subscripts &subs, int timeoutMs)
    {
        return lock(job, QList<LockName>{LockName{name, subs}}, timeoutMs);
    }
    // Gives back one take; nothing happens when job does not hold the lock (as in M).
    void unlock(quint64 job, const QByteArray &name, const Subscripts &subs, bool shared = false);
    // Every lock of job, whatever its count (argumentless LOCK, and the job's end).
    void unlockAll(quint64 job);
    // How many times job holds exactly this lock (0 when it does not).
    int count(quint64 job, const QByteArray &name, const Subscripts &subs, bool shared = false) const;
    // Wakes every waiter with a failure and makes later waits fail at once (server shutdown).
    void abortWaits();
    bool waitsAborted() const;

private:
    struct Entry {
        quint64 job;
        QByteArray name;
        Subscripts subs;
        int count;
        bool shared;
    };
    bool conflicts(quint64 job, const LockName &wanted) const;   // FMutex held
    Entry *entry(quint64 job, const QByteArray &name, const Subscripts &subs, bool shared);

    mutable std::mutex FMutex;
    std::condition_variable FReleased;
    std::vector<Entry> FEntries;
    bool FAborted = false;
};

} // namespace ts
