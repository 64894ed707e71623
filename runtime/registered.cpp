// The registration entry of the stand-in modules that start-up registers after
// copying them (built together with plain.cpp). There is nothing to record:
// the program's engine is built in.

#include <windows.h>

extern "C" HRESULT WINAPI DllRegisterServer() { return S_OK; }
