# JUCE from Debian's module sources, as one static library of the modules the
# windows need. It is built only when a target links it. The audio-format
# modules are left to the MP3 reader, which reaches JUCE's decoder its own way.

set(JUCE_MODULES_DIR /usr/share/juce/modules CACHE PATH "JUCE module sources")
set(KVX_JUCE_MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics)

find_package(PkgConfig REQUIRED)
pkg_check_modules(JUCE_SYSTEM_DEPS REQUIRED IMPORTED_TARGET freetype2 libpng libjpeg zlib)

# What every translation unit that includes a JUCE header must agree on.
add_library(juce_settings INTERFACE)
target_include_directories(juce_settings SYSTEM INTERFACE ${JUCE_MODULES_DIR})
target_compile_definitions(juce_settings INTERFACE
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=0
  JUCE_USE_CURL=0
  JUCE_WEB_BROWSER=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_USE_MP3AUDIOFORMAT=1
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  # Assertions are checked and reported through juce::Logger in every
  # configuration, so that tests can fail on them.
  JUCE_LOG_ASSERTIONS=1
  $<IF:$<CONFIG:Debug>,DEBUG=1,NDEBUG=1>)
foreach(module IN LISTS KVX_JUCE_MODULES)
  target_compile_definitions(juce_settings INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

set(juce_sources)
foreach(module IN LISTS KVX_JUCE_MODULES)
  list(APPEND juce_sources ${JUCE_MODULES_DIR}/${module}/${module}.cpp)
endforeach()

add_library(juce STATIC EXCLUDE_FROM_ALL ${juce_sources})
target_link_libraries(juce PUBLIC juce_settings PkgConfig::JUCE_SYSTEM_DEPS Threads::Threads ${CMAKE_DL_LIBS} rt)
# JUCE's own warnings are not ours to fix; each loadable module carries its own copy.
target_compile_options(juce PRIVATE -w -fvisibility=hidden -fvisibility-inlines-hidden)
# The windows need no more than -O1 of the toolkit, whose window module is the
# longest compile of the build and took half as long again at -O2. The sound
# path computes nothing in these modules (the MP3 reader's are below, built as
# the rest of the project).
target_compile_options(juce PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1>)

# The audio modules, for the MP3 reader only. juce_audio_basics is a library of
# its own; juce_audio_formats is compiled once, inside the MP3 reader's bridge
# (libvelmoradsp/src/audiofiles/MP3FrameDecoder.cpp), because the decoder it
# needs is internal to that module's source.
add_library(juce_audio_basics STATIC EXCLUDE_FROM_ALL ${JUCE_MODULES_DIR}/juce_audio_basics/juce_audio_basics.cpp)
target_compile_definitions(juce_audio_basics PUBLIC
  JUCE_MODULE_AVAILABLE_juce_audio_basics=1 JUCE_MODULE_AVAILABLE_juce_audio_formats=1)
target_link_libraries(juce_audio_basics PUBLIC juce)
target_compile_options(juce_audio_basics PRIVATE -w -fvisibility=hidden -fvisibility-inlines-hidden)
