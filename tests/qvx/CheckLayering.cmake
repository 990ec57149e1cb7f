cmake_minimum_required(VERSION 3.25)

# Fails when a file of the phase-vocoder libraries includes a header of a
# library above its own. Run as
#   cmake -DQVX_ROOT=<dir holding grelm/, fft/, …> [-DMAXQVX_ROOT=<dir>] -P CheckLayering.cmake
#
# The table: each folder and the folders its files may include besides its
# own, lowest first. A new folder gets a line here before its first file lands.
set(layer_grelm)
set(layer_fft        grelm)
set(layer_framework  grelm fft)
set(layer_analysis   grelm fft framework)
set(layer_envelope   grelm fft framework analysis)
set(layer_transform  grelm fft framework analysis envelope)
set(layer_synthesis  grelm fft framework analysis envelope transform)
set(layer_program    grelm fft framework analysis envelope transform synthesis)
set(layer_api        grelm fft framework analysis envelope transform synthesis program)
set(layer_maxqvx     grelm fft framework analysis envelope transform synthesis program api)
set(layers grelm fft framework analysis envelope transform synthesis program api maxqvx)
# Folders under QVX_ROOT that hold no code.
set(not_libraries messages)

if(NOT QVX_ROOT)
  message(FATAL_ERROR "QVX_ROOT is not set")
endif()

set(problems)

# Every folder under QVX_ROOT must be in the table, or an upward include
# from it would pass unseen.
file(GLOB children LIST_DIRECTORIES true RELATIVE ${QVX_ROOT} ${QVX_ROOT}/*)
set(roots)
foreach(child IN LISTS children)
  if(IS_DIRECTORY ${QVX_ROOT}/${child} AND NOT child IN_LIST not_libraries)
    if(NOT child IN_LIST layers)
      list(APPEND problems "folder ${child} is not in the layering table")
    else()
      list(APPEND roots ${child} ${QVX_ROOT}/${child})
    endif()
  endif()
endforeach()
if(MAXQVX_ROOT AND IS_DIRECTORY ${MAXQVX_ROOT})
  list(APPEND roots maxqvx ${MAXQVX_ROOT})
endif()

while(roots)
  list(POP_FRONT roots folder dir)
  file(GLOB_RECURSE files RELATIVE ${dir} ${dir}/*.h ${dir}/*.hpp ${dir}/*.cpp ${dir}/*.c)
  foreach(file IN LISTS files)
    file(STRINGS ${dir}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "include[ \t]*[\"<]([A-Za-z0-9_]+)/")
        continue()
      endif()
      set(target ${CMAKE_MATCH_1})
      if(target STREQUAL folder OR NOT target IN_LIST layers)
        continue()
      endif()
      if(NOT target IN_LIST layer_${folder})
        string(STRIP "${line}" line)
        list(APPEND problems "${folder}/${file} includes ${target}/, a library above ${folder}: ${line}")
      endif()
    endforeach()
  endforeach()
endwhile()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Upward includes in the phase-vocoder libraries:\n  ${text}")
endif()
message(STATUS "Phase-vocoder libraries include only downwards")
