# Shared build settings and helpers for every library, test binary and program.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Unity builds paste test files together, so GCC takes a fixture in an anonymous namespace for one in a
# header and warns about every test derived from it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()
add_compile_definitions(QT_NO_CAST_TO_ASCII QT_RESTRICTED_CAST_FROM_ASCII QT_NO_KEYWORDS)

# Unity builds: the sources of one target are compiled in batches, so the Qt and standard headers
# are parsed once per batch instead of once per file. File-local names must therefore be unique
# within a target (see the README). -DCMAKE_UNITY_BUILD=OFF builds file by file.
if(NOT DEFINED CMAKE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
endif()
if(NOT DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()

# lld links the large sanitizer test binaries several times faster than the default linker.
find_program(KORVEL_LLD ld.lld)
if(KORVEL_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(KORVEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzz builds (clang only): every library carries libFuzzer's coverage instrumentation, so that a
# fuzz target is guided by the code it feeds, not only by its own harness.
option(KORVEL_FUZZ "Instrument every target for libFuzzer (needs clang)" OFF)
if(KORVEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KORVEL_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()

# Headers that almost every unit includes. They are precompiled twice for the whole tree, once
# for the libraries and programs and once (with GoogleTest) for the test binaries, and every
# target reuses one of the two: a header per target cost a sanitizer build gigabytes of disk.
set(KORVEL_PCH_HEADERS <QByteArray> <QString> <QStringList> <QList> <QHash> <QMap> <QObject>
    <memory> <vector> <string> <functional>)
add_library(korvel_pch_lib OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)
target_link_libraries(korvel_pch_lib PRIVATE Qt6::Core)
target_precompile_headers(korvel_pch_lib PRIVATE ${KORVEL_PCH_HEADERS})
add_library(korvel_pch_test OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)
target_link_libraries(korvel_pch_test PRIVATE Qt6::Core GTest::gtest)
target_precompile_headers(korvel_pch_test PRIVATE ${KORVEL_PCH_HEADERS} <gtest/gtest.h>)
set_target_properties(korvel_pch_lib korvel_pch_test PROPERTIES UNITY_BUILD OFF)

# Tests run with a home folder of their own, so nothing they save or print lands in the user's.
set(KORVEL_TEST_HOME ${CMAKE_BINARY_DIR}/testhome)
file(MAKE_DIRECTORY ${KORVEL_TEST_HOME})

# korvel_library(name [GUI] SOURCES ... DEPS ...)
# One static library per folder. Sources default to every .cpp/.h in the folder.
function(korvel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_precompile_headers(${name} REUSE_FROM korvel_pch_lib)
endfunction()

# korvel_tests(name SOURCES ... DEPS ...)
# One GoogleTest binary per library, registered with CTest as one test.
function(korvel_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock Threads::Threads)
  target_precompile_headers(${name} REUSE_FROM korvel_pch_test)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${KORVEL_TEST_HOME}"
                       TIMEOUT 900)
endfunction()
