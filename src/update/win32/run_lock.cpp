#include "update/win32/run_lock.hpp"

#include <windows.h>

#include <sddl.h>

#include "update/utf16.hpp"
#include "update/win32/wide_path.hpp"

namespace tervalon::update::win32 {

namespace {

// Every run may wait on the mutex and let it go, whoever made it: Everyone
// gets SYNCHRONIZE and MUTEX_MODIFY_STATE, and the low integrity label lets a
// run without administrator rights open a mutex that an elevated run made.
constexpr wchar_t LockSecurity[] = L"D:(A;;0x00100001;;;WD)S:(ML;;NW;;;LW)";
constexpr wchar_t LockSecurityWithoutLabel[] = L"D:(A;;0x00100001;;;WD)";
constexpr DWORD LockAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE;

struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};

HANDLE CreateOrOpen(const std::wstring& name)
{
    for (const wchar_t* sddl : {LockSecurity, LockSecurityWithoutLabel}) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
            continue;
        const std::unique_ptr<void, LocalFreer> owned(descriptor);
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
        if (const HANDLE mutex = CreateMutexExW(&attributes, name.c_str(), 0, LockAccess)) return mutex;
        if (GetLastError() == ERROR_ACCESS_DENIED) break;  // it exists, and shuts us out; else: try without the label
    }
    // Made by someone else with another descriptor: open it with the rights we need.
    return OpenMutexW(LockAccess, FALSE, name.c_str());
}

}  // namespace

std::string RunLockPathOf(const std::string& installDir)
{
    std::wstring path = FullPath(ToUtf16<wchar_t>(installDir));
    if (path.empty()) path = ToUtf16<wchar_t>(installDir);
    // The long form where the folder exists: "C:\PROGRA~1\Tervalon" is "C:\Program Files\Tervalon".
    const std::wstring forApi = FileApiPath(ToUtf8(path));
    if (std::wstring longForm = FetchPath([](const wchar_t* shortForm, wchar_t* buffer, DWORD size) {
            return GetLongPathNameW(shortForm, buffer, size);
        }, forApi.c_str());
        !longForm.empty())
        path = std::move(longForm);
    // Upper case as the system folds names, the same for every user and language.
    if (!path.empty()) {
        std::wstring upper(path.size(), L'\0');
        if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.c_str(), static_cast<int>(path.size()),
                          upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0) ==
            static_cast<int>(path.size()))
            path = std::move(upper);
    }
    return ToUtf8(path);
}

InstallationRunLock::InstallationRunLock(const std::string& installDir)
    : name_(ToUtf16<wchar_t>(RunLockName(RunLockPathOf(installDir))))
{
}

namespace {

// The lock this process holds, let go just before the process ends: Windows
// would otherwise mark it abandoned, as if the run had been killed.
InstallationRunLock* heldLock = nullptr;

}  // namespace

InstallationRunLock::~InstallationRunLock() { LetGo(); }

void InstallationRunLock::LetGo()
{
    if (heldLock == this) heldLock = nullptr;
    if (held_) ReleaseMutex(mutex_.get());
    held_ = false;
}

void LetGoOfTheRunLock()
{
    if (heldLock) heldLock->LetGo();
}

LockTry InstallationRunLock::TryTake()
{
    if (held_) return LockTry::Acquired;
    if (!mutex_) mutex_ = OwnHandle(CreateOrOpen(name_));
    if (!mutex_) return LockTry::Taken;
    switch (WaitForSingleObject(mutex_.get(), 0)) {
    case WAIT_OBJECT_0:
        held_ = true;
        heldLock = this;
        return LockTry::Acquired;
    case WAIT_ABANDONED:  // its last holder ended without letting go: killed
        held_ = true;
        heldLock = this;
        return LockTry::Abandoned;
    default:
        return LockTry::Taken;
    }
}

}  // namespace tervalon::update::win32
