#pragma once
// What the whole server knows about itself and any job may read: the jobs that run now (for
// ^$JOB, $VIEW(-1,job) and $ZU(67,0,job)) and the namespaces it has ($ZU(90,...)). One table per
// server, shared by every job's process; thread-safe.

#include <QByteArray>
#include <QList>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace ts {

class SystemTables {
public:
    struct JobEntry {
        int job = 0;
        QByteArray kind;      // "dispatcher", "listener", "terminal"
        QByteArray routine;   // the routine the job runs ("" in direct mode)
        QByteArray nameSpace;
    };

    SystemTables();

    void enterJob(const JobEntry &entry);
    void leaveJob(int job);
    std::vector<JobEntry> jobs() const;   // by ascending number
    std::optional<JobEntry> job(int number) const;
    // A number for a job the dispatcher's listener does not number itself (terminal sessions,
    // the listener), from a range of its own so the two never meet.
    int allocateJobNumber() { return FNextJob.fetch_add(1); }

    // The namespaces in the order $ZU(90,2,0,n) counts them from 1.
    QList<QByteArray> namespaces() const;
    bool hasNamespace(const QByteArray &name) const; // any case
    // Adds a namespace (upper-cased) unless it is there already. A name the data file could not
    // keep its globals under is refused (false).
    bool addNamespace(const QByteArray &name);

private:
    mutable std::mutex FMutex;
    std::map<int, JobEntry> FJobs;
    QList<QByteArray> FNamespaces;
    std::atomic<int> FNextJob{500001};
};

} // namespace ts
