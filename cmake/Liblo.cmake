# liblo, the independent OSC library the tests and benchmarks check ours against,
# as the target `kvx_liblo`. Its pkg-config file asks for -lpthread, which
# pkg-config resolves to libpthread.a (the only libpthread with a link name
# since threads moved into libc). Linking that static stub into a sanitizer
# build stops the program at start-up, so liblo gets the shared thread library
# through Threads::Threads instead.

find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBLO REQUIRED liblo)
find_library(KVX_LIBLO_LIBRARY NAMES lo HINTS ${LIBLO_LIBRARY_DIRS} REQUIRED)

add_library(kvx_liblo INTERFACE)
target_include_directories(kvx_liblo SYSTEM INTERFACE ${LIBLO_INCLUDE_DIRS})
target_link_libraries(kvx_liblo INTERFACE ${KVX_LIBLO_LIBRARY} Threads::Threads)
