#include "update/win32/folder_trust.hpp"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "update/paths.hpp"
#include "update/utf16.hpp"
#include "update/win32/wide_path.hpp"

namespace tervalon::update::win32 {

namespace {

// Opened as the folder itself, never what a reparse point at its name leads to.
constexpr DWORD FolderItselfFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

// Rights that let an account put a file into a folder, take one out, rename
// it, or change who may: each lets the files of the folder be swapped.
constexpr ACCESS_MASK WritingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                      WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;

// The installer service, which owns the system's own folders.
constexpr wchar_t TrustedInstallerSid[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

bool IsTrustedInstaller(PSID sid)
{
    PSID installer = nullptr;
    if (!ConvertStringSidToSidW(TrustedInstallerSid, &installer)) return false;
    const bool same = EqualSid(sid, installer) != FALSE;
    LocalFree(installer);
    return same;
}

bool IsAdministrative(PSID sid)
{
    return IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
           IsTrustedInstaller(sid);
}

// The creator of a file: who creates in such a folder is an administrator.
bool IsCreatorPlaceholder(PSID sid)
{
    return IsWellKnownSid(sid, WinCreatorOwnerSid) || IsWellKnownSid(sid, WinCreatorGroupSid);
}

bool GivesOthers(const ACE_HEADER* header, ACCESS_MASK rights)
{
    switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE: {
        const auto* ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
        if ((ace->Mask & rights) == 0) return false;
        const auto sid = const_cast<PSID>(static_cast<const void*>(&ace->SidStart));
        if (IsAdministrative(sid)) return false;
        return !(IsCreatorPlaceholder(sid) && (header->AceFlags & INHERIT_ONLY_ACE));
    }
    case ACCESS_DENIED_ACE_TYPE:
    case SYSTEM_AUDIT_ACE_TYPE:
    case SYSTEM_MANDATORY_LABEL_ACE_TYPE:
        return false;
    default:
        // Object and callback entries name their account elsewhere: any
        // writing right in one counts as given to someone else.
        return (reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header)->Mask & rights) != 0;
    }
}

// Rights on a folder above: with any of them an account could move the folder
// below away and put another in its place.
constexpr ACCESS_MASK MovingRights = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL |
                                     MAXIMUM_ALLOWED;

// Whether the security of `object` names an administrative owner, and no
// other account is given any of `rights` (inherit-only entries counted when
// `withInherited`, as they reach what is created inside).
bool OnlyAdministratorsHold(HANDLE object, ACCESS_MASK rights, bool withInherited)
{
    PSID owner = nullptr;
    PACL entries = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        nullptr, &entries, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    bool only = owner && IsAdministrative(owner) && entries;  // no list at all: everyone may do anything
    for (DWORD i = 0; only && i < entries->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(entries, i, &entry)) {
            only = false;
            break;
        }
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (!withInherited && (header->AceFlags & INHERIT_ONLY_ACE)) continue;
        if (GivesOthers(header, rights)) only = false;
    }
    LocalFree(descriptor);
    return only;
}

}  // namespace

std::optional<bool> SystemFolderInspector::IsReparsePoint(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(FileApiPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string SystemFolderInspector::FinalPath(const std::string& path)
{
    const UniqueHandle folder = OwnHandle(CreateFileW(FileApiPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                      OPEN_EXISTING, FolderItselfFlags, nullptr));
    if (!folder) return {};
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(folder.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0 || length > LongestPath) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return ToUtf8(buffer);
        }
        buffer.resize(length);
    }
}

std::string SystemFolderInspector::LongPath(const std::string& path)
{
    return ToUtf8(FetchPath([](const wchar_t* argument, wchar_t* buffer, DWORD size) {
        return GetLongPathNameW(argument, buffer, size);
    }, FileApiPath(path).c_str()));
}

unsigned SystemFolderInspector::DriveType(const std::string& root)
{
    return GetDriveTypeW(ToUtf16<wchar_t>(root).c_str());
}

UniqueHandle PinFolder(const std::string& folder)
{
    // No FILE_SHARE_DELETE: while this handle is open the folder cannot be
    // renamed or removed, nor any folder above it.
    UniqueHandle pinned = OwnHandle(CreateFileW(FileApiPath(folder).c_str(), FILE_LIST_DIRECTORY | READ_CONTROL,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                FolderItselfFlags, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!pinned || !GetFileInformationByHandle(pinned.get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return {};
    return pinned;
}

bool WritableByAdministratorsOnly(HANDLE folder) { return OnlyAdministratorsHold(folder, WritingRights, true); }

UniqueHandle PinFolderForAdministratorsOnly(const std::string& folder)
{
    UniqueHandle pinned = PinFolder(folder);
    SystemFolderInspector inspector;
    if (!pinned || CheckFolderPath(folder, inspector) != FolderVerdict::Trusted ||
        !WritableByAdministratorsOnly(pinned.get()))
        return {};
    // Once this process has ended the pin is gone: no folder above may let
    // another account move this one away either.
    for (std::string_view above = WithoutTrailingBackslash(FolderPart(WithoutTrailingBackslash(folder)));
         !above.empty() && above.back() != ':' && above.find('\\') != std::string_view::npos;
         above = WithoutTrailingBackslash(FolderPart(above))) {
        const UniqueHandle parent = OwnHandle(CreateFileW(FileApiPath(above).c_str(), READ_CONTROL,
                                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                          nullptr, OPEN_EXISTING, FolderItselfFlags, nullptr));
        if (!parent || !OnlyAdministratorsHold(parent.get(), MovingRights, false)) return {};
    }
    return pinned;
}

void RefuseRedirectionsByNonAdministrators()
{
    constexpr int RedirectionTrustPolicy = 16;  // ProcessRedirectionTrustPolicy
    constexpr DWORD EnforceRedirectionTrust = 0x1;
    using SetPolicyCall = BOOL(WINAPI*)(int policy, void* buffer, SIZE_T length);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto setPolicy = kernel ? reinterpret_cast<SetPolicyCall>(reinterpret_cast<void*>(
                                        GetProcAddress(kernel, "SetProcessMitigationPolicy")))
                                  : nullptr;
    DWORD flags = EnforceRedirectionTrust;
    // Refused by Windows versions that lack the policy: nothing to do then.
    if (setPolicy) setPolicy(RedirectionTrustPolicy, &flags, sizeof flags);
}

}  // namespace tervalon::update::win32
