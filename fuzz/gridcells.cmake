# Cell texts and edit masks the server sends to the grids.
korvel_fuzz(fuzz_gridcells SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_gridcells.cpp DEPS korvel_vcl)
