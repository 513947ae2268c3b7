#include "app/StandaloneSettings.h"
#include "platform/XmlText.h"

#include "FuzzScratch.h"

// The input is taken as the content of the application's settings file. Reading it must neither
// crash nor hang; every value that reads as XML is kept as the framework's own writer writes it
// (the framework's reader of such a value only ever sees that), and what was read writes back to
// a file that reads as the same values.
namespace
{
const juce::File& folder()
{
    return tonefold::fuzz::scratchFolder ("settings");
}

bool isAsTheFrameworkWritesIt (const juce::String& value)
{
    if (! value.trimStart().startsWithChar ('<'))
        return true;

    const auto element = platform::parseXmlText (value);
    return element != nullptr && element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) == value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    tonefold::fuzz::silenceTheLog();

    const auto file = folder().getChildFile ("Tonefold.settings");
    const auto copy = folder().getChildFile ("copy.settings");
    file.getSiblingFile ("Tonefold.settings.bad").deleteFile();

    if (! file.replaceWithData (data, size))
        return 0;

    StandaloneSettings settings (file);
    const auto values = settings.getAllProperties();

    for (const auto& value : values.getAllValues())
        if (! isAsTheFrameworkWritesIt (value))
            __builtin_trap();

    {
        StandaloneSettings written (copy);
        written.getAllProperties() = values;

        if (! written.save())
            return 0;
    }

    if (StandaloneSettings (copy).getAllProperties() != values)
        __builtin_trap();

    return 0;
}
