# Hexadecimal lines read from text files, and wildcard masks typed by users: arbitrary input must
# either decode exactly or be refused cleanly, and matching must keep its rules and stay fast.
korvel_fuzz(fuzz_hexlines SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_hexlines.cpp DEPS korvel_core)
korvel_fuzz(fuzz_wildcard SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_wildcard.cpp DEPS korvel_core)
