/*
 * Lists and opens the system's MIDI outputs through JUCE, behind a condition checked at each
 * request. A request passes from the gate to the JUCE-backed list, and an opened output returns as
 * a port that owns it and forwards each call to it unchanged.
 */
#include "instruments/MidiOutputDevices.h"

#include "instruments/MidiSequencer.h"

namespace
{
class SystemMidiOutputPort final : public MidiOutputPort
{
public:
    // Takes ownership of an output that must not be null, since the methods use it unchecked;
    // openDevice keeps to this.
    explicit SystemMidiOutputPort (std::unique_ptr<juce::MidiOutput> outputToUse)
        : output (std::move (outputToUse))
    {
    }

    juce::String getName() const override { return output->getName(); }
    void startBackgroundThread() override { output->startBackgroundThread(); }
    void stopBackgroundThread() override { output->stopBackgroundThread(); }
    void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double startMs, double samplesPerSecond) override
    {
        // JUCE's background thread sends these messages, so it must have been started. With
        // startMs 1000 and 48000 samples per second, a message at sample 24000 leaves at 1500 on
        // the millisecond counter.
        output->sendBlockOfMessages (buffer, startMs, samplesPerSecond);
    }

private:
    std::unique_ptr<juce::MidiOutput> output;
};

class SystemMidiOutputDevices final : public MidiOutputDevices
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        return juce::MidiOutput::getAvailableDevices();
    }

    std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) override
    {
        if (auto output = juce::MidiOutput::openDevice (identifier))
            return std::make_unique<SystemMidiOutputPort> (std::move (output));

        return nullptr;
    }
};

class GatedMidiOutputDevices final : public MidiOutputDevices
{
public:
    GatedMidiOutputDevices (std::function<bool()> presentToUse, std::unique_ptr<MidiOutputDevices> innerToUse)
        : present (std::move (presentToUse)), inner (std::move (innerToUse))
    {
    }

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        return present() ? inner->getAvailableDevices() : juce::Array<juce::MidiDeviceInfo>();
    }

    std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) override
    {
        // The condition counts only at the moment of opening: a port handed out earlier stays open
        // and usable when present() turns false.
        return present() ? inner->openDevice (identifier) : nullptr;
    }

private:
    std::function<bool()> present;
    std::unique_ptr<MidiOutputDevices> inner;
};
} // namespace

std::unique_ptr<MidiOutputDevices> MidiOutputDevices::createSystemDevices()
{
    // The lambda defers the sequencer check to each later request, so building this object asks
    // nothing of the MIDI system.
    return whilePresent ([] { return MidiSequencer::isPresent(); }, std::make_unique<SystemMidiOutputDevices>());
}

std::unique_ptr<MidiOutputDevices> MidiOutputDevices::whilePresent (std::function<bool()> present,
                                                                    std::unique_ptr<MidiOutputDevices> inner)
{
    return std::make_unique<GatedMidiOutputDevices> (std::move (present), std::move (inner));
}
