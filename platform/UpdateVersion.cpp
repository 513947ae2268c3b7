#include "platform/UpdateVersion.h"

namespace platform
{
namespace
{
/** A run of digits compared without converting it, so no length overflows: leading zeros go,
    then the longer run is the larger number, then the digits decide. */
int compareDigitRuns (juce::String a, juce::String b)
{
    a = a.trimCharactersAtStart ("0");
    b = b.trimCharactersAtStart ("0");

    if (a.length() != b.length())
        return a.length() < b.length() ? -1 : 1;

    return a.compare (b);
}

/** One part of a version split at dots, dashes, underscores and plus signs into runs of digits
    and runs of other characters. */
juce::StringArray tokensOf (const juce::String& version)
{
    juce::StringArray tokens;
    juce::String current;
    bool currentIsDigits = false;

    const auto flush = [&]
    {
        if (current.isNotEmpty())
            tokens.add (current);

        current.clear();
    };

    for (auto c : version.trim())
    {
        if (c == '.' || c == '-' || c == '_' || c == '+')
        {
            flush();
            continue;
        }

        const auto isDigit = juce::CharacterFunctions::isDigit (c);

        if (current.isNotEmpty() && isDigit != currentIsDigits)
            flush();

        currentIsDigits = isDigit;
        current += juce::String::charToString (c);
    }

    flush();
    return tokens;
}

bool isDigits (const juce::String& token)
{
    return token.isNotEmpty() && token.containsOnly ("0123456789");
}
} // namespace

int compareVersions (const juce::String& a, const juce::String& b)
{
    auto ta = tokensOf (a.startsWithIgnoreCase ("v") ? a.substring (1) : a);
    auto tb = tokensOf (b.startsWithIgnoreCase ("v") ? b.substring (1) : b);

    for (int i = 0; i < juce::jmax (ta.size(), tb.size()); ++i)
    {
        const auto& x = ta[i];
        const auto& y = tb[i];

        // A missing part counts as zero against a number ("1.2" = "1.2.0"), and a text part
        // marks a pre-release, older than the version without it ("1.2b" < "1.2").
        if (x.isEmpty() || y.isEmpty())
        {
            const auto& present = x.isEmpty() ? y : x;
            const auto sign = x.isEmpty() ? -1 : 1;

            if (isDigits (present))
            {
                if (compareDigitRuns (present, "0") != 0)
                    return sign;

                continue;
            }

            return -sign;
        }

        const auto xDigits = isDigits (x), yDigits = isDigits (y);

        if (xDigits && yDigits)
        {
            if (const auto c = compareDigitRuns (x, y); c != 0)
                return c;

            continue;
        }

        // A number after a common prefix is newer than a suffix there ("1.2.1" > "1.2rc").
        if (xDigits != yDigits)
            return xDigits ? 1 : -1;

        if (const auto c = x.compareIgnoreCase (y); c != 0)
            return c < 0 ? -1 : 1;
    }

    return 0;
}
} // namespace platform
