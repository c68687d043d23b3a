// What a process with administrator rights trusts a folder with, on a real
// (Wine) file system: the pinned folder, the path checks, a file with a second
// name, and the user-level token that writes and starts the script.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "update/folder_trust.hpp"
#include "update/utf16.hpp"
#include "update/win32/file_system.hpp"
#include "update/win32/folder_trust.hpp"
#include "update/win32/handle.hpp"
#include "update/win32/user_level.hpp"
#include "update/win32/wide_path.hpp"

using namespace tervalon;
using namespace tervalon::update;
using namespace tervalon::update::win32;

namespace {

std::wstring Wide(const std::string& text) { return ToUtf16<wchar_t>(text); }

class FolderTrustTest : public ::testing::Test {
protected:
    std::string top;  // a scratch folder; `dir` lies in it
    std::string dir;

    void SetUp() override
    {
        wchar_t temp[MAX_PATH]{};
        GetTempPathW(MAX_PATH, temp);
        top = ToUtf8(temp) + "tervalon trust " + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(GetTickCount());
        dir = top + "\\Tervalon";
        ASSERT_TRUE(CreateDirectoryW(Wide(top).c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(Wide(dir).c_str(), nullptr));
    }
    void TearDown() override
    {
        for (const char* name : {"\\TmpUp", "\\other", "\\Tervalon\\TmpUp", "\\Tervalon\\other"})
            DeleteFileW(Wide(top + name).c_str());
        for (const char* name : {"\\Tervalon", "\\moved", "\\Tervalon\\sub"})
            RemoveDirectoryW(Wide(top + name).c_str());
        RemoveDirectoryW(Wide(top).c_str());
        RemoveDirectoryW(Wide(top + " moved").c_str());
    }
};

TEST_F(FolderTrustTest, APinnedFolderCannotBeMovedAwayUntilItIsLetGo)
{
    {
        const UniqueHandle pinned = PinFolder(dir);
        ASSERT_TRUE(pinned);
        EXPECT_FALSE(MoveFileW(Wide(dir).c_str(), Wide(top + "\\moved").c_str()));
        EXPECT_FALSE(RemoveDirectoryW(Wide(dir).c_str()));
        // What lies inside may still be written while it is held.
        const UniqueHandle file = OwnHandle(CreateFileW(Wide(dir + "\\TmpUp").c_str(), GENERIC_WRITE, 0, nullptr,
                                                        CREATE_NEW, 0, nullptr));
        EXPECT_TRUE(file);
    }
    EXPECT_TRUE(MoveFileW(Wide(dir).c_str(), Wide(top + "\\moved").c_str()));
    EXPECT_TRUE(MoveFileW(Wide(top + "\\moved").c_str(), Wide(dir).c_str()));
    // A file is no folder to pin, and a missing folder cannot be pinned.
    EXPECT_FALSE(PinFolder(dir + "\\TmpUp"));
    EXPECT_FALSE(PinFolder(dir + "\\missing"));
}

TEST_F(FolderTrustTest, APlainFolderIsTrustedInAnyOfItsSpellings)
{
    SystemFolderInspector inspector;
    EXPECT_EQ(CheckFolderPath(dir, inspector), FolderVerdict::Trusted);
    EXPECT_EQ(CheckFolderPath(dir + "\\", inspector), FolderVerdict::Trusted);
    std::string upper = dir;
    for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    EXPECT_EQ(CheckFolderPath(upper, inspector), FolderVerdict::Trusted);
    EXPECT_EQ(CheckFolderPath("\\\\?\\" + dir, inspector), FolderVerdict::Trusted);
    const std::wstring shortForm = ShortPath(Wide(dir));
    if (!shortForm.empty()) {
        EXPECT_EQ(CheckFolderPath(ToUtf8(shortForm), inspector), FolderVerdict::Trusted);
    }

    EXPECT_EQ(CheckFolderPath(dir + "\\missing", inspector), FolderVerdict::Missing);
    EXPECT_EQ(CheckFolderPath(dir + "\\..\\Tervalon", inspector), FolderVerdict::NotPlain);
}

TEST_F(FolderTrustTest, AFolderBehindALinkIsRedirected)
{
    // Wine keeps the profile's shell folders (Desktop, Downloads...) as links
    // to the host's: reparse points, as a junction is on Windows.
    wchar_t profile[MAX_PATH]{};
    GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
    for (const wchar_t* name : {L"\\Desktop", L"\\Downloads", L"\\Documents"}) {
        const std::wstring linked = std::wstring(profile) + name;
        const DWORD attributes = GetFileAttributesW(linked.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        SystemFolderInspector inspector;
        EXPECT_EQ(CheckFolderPath(ToUtf8(linked), inspector), FolderVerdict::Redirected);
        EXPECT_EQ(CheckFolderPath(ToUtf8(linked) + "\\Tervalon", inspector), FolderVerdict::Redirected);
        return;
    }
    GTEST_SKIP() << "no shell folder of this prefix is a link";
}

TEST_F(FolderTrustTest, AFolderOwnedByTheUserIsNotForAdministratorsAlone)
{
    const UniqueHandle pinned = PinFolder(dir);
    ASSERT_TRUE(pinned);
    EXPECT_FALSE(WritableByAdministratorsOnly(pinned.get()));
    EXPECT_FALSE(PinFolderForAdministratorsOnly(dir));
}

TEST_F(FolderTrustTest, TheTemporaryFileIsNeverWrittenThroughASecondName)
{
    const std::string other = dir + "\\other";
    {
        const UniqueHandle file =
            OwnHandle(CreateFileW(Wide(other).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(file);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.get(), "precious", 8, &written, nullptr));
    }
    ASSERT_TRUE(CreateHardLinkW(Wide(dir + "\\TmpUp").c_str(), Wide(other).c_str(), nullptr));
    Win32FileSystem files;
    const std::string payload = "MZ new release";
    EXPECT_FALSE(files.WriteNewFile(dir + "\\TmpUp",
                                    {reinterpret_cast<const std::byte*>(payload.data()), payload.size()}));

    const UniqueHandle file =
        OwnHandle(CreateFileW(Wide(other).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    char bytes[16]{};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(file.get(), bytes, sizeof bytes, &read, nullptr));
    EXPECT_EQ(std::string(bytes, read), "precious");
}

TEST_F(FolderTrustTest, InsideAPinnedFolderNamesAreLookedUpThroughItsHandleNotItsPath)
{
    // The run's names for the folder lead elsewhere (as a folder made a mount
    // point after its check would): every operation still lands in the folder
    // that was pinned.
    const std::string elsewhere = top + "\\moved";
    ASSERT_TRUE(CreateDirectoryW(Wide(elsewhere).c_str(), nullptr));
    const UniqueHandle pinned = PinFolder(dir);
    ASSERT_TRUE(pinned);
    Win32FileSystem files;
    files.ActInside(elsewhere, pinned.get());
    const std::string payload = "MZ new release";
    const std::span<const std::byte> bytes{reinterpret_cast<const std::byte*>(payload.data()), payload.size()};

    ASSERT_TRUE(files.WriteNewFile(elsewhere + "\\TmpUp", bytes));
    EXPECT_NE(GetFileAttributesW(Wide(dir + "\\TmpUp").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(Wide(elsewhere + "\\TmpUp").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(files.FileExists(elsewhere + "\\TmpUp"));
    EXPECT_EQ(files.FileSize(elsewhere + "\\TmpUp"), payload.size());
    EXPECT_TRUE(files.HoldsExactly(elsewhere + "\\TmpUp", bytes));
    EXPECT_TRUE(files.HoldsOnDisk(elsewhere + "\\TmpUp", bytes));
    EXPECT_EQ(files.ResetAttributes(elsewhere + "\\TmpUp"), 0u);

    // Renamed through the folder's handle too (Wine takes no folder handle for
    // the new name and is given its path: so here the folder is named as it is).
    Win32FileSystem named;
    named.ActInside(dir, pinned.get());
    ASSERT_TRUE(named.RenameFile(dir + "\\TmpUp", dir + "\\other"));
    EXPECT_NE(GetFileAttributesW(Wide(dir + "\\other").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(files.FileExists(elsewhere + "\\TmpUp"));
    // Never overwrites: a second rename onto the taken name fails.
    ASSERT_TRUE(files.WriteNewFile(elsewhere + "\\TmpUp", bytes));
    EXPECT_FALSE(named.RenameFile(dir + "\\TmpUp", dir + "\\other"));

    EXPECT_TRUE(files.RemoveFile(elsewhere + "\\other"));
    EXPECT_TRUE(files.RemoveFile(elsewhere + "\\TmpUp"));
    EXPECT_EQ(GetFileAttributesW(Wide(dir + "\\other").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(files.RemoveFile(elsewhere + "\\TmpUp"));
    // A folder of that name is no file, inside as anywhere.
    ASSERT_TRUE(CreateDirectoryW(Wide(dir + "\\sub").c_str(), nullptr));
    EXPECT_FALSE(files.FileExists(elsewhere + "\\sub"));
    EXPECT_FALSE(files.RemoveFile(elsewhere + "\\sub"));
}

TEST(UserLevelToken, HasNoAdministratorRightsAndTheUsersIntegrity)
{
    const UniqueHandle token = UserLevelToken();
    ASSERT_TRUE(token);

    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
    DWORD needed = 0;
    GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &needed);
    std::string groupsBuffer(needed, '\0');
    ASSERT_TRUE(GetTokenInformation(token.get(), TokenGroups, groupsBuffer.data(), needed, &needed));
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(groupsBuffer.data());
    bool administratorsSeen = false;
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        if (!EqualSid(groups->Groups[i].Sid, administrators)) continue;
        administratorsSeen = true;
        EXPECT_TRUE(groups->Groups[i].Attributes & SE_GROUP_USE_FOR_DENY_ONLY);
        EXPECT_FALSE(groups->Groups[i].Attributes & SE_GROUP_ENABLED);
    }
    EXPECT_TRUE(administratorsSeen);

    GetTokenInformation(token.get(), TokenIntegrityLevel, nullptr, 0, &needed);
    std::string labelBuffer(needed, '\0');
    ASSERT_TRUE(GetTokenInformation(token.get(), TokenIntegrityLevel, labelBuffer.data(), needed, &needed));
    const auto* label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(labelBuffer.data());
    const DWORD level = *GetSidSubAuthority(label->Label.Sid, *GetSidSubAuthorityCount(label->Label.Sid) - 1);
    // Wine accepts a new integrity level and keeps the old one: there only
    // the Administrators group for deny only can be seen.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) {
        EXPECT_EQ(level, static_cast<DWORD>(SECURITY_MANDATORY_MEDIUM_RID));
    }

    // Acting with it: the thread carries it while the scope lives, and not after.
    HANDLE threadToken = nullptr;
    {
        const ActingAs user(token.get());
        ASSERT_TRUE(user.acting());
        ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &threadToken));
        CloseHandle(threadToken);
    }
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &threadToken));
}

}  // namespace
