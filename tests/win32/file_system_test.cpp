// The update run's file operations and the hand-back's helpers on a real
// (Wine) file system.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "update/hand_back.hpp"
#include "update/utf16.hpp"
#include "update/win32/file_system.hpp"
#include "update/win32/hand_back_runner.hpp"
#include "update/win32/handle.hpp"

using namespace tervalon::update;
using namespace tervalon::update::win32;

namespace {

std::string ReadAll(const std::string& path)
{
    const UniqueHandle file =
        OwnHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return "<missing>";
    std::string bytes(static_cast<std::size_t>(GetFileSize(file.get(), nullptr)), '\0');
    DWORD read = 0;
    ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    bytes.resize(read);
    return bytes;
}

std::span<const std::byte> Bytes(const std::string& text)
{
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// A scratch folder of its own under the prefix's temp folder.
class FileSystemTest : public ::testing::Test {
protected:
    std::string dir;
    Win32FileSystem files;

    void SetUp() override
    {
        char temp[MAX_PATH]{};
        GetTempPathA(MAX_PATH, temp);
        // Process id and tick count: a folder left by an earlier run that stopped half-way is never in the way.
        dir = std::string(temp) + "tervalon fs " + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(GetTickCount());
        ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    }
    void TearDown() override
    {
        WIN32_FIND_DATAA entry;
        const HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::string path = dir + "\\" + entry.cFileName;
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    RemoveDirectoryA(path.c_str());
                } else {
                    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileA(path.c_str());
                }
            } while (FindNextFileA(search, &entry));
            FindClose(search);
        }
        RemoveDirectoryA(dir.c_str());
    }
    std::string Path(const char* name) const { return dir + "\\" + name; }
};

TEST_F(FileSystemTest, AFolderIsNoFile)
{
    ASSERT_TRUE(CreateDirectoryA(Path("Tervalon.exe").c_str(), nullptr));
    EXPECT_FALSE(files.FileExists(Path("Tervalon.exe")));
    EXPECT_FALSE(files.RemoveFile(Path("Tervalon.exe")));
    EXPECT_FALSE(files.FileExists(Path("missing")));
    // A folder in the way of the temporary file: it cannot be created.
    EXPECT_FALSE(files.WriteNewFile(Path("Tervalon.exe"), Bytes("x")));
}

TEST_F(FileSystemTest, WritesEveryByteAndReplacesAnOlderFile)
{
    const std::string payload = std::string("MZ\0\r\n\x1a\xff", 7) + std::string(70000, 'p');
    ASSERT_TRUE(files.WriteNewFile(Path("TmpUp"), Bytes("an older, longer file than the new one" + payload)));
    ASSERT_TRUE(files.WriteNewFile(Path("TmpUp"), Bytes(payload)));
    EXPECT_EQ(ReadAll(Path("TmpUp")), payload);
    ASSERT_TRUE(files.WriteNewFile(Path("Empty"), {}));
    EXPECT_TRUE(files.FileExists(Path("Empty")));
    EXPECT_EQ(ReadAll(Path("Empty")), "");
}

TEST_F(FileSystemTest, ReadOnlyFilesNeedTheirAttributesReset)
{
    ASSERT_TRUE(files.WriteNewFile(Path("Tervalon.exe"), Bytes("old")));
    SetFileAttributesA(Path("Tervalon.exe").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(files.RemoveFile(Path("Tervalon.exe")));
    EXPECT_EQ(files.ResetAttributes(Path("Tervalon.exe")), 0u);
    EXPECT_EQ(GetFileAttributesA(Path("Tervalon.exe").c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
    EXPECT_TRUE(files.RemoveFile(Path("Tervalon.exe")));
    EXPECT_NE(files.ResetAttributes(Path("Tervalon.exe")), 0u);  // gone: the system's error code
}

TEST_F(FileSystemTest, AnOpenFileCannotBeDeleted)
{
    ASSERT_TRUE(files.WriteNewFile(Path("Tervalon.exe"), Bytes("running")));
    {
        const UniqueHandle held = OwnHandle(
            CreateFileA(Path("Tervalon.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        EXPECT_FALSE(files.RemoveFile(Path("Tervalon.exe")));
        EXPECT_TRUE(files.FileExists(Path("Tervalon.exe")));
    }
    EXPECT_TRUE(files.RemoveFile(Path("Tervalon.exe")));
}

TEST_F(FileSystemTest, RenameNeverOverwrites)
{
    ASSERT_TRUE(files.WriteNewFile(Path("TmpUp"), Bytes("new")));
    ASSERT_TRUE(files.WriteNewFile(Path("Tervalon.exe"), Bytes("old")));
    EXPECT_FALSE(files.RenameFile(Path("TmpUp"), Path("Tervalon.exe")));
    EXPECT_EQ(ReadAll(Path("Tervalon.exe")), "old");
    ASSERT_TRUE(files.RemoveFile(Path("Tervalon.exe")));
    EXPECT_TRUE(files.RenameFile(Path("TmpUp"), Path("Tervalon.exe")));
    EXPECT_EQ(ReadAll(Path("Tervalon.exe")), "new");
    EXPECT_FALSE(files.FileExists(Path("TmpUp")));
}

std::string Why(FileResult result)
{
    switch (result.failure) {
    case FileFailure::None: return "done";
    case FileFailure::Held: return "held";
    case FileFailure::Denied: return "denied";
    case FileFailure::Other: return "other";
    }
    return "?";
}

// Opened by another program (a virus scanner, say) with the given sharing, for reading.
UniqueHandle OpenShared(const std::string& path, DWORD sharing)
{
    return OwnHandle(CreateFileW(tervalon::ToUtf16<wchar_t>(path).c_str(), GENERIC_READ, sharing, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
}

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// What a failed removal or rename says decides whether the run tries again:
// only a file that another program holds for a moment passes by itself.
TEST_F(FileSystemTest, AFileHeldWithoutDeleteSharingIsHeldForRenameAndDelete)
{
    for (const DWORD sharing : {DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
        SCOPED_TRACE(sharing);
        ASSERT_TRUE(files.WriteNewFile(Path("TmpUp"), Bytes("new")));
        {
            const UniqueHandle scanner = OpenShared(Path("TmpUp"), sharing);
            ASSERT_TRUE(scanner);
            EXPECT_EQ(Why(files.RemoveFile(Path("TmpUp"))), "held");
            EXPECT_EQ(Why(files.RenameFile(Path("TmpUp"), Path("Tervalon.exe"))), "held");
            EXPECT_TRUE(files.FileExists(Path("TmpUp")));
            EXPECT_FALSE(files.FileExists(Path("Tervalon.exe")));
        }
        // Let go: the same rename goes through.
        EXPECT_EQ(Why(files.RenameFile(Path("TmpUp"), Path("Tervalon.exe"))), "done");
        EXPECT_EQ(ReadAll(Path("Tervalon.exe")), "new");
        ASSERT_TRUE(files.RemoveFile(Path("Tervalon.exe")));
    }
    // Held with delete sharing, it is no obstacle at all.
    ASSERT_TRUE(files.WriteNewFile(Path("TmpUp"), Bytes("new")));
    const UniqueHandle scanner = OpenShared(Path("TmpUp"), FILE_SHARE_READ | FILE_SHARE_DELETE);
    ASSERT_TRUE(scanner);
    EXPECT_EQ(Why(files.RenameFile(Path("TmpUp"), Path("Tervalon.exe"))), "done");
}

TEST_F(FileSystemTest, FailuresThatDoNotPassByThemselves)
{
    // Read-only, or a folder of that name: the system says access denied, yet no
    // rights would change it (administrator rights are never asked for it).
    ASSERT_TRUE(files.WriteNewFile(Path("TmpUp"), Bytes("old")));
    ASSERT_TRUE(SetFileAttributesW(tervalon::ToUtf16<wchar_t>(Path("TmpUp")).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(Why(files.RemoveFile(Path("TmpUp"))), "other");
    ASSERT_TRUE(CreateDirectoryW(tervalon::ToUtf16<wchar_t>(Path("Folder")).c_str(), nullptr));
    EXPECT_EQ(Why(files.WriteNewFile(Path("Folder"), Bytes("new"))), "other");
    EXPECT_EQ(Why(files.RemoveFile(Path("Folder"))), "other");
    // A folder in the way of the new name.
    ASSERT_TRUE(CreateDirectoryW(tervalon::ToUtf16<wchar_t>(Path("Tervalon.exe")).c_str(), nullptr));
    EXPECT_EQ(Why(files.RenameFile(Path("TmpUp"), Path("Tervalon.exe"))), "other");
    // A file in the way of the new name, even one that a program holds.
    ASSERT_TRUE(files.WriteNewFile(Path("Other.exe"), Bytes("x")));
    {
        const UniqueHandle holder = OpenShared(Path("Other.exe"), FILE_SHARE_READ);
        ASSERT_TRUE(holder);
        EXPECT_EQ(Why(files.RenameFile(Path("TmpUp"), Path("Other.exe"))), "other");
    }
    // Nothing there.
    EXPECT_EQ(Why(files.RemoveFile(Path("missing"))), "other");
    EXPECT_EQ(Why(files.RenameFile(Path("missing"), Path("new"))), "other");
}

// The old executable deleted while a program that shares deletion still has it
// open: on Windows its name stays taken until that handle closes (unless the
// system frees it at once), so a rename onto it passes by itself. Wine keeps
// the name as an ordinary file that nothing tells apart: "already exists".
TEST_F(FileSystemTest, ARenameOntoANamePendingDeletion)
{
    ASSERT_TRUE(files.WriteNewFile(Path("TmpUp"), Bytes("new")));
    ASSERT_TRUE(files.WriteNewFile(Path("Tervalon.exe"), Bytes("old")));
    {
        const UniqueHandle scanner = OpenShared(Path("Tervalon.exe"), FILE_SHARE_READ | FILE_SHARE_DELETE);
        ASSERT_TRUE(scanner);
        ASSERT_EQ(Why(files.RemoveFile(Path("Tervalon.exe"))), "done");
        const std::string renamed = Why(files.RenameFile(Path("TmpUp"), Path("Tervalon.exe")));
        if (UnderWine()) {
            EXPECT_EQ(renamed, "other");
        } else {
            EXPECT_TRUE(renamed == "held" || renamed == "done") << renamed;
        }
    }
    if (!files.FileExists(Path("Tervalon.exe"))) {
        // Once the last handle is gone, so is the name.
        EXPECT_EQ(Why(files.RenameFile(Path("TmpUp"), Path("Tervalon.exe"))), "done");
    }
    EXPECT_EQ(ReadAll(Path("Tervalon.exe")), "new");
}

TEST_F(FileSystemTest, HoldsOnDiskOnlyForTheSameBytes)
{
    // Longer than one chunk of the comparison, with a difference in the last one.
    const std::string payload = std::string("MZ\0\r\n", 5) + std::string(200000, 'p') + "end";
    std::string lastByteOther = payload;
    lastByteOther.back() = 'E';
    ASSERT_TRUE(files.WriteNewFile(Path("TmpUp"), Bytes(payload)));
    EXPECT_TRUE(files.HoldsOnDisk(Path("TmpUp"), Bytes(payload)));
    EXPECT_FALSE(files.HoldsOnDisk(Path("TmpUp"), Bytes(lastByteOther)));
    EXPECT_FALSE(files.HoldsOnDisk(Path("TmpUp"), Bytes(payload.substr(1))));
    EXPECT_FALSE(files.HoldsOnDisk(Path("TmpUp"), Bytes(payload + "x")));
    EXPECT_FALSE(files.HoldsOnDisk(Path("missing"), Bytes(payload)));
    ASSERT_TRUE(CreateDirectoryA(Path("folder").c_str(), nullptr));
    EXPECT_FALSE(files.HoldsOnDisk(Path("folder"), {}));
    EXPECT_EQ(ReadAll(Path("TmpUp")), payload);  // comparing changes nothing
}

// The read-only comparison that tells a run whether Tervalon.exe already is
// the payload: it must see through a program that holds the file (Tervalon
// running), where the comparison that flushes is refused.
TEST_F(FileSystemTest, HoldsExactlyReadsEvenAFileThatARunningProgramHolds)
{
    const std::string payload = std::string("MZ\0\r\n", 5) + std::string(200000, 'p') + "end";
    std::string lastByteOther = payload;
    lastByteOther.back() = 'E';
    ASSERT_TRUE(files.WriteNewFile(Path("Tervalon.exe"), Bytes(payload)));
    ASSERT_TRUE(SetFileAttributesA(Path("Tervalon.exe").c_str(), FILE_ATTRIBUTE_READONLY));
    {
        // As a running program holds its executable: readers welcome, no delete.
        const UniqueHandle running = OwnHandle(CreateFileA(Path("Tervalon.exe").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                           nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(running);
        EXPECT_FALSE(files.HoldsOnDisk(Path("Tervalon.exe"), Bytes(payload)));
        EXPECT_TRUE(files.HoldsExactly(Path("Tervalon.exe"), Bytes(payload)));
        EXPECT_FALSE(files.HoldsExactly(Path("Tervalon.exe"), Bytes(lastByteOther)));
        EXPECT_FALSE(files.HoldsExactly(Path("Tervalon.exe"), Bytes(payload.substr(1))));
        EXPECT_FALSE(files.HoldsExactly(Path("Tervalon.exe"), Bytes(payload + "x")));
    }
    {
        // A program writing to it: not compared, it may change meanwhile.
        SetFileAttributesA(Path("Tervalon.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
        const UniqueHandle writer = OwnHandle(CreateFileA(Path("Tervalon.exe").c_str(), GENERIC_WRITE,
                                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                          nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(writer);
        EXPECT_FALSE(files.HoldsExactly(Path("Tervalon.exe"), Bytes(payload)));
    }
    EXPECT_FALSE(files.HoldsExactly(Path("missing"), Bytes(payload)));
    ASSERT_TRUE(CreateDirectoryA(Path("folder").c_str(), nullptr));
    EXPECT_FALSE(files.HoldsExactly(Path("folder"), {}));
    EXPECT_EQ(ReadAll(Path("Tervalon.exe")), payload);

    // This very test program, running.
    wchar_t own[MAX_PATH]{};
    ASSERT_GT(GetModuleFileNameW(nullptr, own, MAX_PATH), 0u);
    const std::string ownPath = tervalon::ToUtf8(std::wstring_view(own));
    const std::string ownBytes = ReadAll(ownPath);
    ASSERT_GT(ownBytes.size(), 1000u);
    EXPECT_TRUE(files.HoldsExactly(ownPath, Bytes(ownBytes)));
}

TEST_F(FileSystemTest, AScriptThatCannotBeWrittenIsAnErrorNamingItsPath)
{
    ASSERT_TRUE(CreateDirectoryA(Path("suicide.bat").c_str(), nullptr));
    SystemPathForms forms;
    HandBackPlan plan = HandBack(true, Outcome::Replaced, Path("update.exe"), "", forms);
    plan.actions.resize(2);  // up to the script: nothing is started, the test goes on
    const std::optional<HandBackFailure> failure = RunHandBack(plan);
    ASSERT_TRUE(failure) << "no error";
    const std::string& message = failure->text;
    EXPECT_EQ(message.rfind("Nu pot scrie fisierul " + Path("suicide.bat") + ": ", 0), 0u) << message;
    EXPECT_GT(message.size(), ("Nu pot scrie fisierul " + Path("suicide.bat") + ": ").size()) << "no reason";
}

// Two runs of one updater that hand back one after the other: the first one's
// script, open in the interpreter, is left to remove the updater, and the
// second goes on to start Tervalon instead of stopping at an error.
TEST_F(FileSystemTest, AScriptThatTheInterpreterHoldsIsLeftToRun)
{
    ASSERT_TRUE(files.WriteNewFile(Path("suicide.bat"), Bytes("the first run's script")));
    const UniqueHandle interpreter = OwnHandle(
        CreateFileA(Path("suicide.bat").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(interpreter);
    SystemPathForms forms;
    HandBackPlan plan = HandBack(true, Outcome::Replaced, Path("update.exe"), "", forms);
    plan.actions.resize(3);  // up to starting the script: the test goes on
    const std::optional<HandBackFailure> failure = RunHandBack(plan);
    EXPECT_FALSE(failure) << failure->text;
    EXPECT_EQ(ReadAll(Path("suicide.bat")), "the first run's script");
}

TEST_F(FileSystemTest, TheScriptIsWrittenByteForByteAndReplacesAnOldOneEvenReadOnly)
{
    for (const DWORD attributes : {DWORD{FILE_ATTRIBUTE_NORMAL}, DWORD{FILE_ATTRIBUTE_READONLY},
                                   DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}}) {
        SCOPED_TRACE(attributes);
        SetFileAttributesA(Path("suicide.bat").c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(files.WriteNewFile(Path("suicide.bat"), Bytes(std::string(500, 'x'))));
        ASSERT_TRUE(SetFileAttributesA(Path("suicide.bat").c_str(), attributes));
        SystemPathForms forms;
        HandBackPlan plan = HandBack(true, Outcome::Replaced, Path("update.exe"), "", forms);
        plan.actions.resize(2);  // up to the script
        ASSERT_EQ(plan.actions[1].kind, HandBackAction::Kind::WriteScript);
        EXPECT_FALSE(RunHandBack(plan));
        EXPECT_EQ(ReadAll(Path("suicide.bat")), plan.actions[1].text);
        EXPECT_EQ(GetFileAttributesA(Path("suicide.bat").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    }
}

// Whatever form the script gets for a path, read in the OEM code page it names the same file.
TEST_F(FileSystemTest, EveryScriptSpellingNamesTheSameFile)
{
    const std::wstring wideDir(dir.begin(), dir.end());  // the scratch folder's name is ASCII
    // A euro sign (in many ANSI code pages, in few OEM ones), an e acute, "%PATH%" and "&", the
    // Romanian letters with a comma below (in neither 1250 nor 852), Greek and CJK.
    const std::wstring names[] = {L"\u20acuro", L"Caf\u00e9", L"50%PATH%off & (x)", L"\u021aar\u0103 \u0219i \u0218tirbu",
                                  L"\u0395\u03bb\u03bb\u03ac\u03b4\u03b1", L"\u66f4\u65b0"};
    for (const std::wstring& name : names) {
        const std::wstring wideFolder = wideDir + L"\\" + name;
        ASSERT_TRUE(CreateDirectoryW(wideFolder.c_str(), nullptr));
        const std::wstring wideExe = wideFolder + L"\\update (2).exe";
        { const UniqueHandle exe = OwnHandle(CreateFileW(wideExe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)); ASSERT_TRUE(exe); }
        SystemPathForms forms;
        const std::string spelled = ScriptSpelling(tervalon::ToUtf8(wideExe), true, forms);
        wchar_t read[MAX_PATH]{};
        ASSERT_GT(MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS, spelled.c_str(), -1, read, MAX_PATH), 0);
        std::wstring named = read;
        if (named.find(L'\\') == std::wstring::npos) named = wideFolder + L"\\" + named;  // in the script's folder
        BY_HANDLE_FILE_INFORMATION want{}, got{};
        const UniqueHandle a = OwnHandle(CreateFileW(wideExe.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
        const UniqueHandle b = OwnHandle(CreateFileW(named.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(a);
        ASSERT_TRUE(b) << "the script would name a missing file: " << spelled;
        ASSERT_TRUE(GetFileInformationByHandle(a.get(), &want));
        ASSERT_TRUE(GetFileInformationByHandle(b.get(), &got));
        EXPECT_EQ(want.nFileIndexLow, got.nFileIndexLow) << spelled;
        EXPECT_EQ(want.nFileIndexHigh, got.nFileIndexHigh) << spelled;
        DeleteFileW(wideExe.c_str());
        RemoveDirectoryW(wideFolder.c_str());
    }
}

// A run that is meant to stand for a Romanian Windows proves nothing under other code pages.
TEST(CodePages, AreTheOnesTheRunAsksFor)
{
    char expected[32]{};
    if (!GetEnvironmentVariableA("TERVALON_EXPECTED_CODE_PAGES", expected, sizeof expected))
        GTEST_SKIP() << "no code pages asked for";
    EXPECT_EQ(std::to_string(GetACP()) + "/" + std::to_string(GetOEMCP()), expected);
}

TEST(OemConversion, ExactOrNothing)
{
    EXPECT_EQ(OemExactly("C:\\Temp\\update.exe"), "C:\\Temp\\update.exe");
    EXPECT_EQ(OemExactly(""), "");
    // Letters that the OEM code page may or may not have: exact when it has them, nothing when not.
    const std::wstring letters[] = {L"\u00e9", L"\u0219", L"\u015f", L"\u66f4"};
    for (const std::wstring& letter : letters) {
        char oem[8]{};
        BOOL lossy = FALSE;
        const int size = WideCharToMultiByte(GetOEMCP(), WC_NO_BEST_FIT_CHARS, letter.c_str(), 1, oem, 8, nullptr, &lossy);
        const std::string path = "C:\\x" + tervalon::ToUtf8(letter);
        if (lossy || size <= 0) {
            EXPECT_FALSE(OemExactly(path).has_value()) << path;
        } else {
            EXPECT_EQ(OemExactly(path), "C:\\x" + std::string(oem, static_cast<std::size_t>(size))) << path;
        }
    }
}

}  // namespace
