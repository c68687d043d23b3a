#include "update/win32/own_resource.hpp"

#include <windows.h>

#include "update/utf16.hpp"

namespace tervalon::update::win32 {

std::optional<std::span<const std::byte>> FindOwnResource(const std::string& type, const std::string& name)
{
    const HMODULE self = GetModuleHandleW(nullptr);
    const HRSRC found = FindResourceW(self, ToUtf16<wchar_t>(name).c_str(), ToUtf16<wchar_t>(type).c_str());
    if (!found) return std::nullopt;
    const HGLOBAL loaded = LoadResource(self, found);
    if (!loaded) return std::nullopt;
    const void* bytes = LockResource(loaded);
    const DWORD size = SizeofResource(self, found);
    if (!bytes && size != 0) return std::nullopt;
    // Resources of the own image live as long as the process: no release needed.
    return std::span<const std::byte>(static_cast<const std::byte*>(bytes), size);
}

}  // namespace tervalon::update::win32
