# Reading and building $LIST data against a memcpy of the same bytes.
korvel_bench(bench_cachelist SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_cachelist.cpp DEPS korvel_core)
