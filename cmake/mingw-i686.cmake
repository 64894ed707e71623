# 32-bit Windows with mingw-w64 (posix thread model), run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# No runtime DLL beside the exe: the C and C++ runtimes are linked in.
# Executables are large-address-aware: on 64-bit Windows (and under Wine on a 64-bit host) the
# process gets 4 GB of address space instead of 2 GB, room for views of far larger tables. The
# flag means nothing to a DLL, whose process's exe decides.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ -Wl,--large-address-aware")
# A tree configured before the flag came keeps its cached flags, which the line above no longer
# reaches; the flag is added to them once (tools/check-exe fails a program without it).
if(DEFINED CACHE{CMAKE_EXE_LINKER_FLAGS} AND
   NOT "$CACHE{CMAKE_EXE_LINKER_FLAGS}" MATCHES "--large-address-aware")
  get_property(_tarvik_help CACHE CMAKE_EXE_LINKER_FLAGS PROPERTY HELPSTRING)
  set(CMAKE_EXE_LINKER_FLAGS "$CACHE{CMAKE_EXE_LINKER_FLAGS} -Wl,--large-address-aware"
      CACHE STRING "${_tarvik_help}" FORCE)
  unset(_tarvik_help)
endif()
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest runs Windows executables through our Wine wrapper.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
