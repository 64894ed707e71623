# GoogleTest is built from Debian's sources so that the same version serves
# the native and the mingw build.
if(NOT TARGET gtest)
  set(TARVIK_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest source tree")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TARVIK_GTEST_SRC} ${CMAKE_BINARY_DIR}/_gtest EXCLUDE_FROM_ALL)
endif()
