// The UTF-8 / UTF-16 conversions: any UTF-16 text converts to UTF-8 and back
// unchanged (names Windows can hold are never lost), and any bytes convert to
// UTF-16 without a unit that is not there in the text's meaning (no ASCII unit
// out of a non-ASCII byte).
#include <memory>

#include "fuzz_input.hpp"
#include "update/utf16.hpp"

using tervalon::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto exact = std::make_unique<char[]>(size);
    std::copy(data, data + size, exact.get());
    const std::string_view bytes(exact.get(), size);

    const std::u16string units = tervalon::ToUtf16(bytes);
    std::size_t asciiBytes = 0;
    for (const char c : bytes) asciiBytes += static_cast<unsigned char>(c) < 0x80;
    std::size_t asciiUnits = 0;
    for (const char16_t u : units) asciiUnits += u < 0x80;
    Require(asciiUnits == asciiBytes, "ASCII units come only from ASCII bytes", bytes);
    Require(tervalon::ToUtf16(tervalon::ToUtf8(units)) == units, "UTF-16 goes there and back", bytes);

    // The same bytes read as UTF-16 units, pairs or not.
    std::u16string raw(size / 2, u'\0');
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    Require(tervalon::ToUtf16(tervalon::ToUtf8(raw)) == raw, "any units go there and back", bytes);
    return 0;
}
