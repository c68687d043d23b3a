// ParseVersionText against a reference written here from the rules alone, in
// decimal digit strings (no machine integer can overflow), and FormatVersion
// read back by ParseVersionText.
#include <algorithm>
#include <cstring>

#include "fuzz_input.hpp"
#include "update/version.hpp"

using namespace tervalon;
using tervalon::fuzzing::Require;

namespace {

// Rules: blanks and control codes (0 to 32) trimmed at both ends; every other
// byte that is not a digit is the decimal separator, at most one of them; at
// most four decimals count, further ones only as zeros; the value in units of
// 1/10000 must fit a signed 64-bit integer; anything else reads as 0.
VersionValue Reference(std::string_view text)
{
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    std::string whole, fraction;
    int separators = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            ++separators;
        } else {
            (separators == 0 ? whole : fraction) += c;
        }
    }
    if (separators > 1) return 0;
    if (fraction.size() > 4) {
        if (fraction.find_first_not_of('0', 4) != std::string::npos) return 0;
        fraction.resize(4);
    }
    fraction.resize(4, '0');
    std::string digits = whole + fraction;
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    const std::string limit = "9223372036854775807";
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit)) return 0;
    VersionValue value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const VersionValue parsed = ParseVersionText(text);
    Require(parsed == Reference(text), "ParseVersionText agrees with the reference", text);
    Require(parsed >= 0, "no version is negative", text);

    // Every accepted value, and every non-negative 64-bit value, formats to a
    // text that reads back as itself, whatever the separator.
    const char separator = size > 0 && (data[0] < '0' || data[0] > '9') && data[0] > 32 ? static_cast<char>(data[0]) : '.';
    Require(ParseVersionText(FormatVersion(parsed, separator)) == parsed, "FormatVersion round-trips", text);
    if (size >= 8) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, data, 8);
        const auto value = static_cast<VersionValue>(bits >> 1);
        const std::string shown = FormatVersion(value, separator);
        Require(ParseVersionText(shown) == value, "FormatVersion round-trips any value", shown);
        Require(shown.size() >= 6 && shown[shown.size() - 5] == separator, "four decimals", shown);
    }
    return 0;
}
