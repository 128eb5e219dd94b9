# Arbitrary bytes as an export document: reading fails only with a user error, the class,
# global and picture imports end without throwing, and an imported class exports and reads again.
korvel_fuzz(fuzz_xmlimport SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_xmlimport.cpp DEPS korvel_interchange korvel_classmodel)
