#include "processor/SettingValueForms.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace settingforms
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

int readInt (const juce::XmlElement& e, const char* key, int whenAbsent)
{
    if (! e.hasAttribute (key))
        return whenAbsent;

    const auto value = integerFromText (e.getStringAttribute (key));

    if (! value.has_value() || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return whenAbsent;

    return (int) *value;
}

bool readFlag (const juce::XmlElement& e, const char* key, bool whenAbsent)
{
    return e.getBoolAttribute (key, whenAbsent);
}

double readNumber (const juce::XmlElement& e, const char* key, double whenAbsent)
{
    if (! e.hasAttribute (key))
        return whenAbsent;

    return numberFromText (e.getStringAttribute (key)).value_or (whenAbsent);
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
