cmake_minimum_required(VERSION 3.25)

# Fails when a file of the phase-vocoder libraries includes a header of a
# library above its own, or names a file by its path in the repository
# ("maxqvx/…", "qvx/…") instead of through a library's include root. Run as
#   cmake -DQVX_ROOT=<dir holding grelm/, fft/, …> [-DMAXQVX_ROOT=<dir>]
#         [-DREPOSITORY_ROOT=<the project's folder, by default QVX_ROOT/..>] -P CheckLayering.cmake
#
# The table: each folder and the folders its files may include besides its
# own, lowest first. A new folder gets a line here before its first file lands.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/IncludeScan.cmake)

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
# The folders that are include roots: the object includes its own headers by bare names.
set(include_roots grelm fft framework analysis envelope transform synthesis program api)
# Folders under QVX_ROOT that hold no code.
set(not_libraries messages)

if(NOT QVX_ROOT)
  message(FATAL_ERROR "QVX_ROOT is not set")
endif()
cmake_path(ABSOLUTE_PATH QVX_ROOT NORMALIZE)
if(NOT REPOSITORY_ROOT)
  cmake_path(GET QVX_ROOT PARENT_PATH REPOSITORY_ROOT)
endif()
kvx_repository_folders(repository ${REPOSITORY_ROOT})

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
  kvx_scan_includes(includes ${dir} RECURSE)
  foreach(include IN LISTS includes)
    kvx_split_include("${include}" file target line)
    if(target IN_LIST repository AND NOT target IN_LIST include_roots)
      list(APPEND problems "${folder}/${file} includes by a path in the repository: ${line}")
    elseif(target IN_LIST include_roots AND NOT target STREQUAL folder AND NOT target IN_LIST layer_${folder})
      list(APPEND problems "${folder}/${file} includes ${target}/, a library above ${folder}: ${line}")
    endif()
  endforeach()
endwhile()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Includes that break the layering of the phase-vocoder libraries:\n  ${text}")
endif()
message(STATUS "Phase-vocoder libraries include only downwards")
