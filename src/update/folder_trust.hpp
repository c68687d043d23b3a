// What a process with administrator rights may trust a folder with. An
// ordinary user can redirect a name without any rights (a junction to the
// object manager's "\RPC Control" with symbolic links in it, a mount point),
// so that a file created, deleted or renamed by name lands somewhere else; and
// a folder that ordinary users may write can have its files changed between
// the moment they are written and the moment they are run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tervalon::update {

// What the checks ask of the system about an existing path.
class FolderInspector {
public:
    virtual ~FolderInspector() = default;
    // Whether the file or folder at `path` is itself a reparse point (junction,
    // symbolic link, mount point); nothing when it cannot be looked at.
    virtual std::optional<bool> IsReparsePoint(const std::string& path) = 0;
    // The path of the folder `path` as Windows names it once it is opened
    // (short names expanded, letter case as on the disk, no "\\?\" prefix);
    // empty when it cannot be opened.
    virtual std::string FinalPath(const std::string& path) = 0;
    // `path` with its short (8.3) parts in their long form, letter case as on
    // the disk, as named without opening it; empty when that fails.
    virtual std::string LongPath(const std::string& path) = 0;
    // The type of the drive whose root is `root` ("C:\\"), as GetDriveTypeW gives it.
    virtual unsigned DriveType(const std::string& root) = 0;
};

enum class FolderVerdict {
    Trusted,     // a plain path, no part of it redirected, and it names the folder it opens
    NotPlain,    // relative, ".", "..", a stream, a device or a wildcard: no such name is taken
    Redirected,  // a part of the path is a junction, a symbolic link or a mount point
    Elsewhere,   // the folder opened is not the folder named (a drive or a name mapped elsewhere)
    Missing,     // the folder cannot be opened or looked at
};

// Whether `folder` (a full local "C:\..." or UNC "\\server\share\..." path,
// possibly in its extended-length form) may be acted on by name with
// administrator rights: each part below its root is looked at, and the
// folder's final path must be the folder named.
FolderVerdict CheckFolderPath(std::string_view folder, FolderInspector& inspector);

// "\\?\C:\x" gives "C:\x", "\\?\UNC\s\x" gives "\\s\x"; any other path is left as it is.
std::string WithoutExtendedPrefix(std::string_view path);

// Windows' drive type of a network drive (DRIVE_REMOTE).
inline constexpr unsigned RemoteDriveType = 4;

// Whether `folder` lies on a network drive: a UNC path ("\\server\share\...",
// "\\?\UNC\..."), or a drive that Windows reports as remote. Administrator
// rights on this computer change nothing there.
bool IsOnNetworkDrive(std::string_view folder, FolderInspector& inspector);

}  // namespace tervalon::update
