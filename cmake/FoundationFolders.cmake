# The folders of the player's foundation library, shared by the Linux and the
# Windows builds.
set(KVX_FOUNDATION_DIRS)
foreach(folder common concurrency containers math memory utils files geometry spherical delays xml)
  list(APPEND KVX_FOUNDATION_DIRS ${CMAKE_SOURCE_DIR}/libvelmoradsp/src/${folder})
endforeach()
