# Compiler settings shared by every target of the project.

add_compile_options(-Wall -Wextra)
# Reproducible numerics: no fast-math, no fused multiply-add contraction.
add_compile_options(-ffp-contract=off -fno-fast-math)

if(KVX_SANITIZE)
  # Debug information, so that a report names the file and line of each frame.
  add_compile_options(-g -fsanitize=${KVX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KVX_SANITIZE})
  # The host stand-in calls an object's methods through the untyped pointer of
  # its class's method table, as the host does: clang's check of the called
  # function's type would stop the first call of every object.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND KVX_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize=function)
  endif()
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

find_package(Threads REQUIRED)

# Coverage feedback for libFuzzer comes from the code under test: instrument
# every library, not only the fuzz targets' own sources.
if(KVX_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
