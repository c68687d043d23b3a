// The conversions between the UTF-8 text held inside and the UTF-16 names of Windows.
#include <gtest/gtest.h>

#include "update/utf16.hpp"

namespace {

using tervalon::ToUtf16;
using tervalon::ToUtf8;

TEST(Utf16, RomanianAndOtherScriptsGoThereAndBack)
{
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"C:\\Temp\\update.exe", u"C:\\Temp\\update.exe"},
        {"C:\\users\\\xC8\x98tirbu", u"C:\\users\\\u0218tirbu"},            // Ș, comma below
        {"Aplica\xC8\x9Bii", u"Aplica\u021Bii"},                             // ț
        {"\xC5\x9E\xC5\xA3", u"\u015E\u0163"},                               // Ş ţ, cedilla
        {"\xCE\x95\xCE\xBB", u"\u0395\u03BB"},                               // Greek
        {"\xE6\x9B\xB4\xE6\x96\xB0", u"\u66F4\u65B0"},                       // CJK
        {"\xF0\x9F\x93\x81", u"\U0001F4C1"},                                 // outside the BMP: a pair
        {"\xE2\x82\xAC 100%", u"\u20AC 100%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(Utf16, UnitsThatPairWithNothingSurviveTheRoundTrip)
{
    const std::u16string names[] = {
        std::u16string(1, u'\xD800'),
        u"a" + std::u16string(1, u'\xDFFF') + u"b",
        std::u16string(1, u'\xDC00') + std::u16string(1, u'\xD800'),  // low then high: no pair
        u"x" + std::u16string(1, u'\xDBFF'),                           // high at the end
    };
    for (const std::u16string& name : names) EXPECT_EQ(ToUtf16(ToUtf8(name)), name);
}

TEST(Utf16, BytesThatAreNoUtf8BecomeReplacementCharacters)
{
    struct Case {
        std::string bytes;
        std::u16string expected;
    };
    const Case cases[] = {
        {"a\x80z", u"a\uFFFDz"},              // a lone continuation byte
        {"\xC3", u"\uFFFD"},                  // cut short at the end
        {"\xC3(", u"\uFFFD("},                // a lead byte without its continuation
        {"\xC0\xAF", u"\uFFFD\uFFFD"},        // overlong "/": never a separator
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xFF", u"\uFFFD"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToUtf16(c.bytes), c.expected);
}

TEST(Utf16, NoByteOfAMultiByteCharacterIsAnAsciiByte)
{
    // What lets the splitting, trimming and quoting rules work byte by byte.
    for (char32_t code = 0x80; code < 0x110000; code += (code < 0x3000 ? 1 : 0x3F)) {
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        std::u16string unit;
        if (code >= 0x10000) {
            unit += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            unit += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit += static_cast<char16_t>(code);
        }
        for (const char byte : ToUtf8(unit)) ASSERT_GE(static_cast<unsigned char>(byte), 0x80) << std::hex << static_cast<std::uint32_t>(code);
    }
}

}  // namespace
