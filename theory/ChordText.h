#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>

/** The text of a chord symbol or suffix, such as "Cm7/G" or "m7(b9)", in UTF-8.

    Chord texts are short, so they are kept in a buffer inside the object and naming a chord
    never allocates; a text too long for it (only user labels could make one) is kept on the
    heap instead, so nothing is ever cut off. Converts to juce::String wherever one is
    wanted. */
class ChordText final
{
public:
    /** Bytes held without allocating; the longest recognised chord symbol has under thirty. */
    static constexpr std::size_t inlineCapacity = 47;

    ChordText() noexcept { characters[0] = 0; }
    ChordText (const char* utf8);
    explicit ChordText (const juce::String& text);

    ChordText (const ChordText&) = default;
    ChordText& operator= (const ChordText&) = default;

    /** Leaves the other text empty. */
    ChordText (ChordText&& other) noexcept;
    ChordText& operator= (ChordText&& other) noexcept;

    ChordText& operator= (const char* utf8);
    ChordText& operator= (const juce::String& text);

    void clear() noexcept;
    void append (std::string_view utf8)
    {
        if (const auto newSize = size + utf8.size(); newSize <= inlineCapacity)
        {
            utf8.copy (characters.data() + size, utf8.size());
            characters[newSize] = 0;
            size = newSize;
        }
        else
        {
            appendBeyondBuffer (utf8);
        }
    }

    void append (char c) { append (std::string_view (&c, 1)); }

    bool isEmpty() const noexcept { return size == 0; }
    bool isNotEmpty() const noexcept { return size != 0; }

    /** Length in bytes of the UTF-8 text. */
    std::size_t getNumBytes() const noexcept { return size; }

    /** The text, null-terminated; valid until the text changes. */
    const char* toRawUTF8() const noexcept;
    std::string_view view() const noexcept { return {toRawUTF8(), size}; }

    juce::String toString() const;
    operator juce::String() const { return toString(); }

    friend bool operator== (const ChordText& a, const ChordText& b) noexcept { return a.view() == b.view(); }
    friend bool operator== (const ChordText& a, const char* b) noexcept;
    friend bool operator== (const ChordText& a, const juce::String& b) noexcept;

private:
    void appendBeyondBuffer (std::string_view utf8);

    // Only the first size bytes and the terminator after them are ever set or read, so the
    // buffer is not cleared up front: readings are made on every change of the held notes.
    std::array<char, inlineCapacity + 1> characters;
    std::size_t size = 0;
    std::string longText; // the whole text, once it has outgrown the buffer
};

std::ostream& operator<< (std::ostream& stream, const ChordText& text);
