# Opening a 5,000-line routine in a routine tab and browsing a global of 100,000 nodes in the
# global viewer against the test server, in time and round trips, beside reading the same data
# with one grouped request.
if(TARGET korvel_sources AND TARGET ts_system)
  korvel_bench(bench_sources SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_sources.cpp DEPS korvel_sources ts_system)
endif()
