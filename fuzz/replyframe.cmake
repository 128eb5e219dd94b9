# The client's reply framing: arbitrary server bytes, whole and in pieces, cut into messages.
korvel_fuzz(fuzz_replyframe SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_replyframe.cpp DEPS korvel_core)
