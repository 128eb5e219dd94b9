# Listing 20,000 routines and 5,000 classes into the server object picker against the test server,
# in time and round trips, beside one query that returns the same names.
if(TARGET korvel_picker AND TARGET ts_system)
  korvel_bench(bench_picker SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_picker.cpp DEPS korvel_picker ts_system)
endif()
