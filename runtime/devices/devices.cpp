#include "runtime/devices/devices.h"

#include "runtime/devices/mcomport.h"
#include "runtime/devices/molecontainer.h"
#include "runtime/devices/moleobject.h"

void registerDeviceWrappers()
{
    RegisterClasses<TMOleObject, TMOleContainer, TMComPort, TMComBuffer, TMComFlowControl, TMComParity, TMComTimeouts,
                    TMAsync>();
}
