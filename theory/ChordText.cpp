/*
 * Keeps a text in the inline buffer up to 47 bytes and in longText beyond that. The value of size
 * alone tells which of the two is live, so whatever changes the text must keep size in step with
 * its storage.
 */
#include "theory/ChordText.h"

#include <ostream>
#include <string>

ChordText::ChordText (const char* utf8)
{
    *this = utf8;
}

ChordText::ChordText (const juce::String& text)
{
    *this = text;
}

ChordText::ChordText (ChordText&& other) noexcept
    : characters (other.characters)
    , size (other.size)
    , longText (std::move (other.longText))
{
    // The source must drop to size 0, or a long one would still send readers to its moved-out
    // string.
    other.size = 0;
    other.characters[0] = 0;
}

ChordText& ChordText::operator= (ChordText&& other) noexcept
{
    // Without this test, moving a text onto itself would empty it.
    if (this != &other)
    {
        characters = other.characters;
        size = other.size;
        longText = std::move (other.longText);
        other.size = 0;
        other.characters[0] = 0;
    }

    return *this;
}

ChordText& ChordText::operator= (const char* utf8)
{
    clear();

    if (utf8 != nullptr)
        append (std::string_view (utf8));

    return *this;
}

ChordText& ChordText::operator= (const juce::String& text)
{
    clear();
    append (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    return *this;
}

void ChordText::clear() noexcept
{
    // Only a text that outgrew the buffer has anything in longText.
    if (size > inlineCapacity)
        longText.clear();

    size = 0;
    characters[0] = 0;
}

void ChordText::appendBeyondBuffer (std::string_view utf8)
{
    // The first overflow carries the buffered bytes over: 40 bytes plus 10 more give a longText of
    // 50. Later appends find size above 47 and extend longText directly.
    if (size <= inlineCapacity)
        longText.assign (characters.data(), size);

    longText.append (utf8);
    size += utf8.size();
}

const char* ChordText::toRawUTF8() const noexcept
{
    return size <= inlineCapacity ? characters.data() : longText.c_str();
}

juce::String ChordText::toString() const
{
    return juce::String::fromUTF8 (toRawUTF8(), (int)size);
}

bool operator== (const ChordText& a, const char* b) noexcept
{
    return a.view() == std::string_view (b != nullptr ? b : "");
}

bool operator== (const ChordText& a, const juce::String& b) noexcept
{
    return a.view() == std::string_view (b.toRawUTF8(), b.getNumBytesAsUTF8());
}

std::ostream& operator<< (std::ostream& stream, const ChordText& text)
{
    return stream << text.view();
}
