# What the debug watch windows read from the server (object listings) and from the user
# (variable names), and the literals and commands they write.
korvel_fuzz(fuzz_watchtext SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_watchtext.cpp
            ${PROJECT_SOURCE_DIR}/runtime/engine/watchtext.cpp DEPS korvel_core)
