#pragma once
// The test server's facilities for the fuzz targets that run ObjectScript: one for the whole run,
// with a store whose capacity keeps global writes in check as a job's memory limit does its
// locals. Each input empties the store first (context.store().clear()).

#include "testserver/system/systemcontext.h"

#include <memory>

inline ts::SystemContext &fuzzServer()
{
    static auto store = [] {
        auto s = std::make_shared<ts::GlobalStore>();
        s->setCapacity(32 << 20);
        return s;
    }();
    static ts::SystemContext context(store, ts::VersionProfile::V50);
    return context;
}
