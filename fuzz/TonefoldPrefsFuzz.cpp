#include "platform/XmlText.h"
#include "processor/TonefoldPrefs.h"

#include "FuzzScratch.h"

#include <cmath>

// The input is taken as the text of prefs.xml. Reading must neither crash nor hang; every number
// comes out finite, and what was read writes back to a document that reads as itself.
extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    tonefold::fuzz::silenceTheLog();

    const auto element = platform::parseXmlText (data, size);

    if (element == nullptr)
        return 0;

    TonefoldPrefs prefs;
    prefs.readFrom (*element);

    if (! std::isfinite (prefs.glowAmount) || ! std::isfinite (prefs.audioOutputRate))
        __builtin_trap();

    const auto written = prefs.toXml();
    const auto text = written->toString();

    TonefoldPrefs again;
    again.readFrom (*written);

    if (again.toXml()->toString() != text)
        __builtin_trap();

    return 0;
}
