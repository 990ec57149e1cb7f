# Objects as loadable modules of the host stand-in.
#
#   kvx_add_max_module(<class> SOURCES <src>... [LIBS <lib>...] [INCLUDE <dir>...]
#                      [DEFINES <def>...] [OUTPUT_DIR <dir>])
#
# Builds "<class>.so" (for example "kelt5.dizavu~.so") into OUTPUT_DIR, by
# default ${KVX_MODULE_DIR}, where maxrun and the test harness find it by class
# name. The module links against libmaxhost and the given libraries, is built
# with hidden visibility (static libraries' symbols included) and exports only
# its entry point, `ext_main` or `main`. Its CMake target is "maxmodule_"
# followed by the class name made an identifier ("maxmodule_kelt5_dizavu_").

function(kvx_add_max_module class)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR" "SOURCES;LIBS;INCLUDE;DEFINES" ${ARGN})
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${KVX_MODULE_DIR})
  endif()
  set(exports ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/MaxModule.exports)
  string(MAKE_C_IDENTIFIER "maxmodule_${class}" target)
  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME "${class}"
    PREFIX ""
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target} PRIVATE ${ARG_INCLUDE})
  target_compile_definitions(${target} PRIVATE ${ARG_DEFINES})
  # Four-character codes ('WAVE') are written as multi-character constants.
  # Handlers are cast to `method` when registered.
  target_compile_options(${target} PRIVATE -Wno-multichar -Wno-cast-function-type)
  target_link_libraries(${target} PRIVATE maxhost_module maxhost ${ARG_LIBS})
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--version-script=${exports})
  if(NOT KVX_SANITIZE)
    # Every host call must resolve against libmaxhost; sanitizer runtimes are the exception.
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${exports})
endfunction()
