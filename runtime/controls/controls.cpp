#include "runtime/controls/mbutton.h"
#include "runtime/controls/medit.h"
#include "runtime/controls/mcontrol.h"
#include "runtime/controls/sizeconstraints.h"

void registerControlWrappers()
{
    RegisterClasses<TMEdit, TMButton, TMSizeConstraints>();
}
