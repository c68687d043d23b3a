// GoogleTest's own hook for port settings, taken before its default one for
// the win32 thread model of MinGW-w64, which has no std::mutex and no
// std::condition_variable. GoogleTest's locks are its own, on Win32 critical
// sections; the one class of it built on the standard ones, Notification (it
// lets threads that GoogleTest starts for its own checks wait for a signal),
// is given here on a Win32 event.
#pragma once

#include <windows.h>

namespace testing::internal {

class Notification {
public:
    Notification() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~Notification() { CloseHandle(event_); }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { SetEvent(event_); }
    void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

private:
    HANDLE event_;
};

}  // namespace testing::internal

#define GTEST_HAS_NOTIFICATION_ 1
