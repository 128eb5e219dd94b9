// The walk over every registered class, now with the report wrappers in the registry. Previews
// run through a dialog runner that closes them at once; there is no printer and no server.

#include "runtime/objects/dialogobjects.h"
#include "runtime/objects/tests/classwalk.h"
#include "runtime/reports/reports.h"

#include "core/prompts.h"

namespace {

TEST(ReportClassWalk, EveryRegisteredClassSurvivesTheServersWholeRepertoire)
{
    ScopedUserPrompts quiet(std::make_unique<SilentUserPrompts>());
    int previews = 0;
    const DialogRunner previous = setDialogRunner([&](QDialog &) { ++previews; });
    registerReportWrappers();
    // TMFReport, TMCompositeReport and TMFDesigner, each without and with an owner.
    EXPECT_GE(rttest::walkEveryRegisteredClass(), 6);
    // "ShowPreparedReport" and "ShowReport" of both report classes, twice.
    EXPECT_EQ(previews, 8);
    setDialogRunner(previous);
}

} // namespace
