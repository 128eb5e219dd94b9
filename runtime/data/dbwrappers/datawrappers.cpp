#include "runtime/data/dbwrappers/datawrappers.h"

#include "runtime/data/dbwrappers/mdataset.h"

void registerDataWrappers()
{
    registerDataSetWrappers();
}
