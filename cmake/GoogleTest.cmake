# GoogleTest is built from Debian's sources (package googletest, which tools/setup-debian.sh
# installs) so that the same version serves the native and the mingw build.
if(NOT TARGET gtest)
  set(TARVIK_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest source tree")
  if(NOT EXISTS ${TARVIK_GTEST_SRC}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${TARVIK_GTEST_SRC}: install the Debian package "
                        "googletest (tools/setup-debian.sh does) or set TARVIK_GTEST_SRC")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TARVIK_GTEST_SRC} ${CMAKE_BINARY_DIR}/_gtest EXCLUDE_FROM_ALL)
endif()
