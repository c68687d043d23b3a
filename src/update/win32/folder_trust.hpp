// What a process with administrator rights may trust a folder with, on the
// real system: the path checks, a folder pinned in place while it is used, and
// whether only administrators may write into it.
#pragma once

#include <windows.h>

#include <string>

#include "update/folder_trust.hpp"
#include "update/win32/handle.hpp"

namespace tervalon::update::win32 {

class SystemFolderInspector final : public FolderInspector {
public:
    std::optional<bool> IsReparsePoint(const std::string& path) override;
    std::string FinalPath(const std::string& path) override;
    std::string LongPath(const std::string& path) override;
    unsigned DriveType(const std::string& root) override;
};

// `folder` opened without following a reparse point and without letting
// anyone delete or rename it while the handle is open: neither it nor any
// folder above it can be swapped for a junction meanwhile. Empty when it
// cannot be opened.
UniqueHandle PinFolder(const std::string& folder);

// Whether only the system, administrators and the installer service may write
// into the opened folder, create or delete anything in it, or change its
// rights: its owner is one of them, and no other account is given any such
// right, on the folder or on what is created in it.
bool WritableByAdministratorsOnly(HANDLE folder);

// The pinned folder, when its path is trusted (see CheckFolderPath) and only
// administrators may write into it; empty otherwise.
UniqueHandle PinFolderForAdministratorsOnly(const std::string& folder);

// Turns on, where Windows offers it (Windows 10 2004 and later), the process
// mitigation that refuses redirections (junctions, mount points) that a
// non-administrator planted. Nothing where it is missing.
void RefuseRedirectionsByNonAdministrators();

}  // namespace tervalon::update::win32
