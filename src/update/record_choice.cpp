#include "update/record_choice.hpp"

#include "update/paths.hpp"

namespace tervalon::update {

namespace {

bool StartsWithText(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && SamePathText(text.substr(0, prefix.size()), prefix);
}

bool EndsWithText(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && SamePathText(text.substr(text.size() - suffix.size()), suffix);
}

// "C:\Windows" gives "\Windows"; nothing without a drive.
std::optional<std::string_view> WithoutDrive(std::string_view winDir)
{
    winDir = WithoutTrailingBackslash(winDir);
    if (winDir.size() < 3 || winDir[1] != ':' || winDir[2] != '\\') return std::nullopt;
    return winDir.substr(2);
}

}  // namespace

std::string VirtualStorePath(std::string_view localAppData, std::string_view winDir, std::string_view fileName)
{
    const auto windowsPart = WithoutDrive(winDir);
    if (localAppData.empty() || !windowsPart) return {};
    std::string path(WithoutTrailingBackslash(localAppData));
    path.append("\\VirtualStore").append(*windowsPart).append("\\").append(fileName);
    return path;
}

std::string ChooseRecord(RecordStore& store, const std::string& real, const std::string& virtualCopy)
{
    const auto realTime = store.LastWriteTime(real);
    const auto virtualTime = virtualCopy.empty() ? std::nullopt : store.LastWriteTime(virtualCopy);
    if (virtualTime && (!realTime || *virtualTime > *realTime)) return virtualCopy;
    return real;
}

bool IsRecordOrItsVirtualCopy(std::string_view path, std::string_view winDir, std::string_view fileName,
                              std::string_view profilesFolder)
{
    if (SamePathText(path, JoinPath(WithoutTrailingBackslash(winDir), fileName))) return true;
    const auto windowsPart = WithoutDrive(winDir);
    const std::string_view profiles = WithoutTrailingBackslash(profilesFolder);
    if (!windowsPart || profiles.empty()) return false;
    const std::string tail = std::string("\\VirtualStore").append(*windowsPart).append("\\").append(fileName);
    const std::string head = std::string(profiles).append("\\");
    // A user's folder at least between the profiles folder and the VirtualStore.
    if (path.size() <= head.size() + tail.size() || !StartsWithText(path, head) || !EndsWithText(path, tail))
        return false;
    return HasOnlyPlainParts(path.substr(head.size()));
}

std::string RecordToRead(RecordStore& store, std::string_view winDir, std::string_view fileName,
                         std::string_view pointed)
{
    const std::string real = JoinPath(WithoutTrailingBackslash(winDir), fileName);
    if (!pointed.empty() && IsRecordOrItsVirtualCopy(pointed, winDir, fileName, store.ProfilesFolder()))
        return std::string(pointed);
    return ChooseRecord(store, real, VirtualStorePath(store.LocalAppData(), winDir, fileName));
}

}  // namespace tervalon::update
