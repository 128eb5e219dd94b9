# The class workspace with 10,000 classes: loading the class list against the class query alone,
# and the explorer's filter as it is typed against a QSortFilterProxyModel over the same names.
if(TARGET korvel_shell AND TARGET ts_system)
  korvel_bench(bench_classes SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_classes.cpp DEPS korvel_shell ts_system)
endif()
