cmake_minimum_required(VERSION 3.25)

# Fails when a file of the player's libraries includes a header of a library
# above its own, names a file by its path in the repository ("host/…",
# "libvelmoradsp/src/…") instead of through a library's include root, or
# includes the host's test harness (host/harness: sessions, boxes, events),
# which drives objects from tests and maxrun and is no part of any of them.
# Run as
#   cmake -DSOURCE_ROOT=<the project's folder> -P CheckLayering.cmake
#
# The table, lowest library first: the include folders ("osc/…") that each
# library owns, the folders its files are scanned in (under SOURCE_ROOT), and
# the libraries below it that it may include. The foundation, the OSC layer
# and the engine also have include roots of their own, so that an upward
# include between them does not even compile; the table keeps the rest of the
# player in order. A new folder gets a line here before its first file lands.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/IncludeScan.cmake)

set(libraries foundation osc audiofileservice engine kelt gui binding objects)

set(foundation_folders common concurrency containers math memory utils files geometry spherical delays xml)
set(foundation_scan)
foreach(folder IN LISTS foundation_folders)
  list(APPEND foundation_scan libvelmoradsp/src/${folder})
endforeach()
list(APPEND foundation_scan platform/posix platform/windows)
set(foundation_uses)

set(osc_folders osc)
set(osc_scan libvelmoradsp/src/osc)
set(osc_uses foundation)

set(audiofileservice_folders audiofileservice)
set(audiofileservice_scan platform/posix/audiofileservice platform/windows/audiofileservice)
set(audiofileservice_uses)

set(engine_folders audiofiles dsp)
set(engine_scan libvelmoradsp/src/audiofiles libvelmoradsp/src/dsp)
set(engine_uses foundation osc audiofileservice)

set(kelt_folders kelt)
set(kelt_scan libkelt/src/kelt)
set(kelt_uses foundation osc)

set(gui_folders gui)
set(gui_scan gui)
set(gui_uses foundation osc)

set(binding_folders maxmsp)
set(binding_scan libmaxmsp/src/maxmsp)
set(binding_uses foundation osc audiofileservice engine kelt gui)

# The objects include their own headers by bare names: they own no folder.
# quavix.play~ (maxqvx) is here for the harness only; its road into the
# phase-vocoder library is checked with that library (tests/qvx).
set(objects_folders)
set(objects_scan dizavu cuedex maxqvx)
set(objects_uses foundation osc audiofileservice engine kelt gui binding)

if(NOT SOURCE_ROOT)
  message(FATAL_ERROR "SOURCE_ROOT is not set")
endif()
cmake_path(ABSOLUTE_PATH SOURCE_ROOT NORMALIZE)

set(owned)
foreach(library IN LISTS libraries)
  list(APPEND owned ${${library}_folders})
endforeach()
kvx_repository_folders(repository ${SOURCE_ROOT})

set(problems)
foreach(library IN LISTS libraries)
  foreach(scan IN LISTS ${library}_scan)
    if(NOT IS_DIRECTORY ${SOURCE_ROOT}/${scan})
      continue()
    endif()
    kvx_scan_includes(includes ${SOURCE_ROOT}/${scan})
    foreach(include IN LISTS includes)
      kvx_split_include("${include}" file folder line)
      string(REGEX REPLACE "^[^\"<]*[\"<]([^\">]+)[\">].*$" "\\1" path "${line}")
      if(EXISTS ${SOURCE_ROOT}/host/harness/${path} AND NOT IS_DIRECTORY ${SOURCE_ROOT}/host/harness/${path})
        list(APPEND problems "${scan}/${file} (${library}) includes the host's test harness: ${line}")
        continue()
      endif()
      if(folder IN_LIST repository AND NOT folder IN_LIST owned)
        list(APPEND problems "${scan}/${file} (${library}) includes by a path in the repository: ${line}")
        continue()
      endif()
      foreach(owner IN LISTS libraries)
        if(folder IN_LIST ${owner}_folders AND NOT owner STREQUAL library AND NOT owner IN_LIST ${library}_uses)
          list(APPEND problems "${scan}/${file} (${library}) includes ${folder}/ of ${owner}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Includes that break the layering of the player's libraries:\n  ${text}")
endif()
message(STATUS "The player's libraries include only downwards")
