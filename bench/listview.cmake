# A virtual list view of 100,000 rows, every row served by server code, scrolled end to end
# against the test server, beside the same scroll over a plain Qt model; round trips per row.
if(TARGET korvel_rtengine AND TARGET ts_system)
  korvel_bench(bench_listview SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_listview.cpp DEPS korvel_rtengine ts_system)
endif()
