# Arbitrary bytes as a form design: stored into the design methods and read back, every line must
# come back (the first as the design surface's header, trailing blanks dropped) and nothing may fault.
if(TARGET korvel_classmodel)
  korvel_fuzz(fuzz_designtext SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_designtext.cpp DEPS korvel_classmodel)
endif()
