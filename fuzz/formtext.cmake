# Arbitrary bytes as a design text, a binary form and a design for the form-to-class generator:
# read, written and read again, or refused with the readers' and the generator's errors.
if(TARGET korvel_designer)
  korvel_fuzz(fuzz_formtext SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_formtext.cpp DEPS korvel_designer)
endif()
