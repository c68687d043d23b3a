// The installation's lock on a real (Wine) system: a named mutex that two runs
// cannot hold at once, found under one name whatever form the folder's path
// takes, and taken over when its holder ended without letting go.
#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <functional>
#include <string>

#include "update/utf16.hpp"
#include "update/win32/handle.hpp"
#include "update/win32/run_lock.hpp"
#include "update/win32/wide_path.hpp"

using namespace tervalon;
using namespace tervalon::update;
using namespace tervalon::update::win32;

namespace {

// A mutex belongs to the thread that took it, and a thread may take its own
// mutex again: the other run's side is played by a thread of its own.
struct Job {
    const std::function<LockTry()>* work;
    LockTry answer = LockTry::Taken;
};

DWORD WINAPI RunJob(void* parameter)
{
    auto* job = static_cast<Job*>(parameter);
    job->answer = (*job->work)();
    return 0;
}

LockTry OnAnotherThread(const std::function<LockTry()>& work)
{
    Job job{&work};
    const UniqueHandle thread = OwnHandle(CreateThread(nullptr, 0, RunJob, &job, 0, nullptr));
    EXPECT_TRUE(thread);
    if (thread) WaitForSingleObject(thread.get(), INFINITE);
    return job.answer;
}

class RunLockTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        char temp[MAX_PATH]{};
        GetTempPathA(MAX_PATH, temp);
        dir = std::string(temp) + "Tervalon Installation " + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(GetTickCount());
        ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    }
    void TearDown() override { RemoveDirectoryA(dir.c_str()); }
};

TEST_F(RunLockTest, TwoRunsNeverHoldItAtOnce)
{
    InstallationRunLock first(dir);
    ASSERT_EQ(first.TryTake(), LockTry::Acquired);
    EXPECT_EQ(first.TryTake(), LockTry::Acquired);  // still this run's
    // The other run names the same folder in another form: lower case, a trailing "\".
    std::string otherForm = dir + "\\";
    CharLowerBuffA(otherForm.data(), static_cast<DWORD>(otherForm.size()));
    EXPECT_EQ(OnAnotherThread([&] { return InstallationRunLock(otherForm).TryTake(); }), LockTry::Taken);
    // Another installation is not held.
    EXPECT_EQ(OnAnotherThread([&] { return InstallationRunLock(dir + " 2").TryTake(); }), LockTry::Acquired);
}

TEST_F(RunLockTest, LetGoWhenTheRunEnds)
{
    {
        InstallationRunLock first(dir);
        ASSERT_EQ(first.TryTake(), LockTry::Acquired);
        EXPECT_EQ(OnAnotherThread([&] { return InstallationRunLock(dir).TryTake(); }), LockTry::Taken);
    }
    EXPECT_EQ(OnAnotherThread([&] { return InstallationRunLock(dir).TryTake(); }), LockTry::Acquired);
}

TEST_F(RunLockTest, ARunThatEndedHoldingItLeavesItAbandonedAndItIsTakenOver)
{
    // The thread ends holding the mutex, as a run that is killed does; its
    // handle stays open here so that the mutex itself lives on.
    InstallationRunLock* killed = nullptr;
    EXPECT_EQ(OnAnotherThread([&] {
                  killed = new InstallationRunLock(dir);
                  return killed->TryTake();
              }),
              LockTry::Acquired);
    InstallationRunLock next(dir);
    EXPECT_EQ(next.TryTake(), LockTry::Abandoned);
    EXPECT_EQ(OnAnotherThread([&] { return InstallationRunLock(dir).TryTake(); }), LockTry::Taken);
    delete killed;  // its release fails: the mutex is no longer its thread's
}

// Runs of other users and other elevation levels may wait on the mutex and let
// it go: its descriptor gives Everyone exactly that. (The low integrity label
// that lets an unelevated run open an elevated run's mutex is Windows' alone:
// Wine keeps no label.)
TEST_F(RunLockTest, ARunThatEndsNormallyLetsGoFirstAndLeavesNothingAbandoned)
{
    // As the hand-back does just before the process ends.
    InstallationRunLock* ended = nullptr;
    EXPECT_EQ(OnAnotherThread([&] {
                  ended = new InstallationRunLock(dir);
                  const LockTry taken = ended->TryTake();
                  LetGoOfTheRunLock();
                  return taken;
              }),
              LockTry::Acquired);
    InstallationRunLock next(dir);
    EXPECT_EQ(next.TryTake(), LockTry::Acquired);
    delete ended;
}

TEST_F(RunLockTest, EveryoneMayWaitOnItAndLetItGo)
{
    InstallationRunLock lock(dir);
    ASSERT_EQ(lock.TryTake(), LockTry::Acquired);
    const UniqueHandle mutex = OwnHandle(OpenMutexW(READ_CONTROL, FALSE, lock.name().c_str()));
    ASSERT_TRUE(mutex) << GetLastError();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(mutex.get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    wchar_t* text = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                                     DACL_SECURITY_INFORMATION, &text, nullptr));
    const std::string said = ToUtf8(std::wstring_view(text));
    LocalFree(text);
    LocalFree(descriptor);
    EXPECT_EQ(said, "D:(A;;0x100001;;;WD)");
}

std::wstring NameFor(const std::string& folder) { return InstallationRunLock(folder).name(); }

TEST_F(RunLockTest, TheNameIsTheFoldersWhateverFormItsPathTakes)
{
    const std::wstring name = NameFor(dir);
    EXPECT_EQ(name.rfind(L"Global\\", 0), 0u);
    EXPECT_EQ(name, NameFor(dir + "\\"));
    std::string lower = dir;
    CharLowerBuffA(lower.data(), static_cast<DWORD>(lower.size()));
    EXPECT_EQ(name, NameFor(lower));
    EXPECT_EQ(name, NameFor(dir + "\\.\\sub\\.."));
    EXPECT_EQ(name, NameFor("\\\\?\\" + dir));
    // Its short (8.3) form, where the volume keeps one.
    const std::wstring shortForm = ShortPath(ToUtf16<wchar_t>(dir));
    if (!shortForm.empty() && ToUtf8(shortForm) != dir) {
        EXPECT_EQ(name, NameFor(ToUtf8(shortForm))) << ToUtf8(shortForm);
    }
    // Relative to the current folder.
    char current[MAX_PATH]{};
    GetCurrentDirectoryA(MAX_PATH, current);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
    EXPECT_EQ(name, NameFor("."));
    SetCurrentDirectoryA(current);
    EXPECT_NE(name, NameFor(dir + " 2"));
    // Every letter in upper case as the system folds names, not only ASCII ones.
    EXPECT_EQ(RunLockPathOf("C:\\users\\\xC8\x99tirbu"), "C:\\USERS\\\xC8\x98TIRBU");
    EXPECT_EQ(NameFor("C:\\users\\\xC8\x99tirbu"), NameFor("C:\\Users\\\xC8\x98tirbu"));
}

}  // namespace
