#pragma once
// Small helpers the automation tests share.

#include "platform/automation/automation.h"

#include <functional>

namespace automationtest {

// The id of a member of the object.
inline int idOf(AutomationObject &object, const QString &name)
{
    return object.GetIDsOfNames({name}, 2048).first();
}

// The status code the call failed with; 0 when it did not fail with one.
inline qint32 statusOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EOleSysError &e) {
        return e.Code();
    }
    return 0;
}

} // namespace automationtest
