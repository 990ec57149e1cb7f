# What the two layering checks (tests/libvelmoradsp/CheckLayering.cmake and
# tests/qvx/CheckLayering.cmake) share: the walk over a folder's includes, and
# the rule that a file is included through its library's include root, never
# by its place in the repository.

# kvx_scan_includes(<out> <dir> [RECURSE])
#   One entry "<file>|<word>|<line>" for each include of the C and C++ files in
#   dir whose path has a folder: the file relative to dir, the path's first
#   word and the include line as written.
function(kvx_scan_includes out dir)
  set(patterns ${dir}/*.h ${dir}/*.hpp ${dir}/*.cpp ${dir}/*.c)
  if(ARGV2 STREQUAL "RECURSE")
    file(GLOB_RECURSE files RELATIVE ${dir} ${patterns})
  else()
    file(GLOB files RELATIVE ${dir} ${patterns})
  endif()
  set(found)
  foreach(file IN LISTS files)
    file(STRINGS ${dir}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS lines)
      if(line MATCHES "include[ \t]*[\"<]([A-Za-z0-9_.-]+)/")
        string(STRIP "${line}" line)
        list(APPEND found "${file}|${CMAKE_MATCH_1}|${line}")
      endif()
    endforeach()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# kvx_split_include(<entry> <file-var> <word-var> <line-var>)
macro(kvx_split_include entry file_var word_var line_var)
  string(REPLACE "|" ";" kvx_fields "${entry}")
  list(GET kvx_fields 0 ${file_var})
  list(GET kvx_fields 1 ${word_var})
  list(GET kvx_fields 2 ${line_var})
endmacro()

# kvx_repository_folders(<out> <root>)
#   The folders at the top of the repository. An include whose first word is
#   one of them, unless a library's include root has the same name, reaches a
#   file by its path in the repository: it compiles only where a target
#   exports the repository root, and passes by the layering tables.
function(kvx_repository_folders out root)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  set(folders)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${root}/${child} AND NOT child MATCHES "^\\.")
      list(APPEND folders ${child})
    endif()
  endforeach()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()
