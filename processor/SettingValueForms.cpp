/*
 * Converts settings between XML attribute text and typed values. The integer, number and colour
 * readers give whenAbsent both for a missing attribute and for text that does not parse, so a
 * damaged value leaves the caller's choice in place. Single colours and the saved list share one
 * unsigned decimal form.
 */
#include "processor/SettingValueForms.h"

namespace settingforms
{
int readInt (const juce::XmlElement& e, const char* key, int whenAbsent)
{
    if (! e.hasAttribute (key))
        return whenAbsent;

    return intFromText (e.getStringAttribute (key)).value_or (whenAbsent);
}

bool readFlag (const juce::XmlElement& e, const char* key, bool whenAbsent)
{
    // whenAbsent counts only when the attribute is missing; text that is present but not a yes,
    // such as "no", reads as false.
    return e.getBoolAttribute (key, whenAbsent);
}

double readNumber (const juce::XmlElement& e, const char* key, double whenAbsent)
{
    if (! e.hasAttribute (key))
        return whenAbsent;

    return floatRangeNumberFromText (e.getStringAttribute (key)).value_or (whenAbsent);
}

juce::uint32 readColour (const juce::XmlElement& e, const char* key, juce::uint32 whenAbsent)
{
    if (! e.hasAttribute (key))
        return whenAbsent;

    const auto value = integerFromText (e.getStringAttribute (key));
    // The cast keeps the low 32 bits, so 4294967301 becomes 5.
    return value.has_value() ? (juce::uint32) (juce::uint64) *value : whenAbsent;
}

juce::String readText (const juce::XmlElement& e, const char* key, const juce::String& whenAbsent)
{
    return e.hasAttribute (key) ? e.getStringAttribute (key) : whenAbsent;
}

juce::String flagText (bool value)
{
    return value ? "1" : "0";
}

juce::String numberText (double value)
{
    return juce::String (value);
}

juce::String colourText (juce::uint32 argb)
{
    // Opaque black, 0xff000000, is written as 4278190080.
    return juce::String ((juce::uint64) argb);
}

juce::String savedAccentsText (const juce::Array<juce::uint32>& colours)
{
    juce::StringArray pieces;

    for (auto c : colours)
        pieces.add (colourText (c));

    return pieces.joinIntoString (",");
}

// For example, "255,, 16" gives the two colours 255 and 16. Duplicates are kept.
juce::Array<juce::uint32> parseSavedAccents (const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens (text, ",", {});

    juce::Array<juce::uint32> colours;

    for (auto& piece : pieces)
    {
        auto trimmed = piece.trim();

        if (trimmed.isEmpty())
            continue;

        if (const auto value = integerFromText (trimmed))
            colours.add ((juce::uint32) (juce::uint64) *value);
    }

    return colours;
}
} // namespace settingforms
