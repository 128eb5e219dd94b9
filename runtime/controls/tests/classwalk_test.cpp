// The walk over every registered class, now with the control wrappers in the registry.

#include "runtime/controls/mbutton.h"
#include "runtime/controls/medit.h"
#include "runtime/objects/tests/classwalk.h"

#include "core/prompts.h"

namespace {

TEST(ControlClassWalk, EveryRegisteredClassSurvivesTheServersWholeRepertoire)
{
    ScopedUserPrompts quiet(std::make_unique<SilentUserPrompts>());
    registerControlWrappers();
    // The bases are there as ancestors only; the server cannot make a control without a widget.
    ASSERT_NE(GetClass(u"TMWinControl"), nullptr);
    EXPECT_FALSE(GetClass(u"TMControl")->IsCreatable());
    EXPECT_FALSE(GetClass(u"TMWinControl")->IsCreatable());
    EXPECT_TRUE(GetClass(u"tmsizeconstraints")->IsCreatable());
    // TMEdit, TMButton, TMSizeConstraints and TMComponent, each without and with an owner.
    EXPECT_GE(rttest::walkEveryRegisteredClass(), 8);
}

} // namespace
