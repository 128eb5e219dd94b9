// The walk over every registered class, now with the device wrappers in the registry. Serial
// ports name no real device here and have fake modem lines; no automation class is configured.

#include "runtime/devices/comport.h"
#include "runtime/devices/devices.h"
#include "runtime/objects/tests/classwalk.h"

#include "ptypair.h"

#include "core/prompts.h"

#include <QTemporaryDir>

namespace {

TEST(DeviceClassWalk, EveryRegisteredClassSurvivesTheServersWholeRepertoire)
{
    ScopedUserPrompts quiet(std::make_unique<SilentUserPrompts>());
    QTemporaryDir noDevices;
    TsComPort::SetDeviceFolder(noDevices.path());
    auto lines = std::make_shared<devtest::FakeLineState>();
    TsComPort::SetLinesFactory([lines](QSerialPort &) { return std::make_unique<devtest::FakeLines>(lines); });
    AutomationRegistry::instance().Reset(false);
    registerDeviceWrappers();
    // The settings come with their port; the server cannot make them alone.
    for (const char16_t *name : {u"TMComBuffer", u"TMComFlowControl", u"TMComParity", u"TMComTimeouts"}) {
        ASSERT_NE(GetClass(name), nullptr);
        EXPECT_FALSE(GetClass(name)->IsCreatable());
    }
    // TMOleObject, TMOleContainer, TMComPort and TMAsync, each without and with an owner.
    EXPECT_GE(rttest::walkEveryRegisteredClass(), 8);
    TsComPort::SetLinesFactory(nullptr);
    TsComPort::SetDeviceFolder(QString());
}

} // namespace
