#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The one sound of the FM synthesiser: it has no state and plays on every note and channel. */
class TonelySound final : public juce::SynthesiserSound
{
public:
    TonelySound() = default;

    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonelySound)
};
