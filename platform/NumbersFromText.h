#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Numbers read from text that comes from outside: documents (state, preferences, layouts,
    presets), instrument files and file names. The framework's text-to-number calls overflow a
    signed int on a long exponent or digit run; these are defined for every input, however long. */
namespace platform
{
/** The decimal integer at the start of a text from a file: leading blanks, an optional sign,
    then digits up to the first other character; no digits gives 0. A value beyond 64 bits is
    absent. Defined for every input, however long: every number read from a document (state,
    preferences, layouts) goes through this or numberFromText, never through the framework's
    text-to-number calls, which overflow on long digit runs. */
std::optional<juce::int64> integerFromText (juce::StringRef text);

/** integerFromText limited to an int: a value outside 32 bits is absent. */
std::optional<int> intFromText (juce::StringRef text);

/** The decimal number at the start of a text from a file: leading blanks, an optional sign,
    digits with an optional fraction and exponent, as far as they form a number; no number gives
    0. Anything that is not a finite double (inf, nan, overflow, underflow to zero) is absent. */
std::optional<double> numberFromText (juce::StringRef text);

/** numberFromText limited to the float range: a number larger in magnitude than the largest
    float is absent too, since narrowing it would make it infinite. The value stays a double, so
    settings kept as doubles read back exactly what was written. */
std::optional<double> floatRangeNumberFromText (juce::StringRef text);
} // namespace platform
