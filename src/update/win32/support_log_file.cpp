#include "update/win32/support_log_file.hpp"

#include <windows.h>

#include "update/folder_trust.hpp"
#include "update/utf16.hpp"
#include "update/win32/folder_trust.hpp"
#include "update/win32/handle.hpp"
#include "update/win32/user_level.hpp"
#include "update/win32/wide_path.hpp"

namespace tervalon::update::win32 {

namespace {

// The log through its open handle.
class HandleLogFile final : public LogFile {
public:
    explicit HandleLogFile(HANDLE file) : file_(file) {}

    std::optional<std::uint64_t> Size() override
    {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file_, &size)) return std::nullopt;
        return static_cast<std::uint64_t>(size.QuadPart);
    }
    bool ReadAt(std::uint64_t offset, std::span<char> into) override
    {
        if (!Seek(offset)) return false;
        DWORD read = 0;
        return ReadFile(file_, into.data(), static_cast<DWORD>(into.size()), &read, nullptr) && read == into.size();
    }
    bool WriteAt(std::uint64_t offset, std::string_view bytes) override
    {
        if (!Seek(offset)) return false;
        DWORD written = 0;
        return WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size();
    }
    bool EndAt(std::uint64_t size) override { return Seek(size) && SetEndOfFile(file_); }

private:
    bool Seek(std::uint64_t offset)
    {
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(offset);
        return SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) != FALSE;
    }
    HANDLE file_;
};

// A plain file with this one name: no reparse point, no directory, no second hard link.
bool IsPlainFile(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileInformationByHandle(file, &information) &&
           (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
           information.nNumberOfLinks == 1;
}

std::uint64_t Ticks(const SYSTEMTIME& time)
{
    FILETIME file{};
    SystemTimeToFileTime(&time, &file);
    return (static_cast<std::uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

}  // namespace

std::wstring SupportLogPath()
{
    std::wstring folder =
        FetchPath([](const wchar_t*, wchar_t* buffer, DWORD size) { return GetTempPathW(size, buffer); });
    if (folder.empty()) return {};
    if (folder.back() != L'\\') folder += L'\\';
    return folder.append(SupportLogName);
}

void SupportLogFile::Append(std::string_view text)
{
    if (path_.empty() || text.empty()) return;
    // With administrator rights the block is written with the user's own
    // rights (the folder comes from the environment, which the user sets):
    // whatever the name leads to, nothing is written where the user could
    // not write anyway. And the folder is pinned while it is checked and
    // written: neither it nor a folder above it can be swapped meanwhile.
    UniqueHandle userLevel;
    if (checkFolder_) userLevel = UserLevelToken();
    const ActingAs user(userLevel.get());
    if (checkFolder_ && !user.acting()) return;
    UniqueHandle pinned;
    if (checkFolder_) {
        const std::string folder = ToUtf8(std::wstring_view(path_).substr(0, path_.size() - SupportLogName.size() - 1));
        pinned = PinFolder(folder);
        SystemFolderInspector inspector;
        if (!pinned || CheckFolderPath(folder, inspector) != FolderVerdict::Trusted) {
            path_.clear();
            return;
        }
    }
    // Shared for reading only: two copies never write into each other; the later one's block is lost.
    const UniqueHandle file = OwnHandle(CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                                    nullptr, OPEN_ALWAYS,
                                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file || !IsPlainFile(file.get())) return;
    HandleLogFile log(file.get());
    AppendBounded(log, text);
}

LocalTime SystemLocalTime::Now()
{
    SYSTEMTIME utc{}, local{};
    GetSystemTime(&utc);
    GetLocalTime(&local);
    // Both read within the same second or so: the offset rounded to whole minutes.
    constexpr long long TicksPerMinute = 600'000'000;
    const long long difference = static_cast<long long>(Ticks(local) - Ticks(utc));
    const long long rounding = difference >= 0 ? TicksPerMinute / 2 : -TicksPerMinute / 2;
    const auto minutes = static_cast<int>((difference + rounding) / TicksPerMinute);
    return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond, minutes};
}

std::string DriveTypeOf(std::string_view folder)
{
    // The root from the path's own text ("C:\", "\\server\share\"), which is all the
    // drive's type needs; a folder mounted inside another drive counts as that drive.
    std::wstring root = ToUtf16<wchar_t>(folder);
    if (root.size() >= 2 && root[1] == L':') {
        root.resize(2);
    } else if (root.starts_with(L"\\\\")) {
        const auto server = root.find(L'\\', 2);
        const auto share = server == std::wstring::npos ? server : root.find(L'\\', server + 1);
        if (share != std::wstring::npos) root.resize(share);
    } else {
        return "unknown";
    }
    root += L'\\';
    switch (GetDriveTypeW(root.c_str())) {
    case DRIVE_FIXED: return "fixed";
    case DRIVE_REMOVABLE: return "removable";
    case DRIVE_REMOTE: return "network";
    case DRIVE_CDROM: return "CD-ROM";
    case DRIVE_RAMDISK: return "RAM disk";
    default: return "unknown";
    }
}

}  // namespace tervalon::update::win32
