// The build reads the release version itself (for the version information and
// the binary file version); it must read every text as the updater does.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>

#include "update/version.hpp"

namespace {

using namespace tervalon;

struct BuildReading {
    std::string_view text;
    bool readable;
    long long whole;
    int fraction;
    std::string_view shown;
};

constexpr BuildReading BuildReadings[] = {
#include "release_version_rows.inc"
};

const BuildReading& ReadingOf(std::string_view text)
{
    for (const auto& row : BuildReadings)
        if (row.text == text) return row;
    throw std::invalid_argument("no such row");
}

TEST(ReleaseVersionReading, TheBuildReadsEachTextAsTheUpdaterDoes)
{
    for (const auto& row : BuildReadings) {
        SCOPED_TRACE(row.text);
        const VersionValue value = ParseVersionText(row.text);
        if (!row.readable) {
            EXPECT_EQ(value, 0);
            continue;
        }
        EXPECT_EQ(value, row.whole * VersionScale + row.fraction);
        EXPECT_EQ(FormatVersion(value), row.shown);
    }
}

TEST(ReleaseVersionReading, BinaryVersionPartsAreTheIntegerPartAndTheDecimalsAsANumber)
{
    struct Expected { std::string_view text; long long whole; int fraction; std::string_view shown; };
    for (const auto& [text, whole, fraction, shown] : {Expected{"1.0098", 1, 98, "1.0098"},
                                                       Expected{"1,0105", 1, 105, "1.0105"},
                                                       Expected{" 2.5 ", 2, 5000, "2.5000"},
                                                       Expected{"65535.9999", 65535, 9999, "65535.9999"}}) {
        SCOPED_TRACE(text);
        const auto& row = ReadingOf(text);
        EXPECT_TRUE(row.readable);
        EXPECT_EQ(row.whole, whole);
        EXPECT_EQ(row.fraction, fraction);
        EXPECT_EQ(row.shown, shown);
    }
}

}  // namespace
