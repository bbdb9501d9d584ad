# add_fuzz_target(NAME SOURCES files... LIBS targets... [INCLUDES dirs...]
#                 REGRESSIONS dirs... SCRIPT script)
#   NAME_replay: the target's sources with fuzz_replay_main.cpp, built by the
#   project's compiler (with the build's sanitizers); the test
#   NAME_regressions feeds it every input kept in the REGRESSIONS
#   directories (the kept failures, and seeds worth trying on every build).
#   NAME: the libFuzzer executable, made in the fuzz build (below) from the
#   same sources over the same library targets, so it follows them wherever
#   their sources move.
#   NAME_smoke: runs SCRIPT 0 WORK_DIR BUILD_DIR as a smoke run of the built
#   NAME (a fixed seed, NBX_FUZZ_SMOKE_RUNS inputs, nothing kept, nothing
#   written outside the build tree; see cmake/fuzz.sh). Finding and keeping
#   new inputs is the scripts' job, run by hand.
#
# The fuzz build: where clang++ is installed and the build has no
# sanitizers of its own, the step fuzz-build configures this same source
# tree again in BUILD_DIR/fuzz-build with clang (NBX_FUZZ_BUILD) and builds
# there only the fuzz executables and the libraries they link, every object
# instrumented for libFuzzer and the sanitizers. It runs on every build;
# its own build system tracks sources and headers, so an edit rebuilds what
# it touches and nothing else.
option(NBX_FUZZ_BUILD
  "Configure the fuzz build: clang, libFuzzer, AddressSanitizer and UBSan (made by the fuzz-build step)" OFF)
find_program(NBX_CLANGXX clang++)
find_program(NBX_CLANG clang)
set(NBX_FUZZ_SMOKE_RUNS 10000 CACHE STRING "Inputs each fuzz smoke test of the suite tries")

# Libraries refuse undefined symbols, so that a missing link dependency shows
# at build time; in the fuzz build they cannot, since the sanitizers' and
# libFuzzer's run-time they call is linked into the fuzz executables alone.
set(NBX_NO_UNDEFINED -Wl,--no-undefined)

if(NBX_FUZZ_BUILD)
  set(NBX_NO_UNDEFINED)
  add_compile_options(-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(nbx_fuzz_targets)
elseif(NBX_CLANGXX AND NBX_CLANG AND NOT NBX_SANITIZE)
  set(NBX_FUZZ_SMOKE ON)
  include(ExternalProject)
  set(fuzz_args -DNBX_FUZZ_BUILD=ON -DNBX_BENCH=OFF -DCMAKE_BUILD_TYPE=
    -DCMAKE_C_COMPILER=${NBX_CLANG} -DCMAKE_CXX_COMPILER=${NBX_CLANGXX})
  foreach(language C CXX)
    if(CMAKE_${language}_COMPILER_LAUNCHER)
      list(APPEND fuzz_args -DCMAKE_${language}_COMPILER_LAUNCHER=${CMAKE_${language}_COMPILER_LAUNCHER})
    endif()
  endforeach()
  # A make of its own shares this make's jobs.
  if(CMAKE_GENERATOR MATCHES "Make")
    set(fuzz_build_command $(MAKE) nbx_fuzz_targets)
  else()
    set(fuzz_build_command ${CMAKE_COMMAND} --build <BINARY_DIR> --target nbx_fuzz_targets)
  endif()
  ExternalProject_Add(fuzz-build
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz-build
    CMAKE_ARGS ${fuzz_args}
    BUILD_COMMAND ${fuzz_build_command}
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
endif()

function(add_fuzz_target name)
  cmake_parse_arguments(F "" "SCRIPT" "SOURCES;LIBS;INCLUDES;REGRESSIONS" ${ARGN})
  add_executable(${name}_replay ${F_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
  target_include_directories(${name}_replay PRIVATE ${F_INCLUDES})
  target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
  add_test(NAME ${name}_regressions COMMAND ${name}_replay ${F_REGRESSIONS})
  if(NBX_FUZZ_BUILD)
    add_executable(${name} ${F_SOURCES})
    target_include_directories(${name} PRIVATE ${F_INCLUDES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(nbx_fuzz_targets ${name})
  elseif(NBX_FUZZ_SMOKE)
    add_test(NAME ${name}_smoke COMMAND ${CMAKE_COMMAND} -E env FUZZ_SMOKE_RUNS=${NBX_FUZZ_SMOKE_RUNS}
      ${F_SCRIPT} 0 ${CMAKE_BINARY_DIR}/fuzz/${name} ${CMAKE_BINARY_DIR})
    # COST: the longest tests start first when a fresh build has no timings.
    set_tests_properties(${name}_smoke PROPERTIES TIMEOUT 300 COST 30)
  endif()
endfunction()
