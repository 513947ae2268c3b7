#include "platform/NumbersFromText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace platform
{
namespace
{
/** The text's UTF-8 bytes after leading blanks and one optional sign. */
struct SignedDigits
{
    explicit SignedDigits (juce::StringRef text)
        : begin (text.text.getAddress()), end (begin + std::strlen (begin))
    {
        while (begin < end && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (juce::uint8) *begin))
            ++begin;

        if (begin < end && (*begin == '-' || *begin == '+'))
            negative = *begin++ == '-';
    }

    /** A second sign (or none of the expected characters) means there is no number. */
    bool startsWith (bool (*accepted) (char)) const noexcept
    {
        return begin < end && accepted (*begin);
    }

    const char* begin;
    const char* end;
    bool negative = false;
};

bool isDigit (char c) noexcept               { return c >= '0' && c <= '9'; }
bool isNumberStart (char c) noexcept         { return isDigit (c) || c == '.'; }
} // namespace

std::optional<juce::int64> integerFromText (juce::StringRef text)
{
    const SignedDigits digits (text);

    if (! digits.startsWith (isDigit))
        return 0;

    juce::uint64 magnitude = 0;
    const auto result = std::from_chars (digits.begin, digits.end, magnitude, 10);

    if (result.ec != std::errc())
        return std::nullopt;

    constexpr auto largest = (juce::uint64) std::numeric_limits<juce::int64>::max();

    if (digits.negative)
    {
        if (magnitude > largest + 1)
            return std::nullopt;

        return magnitude == largest + 1 ? std::numeric_limits<juce::int64>::min() : -(juce::int64) magnitude;
    }

    if (magnitude > largest)
        return std::nullopt;

    return (juce::int64) magnitude;
}

std::optional<int> intFromText (juce::StringRef text)
{
    const auto value = integerFromText (text);

    if (! value.has_value() || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;

    return (int) *value;
}

std::optional<double> numberFromText (juce::StringRef text)
{
    const SignedDigits digits (text);

    // Only plain decimal forms are numbers here: no second sign, and no "inf", "nan" or hex,
    // which a file would only hold by accident (all of them end as "absent" or 0 anyway).
    if (! digits.startsWith (isNumberStart))
    {
        const auto rest = juce::String (juce::CharPointer_UTF8 (digits.begin)).trimStart();
        return rest.startsWithIgnoreCase ("inf") || rest.startsWithIgnoreCase ("nan") ? std::nullopt
                                                                                       : std::optional<double> (0.0);
    }

    double value = 0.0;
    const auto result = std::from_chars (digits.begin, digits.end, value, std::chars_format::general);

    if (result.ec == std::errc::invalid_argument)
        return 0.0;

    if (result.ec != std::errc() || ! std::isfinite (value))
        return std::nullopt;

    return digits.negative ? -value : value;
}

std::optional<double> floatRangeNumberFromText (juce::StringRef text)
{
    const auto value = numberFromText (text);

    if (value.has_value() && std::abs (*value) > (double) std::numeric_limits<float>::max())
        return std::nullopt;

    return value;
}
} // namespace platform
