# 64-bit Windows (x64) with mingw-w64, run under Wine's 64-bit loader in a win64 prefix.
set(TARVIK_MINGW_TRIPLE x86_64-w64-mingw32)
set(TARVIK_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# A 64-bit process has the whole of its address space without a mark; the linker makes the
# image relocatable, NX and high-entropy ASLR by default.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
