#include "runtime/data/dbwrappers/datawrappers.h"

#include "runtime/data/dbwrappers/mdataset.h"
#include "runtime/data/dbwrappers/mdbcontrols.h"

void registerDataWrappers()
{
    registerDataSetWrappers();
    registerDBControlWrappers();
}
