#include "update/win32/install_probe.hpp"

#include <windows.h>

#include <algorithm>

#include "update/utf16.hpp"
#include "update/win32/file_system.hpp"
#include "update/win32/wide_path.hpp"

namespace tervalon::update::win32 {

namespace {

static_assert(UsualPathBufferSize == MAX_PATH);

// The installation record's values are read through a buffer of this size:
// longer values come back cut to 2047 characters.
constexpr DWORD ProfileBufferSize = 2048;

// No Windows path is longer than this; it bounds the growing buffers.
constexpr DWORD LongestPath = 32768;

// Fetches a path through `call(buffer, size)`, which returns the length
// written, or the size it needs (terminator included, or its own size when it
// cut the path) when the buffer is too small, or 0 on failure. Grows the
// buffer until the whole path fits; empty when the system cannot tell.
template <class Call>
std::string FetchPath(std::uint32_t firstBufferSize, Call call)
{
    std::wstring buffer(firstBufferSize > 0 ? firstBufferSize : 1, L'\0');
    for (;;) {
        const DWORD length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size()) {
            buffer.resize(length);
            return ToUtf8(buffer);
        }
        if (buffer.size() >= LongestPath) return {};
        buffer.assign(std::max<std::size_t>(length, buffer.size() * 2), L'\0');
    }
}

}  // namespace

std::string WindowsDirectoryPath(std::uint32_t firstBufferSize)
{
    return FetchPath(firstBufferSize, [](wchar_t* buffer, DWORD size) {
        return static_cast<DWORD>(GetWindowsDirectoryW(buffer, size));
    });
}

std::string OwnExecutablePath(std::uint32_t firstBufferSize)
{
    return FetchPath(firstBufferSize,
                     [](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); });
}

std::string FullPathOf(const std::string& path)
{
    if (path.empty()) return path;
    const std::wstring wide = ToUtf16<wchar_t>(path);
    std::string full = FetchPath(UsualPathBufferSize, [&](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(wide.c_str(), size, buffer, nullptr);
    });
    return full.empty() ? path : full;
}

std::string SystemInstallProbe::WindowsDirectory() { return WindowsDirectoryPath(); }

std::string SystemInstallProbe::CommandLine() { return ToUtf8(GetCommandLineW()); }

std::string SystemInstallProbe::UpdaterExe() { return OwnExecutablePath(); }

std::string SystemInstallProbe::FullPath(const std::string& path) { return FullPathOf(path); }

bool SystemInstallProbe::FileExists(const std::string& path) { return IsExistingFile(path); }

bool SystemInstallProbe::FolderExists(const std::string& path) { return IsExistingFolder(path); }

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

void LoadInstallInfo(InstallInfo& info, const RecordName& record)
{
    SystemInstallProbe probe;
    info = update::LoadInstallInfo(probe, record);
}

}  // namespace tervalon::update::win32
