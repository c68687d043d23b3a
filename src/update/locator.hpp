// The installation locator: which mode the updater runs in, where Tervalon is
// installed and which version of it is installed. Decided from the command line,
// the updater's own path and the installation record, through a small interface
// to the system so that the decisions run without Windows.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "update/install_info.hpp"
#include "update/release_profile.hpp"

namespace tervalon::update {

// Where the installation record lives: a file in the Windows directory and the
// one section of it that the updater reads.
struct RecordName {
    std::string_view fileName = profile::IniFileName;
    std::string_view section = profile::IniSection;
};

// What the locator asks of the system. Every answer that cannot be had comes
// back empty or false; nothing here fails.
class InstallProbe {
public:
    virtual ~InstallProbe() = default;

    // The Windows directory as the system reports it; empty when it cannot tell.
    virtual std::string WindowsDirectory() = 0;
    // The process's whole command line, program name first.
    virtual std::string CommandLine() = 0;
    // The full path of the updater's own executable file.
    virtual std::string UpdaterExe() = 0;
    // The full path that `path` names: resolved against the current folder (a
    // drive-relative "C:x" against that drive's current folder), "/" turned
    // into "\"; `path` unchanged when the system cannot resolve it.
    virtual std::string FullPath(const std::string& path) = 0;
    // True only for an existing file (false for a folder).
    virtual bool FileExists(const std::string& path) = 0;
    // True only for an existing folder.
    virtual bool FolderExists(const std::string& path) = 0;
    // True when `path` is a file holding exactly the payload, this build's
    // Tervalon (read only, compared byte for byte).
    virtual bool HoldsThePayload(const std::string& path) = 0;
    // The value of `key` in `section` of the profile file `filePath`, read
    // afresh; empty when the file, the section or the key is missing.
    virtual std::string ReadProfileString(const std::string& filePath, std::string_view section,
                                          std::string_view key) = 0;
};

// The arguments after the program name. Blanks and control characters (codes
// 1 to 32) separate arguments; double quotes group and are dropped; a pair of
// quotes with nothing in it is no argument. There are no escapes: a "\" before
// a quote is an ordinary character. The program name is skipped by the same rules.
std::vector<std::string> CommandLineArguments(std::string_view commandLine);

// Whether `installDir` holds an installation: Tervalon's executable, or a TmpUp
// holding exactly the payload (a run that ended with the old executable deleted
// and the new one not yet renamed). A "DATA" folder alone is none: "Data" is a
// common folder name, and Windows names ignore letter case.
bool HoldsAnInstallation(InstallProbe& probe, std::string_view installDir);

// The record's path: `winDir` + "\" + the record's file name.
std::string RecordPath(std::string_view winDir, const RecordName& record = {});

// The value of `key` in the record's section, read anew on every call; not trimmed.
std::string ReadInstallValue(InstallProbe& probe, std::string_view winDir, std::string_view key,
                             const RecordName& record = {});

// Works out WinDir, StartedWithParam, InstallDir and InstalledVersion, in that order.
// Standalone (no argument) the folder is the record's CALE; started with an
// argument it is the folder of argument 1 (made a full path first) when that
// names an existing file and a "DATA" folder sits beside the updater, else the
// updater's own folder; that folder must then hold an installation (see
// HoldsAnInstallation), else InstallDir is empty (nothing is installed there).
// VER is read in both modes. The record read is `recordFileFor(WinDir)` when
// given (see record_choice.hpp), else RecordPath(WinDir).
InstallInfo LoadInstallInfo(InstallProbe& probe, const RecordName& record = {},
                            const std::function<std::string(std::string_view winDir)>& recordFileFor = {});

}  // namespace tervalon::update
