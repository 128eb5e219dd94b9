# Arbitrary bytes as an installation script: reading fails only with a user error, and what is
# read keeps the reader's promises.
korvel_fuzz(fuzz_installscript SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_installscript.cpp DEPS korvel_srvinst)
