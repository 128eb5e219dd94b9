# Arbitrary bytes as a stored report template: reading fails only with a report error and leaves
# the report whole; a template that was read saves and reads again to the same document.
korvel_fuzz(fuzz_reporttemplate SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_reporttemplate.cpp DEPS korvel_report)
