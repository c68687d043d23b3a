// Where the updater loads DLLs from. It is typically started from a Downloads
// folder, where a DLL planted under a system DLL's name would be loaded by any
// program that searches its own folder first.
#pragma once

namespace tervalon::app {

// From now on, DLLs loaded by bare name come from the system folder only.
// Static imports are loaded before this can run; they are all DLLs that
// Windows maps from the system. False where the system lacks the call (then at
// least the current folder is taken out of the search).
bool RestrictDllSearchToSystem();

}  // namespace tervalon::app
