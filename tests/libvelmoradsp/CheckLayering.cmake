cmake_minimum_required(VERSION 3.25)

# Fails when a file of the player's libraries includes a header of a library
# above its own. Run as
#   cmake -DSOURCE_ROOT=<the project's folder> -P CheckLayering.cmake
#
# The table, lowest library first: the include folders ("osc/…") that each
# library owns, the folders its files are scanned in (under SOURCE_ROOT), and
# the libraries below it that it may include. The foundation, the OSC layer
# and the engine also have include roots of their own, so that an upward
# include between them does not even compile; the table keeps the rest of the
# player in order. A new folder gets a line here before its first file lands.
set(libraries foundation osc audiofileservice engine gui binding objects)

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

set(gui_folders gui)
set(gui_scan gui)
set(gui_uses foundation osc)

set(binding_folders maxmsp)
set(binding_scan libmaxmsp/src/maxmsp)
set(binding_uses foundation osc audiofileservice engine gui)

set(objects_folders dizavu cuedex)
set(objects_scan dizavu cuedex)
set(objects_uses foundation osc audiofileservice engine gui binding)

if(NOT SOURCE_ROOT)
  message(FATAL_ERROR "SOURCE_ROOT is not set")
endif()

set(problems)
foreach(library IN LISTS libraries)
  foreach(scan IN LISTS ${library}_scan)
    set(dir ${SOURCE_ROOT}/${scan})
    if(NOT IS_DIRECTORY ${dir})
      continue()
    endif()
    file(GLOB files RELATIVE ${dir} ${dir}/*.h ${dir}/*.hpp ${dir}/*.cpp ${dir}/*.c)
    foreach(file IN LISTS files)
      file(STRINGS ${dir}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
      foreach(line IN LISTS lines)
        if(NOT line MATCHES "include[ \t]*[\"<]([A-Za-z0-9_]+)/")
          continue()
        endif()
        set(folder ${CMAKE_MATCH_1})
        foreach(owner IN LISTS libraries)
          if(folder IN_LIST ${owner}_folders AND NOT owner STREQUAL library AND NOT owner IN_LIST ${library}_uses)
            string(STRIP "${line}" line)
            list(APPEND problems "${scan}/${file} (${library}) includes ${folder}/ of ${owner}: ${line}")
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Upward includes in the player's libraries:\n  ${text}")
endif()
message(STATUS "The player's libraries include only downwards")
