# A 500-button form built by the server's form class through krvrt's engine (callback commands
# answered by the data module) against the same widgets made directly in Qt.
if(TARGET korvel_rtengine AND TARGET ts_system)
  korvel_bench(bench_forms SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_forms.cpp DEPS korvel_rtengine ts_system)
endif()
