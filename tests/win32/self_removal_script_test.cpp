// The self-removal script run by the real command interpreter, the way the
// hand-back starts it: hidden, in the script's own folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "update/hand_back.hpp"
#include "update/utf16.hpp"
#include "update/win32/hand_back_runner.hpp"
#include "update/win32/handle.hpp"

using namespace tervalon;
using namespace tervalon::update;
using namespace tervalon::update::win32;
using Kind = HandBackAction::Kind;

namespace {

constexpr DWORD InTheWay = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

struct Finished {
    std::chrono::milliseconds elapsed;
    std::chrono::milliseconds processorTime;  // of the interpreter itself
};

// Runs `scriptArgument` through the system's interpreter as the hand-back does,
// and waits (at most `limit`) for it to end.
std::optional<Finished> RunInterpreter(const std::string& folder, const std::string& scriptArgument,
                                       std::chrono::milliseconds limit)
{
    wchar_t system[MAX_PATH]{};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring interpreter = std::wstring(system) + L"\\cmd.exe";
    std::wstring commandLine = L"\"" + interpreter + L"\" /d /v:off /c " + ToUtf16<wchar_t>(scriptArgument);
    const std::wstring workFolder = ToUtf16<wchar_t>(folder);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    const auto began = std::chrono::steady_clock::now();
    if (!CreateProcessW(interpreter.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        workFolder.c_str(), &startup, &process))
        return std::nullopt;
    CloseHandle(process.hThread);
    const UniqueHandle running = OwnHandle(process.hProcess);
    if (WaitForSingleObject(running.get(), static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
        TerminateProcess(running.get(), 1);
        return std::nullopt;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    FILETIME created, exited, kernel, user;
    GetProcessTimes(running.get(), &created, &exited, &kernel, &user);
    const auto ticks = [](FILETIME t) { return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return Finished{elapsed, std::chrono::milliseconds((ticks(kernel) + ticks(user)) / 10000)};
}

bool Exists(const std::string& path) { return GetFileAttributesW(ToUtf16<wchar_t>(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// Holds a file the way a running program holds its executable: readable, not deletable.
UniqueHandle Hold(const std::string& path)
{
    return OwnHandle(CreateFileW(ToUtf16<wchar_t>(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 0, nullptr));
}

// Closes the handle after four seconds.
DWORD WINAPI LetGoLater(void* handle)
{
    Sleep(4000);
    CloseHandle(static_cast<HANDLE>(handle));
    return 0;
}

class SelfRemovalScript : public ::testing::Test {
protected:
    std::string dir, updater, script;
    HandBackPlan plan;

    void SetUp() override
    {
        wchar_t temp[MAX_PATH]{};
        GetTempPathW(MAX_PATH, temp);
        dir = ToUtf8(temp) + "tervalon script " + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(GetTickCount());
        ASSERT_TRUE(CreateDirectoryW(ToUtf16<wchar_t>(dir).c_str(), nullptr));
        updater = dir + "\\update.exe";
        script = dir + "\\suicide.bat";
        {
            const UniqueHandle file = OwnHandle(CreateFileW(ToUtf16<wchar_t>(updater).c_str(), GENERIC_WRITE, 0, nullptr,
                                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(file);
        }
        SystemPathForms forms;
        plan = HandBack(true, Outcome::Replaced, updater, "", forms);
        ASSERT_GE(plan.actions.size(), 3u);
        ASSERT_EQ(plan.actions[1].kind, Kind::WriteScript);
        ASSERT_EQ(plan.actions[2].kind, Kind::StartScript);
    }
    void TearDown() override
    {
        for (const std::string& path : {updater, script}) {
            SetFileAttributesW(ToUtf16<wchar_t>(path).c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(ToUtf16<wchar_t>(path).c_str());
        }
        RemoveDirectoryW(ToUtf16<wchar_t>(dir).c_str());
    }

    // Writes the script alone, as the plan has it (or `text`), without touching the updater's attributes.
    void WriteScriptOnly(const std::string& text)
    {
        HandBackPlan only;
        only.justEnd = false;
        only.actions = {{Kind::WriteScript, script, text}};
        ASSERT_FALSE(RunHandBack(only));
    }
};

TEST_F(SelfRemovalScript, TheUpdaterClearsItsAttributesBeforeTheScriptIsWritten)
{
    ASSERT_TRUE(SetFileAttributesW(ToUtf16<wchar_t>(updater).c_str(), InTheWay | FILE_ATTRIBUTE_ARCHIVE));
    HandBackPlan upToTheScript = plan;
    upToTheScript.actions.resize(2);
    ASSERT_FALSE(RunHandBack(upToTheScript));
    const DWORD attributes = GetFileAttributesW(ToUtf16<wchar_t>(updater).c_str());
    EXPECT_EQ(attributes & InTheWay, 0u) << std::hex << attributes;
    EXPECT_TRUE(Exists(script));
}

// Even with its read-only, hidden and system attributes still set, the held
// updater is deleted once it is let go, and the script goes too; meanwhile
// the interpreter pauses between tries instead of spinning.
TEST_F(SelfRemovalScript, RemovesAHeldReadOnlyHiddenUpdaterOnceLetGoWithoutSpinning)
{
    ASSERT_TRUE(SetFileAttributesW(ToUtf16<wchar_t>(updater).c_str(), InTheWay));
    WriteScriptOnly(plan.actions[1].text);
    UniqueHandle held = Hold(updater);
    ASSERT_TRUE(held);
    // Let go after a few seconds, from another thread, while the script runs.
    const HANDLE release = CreateThread(nullptr, 0, LetGoLater, held.release(), 0, nullptr);
    ASSERT_TRUE(release);
    const std::optional<Finished> run = RunInterpreter(plan.actions[2].path, plan.actions[2].text, std::chrono::seconds(40));
    WaitForSingleObject(release, INFINITE);
    CloseHandle(release);
    ASSERT_TRUE(run) << "the script did not end";
    EXPECT_FALSE(Exists(updater));
    EXPECT_FALSE(Exists(script));
    EXPECT_GE(run->elapsed, std::chrono::milliseconds(3500)) << "ended before the updater was let go";
    // Four seconds of tries: a loop without a pause keeps a core busy for all of them.
    EXPECT_LT(run->processorTime, std::chrono::milliseconds(1500)) << "the interpreter spun";
}

// With the count of tries made small, the script run by the real interpreter
// ends on its own, about a second per try, and removes itself all the same.
TEST_F(SelfRemovalScript, GivesUpAfterItsTriesAndRemovesItself)
{
    std::string text = plan.actions[1].text;
    const std::string count = " lss " + std::to_string(ScriptTries) + " ";
    const std::size_t at = text.find(count);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, count.size(), " lss 3 ");
    WriteScriptOnly(text);
    const UniqueHandle held = Hold(updater);
    ASSERT_TRUE(held);
    const std::optional<Finished> run = RunInterpreter(plan.actions[2].path, plan.actions[2].text, std::chrono::seconds(40));
    ASSERT_TRUE(run) << "the script did not end";
    EXPECT_TRUE(Exists(updater)) << "held, it cannot be deleted";
    EXPECT_FALSE(Exists(script));
    EXPECT_GE(run->elapsed, std::chrono::milliseconds(2500)) << "no pause between the tries";
    EXPECT_LT(run->elapsed, std::chrono::seconds(20));
}

}  // namespace
