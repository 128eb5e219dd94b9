# Arbitrary bytes pasted into a form design, as the clipboard may hold anything: either refused
# with the design untouched, or added with unique valid names, written text that reads back the
# same, and an undo that gives the design back exactly.
if(TARGET korvel_designer)
  korvel_fuzz(fuzz_designpaste SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_designpaste.cpp DEPS korvel_designer)
endif()
