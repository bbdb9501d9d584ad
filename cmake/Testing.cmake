include(GoogleTest)

# A test program of GoogleTest cases is one test of the suite: its cases run
# in one process. The sanitizer build maps its shadow memory in every process
# it starts (0.1 to 0.15 s, most of it in the kernel); a process per case
# spent 85 s of the sanitizer suite's kernel time on 1,100 cases, more than
# the cases themselves. One case alone: bin/NAME --gtest_filter=Suite.Case.
#
# PROCESS_PER_CASE keeps a process per case for programs whose cases test
# what a fresh process does first (the conversion engine is initialised
# once a process).
#
# In the unoptimised builds (the sanitizer build is one) GoogleTest's
# header is precompiled once for every test program: it was about 2 s of
# each test file's compilation there. g++ 12 optimising with it reports
# copies out of bounds inside std::string that are not (fixed in g++ 13).
if(NOT CMAKE_BUILD_TYPE MATCHES "Rel")
  # It is made by a program of no cases, so that it is compiled as the test
  # programs are (as position-independent executable code).
  add_executable(nbx_gtest_pch ${CMAKE_CURRENT_LIST_DIR}/gtest_pch.cpp)
  target_link_libraries(nbx_gtest_pch PRIVATE GTest::gtest GTest::gtest_main)
  target_precompile_headers(nbx_gtest_pch PRIVATE <gtest/gtest.h>)
endif()

function(nbx_add_gtest target)
  cmake_parse_arguments(arg "PROCESS_PER_CASE" "" "ENVIRONMENT" ${ARGN})
  if(TARGET nbx_gtest_pch)
    target_precompile_headers(${target} REUSE_FROM nbx_gtest_pch)
  endif()
  if(arg_PROCESS_PER_CASE)
    gtest_discover_tests(${target} TEST_PREFIX "${target}." PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  else()
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()
endfunction()
