// The installation's lock on Windows: a named mutex in the namespace that all
// sessions share, so that the runs of every user of a terminal server meet.
#pragma once

#include <string>

#include "update/run_lock.hpp"
#include "update/win32/handle.hpp"

namespace tervalon::update::win32 {

// The folder's full path as RunLockName takes it: made full, in its long form
// where it exists, every letter in upper case as the system folds it.
std::string RunLockPathOf(const std::string& installDir);

class InstallationRunLock final : public RunLock {
public:
    explicit InstallationRunLock(const std::string& installDir);
    ~InstallationRunLock() override;
    InstallationRunLock(const InstallationRunLock&) = delete;
    InstallationRunLock& operator=(const InstallationRunLock&) = delete;

    // A mutex that cannot be created nor opened (another program took its
    // name with rights that shut us out) counts as taken.
    LockTry TryTake() override;

    const std::wstring& name() const { return name_; }
    void LetGo();

private:
    std::wstring name_;
    UniqueHandle mutex_;
    bool held_ = false;
};

// Lets go of the installation's lock this process holds, if any: called just
// before the process ends, so that the next run does not take it for the lock
// of a run that was killed.
void LetGoOfTheRunLock();

}  // namespace tervalon::update::win32
