// A stand-in engine module that the start-up registers after copying it.
// Registration has nothing to record: the program's engine is built in.

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

extern "C" HRESULT WINAPI DllRegisterServer() { return S_OK; }
