#pragma once
// The dispatcher routine's request loop: one handler per job, mapping the request kinds onto the
// job's interpreter process. M errors become error replies "<NAME>location *detail".

#include "testserver/protocol/requesthandler.h"
#include "testserver/system/systemcontext.h"

#include <memory>

namespace ts {

HandlerFactory dispatcherHandlerFactory(std::shared_ptr<SystemContext> system);

} // namespace ts
