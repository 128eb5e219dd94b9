# Typing with completion in a 10,000-line routine against the same editor with code insight off.
if(TARGET korvel_codeeditor)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  korvel_bench(bench_codeeditor SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_codeeditor.cpp DEPS korvel_codeeditor Qt6::Test)
endif()
