/*
 * Compares pairs of version strings in both directions through compareVersions and checks the sign
 * of the result.
 */
#include "platform/UpdateVersion.h"

#include <gtest/gtest.h>

namespace
{
// Reduces a result of any size to -1, 0 or 1: 7 gives 1 - 0, -7 gives 0 - 1.
int sign (int n) { return (n > 0) - (n < 0); }
} // namespace

TEST (UpdateVersionTest, VersionsCompareByTheirNumbersAndPreReleaseSuffixes)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;   // -1: a is older, 0: the same, 1: a is newer
    };

    // Missing parts count as zero and a suffix ranks below the bare version. The last two rows
    // hold numbers too long for 64 bits.
    const Case cases[] {
        { "1.10", "1.9", 1 },
        { "1.9", "1.10", -1 },
        { "0.1.7", "0.1.7", 0 },
        { "1.2", "1.2.0", 0 },
        { "1.2.0.0", "1.2", 0 },
        { "1.2.1", "1.2", 1 },
        { "2", "1.99.99", 1 },
        { "01.02", "1.2", 0 },
        { "v1.3", "1.2", 1 },
        { "1.2beta", "1.2", -1 },
        { "1.2-rc1", "1.2", -1 },
        { "1.2-rc2", "1.2-rc1", 1 },
        { "1.2-alpha", "1.2-beta", -1 },
        { "1.2.1", "1.2rc", 1 },
        { "1.3b1", "1.2", 1 },
        { "", "0.1", -1 },
        { "", "", 0 },
        { "123456789012345678901234567890.1", "123456789012345678901234567889.9", 1 },
        { "1.99999999999999999999999999", "1.100000000000000000000000000", -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.a) + " vs " + c.b);
        EXPECT_EQ (sign (platform::compareVersions (c.a, c.b)), c.expected);
        // Swapping the arguments must flip the sign, and equal versions stay 0.
        EXPECT_EQ (sign (platform::compareVersions (c.b, c.a)), -c.expected);
    }
}
