#include "update/win32/interpreter_policy.hpp"

#include <windows.h>

#include <optional>

namespace tervalon::update::win32 {

namespace {

std::optional<DWORD> DisableCmdUnder(HKEY root)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, L"Software\\Policies\\Microsoft\\Windows\\System", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, value = 0, size = sizeof value;
    const LONG read = RegQueryValueExW(key, L"DisableCMD", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return std::nullopt;
    return value;
}

}  // namespace

bool InterpreterBlockedByPolicy()
{
    std::optional<DWORD> value = DisableCmdUnder(HKEY_CURRENT_USER);
    if (!value) value = DisableCmdUnder(HKEY_LOCAL_MACHINE);
    return value == 1u;
}

}  // namespace tervalon::update::win32
