#pragma once

#include "processor/TonefoldProcessor.h"

#include <memory>

namespace tonefold::test
{
/** The program's processor as the given wrapper builds it, on a data folder of the test's. */
inline std::unique_ptr<TonefoldProcessor> makeProcessor (juce::AudioProcessor::WrapperType wrapper,
                                                         const juce::File& folder)
{
    // The wrapper type is taken from a process-wide value when the processor is built.
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto processor = std::make_unique<TonefoldProcessor> (folder);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}
} // namespace tonefold::test
