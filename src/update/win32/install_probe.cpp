#include "update/win32/install_probe.hpp"

#include <windows.h>

#include "update/release_profile.hpp"
#include "update/utf16.hpp"
#include "update/win32/file_system.hpp"
#include "update/win32/own_resource.hpp"
#include "update/win32/wide_path.hpp"

namespace tervalon::update::win32 {

namespace {

static_assert(UsualPathBufferSize == MAX_PATH);

// The installation record's values are read through a buffer of this size:
// longer values come back cut to 2047 characters.
constexpr DWORD ProfileBufferSize = 2048;

}  // namespace

std::string WindowsDirectoryPath(std::uint32_t firstBufferSize)
{
    return ToUtf8(FetchPath([](const wchar_t*, wchar_t* buffer, DWORD size) {
        return static_cast<DWORD>(GetWindowsDirectoryW(buffer, size));
    }, nullptr, firstBufferSize));
}

std::string OwnExecutablePath(std::uint32_t firstBufferSize)
{
    return ToUtf8(FetchPath([](const wchar_t*, wchar_t* buffer, DWORD size) {
        return GetModuleFileNameW(nullptr, buffer, size);
    }, nullptr, firstBufferSize));
}

std::string FullPathOf(const std::string& path)
{
    if (path.empty()) return path;
    const std::wstring full = FullPath(ToUtf16<wchar_t>(path));
    return full.empty() ? path : ToUtf8(full);
}

std::string SystemInstallProbe::WindowsDirectory() { return WindowsDirectoryPath(); }

std::string SystemInstallProbe::CommandLine() { return ToUtf8(GetCommandLineW()); }

std::string SystemInstallProbe::UpdaterExe() { return OwnExecutablePath(); }

std::string SystemInstallProbe::FullPath(const std::string& path) { return FullPathOf(path); }

bool SystemInstallProbe::FileExists(const std::string& path) { return IsExistingFile(path); }

bool SystemInstallProbe::FolderExists(const std::string& path) { return IsExistingFolder(path); }

bool SystemInstallProbe::HoldsThePayload(const std::string& path)
{
    const auto payload = FindOwnResource(std::string(profile::PayloadResourceType),
                                         std::string(profile::PayloadResourceName));
    return payload && FileHoldsExactly(path, *payload);
}

std::string SystemInstallProbe::ReadProfileString(const std::string& filePath, std::string_view section,
                                                  std::string_view key)
{
    // The wide reader takes an ANSI record through the system code page and a
    // UTF-16 one (with its byte-order mark) in full.
    const std::wstring sectionName = ToUtf16<wchar_t>(section);
    const std::wstring keyName = ToUtf16<wchar_t>(key);
    std::wstring value(ProfileBufferSize, L'\0');
    const DWORD length = GetPrivateProfileStringW(sectionName.c_str(), keyName.c_str(), L"", value.data(),
                                                  ProfileBufferSize, FileApiPath(filePath).c_str());
    value.resize(length < ProfileBufferSize ? length : ProfileBufferSize - 1);
    return ToUtf8(value);
}

}  // namespace tervalon::update::win32
