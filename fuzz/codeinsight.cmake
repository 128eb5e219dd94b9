# Routine texts as the code editor's insight reads them: lexer, scanners, inference, macros.
korvel_fuzz(fuzz_codeinsight RUNS 3000 SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_codeinsight.cpp DEPS korvel_codeeditor)
