# Test helpers shared by every test folder.
#
# orvan_add_gtest(<name> SOURCES <files...> LIBS <targets...> [GUI|XDISPLAY] [NETNS] [ADDRS <cidr on lo>...]
#                 [VETH <cidr>] [SMALLFS] [WINDOW] [ARGS <arguments...>])
#   GUI gives the test a QApplication (offscreen) instead of a QCoreApplication;
#   XDISPLAY gives it one on an Xvfb display of its own (tests/support/x_display.h).
#   WINDOW lets the test include the main window's forms as generated for console_lib.
#   ARGS are passed to the binary (e.g. a --gtest_filter).
#   Builds a GoogleTest binary and registers it with ctest. With NETNS the binary
#   runs in a fresh network namespace of its own (loopback up, ADDRS added on lo),
#   so nothing it sends can reach the machine's real interfaces. With SMALLFS it gets
#   a small tmpfs of its own to fill (scripts/small-fs-run, tests/support/full_disk.h).
# Every test runs with temporary and runtime folders of its own.
find_package(GTest REQUIRED)

set(ORVAN_NETNS_RUN ${CMAKE_SOURCE_DIR}/scripts/netns-run CACHE INTERNAL "")
set(ORVAN_PRIVATE_TMP ${CMAKE_SOURCE_DIR}/scripts/private-tmp CACHE INTERNAL "")
set(ORVAN_SMALL_FS_RUN ${CMAKE_SOURCE_DIR}/scripts/small-fs-run CACHE INTERNAL "")

# Every test's environment: offscreen, quiet, and the sanitizers' run-time
# options of scripts/sanitizer/env.sh (third-party leak suppressions
# included), so that a bare ctest runs the tests as the CI does.
set(ORVAN_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen" "QT_LOGGING_RULES=*.debug=false")
file(STRINGS ${CMAKE_SOURCE_DIR}/scripts/sanitizer/env.sh orvan_sanitizer_exports REGEX "^export [A-Z]+_OPTIONS=")
foreach(line ${orvan_sanitizer_exports})
  string(REGEX REPLACE "^export ([A-Z]+_OPTIONS)=\"(.*)\"$" "\\1=\\2" setting "${line}")
  string(REPLACE "$sanitizer_dir" "${CMAKE_SOURCE_DIR}/scripts/sanitizer" setting "${setting}")
  list(APPEND ORVAN_TEST_ENVIRONMENT "${setting}")
endforeach()

# A test's time-out is a ceiling against a hang, not a measurement: a loaded
# machine runs the window tests several times slower than an idle one.
set(ORVAN_TEST_TIMEOUT_FACTOR 3 CACHE STRING "Multiplies the time-out of every test")

# One precompiled header for every test program (clang only: GCC's gain is
# small here): GoogleTest and the Qt headers the tests share are parsed once
# instead of once a test. It is built with every Qt module the tests use, so
# QtTest's widget and network helpers are in it for all. The test-data folder
# macros, which differ from folder to folder and which no test uses, are left
# undefined so that every test matches the header.
option(ORVAN_TEST_PCH "Share one precompiled header among the test programs (clang)" ON)
set(ORVAN_TEST_PCH_ACTIVE OFF CACHE INTERNAL "")
if(ORVAN_TEST_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(ORVAN_TEST_PCH_ACTIVE ON CACHE INTERNAL "")
endif()

function(orvan_test_pch_library)
  if(NOT ORVAN_TEST_PCH_ACTIVE)
    return()
  endif()
  add_library(orvan_test_pch STATIC ${CMAKE_SOURCE_DIR}/tests/support/test_pch.cpp)
  target_link_libraries(orvan_test_pch PRIVATE Qt6::Widgets Qt6::Network Qt6::SerialPort Qt6::Charts Qt6::Test
    GTest::gtest GTest::gmock)
  target_compile_options(orvan_test_pch PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
  target_precompile_headers(orvan_test_pch PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/test_pch.h)
endfunction()

function(orvan_use_test_pch target)
  if(ORVAN_TEST_PCH_ACTIVE)
    target_compile_options(${target} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
    target_precompile_headers(${target} REUSE_FROM orvan_test_pch)
  endif()
endfunction()

function(orvan_add_test_command name)
  cmake_parse_arguments(T "NETNS;SMALLFS" "TIMEOUT;VETH" "ADDRS;COMMAND" ${ARGN})
  if(T_SMALLFS)
    list(PREPEND T_COMMAND ${ORVAN_SMALL_FS_RUN})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(T_NETNS)
    set(addr_args)
    foreach(a ${T_ADDRS})
      list(APPEND addr_args --addr ${a})
    endforeach()
    if(T_VETH)
      list(APPEND addr_args --veth ${T_VETH})
    endif()
    add_test(NAME ${name} COMMAND ${ORVAN_NETNS_RUN} ${addr_args} -- ${T_COMMAND})
    set_tests_properties(${name} PROPERTIES LABELS netns)
  else()
    add_test(NAME ${name} COMMAND ${ORVAN_PRIVATE_TMP} ${T_COMMAND})
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${ORVAN_TEST_TIMEOUT_FACTOR}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${ORVAN_TEST_ENVIRONMENT}")
endfunction()

function(orvan_add_gtest name)
  cmake_parse_arguments(T "NETNS;GUI;XDISPLAY;SMALLFS;WINDOW" "TIMEOUT;VETH" "SOURCES;LIBS;ADDRS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_WINDOW)
    # The window's ui_*.h come from the forms library's uic run, not a second one.
    set_target_properties(${name} PROPERTIES AUTOUIC OFF)
    target_link_libraries(${name} PRIVATE console_forms)
    add_dependencies(${name} console_forms_autogen)
  endif()
  if(T_XDISPLAY)
    set(main orvan_x_test_main)
  elseif(T_GUI)
    set(main orvan_gui_test_main)
  else()
    set(main orvan_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock ${main})
  orvan_use_test_pch(${name})
  set(extra)
  if(T_NETNS)
    list(APPEND extra NETNS ADDRS ${T_ADDRS})
    if(T_VETH)
      list(APPEND extra VETH ${T_VETH})
    endif()
  endif()
  if(T_SMALLFS)
    list(APPEND extra SMALLFS)
  endif()
  if(T_TIMEOUT)
    list(APPEND extra TIMEOUT ${T_TIMEOUT})
  endif()
  orvan_add_test_command(${name} ${extra} COMMAND $<TARGET_FILE:${name}> ${T_ARGS})
endfunction()
