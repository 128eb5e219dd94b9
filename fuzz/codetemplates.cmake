# The code templates files: arbitrary bytes as the older binary file and as the XML file.
korvel_fuzz(fuzz_codetemplates RUNS 3000 SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_codetemplates.cpp DEPS korvel_sources)
