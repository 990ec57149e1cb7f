cmake_minimum_required(VERSION 3.25)

# Fails when a file of the phase-vocoder libraries includes a header of a
# library above its own, when the object (maxqvx/) includes one outside the
# public interface (api/), names a file by its path in the repository
# ("maxqvx/…", "qvx/…") instead of through a library's include root, or
# defines a body of a class ("Class::name(") whose header lies in another
# library: such a body links only where both libraries do, and hides the
# dependency from the table below. Run as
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
# The object sees the library through its public interface only.
set(layer_maxqvx     api)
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
      if(folder STREQUAL "maxqvx")
        list(APPEND problems "${folder}/${file} includes ${target}/, past the library's interface api/: ${line}")
      else()
        list(APPEND problems "${folder}/${file} includes ${target}/, a library above ${folder}: ${line}")
      endif()
    endif()
  endforeach()
endwhile()

# The classes defined in each library's files: "class Name {", "struct Name :",
# a name alone at the end of the line; never a forward declaration, an enum
# or a friend.
function(qvx_defined_classes out dir file)
  file(STRINGS ${dir}/${file} lines REGEX "(class|struct)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*(final)?[ \t]*(:[^:]|\\{|$)")
  set(names)
  foreach(line IN LISTS lines)
    if(line MATCHES "(enum|friend)[ \t]+(class|struct)[ \t]")
      continue()
    endif()
    string(REGEX REPLACE "<[^<>]*>" "" line "${line}")
    if(line MATCHES "(^|[ \t])(class|struct)[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*(final)?[ \t]*(:[^:]|\\{|$)")
      list(APPEND names ${CMAKE_MATCH_3})
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# The qualified names of the bodies a file defines at namespace scope, one
# "Outer::Inner::name" each: a line that starts in the first column and whose
# name before the first parenthesis is qualified.
function(qvx_defined_bodies out dir file)
  file(STRINGS ${dir}/${file} lines REGEX "^[A-Za-z_~][^;(]*::[ \t]*(~?[A-Za-z_][A-Za-z0-9_]*|operator[^(]*)[ \t]*\\(")
  set(names)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "<[^<>]*>" "" line "${line}")
    string(REGEX REPLACE "<[^<>]*>" "" line "${line}")
    if(line MATCHES "([A-Za-z_][A-Za-z0-9_]*([ \t]*::[ \t]*[A-Za-z_][A-Za-z0-9_]*)*)[ \t]*::[ \t]*(~?[A-Za-z_][A-Za-z0-9_]*|operator[^(]*)[ \t]*\\(")
      string(REGEX REPLACE "[ \t]" "" qualifier "${CMAKE_MATCH_1}")
      list(APPEND names "${qualifier}")
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Every library's classes first, then each body against the library of its
# class: the first name of its qualifier that is a class decides (the others
# are namespaces, or classes nested in it).
set(libraries)
if(IS_DIRECTORY ${MAXQVX_ROOT})
  set(libraries maxqvx ${MAXQVX_ROOT})
endif()
foreach(child IN LISTS children)
  if(child IN_LIST layers)
    list(APPEND libraries ${child} ${QVX_ROOT}/${child})
  endif()
endforeach()
set(sources)
set(walk ${libraries})
while(walk)
  list(POP_FRONT walk folder dir)
  file(GLOB_RECURSE files RELATIVE ${dir} ${dir}/*.h ${dir}/*.cpp)
  foreach(file IN LISTS files)
    list(APPEND sources "${folder}|${dir}|${file}")
    if(file MATCHES "\\.h$")
      qvx_defined_classes(names ${dir} ${file})
      foreach(name IN LISTS names)
        list(APPEND owners_${name} ${folder})
        list(APPEND classes ${name})
      endforeach()
    endif()
  endforeach()
endwhile()
foreach(source IN LISTS sources)
  string(REPLACE "|" ";" fields "${source}")
  list(GET fields 0 folder)
  list(GET fields 1 dir)
  list(GET fields 2 file)
  qvx_defined_bodies(bodies ${dir} ${file})
  if(NOT bodies)
    continue()
  endif()
  qvx_defined_classes(own ${dir} ${file})
  foreach(qualifier IN LISTS bodies)
    string(REPLACE "::" ";" parts "${qualifier}")
    foreach(part IN LISTS parts)
      if(part IN_LIST own)
        break()
      endif()
      if(part IN_LIST classes)
        if(NOT folder IN_LIST owners_${part})
          list(JOIN owners_${part} " or " home)
          list(APPEND problems "${folder}/${file} defines a body of ${part}, whose header is in ${home}/")
        endif()
        break()
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Files that break the layering of the phase-vocoder libraries:\n  ${text}")
endif()
message(STATUS "Phase-vocoder libraries include only downwards and define bodies only of their own classes")
