# What automation reads from outside: the automation configuration file, a D-Bus service's
# introspection data, and the value items and argument lists the server sends.
korvel_fuzz(fuzz_automation SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_automation.cpp
            ${PROJECT_SOURCE_DIR}/runtime/devices/olevalues.cpp DEPS korvel_automation korvel_rtobjects korvel_core)
