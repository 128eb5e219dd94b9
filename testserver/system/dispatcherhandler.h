#pragma once
// The dispatcher routine's request loop: one handler per job, mapping the request kinds onto the
// job's interpreter process. M errors become error replies "<NAME>location *detail".

#include "testserver/protocol/requesthandler.h"
#include "testserver/system/systemcontext.h"

#include <memory>

namespace ts {

// jobMemoryLimit: the bytes each job's locals and objects may hold (0: no limit).
HandlerFactory dispatcherHandlerFactory(std::shared_ptr<SystemContext> system, qint64 jobMemoryLimit = 0);

// True on a thread that is serving a dispatcher request now (so the dispatcher cannot be
// stopped and waited for from there: the wait would wait for itself).
bool inDispatcherJob();

} // namespace ts
