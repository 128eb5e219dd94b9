# Arbitrary bytes through the CDL tokenizer in every configuration it is used with: it must end,
# stay in bounds and keep its token, line and line-end promises.
korvel_fuzz(fuzz_cdlscanner SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_cdlscanner.cpp DEPS korvel_interchange)
