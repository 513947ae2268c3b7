#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

/** True when two floating-point values differ by no more than the smallest normal value of the
    type, or by no more than one epsilon relative to the larger magnitude. Infinities and NaN are
    equal only when == says so (so NaN never equals anything, itself included). */
template <typename T>
inline bool approxEqual (T a, T b) noexcept
{
    static_assert (std::is_floating_point_v<T>, "approxEqual compares floating-point values");

    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    // Two huge values of opposite sign overflow to infinity here, which compares unequal.
    const auto difference = std::abs (a - b);

    return difference <= std::numeric_limits<T>::min()
        || difference <= std::numeric_limits<T>::epsilon() * std::max (std::abs (a), std::abs (b));
}
