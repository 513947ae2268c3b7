#include "platform/XmlText.h"

// The input is taken as any XML text the program reads. Parsing must neither crash nor hang, and
// whatever tree it builds must write out as text that reads back as the same tree. (Written out,
// neighbouring text elements become one run, white-space-only ones vanish and a carriage return in
// text becomes a line break, as XML reads line ends, so trees are compared in that form.)
namespace
{
void normalise (juce::XmlElement& e)
{
    juce::XmlElement* previous = nullptr;

    for (auto* child = e.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();

        if (child->isTextElement() && previous != nullptr && previous->isTextElement())
        {
            previous->setText (previous->getText() + child->getText());
            e.removeChildElement (child, true);
        }
        else
        {
            previous = child;
        }

        child = next;
    }

    for (auto* child = e.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();

        if (child->isTextElement())
            child->setText (child->getText().replace ("\r\n", "\n").replace ("\r", "\n"));

        if (child->isTextElement() && ! child->getText().containsNonWhitespaceChars())
            e.removeChildElement (child, true);
        else if (! child->isTextElement())
            normalise (*child);

        child = next;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    const auto element = platform::parseXmlText (data, size);

    if (element == nullptr)
        return 0;

    juce::XmlElement::TextFormat format;
    format.dtd = {};
    const auto text = element->toString (format);
    const auto again = platform::parseXmlText (text);

    if (again == nullptr)
        __builtin_trap();

    normalise (*element);
    normalise (*again);

    if (! again->isEquivalentTo (element.get(), false))
        __builtin_trap();

    return 0;
}
