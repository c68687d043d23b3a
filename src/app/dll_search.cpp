#include "app/dll_search.hpp"

#include <windows.h>

namespace tervalon::app {

namespace {

constexpr DWORD SearchSystemFolderOnly = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);

}  // namespace

bool RestrictDllSearchToSystem()
{
    // Looked up rather than imported: Windows 7 without its 2011 loader update lacks it.
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto setDefault = kernel ? reinterpret_cast<SetDefaultDllDirectoriesCall>(
                                         reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
                                   : nullptr;
    if (setDefault && setDefault(SearchSystemFolderOnly)) return true;
    SetDllDirectoryW(L"");
    return false;
}

}  // namespace tervalon::app
