// The walk over every registered class, now with the report wrappers in the registry. Previews
// run through a dialog runner that closes them at once, and the designer is a stand-in that ends
// at once; there is no printer and no server.

#include "platform/report/reportdesigner.h"
#include "runtime/objects/dialogobjects.h"
#include "runtime/objects/tests/classwalk.h"
#include "runtime/reports/mfreport.h"
#include "runtime/reports/reports.h"

#include "core/prompts.h"

namespace {

TEST(ReportClassWalk, EveryRegisteredClassSurvivesTheServersWholeRepertoire)
{
    ScopedUserPrompts quiet(std::make_unique<SilentUserPrompts>());
    int previews = 0;
    const DialogRunner previous = setDialogRunner([&](QDialog &) { ++previews; });
    int designs = 0;
    TMFReport::DesignFunction = [&designs](TfrReport *, TfrDesigner *, QWidget *) { return ++designs > 0; };
    registerReportWrappers();
    // TMFReport, TMCompositeReport and TMFDesigner, each without and with an owner.
    EXPECT_GE(rttest::walkEveryRegisteredClass(), 6);
    // "ShowPreparedReport" and "ShowReport" of both report classes, twice.
    EXPECT_EQ(previews, 8);
    EXPECT_EQ(designs, 4);
    setDialogRunner(previous);
    TMFReport::DesignFunction = DesignReport;
}

} // namespace
