#include "update/start_request.hpp"

#include <vector>

namespace tervalon::update {

namespace {

// "C:\...": a drive letter, a colon and a "\"; no empty, "." or ".." parts,
// no character that a Windows file name cannot hold, no control character.
bool IsPlainFullLocalPath(std::string_view path)
{
    if (path.size() < 4) return false;
    const char drive = path[0];
    if (!((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z')) || path[1] != ':' || path[2] != '\\')
        return false;
    std::string_view rest = path.substr(3);
    for (;;) {
        const auto end = rest.find('\\');
        const std::string_view part = rest.substr(0, end);
        if (part.empty() || part == "." || part == "..") return false;
        for (const char c : part) {
            if (static_cast<unsigned char>(c) < 32 || std::string_view("<>:\"/|?*").find(c) != std::string_view::npos)
                return false;
        }
        if (end == std::string_view::npos) return true;
        rest.remove_prefix(end + 1);
    }
}

}  // namespace

StartRequest ReadStartRequest(std::string_view commandLine)
{
    StartRequest request;
    std::vector<std::string> arguments = CommandLineArguments(commandLine);
    if (arguments.empty() || !arguments.front().starts_with(ElevatedCopyMarker)) {
        request.commandLine = std::string(commandLine);
        return request;
    }
    request.elevatedCopy = true;
    const std::string_view record = std::string_view(arguments.front()).substr(ElevatedCopyMarker.size());
    if (IsPlainFullLocalPath(record)) request.recordFile = std::string(record);
    // The rest, quoted again: no argument holds a double quote, so each reads back as it was.
    request.commandLine = "\"\"";
    for (std::size_t i = 1; i < arguments.size(); ++i) request.commandLine.append(" \"").append(arguments[i]).append("\"");
    return request;
}

std::string ElevatedCopyParameters(std::string_view recordFile, const std::optional<std::string>& argument1)
{
    std::string parameters("\"");
    parameters.append(ElevatedCopyMarker).append(recordFile).append("\"");
    if (argument1 && !argument1->empty()) parameters.append(" \"").append(*argument1).append("\"");
    return parameters;
}

}  // namespace tervalon::update
