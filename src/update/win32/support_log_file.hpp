// The support log on Windows: the file in the user's temporary folder, the
// local time, and the type of the drive Tervalon is installed on.
#pragma once

#include <string>
#include <string_view>

#include "update/support_log.hpp"

namespace tervalon::update::win32 {

inline constexpr std::wstring_view SupportLogName = L"tervalon-update.log";

// GetTempPathW's folder with SupportLogName; empty when the system cannot tell.
std::wstring SupportLogPath();

// Appends to the log file at `path` (UTF-8, no byte-order mark) within
// SupportLogLimit. Elevated, this process may write into the user's own
// temporary folder: the file is never reached through a link (a final
// reparse point is opened as itself, and refused), and a directory or a file
// with a second name (a hard link to a file elsewhere) is left alone. The
// trimming works through the one open handle, never by name. Every failure
// is ignored: nothing is written then.
class SupportLogFile final : public LogSink {
public:
    // `checkFolder` (with administrator rights): before the first write, the
    // folder's path must hold no junction, link or mount point and name the
    // folder it opens, and it is held in place while the block is written;
    // else nothing is ever written.
    explicit SupportLogFile(std::wstring path = SupportLogPath(), bool checkFolder = false)
        : path_(std::move(path)), checkFolder_(checkFolder)
    {
    }
    void Append(std::string_view text) override;

private:
    std::wstring path_;
    bool checkFolder_ = false;
};

class SystemLocalTime final : public TimeSource {
public:
    LocalTime Now() override;
};

// "fixed", "removable", "network", "CD-ROM", "RAM disk" or "unknown": the drive
// that holds `folder` (UTF-8).
std::string DriveTypeOf(std::string_view folder);

}  // namespace tervalon::update::win32
