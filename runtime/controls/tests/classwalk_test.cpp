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
    // The server creates these by name; their collections and panels are made by their owners.
    const char16_t *creatable[] = {u"TMCheckBox", u"TMComboBox", u"TMGroupBox", u"TMMemo", u"TMPanel",
                                   u"TMRadioButton", u"TMRadioGroup", u"TMTimer", u"TMLabel", u"TMBevel",
                                   u"TMSplitter", u"TMSpeedButton", u"TMTabControl", u"TMPageControl",
                                   u"TMTabSheet", u"TMTabSet", u"TMNoteBook", u"TMPage", u"TMStatusBar",
                                   u"TMGaugeAttrs", u"TMDock", u"TMToolbar", u"TMToolbarSep", u"TMDateEdit",
                                   u"TMNumberEdit", u"TMScrollBox", u"TMControlScrollBar"};
    for (const char16_t *name : creatable) {
        const TMClassInfo *info = GetClass(QStringView(name));
        ASSERT_NE(info, nullptr) << QString::fromUtf16(name).toStdString();
        EXPECT_TRUE(info->IsCreatable()) << QString::fromUtf16(name).toStdString();
    }
    for (const char16_t *name : {u"TMStatusPanels", u"TMStatusPanel"}) {
        ASSERT_NE(GetClass(QStringView(name)), nullptr);
        EXPECT_FALSE(GetClass(QStringView(name))->IsCreatable());
    }
    // Those, TMEdit, TMButton, TMSizeConstraints and TMComponent, each without and with an owner.
    EXPECT_GE(rttest::walkEveryRegisteredClass(), 2 * (27 + 4));
}

} // namespace
