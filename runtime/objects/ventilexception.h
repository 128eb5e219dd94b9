#pragma once
// EVentilException: the run-time engine's exception for callback and method work that failed
// (a property of the wrong type, an unknown enumeration name, a class that is not registered).
// The engine catches it around each callback command and shows its message.

#include "core/errors.h"

class EVentilException : public KorvelError {
public:
    using KorvelError::KorvelError;
};
