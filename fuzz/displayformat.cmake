# The display formats the server gives number and date edits and status panels, and dates the
# user types.
korvel_fuzz(fuzz_displayformat SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_displayformat.cpp
            ${PROJECT_SOURCE_DIR}/platform/vcl/displayformat.cpp DEPS korvel_core Qt6::Core)
