# The binary project file reader: arbitrary bytes as a ".dpf" file.
korvel_fuzz(fuzz_projectfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_projectfile.cpp DEPS korvel_interchange korvel_classmodel)
