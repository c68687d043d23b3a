// One run of the updater at a time on an installation. Two runs on one folder
// (two users of a terminal server whose Tervalon starts the same updater, a
// user who starts it twice) would otherwise take each other's TmpUp for a stale
// one and delete each other's new executable. A run holds the installation's
// lock from before it looks at the folder until it is done with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tervalon::update {

enum class LockTry : std::uint8_t {
    Taken,      // another run holds it
    Acquired,   // this run holds it now
    Abandoned,  // this run holds it now; the run that held it before ended without letting go (killed)
};

class RunLock {
public:
    virtual ~RunLock() = default;
    // Tries once, without waiting. Once acquired, it stays this run's.
    virtual LockTry TryTake() = 0;
};

// The installation folder's full path as every run spells it, whatever form it
// was given in: without an extended-length prefix ("\\?\C:\x" is "C:\x",
// "\\?\UNC\server\x" is "\\server\x"), "/" read as "\", without trailing "\",
// ASCII letters in upper case. The caller has made the path full, in its long
// form, and folded the case of other letters as the system does.
std::string RunLockKey(std::string_view fullPath);

// The name of the installation's lock, in the namespace that every session of
// the machine shares: a fixed prefix and the hexadecimal 64-bit FNV-1a hash of
// RunLockKey(fullPath), so that any path length gives a valid name.
inline constexpr std::string_view RunLockNamePrefix = "Global\\TervalonUpdateRun-";
std::string RunLockName(std::string_view fullPath);

}  // namespace tervalon::update
