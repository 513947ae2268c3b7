/*
 * Lists and opens the system's MIDI inputs through JUCE, behind a condition checked at each
 * request. createSystemDevices puts the JUCE-backed list inside whilePresent, so a request meets
 * the condition first and reaches JUCE only when it holds. An opened device comes back wrapped in
 * a port that owns it; from then on the port talks to the device directly, without the condition.
 */
#include "instruments/MidiInputDevices.h"

#include "instruments/MidiSequencer.h"

namespace
{
class SystemMidiInputPort final : public MidiInputPort
{
public:
    explicit SystemMidiInputPort (std::unique_ptr<juce::MidiInput> inputToUse)
        : input (std::move (inputToUse))
    {
    }

    ~SystemMidiInputPort() override
    {
        // Runs before the member is destroyed, so delivery ends while the device still exists. The
        // pointer must not be null here; openDevice wraps only a device that did open.
        input->stop();
    }

    juce::String getIdentifier() const override { return input->getIdentifier(); }
    juce::String getName() const override       { return input->getName(); }
    void start() override                       { input->start(); }
    void stop() override                        { input->stop(); }

private:
    std::unique_ptr<juce::MidiInput> input;
};

class SystemMidiInputDevices final : public MidiInputDevices
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        return juce::MidiInput::getAvailableDevices();
    }

    std::unique_ptr<MidiInputPort> openDevice (const juce::String& identifier, juce::MidiInputCallback* callback) override
    {
        if (auto input = juce::MidiInput::openDevice (identifier, callback))
            return std::make_unique<SystemMidiInputPort> (std::move (input));

        return nullptr;
    }
};

class GatedMidiInputDevices final : public MidiInputDevices
{
public:
    GatedMidiInputDevices (std::function<bool()> presentToUse, std::unique_ptr<MidiInputDevices> innerToUse)
        : present (std::move (presentToUse)), inner (std::move (innerToUse))
    {
    }

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        // Asked afresh on each call and never cached, so the list can be empty at one call and
        // filled at the next. An empty std::function would throw here.
        return present() ? inner->getAvailableDevices() : juce::Array<juce::MidiDeviceInfo>();
    }

    std::unique_ptr<MidiInputPort> openDevice (const juce::String& identifier, juce::MidiInputCallback* callback) override
    {
        return present() ? inner->openDevice (identifier, callback) : nullptr;
    }

private:
    std::function<bool()> present;
    std::unique_ptr<MidiInputDevices> inner;
};
} // namespace

std::unique_ptr<MidiInputDevices> MidiInputDevices::createSystemDevices()
{
    return whilePresent ([] { return MidiSequencer::isPresent(); }, std::make_unique<SystemMidiInputDevices>());
}

std::unique_ptr<MidiInputDevices> MidiInputDevices::whilePresent (std::function<bool()> present,
                                                                  std::unique_ptr<MidiInputDevices> inner)
{
    return std::make_unique<GatedMidiInputDevices> (std::move (present), std::move (inner));
}
