// A client DLL of the web-view runtime that lacks the environment-creation
// entry point: it loads, and has nothing else to offer.
#include <windows.h>

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_OK; }
