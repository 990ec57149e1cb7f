# Helpers that give every subsystem the same shape of target.
#
#   kvx_add_library(<name> DIRS <dir>... [ROOT <dir>] [INCLUDE <dir>...] [LIBS <lib>...] [DEFINES <def>...])
#     One static library from the .cpp files of the given folders (not recursive).
#     With ROOT, the library's include root holds only its own folders under
#     ROOT (as links in the build folder), so that a file of it cannot include
#     a header of a library above its own that shares the same source folder.
#   kvx_add_test_suite(<name> DIRS <dir>... [LIBS <lib>...] [LABELS <label>...] [THREAD_SUITE <name>])
#     One GoogleTest program from the .cpp files of the given test folders;
#     every test becomes a ctest entry. Label thread-heavy suites "threads"
#     so that `make test-tsan` runs them. With THREAD_SUITE, the folders'
#     thread tests, which live beside their class's other tests in files named
#     *ThreadTest.cpp, make a second program of that name labelled "threads".
#   kvx_add_fuzzer(<name> SOURCES <src>... [LIBS <lib>...] [SEEDS <dir>...] [SEED_WRITER <program>])
#     A libFuzzer target when KVX_FUZZ is on; otherwise a replay program that
#     runs the seed files through the same entry point as an ordinary test.
#     A seed writer is a program of the build that writes seeds into the
#     folder it is given (what the system or the tests' fixtures write): the
#     build runs it, and its folder joins the seed folders.
#   kvx_add_benchmark(<name> SOURCES <src>... [LIBS <lib>...])
#     A Google Benchmark program in <build>/bench; `make bench` runs them all.

function(kvx_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c ${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Links, in <build>/include/<name>, to each of the folders under root.
function(kvx_include_root out name root)
  set(dir ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  foreach(folder IN LISTS ARGN)
    cmake_path(IS_PREFIX root ${folder} NORMALIZE inside)
    if(inside)
      file(RELATIVE_PATH rel ${root} ${folder})
      file(CREATE_LINK ${folder} ${dir}/${rel} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

function(kvx_add_library name)
  cmake_parse_arguments(ARG "" "ROOT" "DIRS;INCLUDE;LIBS;DEFINES" ${ARGN})
  if(ARG_ROOT)
    kvx_include_root(root ${name} ${ARG_ROOT} ${ARG_DIRS})
    list(APPEND ARG_INCLUDE ${root})
  endif()
  kvx_glob_sources(sources ${ARG_DIRS})
  if(NOT sources)
    # A subsystem whose first sources are still to come links as an empty library.
    set(sources ${CMAKE_BINARY_DIR}/kvx_empty.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${ARG_INCLUDE})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} Threads::Threads)
  target_compile_definitions(${name} PUBLIC ${ARG_DEFINES})
endfunction()

function(kvx_add_test_suite name)
  cmake_parse_arguments(ARG "" "THREAD_SUITE" "DIRS;LIBS;LABELS" ${ARGN})
  kvx_glob_sources(sources ${ARG_DIRS})
  if(ARG_THREAD_SUITE)
    set(thread_sources ${sources})
    list(FILTER thread_sources INCLUDE REGEX "ThreadTest\\.cpp$")
    list(FILTER sources EXCLUDE REGEX "ThreadTest\\.cpp$")
    kvx_add_test_program(${ARG_THREAD_SUITE} "${thread_sources}" "${ARG_LIBS}" "${ARG_LABELS};threads")
  endif()
  kvx_add_test_program(${name} "${sources}" "${ARG_LIBS}" "${ARG_LABELS}")
endfunction()

function(kvx_add_test_program name sources libs extra)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${libs} kvx_test_support GTest::gmock GTest::gtest_main)
  set(labels unit ${extra})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS "${labels}" TIMEOUT 300)
  if(extra)
    # A list of labels does not survive the discovery script's PROPERTIES (it
    # arrives split into separate words): set it on the discovered tests afterwards.
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels_file}
      "foreach(test IN LISTS ${name}_TESTS)\n"
      "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${labels}\")\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  endif()
endfunction()

function(kvx_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SEED_WRITER" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(ARG_SEED_WRITER)
    set(written ${CMAKE_CURRENT_BINARY_DIR}/${name}_seeds)
    add_custom_command(OUTPUT ${written}.stamp
      COMMAND ${ARG_SEED_WRITER} ${written}
      COMMAND ${CMAKE_COMMAND} -E touch ${written}.stamp
      DEPENDS ${ARG_SEED_WRITER}
      COMMENT "Writing the seeds of ${name}")
    add_custom_target(${name}_seeds DEPENDS ${written}.stamp)
    list(APPEND ARG_SEEDS ${written})
  endif()
  if(KVX_FUZZ)
    # The address sanitizer keeps its own quarantine of 256 MB of freed
    # blocks: one input of osc_preset_fuzzer frees over 100 MB, and a
    # smaller quarantine lets a use after free within such an input go
    # unseen. Filled, it holds a run at about 400 MB, far under the limit of
    # scripts/fuzz.sh.
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    list(JOIN ARG_SEEDS " " seeds)
    file(APPEND ${CMAKE_BINARY_DIR}/fuzz/targets.txt "${name} ${seeds}\n")
  else()
    add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz/FuzzReplay.cpp)
    if(ARG_SEEDS)
      add_test(NAME ${name}.seeds COMMAND ${name} ${ARG_SEEDS})
      set_tests_properties(${name}.seeds PROPERTIES LABELS "unit;fuzz" TIMEOUT 300)
    endif()
  endif()
  if(ARG_SEED_WRITER)
    add_dependencies(${name} ${name}_seeds)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

function(kvx_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

if(KVX_FUZZ)
  file(REMOVE ${CMAKE_BINARY_DIR}/fuzz/targets.txt)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endif()
find_package(benchmark QUIET)
