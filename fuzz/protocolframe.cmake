# The test server's request-frame reader: arbitrary client bytes, delivered in arbitrary pieces.
korvel_fuzz(fuzz_protocolframe SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_protocolframe.cpp DEPS ts_protocol)
