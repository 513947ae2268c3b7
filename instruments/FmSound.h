#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The one sound of the FM synthesiser: it has no state and plays on every note and channel. */
class FmSound final : public juce::SynthesiserSound
{
public:
    FmSound() = default;

    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FmSound)
};
