// Administrator rights on Windows: whether this process has them, and the
// copy of the updater that Windows starts with them after asking the user.
#pragma once

#include <windows.h>

#include <string>

#include "update/elevation.hpp"

namespace tervalon::update::win32 {

// True when this process's token is elevated (TokenElevation).
bool IsElevated();

// Asks Windows to start this executable again with administrator rights
// (the "runas" verb: the consent prompt) with `parameters`, in the current
// folder, and waits until that copy has ended, answering window messages
// meanwhile. `owner` (our task-bar window) owns the prompt and is hidden once
// the copy runs. Not run when the user refused, or the copy could not be started.
ElevatedCopyResult RunElevatedCopy(const std::string& parameters, HWND owner);

}  // namespace tervalon::update::win32
