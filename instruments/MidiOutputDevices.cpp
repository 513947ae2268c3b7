#include "instruments/MidiOutputDevices.h"

namespace
{
class SystemMidiOutputPort final : public MidiOutputPort
{
public:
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
} // namespace

std::unique_ptr<MidiOutputDevices> MidiOutputDevices::createSystemDevices()
{
    return std::make_unique<SystemMidiOutputDevices>();
}
