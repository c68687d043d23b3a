#include "update/start_request.hpp"

#include <vector>

#include "update/paths.hpp"

namespace tervalon::update {

namespace {

// "C:\...": a drive letter, a colon and a "\", then plain names only.
bool IsPlainFullLocalPath(std::string_view path)
{
    if (path.size() < 4) return false;
    const char drive = path[0];
    if (!((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z')) || path[1] != ':' || path[2] != '\\')
        return false;
    return HasOnlyPlainParts(path.substr(3));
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
