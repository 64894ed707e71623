// A stand-in engine module that is only copied, never registered: it exports
// nothing.

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
