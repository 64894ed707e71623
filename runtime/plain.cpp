// The body every stand-in engine module shares. A module built from this file
// alone is only copied, never registered: it exports nothing.

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
