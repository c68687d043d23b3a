#include "update/folder_trust.hpp"

#include "update/paths.hpp"

namespace tervalon::update {

namespace {

constexpr std::string_view ExtendedPrefix = "\\\\?\\";
constexpr std::string_view ExtendedUncPrefix = "\\\\?\\UNC\\";

constexpr bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the root of a full path: "C:" of "C:\...", "\\server\share"
// of a UNC path; nothing for any other form.
std::optional<std::size_t> RootLength(std::string_view path)
{
    if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && path[2] == '\\') return 2;
    if (!path.starts_with("\\\\")) return std::nullopt;
    const auto server = path.find('\\', 2);
    if (server == std::string_view::npos || server == 2) return std::nullopt;
    const auto share = path.find('\\', server + 1);
    const std::size_t end = share == std::string_view::npos ? path.size() : share;
    if (end == server + 1 || !HasOnlyPlainParts(path.substr(2, end - 2))) return std::nullopt;
    return end;
}

}  // namespace

std::string WithoutExtendedPrefix(std::string_view path)
{
    if (path.starts_with(ExtendedUncPrefix)) return std::string("\\\\").append(path.substr(ExtendedUncPrefix.size()));
    if (path.starts_with(ExtendedPrefix)) return std::string(path.substr(ExtendedPrefix.size()));
    return std::string(path);
}

FolderVerdict CheckFolderPath(std::string_view folder, FolderInspector& inspector)
{
    const std::string full = WithoutExtendedPrefix(folder);
    const std::string_view path = WithoutTrailingBackslash(full);
    const std::optional<std::size_t> root = RootLength(full);
    if (!root || *root > path.size()) return FolderVerdict::NotPlain;
    const std::string_view below = path.size() > *root ? path.substr(*root + 1) : std::string_view{};
    if (!below.empty() && !HasOnlyPlainParts(below)) return FolderVerdict::NotPlain;

    // Every folder from the first below the root down to `folder` itself.
    for (std::size_t end = *root + 1; end <= path.size(); ++end) {
        if (end != path.size() && path[end] != '\\') continue;
        const std::optional<bool> redirected = inspector.IsReparsePoint(std::string(path.substr(0, end)));
        if (!redirected) return FolderVerdict::Missing;
        if (*redirected) return FolderVerdict::Redirected;
    }

    const std::string named = std::string(path) + (below.empty() ? "\\" : "");
    const std::string finalPath = inspector.FinalPath(named);
    const std::string longPath = inspector.LongPath(named);
    if (finalPath.empty() || longPath.empty()) return FolderVerdict::Missing;
    const std::string opened = WithoutExtendedPrefix(finalPath);
    const std::string expected = WithoutExtendedPrefix(longPath);
    // Letter case aside: the inspector gives both sides as on the disk.
    return SamePathText(WithoutTrailingBackslash(opened), WithoutTrailingBackslash(expected))
               ? FolderVerdict::Trusted
               : FolderVerdict::Elsewhere;
}

bool IsOnNetworkDrive(std::string_view folder, FolderInspector& inspector)
{
    if (folder.starts_with(ExtendedUncPrefix)) return true;
    const std::string path = WithoutExtendedPrefix(folder);
    if (path.starts_with("\\\\")) return !path.starts_with("\\\\.\\") && !path.starts_with(ExtendedPrefix);
    if (path.size() < 2 || !IsDriveLetter(path[0]) || path[1] != ':') return false;
    return inspector.DriveType(path.substr(0, 2).append("\\")) == RemoteDriveType;
}

}  // namespace tervalon::update
