#include "update/run_lock.hpp"

#include <cstdint>

namespace tervalon::update {

namespace {

constexpr bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string RunLockKey(std::string_view fullPath)
{
    std::string key;
    key.reserve(fullPath.size());
    for (const char c : fullPath) key += c == '/' ? '\\' : Upper(c);
    // "\\?\" (extended length) and "\\.\" (device) name the same file as the plain form.
    for (const std::string_view prefix : {"\\\\?\\", "\\\\.\\"}) {
        if (!StartsWith(key, prefix)) continue;
        if (StartsWith(std::string_view(key).substr(prefix.size()), "UNC\\"))
            key.erase(2, prefix.size() - 2 + 4);  // keep the leading "\\" of the share
        else
            key.erase(0, prefix.size());
        break;
    }
    while (!key.empty() && key.back() == '\\') key.pop_back();
    return key;
}

std::string RunLockName(std::string_view fullPath)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : RunLockKey(fullPath)) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    std::string name(RunLockNamePrefix);
    for (int shift = 60; shift >= 0; shift -= 4) name += "0123456789abcdef"[(hash >> shift) & 0xF];
    return name;
}

}  // namespace tervalon::update
