# Scrolling the data grid over 10,000 server rows through the data set wrapper and the sample
# feeder, against reading the same rows in one command.
if(TARGET korvel_rtdata AND TARGET korvel_rtengine AND TARGET ts_system)
  korvel_bench(bench_datagrid SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_datagrid.cpp
               DEPS korvel_rtdata korvel_rtengine ts_system)
endif()
