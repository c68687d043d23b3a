// The user's own level for a process with administrator rights: what it
// writes and starts in a folder that others may write, it writes and starts
// without those rights, so that a file changed there meanwhile can do nothing
// that the user could not do anyway.
#pragma once

#include <windows.h>

#include "update/win32/handle.hpp"

namespace tervalon::update::win32 {

// This process's token without administrator rights: the Administrators group
// for deny only, no privilege but the one to traverse folders, and the medium
// integrity level of the user's own programs. Empty when it cannot be made.
UniqueHandle UserLevelToken();

// Acts, on this thread and while it lives, with `token` (when it is one).
class ActingAs {
public:
    explicit ActingAs(HANDLE token) : acting_(token && ImpersonateLoggedOnUser(token)) {}
    ~ActingAs()
    {
        if (acting_) RevertToSelf();
    }
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;
    bool acting() const { return acting_; }

private:
    bool acting_;
};

}  // namespace tervalon::update::win32
