# add_fuzz_target(NAME SOURCES files... LIBS targets... REGRESSIONS dirs...
#                 SCRIPT script [SCRIPT_ARGS args...])
#   NAME_replay: the target's sources with fuzz_replay_main.cpp, built by the
#   project's compiler (with the build's sanitizers); the test
#   NAME_regressions feeds it every input kept in the REGRESSIONS
#   directories (the kept failures, and seeds worth trying on every build).
#   NAME_smoke: runs SCRIPT 0 WORK_DIR SCRIPT_ARGS as a smoke run (a fixed
#   seed, NBX_FUZZ_SMOKE_RUNS inputs, nothing kept, nothing written outside
#   the build tree; see cmake/fuzz.sh), where clang++ is installed and the
#   build has no sanitizers of its own. Finding and keeping new inputs is
#   the scripts' job, run by hand.
find_program(NBX_CLANGXX clang++)
set(NBX_FUZZ_SMOKE_RUNS 10000 CACHE STRING "Inputs each fuzz smoke test of the suite tries")

function(add_fuzz_target name)
  cmake_parse_arguments(F "" "SCRIPT" "SOURCES;LIBS;SCRIPT_ARGS;REGRESSIONS" ${ARGN})
  add_executable(${name}_replay ${F_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
  target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
  add_test(NAME ${name}_regressions COMMAND ${name}_replay ${F_REGRESSIONS})
  if(NBX_CLANGXX AND NOT NBX_SANITIZE)
    add_test(NAME ${name}_smoke COMMAND ${CMAKE_COMMAND} -E env FUZZ_SMOKE_RUNS=${NBX_FUZZ_SMOKE_RUNS}
      ${F_SCRIPT} 0 ${CMAKE_BINARY_DIR}/fuzz/${name} ${F_SCRIPT_ARGS})
    set_tests_properties(${name}_smoke PROPERTIES TIMEOUT 900)
  endif()
endfunction()
