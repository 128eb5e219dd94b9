# Arbitrary bytes through the CDL parser, whole files and member text pasted into a class: it
# must end, stay in bounds and fail only with a user error; what it builds is written again.
korvel_fuzz(fuzz_cdlparser SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_cdlparser.cpp DEPS korvel_interchange korvel_classmodel)
