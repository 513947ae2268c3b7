#include "platform/XmlText.h"

// The input is taken as any XML text the program reads. Parsing must neither crash nor hang, and
// whatever tree it builds must write out as text that reads back as the same tree.
extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    const auto element = platform::parseXmlText (data, size);

    if (element == nullptr)
        return 0;

    juce::XmlElement::TextFormat format;
    format.dtd = {};
    const auto text = element->toString (format);
    const auto again = platform::parseXmlText (text);

    if (again == nullptr || ! again->isEquivalentTo (element.get(), false))
        __builtin_trap();

    return 0;
}
