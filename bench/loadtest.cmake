# The load test of the test server (not a benchmark, not a test: run it by hand; a minute by
# default). Its name keeps it out of the bench runner.
if(TARGET ts_system AND TARGET krvtestsrv)
  add_executable(loadtest_server ${CMAKE_CURRENT_LIST_DIR}/loadtest_server.cpp)
  target_link_libraries(loadtest_server PRIVATE ts_system Threads::Threads)
  target_compile_definitions(loadtest_server PRIVATE KRVTESTSRV_PATH="$<TARGET_FILE:krvtestsrv>")
  add_dependencies(loadtest_server krvtestsrv)
endif()
