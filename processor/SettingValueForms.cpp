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
    return juce::String ((juce::uint64) argb);
}

juce::String savedAccentsText (const juce::Array<juce::uint32>& colours)
{
    juce::StringArray pieces;

    for (auto c : colours)
        pieces.add (colourText (c));

    return pieces.joinIntoString (",");
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return {};

    auto* text = static_cast<const char*> (data);
    auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes));
    auto length = (int) (zero != nullptr ? zero - text : (std::ptrdiff_t) numBytes);

    if (length >= 3 && (juce::uint8) text[0] == 0xef && (juce::uint8) text[1] == 0xbb && (juce::uint8) text[2] == 0xbf)
    {
        text += 3;
        length -= 3;
    }

    if (length <= 0 || ! juce::CharPointer_UTF8::isValidString (text, length))
        return {};

    auto document = juce::String::fromUTF8 (text, length);

    // The framework's parser loops for ever on a processing instruction followed by text inside
    // an element. Our files carry none beyond the leading XML declaration, so any other one
    // marks the text as not ours.
    auto body = document.trimStart();

    if (body.startsWith ("<?xml"))
        body = body.fromFirstOccurrenceOf ("?>", false, false);

    if (body.contains ("<?"))
        return {};

    return juce::parseXML (document);
}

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
