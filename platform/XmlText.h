#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace platform
{
/** The one reader of XML text for the whole program: every document, settings file, list and
    reply goes through here, whatever its source. It parses with expat, which is made for
    untrusted input, and builds the same juce::XmlElement tree the framework's own parser would
    build for a well-formed text, so callers read it as before: elements and attributes in
    document order, entity and character references decoded, each run of character data between
    two tags one text element (dropped when it is only white space; comments inside it skipped),
    each CDATA section a text element of its own.

    Anything else is refused as a whole (null): text that is not well-formed XML in UTF-8, a
    document type declaration (so no entity is ever defined or fetched), a processing
    instruction (the program writes none; the XML declaration is allowed), names the tree cannot
    hold, nesting deeper than maxXmlDepth or an element with more than maxXmlAttributes
    attributes. The text ends at its first zero byte, as the framework's state blocks carry one. */
std::unique_ptr<juce::XmlElement> parseXmlText (const void* data, size_t numBytes);

/** The same for text already in a string. */
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

/** The same for a text only of interest when its root element has the given tag. */
std::unique_ptr<juce::XmlElement> parseXmlTextIfTagMatches (const juce::String& text, juce::StringRef requiredTag);

/** True when the bytes start as the framework's XML state block does: "VC2!" as a little-endian
    32-bit number, then the text's length (positive), then the text. The framework's state
    reader parses any such block with its own XML parser. */
bool isXmlStateBlock (const void* data, size_t numBytes);

/** The element of an XML state block, read with parseXmlText (the text as far as the block's
    length says); null when the bytes are no such block or the text is refused. */
std::unique_ptr<juce::XmlElement> parseXmlStateBlock (const void* data, size_t numBytes);

/** Deepest nesting of elements read (the root is depth 1). The tree is walked recursively by its
    users, so an unbounded depth would run out of stack. */
constexpr int maxXmlDepth = 256;

/** Most attributes on one element: the tree looks an attribute up by walking a list, so building
    an element costs the square of its attribute count. */
constexpr int maxXmlAttributes = 1024;
} // namespace platform
