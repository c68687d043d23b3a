// The record values as the locator cleans them: trimmed of codes 0 to 32 at
// both ends, then without exactly one trailing backslash.
#include "fuzz_input.hpp"
#include "update/paths.hpp"

using namespace tervalon;
using tervalon::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };

    const std::string_view trimmed = TrimBlanks(value);
    Require(trimmed.empty() || (!blank(trimmed.front()) && !blank(trimmed.back())), "no blank at either end",
            value);
    // Only blanks were cut: what is left sits inside the value, blanks around it.
    const std::size_t at = static_cast<std::size_t>(trimmed.data() - value.data());
    Require(at + trimmed.size() <= value.size(), "a part of the value", value);
    for (std::size_t i = 0; i < value.size(); ++i)
        if (i < at || i >= at + trimmed.size()) Require(blank(value[i]), "only blanks are cut", value);
    Require(TrimBlanks(trimmed) == trimmed, "trimming twice changes nothing", value);

    const std::string folder = NormaliseInstallDir(value);
    const bool oneBackslash = !trimmed.empty() && trimmed.back() == '\\';
    Require(folder + (oneBackslash ? "\\" : "") == trimmed, "exactly one trailing backslash goes", value);
    return 0;
}
