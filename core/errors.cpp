#include "core/errors.h"
static_assert(sizeof(EDravexUserError) > 0);
