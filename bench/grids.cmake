# The button grid filled, sorted and scrolled with 100,000 typed rows, against a QTableView over a
# plain model with the same data.
if(TARGET korvel_vcl)
  korvel_bench(bench_grids SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_grids.cpp DEPS korvel_vcl Qt6::Widgets)
endif()
