// Whether administrators have disabled the command interpreter for this user.
#pragma once

namespace tervalon::update::win32 {

// DisableCMD (REG_DWORD) under Software\Policies\Microsoft\Windows\System, the
// user's value first, else the machine's: 1 blocks batch files too (the
// self-removal script could not run); 2 blocks only the interactive prompt.
bool InterpreterBlockedByPolicy();

}  // namespace tervalon::update::win32
