# Writing and reading a 10 MB BLOB through TMConnect against the test server, beside a raw
# loopback transfer of the same bytes.
if(TARGET ts_system)
  korvel_bench(bench_blob SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_blob.cpp DEPS korvel_core ts_system)
endif()
