# 32-bit Windows with mingw-w64, run under Wine's 32-bit loader in a win32 prefix.
set(TARVIK_MINGW_TRIPLE i686-w64-mingw32)
set(TARVIK_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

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
