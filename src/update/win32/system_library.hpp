// Functions of system DLLs that only some runs need, loaded the first time
// they are asked for. Importing them would load the DLL (and under Wine the
// shell's whole family: ole32, combase, rpcrt4...) into every run before the
// window appears. Always from the system folder by its full path: a DLL of
// that name beside the updater is never loaded.
#pragma once

#include <windows.h>

namespace tervalon::update::win32 {

// The function `name` of the system DLL `dll` ("shell32.dll"); nullptr when
// the DLL or the function is missing.
FARPROC SystemFunction(const wchar_t* dll, const char* name);

template <class Function>
Function SystemFunctionAs(const wchar_t* dll, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(SystemFunction(dll, name)));
}

}  // namespace tervalon::update::win32
