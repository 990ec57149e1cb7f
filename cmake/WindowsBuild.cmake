# The Windows build of the sound-file player's foundation, cross-compiled with
# mingw-w64 (cmake/mingw-w64.cmake) and tested under Wine. Only what has a
# Windows body is built: the foundation and the OSC layer with platform/windows,
# and the sound-file readers. The Windows module itself needs JUCE's graphics,
# whose mingw libraries Debian does not ship.

set(src ${CMAKE_SOURCE_DIR}/libvelmoradsp/src)
set(windows_platform ${CMAKE_SOURCE_DIR}/platform/windows)
enable_testing()
# The few POSIX names of the portable sources, in the run time's terms.
add_compile_options(-include ${windows_platform}/PosixCompat.h)

kvx_add_library(velmora_foundation
  DIRS ${src}/common ${src}/containers ${src}/math ${src}/memory ${src}/utils
       ${src}/files ${src}/geometry ${src}/spherical ${src}/delays ${src}/xml
       ${windows_platform}
  INCLUDE ${src}
  LIBS shell32 ole32 uuid user32)
# These two bodies hold no Linux call: the processor's floating-point mode and
# the C run time's pipes serve both platforms.
target_sources(velmora_foundation PRIVATE
  ${CMAKE_SOURCE_DIR}/platform/posix/ScopedNoDenormals.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/SystemCommand.cpp)
kvx_add_library(velmora_osc DIRS ${src}/osc INCLUDE ${src} LIBS velmora_foundation)
target_link_libraries(velmora_foundation PUBLIC velmora_osc)

# GoogleTest from the sources of Debian's package.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Wine keeps its prefix (about 700 MB, made at the first start) and its HOME in
# the build folder; every run is headless and quiet.
set(KVX_WINE_HOME ${CMAKE_BINARY_DIR}/wine)
set(KVX_WINE_ENV HOME=${KVX_WINE_HOME} WINEPREFIX=${KVX_WINE_HOME}/prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
set(CMAKE_CROSSCOMPILING_EMULATOR env ${KVX_WINE_ENV} wine)
file(MAKE_DIRECTORY ${KVX_WINE_HOME})

# One program per ctest entry: each start of Wine costs about a second.
function(kvx_add_windows_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/windows)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "windows" TIMEOUT 300)
endfunction()

set(t ${CMAKE_SOURCE_DIR}/tests)
kvx_glob_sources(windows_foundation_tests ${t}/platform/windows)
kvx_add_windows_test(windows_foundation_tests
  SOURCES ${windows_foundation_tests}
          ${t}/libvelmoradsp/files/WindowsPathTest.cpp
          ${t}/libvelmoradsp/utils/WindowsVersionTest.cpp
  LIBS velmora_foundation)
