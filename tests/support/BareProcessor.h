/*
 * Gives tests a real framework processor whose wrapper type, sample rate and block size are fixed
 * on construction, while its overrides do no audio, program or state work. The type has to be in
 * place before the base class is built, so the constructor sets it while forming the base's
 * argument and resets it in its body.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tonefold::test
{
/** A processor that does nothing, made for a given wrapper type with a given audio setup: what the
    diagnostics read of a processor, without the program's engine. */
class BareProcessor final : public juce::AudioProcessor
{
public:
    // Evaluating the base's argument runs makeNextOf first, so the base constructor already finds
    // the requested type.
    explicit BareProcessor (WrapperType type, double rate = 48000.0, int samplesPerBlock = 256)
        : juce::AudioProcessor (makeNextOf (type))
    {
        // Without this reset, a processor built later could take on this one's type.
        setTypeOfNextNewPlugin (wrapperType_Undefined);
        // Stores the values directly, so getSampleRate and getBlockSize answer without a
        // prepareToPlay call.
        setRateAndBufferSizeDetails (rate, samplesPerBlock);
    }

    const juce::String getName() const override                                { return "Bare"; }
    void prepareToPlay (double, int) override                                   {}
    void releaseResources() override                                            {}
    using juce::AudioProcessor::processBlock;
    // Leaves the buffer as the caller filled it; it is not cleared.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override   {}
    double getTailLengthSeconds() const override                                { return 0.0; }
    bool acceptsMidi() const override                                           { return true; }
    bool producesMidi() const override                                          { return false; }
    // Null agrees with hasEditor returning false; change both together.
    juce::AudioProcessorEditor* createEditor() override                         { return nullptr; }
    bool hasEditor() const override                                             { return false; }
    int getNumPrograms() override                                               { return 1; }
    int getCurrentProgram() override                                            { return 0; }
    void setCurrentProgram (int) override                                       {}
    const juce::String getProgramName (int) override                            { return {}; }
    void changeProgramName (int, const juce::String&) override                  {}
    void getStateInformation (juce::MemoryBlock&) override                      {}
    void setStateInformation (const void*, int) override                        {}

private:
    /** The wrapper type is taken from a process-wide value when the base is built. */
    static BusesProperties makeNextOf (WrapperType type)
    {
        // Static because no object exists yet when this runs.
        setTypeOfNextNewPlugin (type);
        // No input bus is declared, so the processor has 0 input and 2 output channels.
        return BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo());
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BareProcessor)
};
} // namespace tonefold::test
