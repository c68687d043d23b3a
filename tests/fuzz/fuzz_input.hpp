// Splits one fuzzer input into the pieces a target needs: texts end at a
// 0xFF byte (or at the end of the input), flags and numbers take single bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

namespace tervalon::fuzzing {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

    std::string Text()
    {
        const std::size_t end = rest_.find('\xff');
        std::string text(rest_.substr(0, end));
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        return text;
    }
    std::uint8_t Byte()
    {
        if (rest_.empty()) return 0;
        const auto byte = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return byte;
    }
    bool Flag() { return (Byte() & 1) != 0; }

private:
    std::string_view rest_;
};

// A broken property: say which, and stop so that libFuzzer keeps the input.
[[noreturn]] inline void PropertyBroken(const char* what, std::string_view detail = {})
{
    std::fprintf(stderr, "property broken: %s\n", what);
    if (!detail.empty()) {
        std::fprintf(stderr, "  detail (hex):");
        for (unsigned char c : detail) std::fprintf(stderr, " %02x", c);
        std::fprintf(stderr, "\n");
    }
    std::abort();
}

inline void Require(bool holds, const char* what, std::string_view detail = {})
{
    if (!holds) PropertyBroken(what, detail);
}

}  // namespace tervalon::fuzzing
