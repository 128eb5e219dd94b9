# TMConnect::Eval round trips on loopback, and the test server's cost per request, against a raw socket
# ping-pong of the same bytes.
if(TARGET ts_system)
  korvel_bench(bench_connect SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_connect.cpp DEPS korvel_core ts_system)
endif()
