#include "instruments/SfzParser.h"

// The input is taken as the text of an instrument in a folder that does not exist, so relative
// #include and sample paths lead nowhere; the parser must refuse or accept it without crashing,
// hanging or reading past its limits.
extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    auto result = SfzParser::parseData (data, size, juce::File ("/nonexistent-tonefold-fuzz/instrument.sfz"));
    juce::ignoreUnused (result);
    return 0;
}
