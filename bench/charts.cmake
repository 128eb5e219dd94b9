# Points added to a line series through the chart wrapper against the same points added to a
# QLineSeries directly.
if(TARGET korvel_rtcharts)
  korvel_bench(bench_charts SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_charts.cpp DEPS korvel_rtcharts)
endif()
