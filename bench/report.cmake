# Preparing a 1,000-page report over a client data set (and writing it as PDF), against writing
# the same text lines with QPainter into a PDF directly.
if(TARGET korvel_rtreports)
  korvel_bench(bench_report SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_report.cpp DEPS korvel_rtreports)
endif()
