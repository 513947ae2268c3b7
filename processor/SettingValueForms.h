#pragma once

#include "platform/NumbersFromText.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The value forms that the processor state and the preferences file share. Readers take the
    value to use when the attribute is absent (the current value or a fixed default) and apply
    nothing else; limits are the caller's. */
namespace settingforms
{
// Every number of a document is read with these (see platform/NumbersFromText.h).
using platform::integerFromText;
using platform::intFromText;
using platform::numberFromText;
using platform::floatRangeNumberFromText;

/** Decimal integer read with integerFromText; a value outside 32 bits keeps whenAbsent. */
int readInt (const juce::XmlElement& e, const char* key, int whenAbsent);

/** "1"/"0" on writing; on reading true when the first non-blank character is 1, t, T, y or Y. */
bool readFlag (const juce::XmlElement& e, const char* key, bool whenAbsent);

/** A float setting as the framework's decimal text, read with floatRangeNumberFromText. A value that does
    not read as a finite float (inf, nan, overflow, beyond the float range) keeps whenAbsent, so
    no setting ever becomes non-finite, not even once narrowed to float. */
double readNumber (const juce::XmlElement& e, const char* key, double whenAbsent);

/** ARGB as an unsigned decimal integer; read as 64 bits and cut to the low 32 (beyond 64 bits:
    whenAbsent). */
juce::uint32 readColour (const juce::XmlElement& e, const char* key, juce::uint32 whenAbsent);

juce::String readText (const juce::XmlElement& e, const char* key, const juce::String& whenAbsent);

juce::String flagText (bool value);
juce::String numberText (double value);
juce::String colourText (juce::uint32 argb);

/** Saved colours as unsigned decimals joined by "," with no blanks; empty list, empty text. */
juce::String savedAccentsText (const juce::Array<juce::uint32>& colours);

/** Splits at ",", trims each piece, skips empty ones and parses the rest as colours, in order
    (a piece beyond 64 bits is skipped). */
juce::Array<juce::uint32> parseSavedAccents (const juce::String& text);
} // namespace settingforms
