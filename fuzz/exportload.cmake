# The test server's loaders of export files: arbitrary bytes as an XML export of routines,
# classes (with XData), CSP pages and projects, and as a routine save file.
if(TARGET ts_system)
  korvel_fuzz(fuzz_exportload SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_exportload.cpp DEPS ts_system)
endif()
