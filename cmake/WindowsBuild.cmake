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

include(FoundationFolders)
kvx_add_library(velmora_foundation
  DIRS ${KVX_FOUNDATION_DIRS} ${windows_platform}
  ROOT ${src}
  LIBS shell32 ole32 uuid user32)
# These two bodies hold no Linux call: the processor's floating-point mode and
# the C run time's pipes serve both platforms.
target_sources(velmora_foundation PRIVATE
  ${CMAKE_SOURCE_DIR}/platform/posix/ScopedNoDenormals.cpp
  ${CMAKE_SOURCE_DIR}/platform/posix/SystemCommand.cpp)
kvx_add_library(velmora_osc DIRS ${src}/osc ROOT ${src} LIBS velmora_foundation)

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

# The sound-file readers. The MP3 reader compiles JUCE's audio-formats module
# (libvelmoradsp/src/audiofiles/MP3FrameDecoder.cpp) on JUCE's core and audio
# basics; the system reader is the macOS one and finds no service here.
set(JUCE_MODULES_DIR /usr/share/juce/modules)
add_library(juce_audio_windows STATIC EXCLUDE_FROM_ALL
  ${JUCE_MODULES_DIR}/juce_core/juce_core.cpp
  ${JUCE_MODULES_DIR}/juce_audio_basics/juce_audio_basics.cpp)
target_include_directories(juce_audio_windows SYSTEM PUBLIC ${JUCE_MODULES_DIR})
target_compile_definitions(juce_audio_windows PUBLIC
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 JUCE_STANDALONE_APPLICATION=0
  JUCE_MODULE_AVAILABLE_juce_core=1 JUCE_MODULE_AVAILABLE_juce_audio_basics=1
  JUCE_MODULE_AVAILABLE_juce_audio_formats=1
  JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0 JUCE_USE_MP3AUDIOFORMAT=1 JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0
  JUCE_USE_WINDOWS_MEDIA_FORMAT=0 JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_REPORT_APP_USAGE=0 NDEBUG=1)
target_compile_options(juce_audio_windows PRIVATE -w)
# The static zlib, so that no DLL has to sit beside the programs.
find_library(MINGW_ZLIB libz.a REQUIRED)
target_link_libraries(juce_audio_windows PUBLIC ${MINGW_ZLIB}
  ws2_32 wininet version shlwapi winmm ole32 oleaut32 uuid rpcrt4 imm32 comdlg32 user32 gdi32 shell32 advapi32)

kvx_add_library(velmora_audiofileservice
  DIRS ${windows_platform}/audiofileservice
  INCLUDE ${CMAKE_SOURCE_DIR}/platform/posix)
kvx_add_library(velmora_readers DIRS ${src}/audiofiles ROOT ${src}
  LIBS velmora_osc velmora_audiofileservice)
target_link_libraries(velmora_readers PRIVATE juce_audio_windows)

# Sound files written by sox, with sox's own decoding of each as raw floats
# for the reference.
set(fixtures ${CMAKE_BINARY_DIR}/fixtures)
set(fixture_files)
foreach(fixture
    "s16.wav|-b 16 -e signed-integer|wav"
    "s24.wav|-b 24 -e signed-integer|wav"
    "f32.wav|-b 32 -e floating-point|wav"
    "s16.aiff|-b 16 -e signed-integer|aiff"
    "s24.aiff|-b 24 -e signed-integer|aiff")
  string(REPLACE "|" ";" fields "${fixture}")
  list(GET fields 0 name)
  list(GET fields 1 encoding)
  list(GET fields 2 type)
  separate_arguments(encoding)
  add_custom_command(OUTPUT ${fixtures}/${name} ${fixtures}/${name}.f32
    COMMAND ${CMAKE_COMMAND} -E make_directory ${fixtures}
    COMMAND sox -n -r 44100 -c 2 ${encoding} -t ${type} ${fixtures}/${name} synth 0.25 sine 440 sine 1234 gain -3
    COMMAND sox ${fixtures}/${name} -t f32 ${fixtures}/${name}.f32
    VERBATIM)
  list(APPEND fixture_files ${fixtures}/${name} ${fixtures}/${name}.f32)
endforeach()
add_custom_target(windows_reader_fixtures ALL DEPENDS ${fixture_files})

kvx_add_windows_test(windows_reader_tests
  SOURCES ${t}/platform/windows/audiofiles/SoundFileReaderTest.cpp
  LIBS velmora_readers)
add_dependencies(windows_reader_tests windows_reader_fixtures)
# Wine sees the Linux root as drive Z:.
target_compile_definitions(windows_reader_tests PRIVATE KVX_FIXTURE_DIR="Z:${fixtures}")
