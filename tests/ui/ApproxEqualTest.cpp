/*
 * Runs one table of value pairs through approxEqual for float and for double. checkType builds the
 * table from the type's own limits, so the same rows probe the edge of the tolerance in both
 * precisions, and check compares each pair in both orders.
 */
#include "ui/ApproxEqual.h"

#include <gtest/gtest.h>

namespace
{
    template <typename T>
    struct Case
    {
        T a, b;
        bool equal;
    };

    template <typename T>
    void check (std::initializer_list<Case<T>> cases)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.a << " vs " << c.b);
            EXPECT_EQ (approxEqual (c.a, c.b), c.equal);
            // The swapped call catches a tolerance scaled by only one of the two arguments.
            EXPECT_EQ (approxEqual (c.b, c.a), c.equal);
        }
    }

    template <typename T>
    void checkType()
    {
        using L = std::numeric_limits<T>;
        const auto nan = L::quiet_NaN();
        const auto inf = L::infinity();
        const auto one = T (1);

        // Near 1000 neighbouring floats lie about 0.00006 apart, far more than epsilon, so a fixed
        // tolerance of epsilon would fail that row. Infinity against max must be false although a
        // tolerance scaled by infinity would accept it.
        check<T> ({
            { one, one, true },
            { one, std::nextafter (one, T (2)), true },               // one epsilon apart
            { one, one + 4 * L::epsilon(), false },
            { T (1000), std::nextafter (T (1000), T (2000)), true },  // relative, not absolute
            { T (1000), T (1000) + T (1000) * 4 * L::epsilon(), false },
            { T (0), L::min(), true },                                // below the smallest normal
            { T (0), L::denorm_min(), true },
            { T (0), 2 * L::min(), false },
            { T (0), -T (0), true },
            { L::max(), -L::max(), false },                           // the difference overflows
            { L::max(), std::nextafter (L::max(), T (0)), true },
            { inf, inf, true },
            { -inf, -inf, true },
            { inf, -inf, false },
            { inf, L::max(), false },
            { nan, nan, false },
            { nan, one, false },
            { nan, inf, false },
        });
    }
}

TEST (ApproxEqualTest, Float)
{
    checkType<float>();
}

TEST (ApproxEqualTest, Double)
{
    checkType<double>();
}
