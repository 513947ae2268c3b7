/*
 * Turns XML bytes into a juce::XmlElement tree by letting expat drive a set of callbacks that keep
 * a stack of the elements still open. The string and state-block readers narrow their input down
 * to a pointer and a length, and the pointer overload of parseXmlText then runs the parser over
 * them in a single call. Each closing tag moves a finished element into its parent, or makes it
 * the root when the stack is empty. A refusal inside a callback both stops expat and sets a flag,
 * so no partial tree comes back.
 */
#include "platform/XmlText.h"

#include <expat.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace platform
{
namespace
{
/** Builds the tree while expat reads. Children are collected per open element and linked in
    when it closes, as appending to the tree's child list walks the whole list each time. */
class TreeBuilder final
{
public:
    // Expat keeps this object's address as its user data, so the builder must stay where it is
    // until parsing has ended.
    explicit TreeBuilder (XML_Parser p) : parser (p)
    {
        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characterData);
        XML_SetCdataSectionHandler (parser, startCdata, endCdata);
        XML_SetProcessingInstructionHandler (parser, refuseInstruction);
        XML_SetStartDoctypeDeclHandler (parser, refuseDoctype);
        XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }

    std::unique_ptr<juce::XmlElement> takeRoot() { return refused ? nullptr : std::move (root); }

private:
    struct Open
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    static TreeBuilder& of (void* userData) { return *static_cast<TreeBuilder*> (userData); }

    // Expat may still make some callbacks after being stopped, such as the end of an empty element
    // refused at its start. The handlers therefore test the flag as well; otherwise that end would
    // pop the parent.
    void refuse()
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    /** A run of character data ends at a tag or a CDATA section; kept when it holds more than
        white space, white space and all. */
    void endTextRun()
    {
        // Expat may deliver one run in several pieces: "a&amp;b" is gathered here and becomes the
        // single text "a&b".
        if (text.empty())
            return;

        auto content = juce::String::fromUTF8 (text.data(), (int) text.size());
        text.clear();

        if (! open.empty() && content.containsNonWhitespaceChars())
            open.back().children.push_back (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (content)));
    }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& self = of (userData);

        if (self.refused)
            return;

        // The text so far belongs to the parent, so it must be stored before the new element goes
        // on the stack.
        self.endTextRun();

        const auto tag = juce::String::fromUTF8 (name);

        // The size is taken before the push: with 256 elements open, the 257th is refused.
        if ((int) self.open.size() >= maxXmlDepth || ! juce::XmlElement::isValidXmlName (tag))
            return self.refuse();

        auto element = std::make_unique<juce::XmlElement> (tag);
        int count = 0;

        // Names and values alternate in the array, and a null name ends it.
        for (auto** a = attributes; a[0] != nullptr; a += 2)
        {
            const auto attributeName = juce::String::fromUTF8 (a[0]);

            if (++count > maxXmlAttributes || ! juce::XmlElement::isValidXmlName (attributeName))
                return self.refuse();

            element->setAttribute (juce::Identifier (attributeName), juce::String::fromUTF8 (a[1]));
        }

        self.open.push_back ({ std::move (element), {} });
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        auto& self = of (userData);

        if (self.refused || self.open.empty())
            return;

        // This must come before the pop, or the element's last text would land in its parent.
        self.endTextRun();

        auto closing = std::move (self.open.back());
        self.open.pop_back();

        // Prepending in reverse keeps document order without walking the list: c, b, a put in
        // front one by one give a, b, c. The release hands ownership to the element.
        for (auto child = closing.children.rbegin(); child != closing.children.rend(); ++child)
            closing.element->prependChildElement (child->release());

        if (self.open.empty())
            self.root = std::move (closing.element);
        else
            self.open.back().children.push_back (std::move (closing.element));
    }

    static void XMLCALL characterData (void* userData, const XML_Char* s, int length)
    {
        auto& self = of (userData);

        // Expat reports CDATA content through this same handler, so the flag picks the buffer.
        if (! self.refused && ! self.open.empty() && length > 0)
            (self.inCdata ? self.cdata : self.text).append (s, (size_t) length);
    }

    static void XMLCALL startCdata (void* userData)
    {
        auto& self = of (userData);
        self.endTextRun();
        self.inCdata = true;
        self.cdata.clear();
    }

    static void XMLCALL endCdata (void* userData)
    {
        auto& self = of (userData);
        self.inCdata = false;

        if (self.refused || self.open.empty())
            return;

        const auto content = juce::String::fromUTF8 (self.cdata.data(), (int) self.cdata.size());
        self.cdata.clear();
        // Unlike a plain text run, a section is kept even when it is empty or only white space.
        self.open.back().children.push_back (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (content)));
    }

    static void XMLCALL refuseInstruction (void* userData, const XML_Char*, const XML_Char*)
    {
        of (userData).refuse();
    }

    static void XMLCALL refuseDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of (userData).refuse();
    }

    XML_Parser parser;
    std::vector<Open> open;
    std::unique_ptr<juce::XmlElement> root;
    std::string text, cdata;
    bool inCdata = false;
    bool refused = false;
};

struct ParserDeleter
{
    void operator() (XML_Parser p) const noexcept { XML_ParserFree (p); }
};
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlText (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    auto* text = static_cast<const char*> (data);

    if (auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        numBytes = (size_t) (zero - text);

    // Expat takes the length as an int, so a larger size could not be passed on intact.
    if (numBytes == 0 || numBytes > (size_t) INT_MAX)
        return {};

    // Named here, so a document cannot switch the reader to another encoding.
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));

    if (parser == nullptr)
        return {};

    TreeBuilder builder (parser.get());

    // XML_TRUE marks this as the whole input, so an element left open at the end is an error.
    if (XML_Parse (parser.get(), text, (int) numBytes, XML_TRUE) != XML_STATUS_OK)
        return {};

    return builder.takeRoot();
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    return parseXmlText (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> parseXmlTextIfTagMatches (const juce::String& text, juce::StringRef requiredTag)
{
    auto element = parseXmlText (text);
    return element != nullptr && element->hasTagName (requiredTag) ? std::move (element) : nullptr;
}

bool isXmlStateBlock (const void* data, size_t numBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    // The size test comes first, so both header reads stay inside the data. A length with its top
    // bit set turns negative as an int and fails.
    return data != nullptr && numBytes > 8 && juce::ByteOrder::littleEndianInt (data) == magicXmlNumber
           && (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)) > 0;
}

std::unique_ptr<juce::XmlElement> parseXmlStateBlock (const void* data, size_t numBytes)
{
    if (! isXmlStateBlock (data, numBytes))
        return {};

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    // The smaller size wins: a 50-byte block claiming 100 bytes of text is read for 42. The
    // subtraction cannot wrap, as the check above requires more than 8 bytes.
    return parseXmlText (juce::addBytesToPointer (data, 8), juce::jmin (numBytes - 8, length));
}
} // namespace platform
