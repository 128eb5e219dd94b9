# Arbitrary bytes as a $LIST: counting, reading, replacing and typing texts must never fault.
korvel_fuzz(fuzz_cachelist SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_cachelist.cpp DEPS korvel_core)
