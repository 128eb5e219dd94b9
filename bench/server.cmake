# Requests per second of the whole test server from 8 concurrent clients against one client.
if(TARGET ts_system)
  korvel_bench(bench_server SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_server.cpp DEPS ts_system)
endif()
