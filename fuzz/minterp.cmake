# The test server's ObjectScript: the scanner and preprocessor, the parser, and the interpreter
# with every facility (a step budget and a time limit per input), then whole jobs fed raw client
# bytes. Their inputs are costly, so CI replays fewer of them.
korvel_fuzz(fuzz_mlexer SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_mlexer.cpp DEPS ts_script)
korvel_fuzz(fuzz_mparser RUNS 5000 SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_mparser.cpp DEPS ts_script)
if(TARGET ts_system)
  korvel_fuzz(fuzz_minterp RUNS 1500 SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_minterp.cpp DEPS ts_system)
  korvel_fuzz(fuzz_requests RUNS 300 SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_requests.cpp DEPS ts_system)
endif()
