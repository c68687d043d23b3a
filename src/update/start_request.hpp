// How the updater's two copies tell each other what they are. A copy started
// to do the run with administrator rights carries a marker as its first
// argument; the marker may point it to the installation record the first copy
// read. Everything after the marker is the first copy's own command line, read
// by the locator's usual rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "update/locator.hpp"

namespace tervalon::update {

// Begins with "|", which no Windows file name holds: Tervalon passes its own
// executable's path as argument 1, which can never begin this way.
inline constexpr std::string_view ElevatedCopyMarker = "|tervalon-elevated-copy|";

struct StartRequest {
    bool elevatedCopy = false;  // started by the first copy to run with administrator rights
    std::string recordFile;     // the record the first copy read; empty when none or refused
    std::string commandLine;    // the command line without the marker, for the locator
};

// Reads the process's command line. Only a first argument that begins with
// the marker is taken as one; the record named after it is kept only when it
// reads as a plain full local path (a drive, "\", no "." or ".." parts, none
// of the characters a file name cannot hold). Any other command line is left
// exactly as it is.
StartRequest ReadStartRequest(std::string_view commandLine);

// The parameters the elevated copy is started with: the marker with the record
// the first copy read, then argument 1 (made a full path by the first copy), if any.
std::string ElevatedCopyParameters(std::string_view recordFile, const std::optional<std::string>& argument1);

// The locator's probe with another command line: the one without the marker.
class ProbeWithCommandLine final : public InstallProbe {
public:
    ProbeWithCommandLine(InstallProbe& system, std::string commandLine)
        : system_(system), commandLine_(std::move(commandLine))
    {
    }
    std::string WindowsDirectory() override { return system_.WindowsDirectory(); }
    std::string CommandLine() override { return commandLine_; }
    std::string UpdaterExe() override { return system_.UpdaterExe(); }
    std::string FullPath(const std::string& path) override { return system_.FullPath(path); }
    bool FileExists(const std::string& path) override { return system_.FileExists(path); }
    bool FolderExists(const std::string& path) override { return system_.FolderExists(path); }
    bool HoldsThePayload(const std::string& path) override { return system_.HoldsThePayload(path); }
    std::string ReadProfileString(const std::string& filePath, std::string_view section,
                                  std::string_view key) override
    {
        return system_.ReadProfileString(filePath, section, key);
    }

private:
    InstallProbe& system_;
    std::string commandLine_;
};

}  // namespace tervalon::update
