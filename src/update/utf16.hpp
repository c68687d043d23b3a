// Text inside the updater is UTF-8 in std::string; Windows keeps names in
// UTF-16. These convert at the edge, and never lose a name: a UTF-16 unit that
// pairs with nothing (NTFS allows such names) is carried as the three bytes that
// would encode it alone (the generalised UTF-8 known as WTF-8), so converting
// any UTF-16 text there and back gives the very same units.
//
// Why UTF-8 inside: the decisions and their tests run on the host, where
// wchar_t is 32 bits; and no byte of a multi-byte character equals "\", ":",
// "\"", "%" or a blank, so the byte-wise splitting, trimming and quoting rules
// hold for every name, and every ASCII path is the same bytes as before.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tervalon {

namespace utf16_detail {
void AppendUtf8(std::string& out, std::uint32_t codePoint);
// The next code point of `text` from `at` (advanced past it); an invalid byte
// gives U+FFFD and advances by one.
std::uint32_t NextCodePoint(std::string_view text, std::size_t& at);
}  // namespace utf16_detail

inline constexpr std::uint32_t ReplacementCharacter = 0xFFFD;

// UTF-16 units (wchar_t on Windows, char16_t anywhere) from UTF-8 text.
template <class Unit = char16_t>
std::basic_string<Unit> ToUtf16(std::string_view utf8)
{
    static_assert(sizeof(Unit) == 2, "UTF-16 units are 16 bits");
    std::basic_string<Unit> out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const std::uint32_t code = utf16_detail::NextCodePoint(utf8, at);
        if (code >= 0x10000) {
            out.push_back(static_cast<Unit>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<Unit>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<Unit>(code));
        }
    }
    return out;
}

// UTF-8 text from UTF-16 units; a unit that pairs with nothing is kept (WTF-8).
template <class Unit>
std::string ToUtf8(std::basic_string_view<Unit> utf16)
{
    static_assert(sizeof(Unit) == 2, "UTF-16 units are 16 bits");
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t at = 0; at < utf16.size(); ++at) {
        std::uint32_t code = static_cast<std::uint16_t>(utf16[at]);
        if (code >= 0xD800 && code <= 0xDBFF && at + 1 < utf16.size()) {
            const std::uint32_t low = static_cast<std::uint16_t>(utf16[at + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++at;
            }
        }
        utf16_detail::AppendUtf8(out, code);
    }
    return out;
}

template <class Unit>
std::string ToUtf8(const std::basic_string<Unit>& utf16)
{
    return ToUtf8(std::basic_string_view<Unit>(utf16));
}

template <class Unit>
std::string ToUtf8(const Unit* utf16)
{
    return utf16 ? ToUtf8(std::basic_string_view<Unit>(utf16)) : std::string();
}

}  // namespace tervalon
