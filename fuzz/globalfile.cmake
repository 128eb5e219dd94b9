# The test server's data-file loader: arbitrary bytes as a data file.
korvel_fuzz(fuzz_globalfile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_globalfile.cpp DEPS ts_store)
