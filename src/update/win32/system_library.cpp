#include "update/win32/system_library.hpp"

#include <string>

#include "update/win32/wide_path.hpp"

namespace tervalon::update::win32 {

FARPROC SystemFunction(const wchar_t* dll, const char* name)
{
    std::wstring path = SystemFolder();
    if (path.empty()) return nullptr;
    path.append(L"\\").append(dll);
    // Loaded once for the process's life: the module is never freed.
    const HMODULE module = LoadLibraryExW(path.c_str(), nullptr, 0);
    return module ? GetProcAddress(module, name) : nullptr;
}

}  // namespace tervalon::update::win32
