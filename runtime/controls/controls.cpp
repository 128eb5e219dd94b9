#include "runtime/controls/mbutton.h"
#include "runtime/controls/medit.h"
#include "runtime/controls/mcontrol.h"
#include "runtime/controls/sizeconstraints.h"
#include "runtime/controls/mbuttongrid.h"

void registerControlWrappers()
{
    RegisterClasses<TMEdit, TMButton, TMSizeConstraints>();
    registerGridWrappers();
}
