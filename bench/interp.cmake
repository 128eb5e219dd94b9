# The interpreter's FOR/SET loop against plain C++ sets of the same tree.
korvel_bench(bench_interp SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_interp.cpp DEPS ts_script)
