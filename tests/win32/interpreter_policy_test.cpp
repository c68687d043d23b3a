// DisableCMD as the registry of the test prefix holds it: the user's value
// first, else the machine's; only 1 blocks scripts.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <variant>

#include "update/win32/interpreter_policy.hpp"

using tervalon::update::win32::InterpreterBlockedByPolicy;

namespace {

constexpr const wchar_t* PolicyKey = L"Software\\Policies\\Microsoft\\Windows\\System";

// Nothing, a REG_DWORD or a text (REG_SZ) under `root`.
using Value = std::variant<std::monostate, DWORD, const wchar_t*>;

void Set(HKEY root, const Value& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, PolicyKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr), ERROR_SUCCESS);
    if (std::holds_alternative<std::monostate>(value)) {
        RegDeleteValueW(key, L"DisableCMD");
    } else if (const DWORD* number = std::get_if<DWORD>(&value)) {
        RegSetValueExW(key, L"DisableCMD", 0, REG_DWORD, reinterpret_cast<const BYTE*>(number), sizeof *number);
    } else {
        const wchar_t* text = std::get<const wchar_t*>(value);
        RegSetValueExW(key, L"DisableCMD", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(key);
}

TEST(InterpreterPolicy, TheUsersValueFirstThenTheMachinesAndOnlyOneBlocks)
{
    const struct {
        const char* what;
        Value user, machine;
        bool blocked;
    } cases[] = {
        {"no policy", {}, {}, false},
        {"the user's 1", DWORD{1}, {}, true},
        {"the user's 2: only the interactive prompt", DWORD{2}, {}, false},
        {"the user's 0", DWORD{0}, {}, false},
        {"the machine's 1", {}, DWORD{1}, true},
        {"the user's 0 before the machine's 1", DWORD{0}, DWORD{1}, false},
        {"the user's 1 before the machine's 0", DWORD{1}, DWORD{0}, true},
        {"a text \"1\" is no DWORD", L"1", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Set(HKEY_CURRENT_USER, c.user);
        Set(HKEY_LOCAL_MACHINE, c.machine);
        EXPECT_EQ(InterpreterBlockedByPolicy(), c.blocked);
    }
    Set(HKEY_CURRENT_USER, {});
    Set(HKEY_LOCAL_MACHINE, {});
}

}  // namespace
