/*
 * Keeps the open output device in line with the preferences. The centre is applyAudioOutputPin: it
 * settles the driver first, picks a target from that driver's outputs, then either records how the
 * settled device runs or opens the target. The two setters write the preferences before they call
 * it, so the same path serves a user's choice and a repeated check. Counters that outlive a call
 * limit the retries. Every access to the device manager goes through getDeviceManager, and a null
 * answer ends or shortens the operation.
 */
#include "processor/AudioOutputPin.h"

#include "log/Log.h"
#include "processor/TonefoldProcessor.h"
#include "processor/StandaloneHooks.h"

namespace
{
bool listsOutput (juce::AudioIODeviceType* type, const juce::String& name)
{
    // The false asks for output names; the list is the one from the driver's last scan.
    return type != nullptr && type->getDeviceNames (false).contains (name);
}
} // namespace

AudioOutputPin::Standalone AudioOutputPin::Standalone::fromHooks()
{
    Standalone standalone;
    standalone.deviceManager = [] { return standaloneDeviceManager(); };

    // Without a hook the function stays empty, which saveStandaloneAudioState takes as its sign to
    // return before it serialises anything.
    if (saveStandaloneStateHook != nullptr)
        standalone.saveState = [] { saveStandaloneStateHook(); };

    return standalone;
}

AudioOutputPin::AudioOutputPin (TonefoldProcessor& processorToUse, Standalone standaloneToUse)
    : processor (processorToUse), standalone (std::move (standaloneToUse))
{
}

juce::AudioDeviceManager* AudioOutputPin::getDeviceManager() const
{
    // A manager in the middle of a reopen is left alone, whoever asks.
    if (deviceReopener.isBusy() || isStandaloneDeviceReopening())
        return nullptr;

    return standalone.deviceManager != nullptr ? standalone.deviceManager() : nullptr;
}

bool AudioOutputPin::reopenAudioDevice()
{
    auto* manager = getDeviceManager();

    if (manager == nullptr)
        return false;

    // The wrapper looks up onAudioDeviceReopened when the reopen ends, so a callback replaced or
    // cleared in the meantime is respected.
    deviceReopener.onFinished = [this]
    {
        if (onAudioDeviceReopened != nullptr)
            onAudioDeviceReopened();
    };

    return deviceReopener.reopen (*manager);
}

void AudioOutputPin::sourceStatusChanged()
{
    if (onSourceStatusChanged != nullptr)
        onSourceStatusChanged();
}

void AudioOutputPin::audioOutputDeviceNameChanged (const juce::String& name)
{
    if (onAudioOutputDeviceNameChanged != nullptr)
        onAudioOutputDeviceNameChanged (name);
}

// Returns the pin when it is listed, otherwise the driver's default, otherwise the first name.
// With outputs A and B, no pin and default index 1 the answer is B; with index -1, or no manager,
// it is A. An empty list gives an empty target, which callers treat as nothing to open.
juce::String AudioOutputPin::pickOutputTarget (const juce::StringArray& names)
{
    if (names.isEmpty())
        return {};

    // The default index is looked up only when the pin is not found; a pick after a rescan that
    // finds the pin must not log the index of an earlier pick.
    defaultIndexForLog = -1;
    const auto& pin = processor.prefs.audioOutputDevicePin;

    if (pin.isNotEmpty() && names.contains (pin))
        return pin;

    auto* dm = getDeviceManager();
    auto* type = dm != nullptr ? dm->getCurrentDeviceTypeObject() : nullptr;
    defaultIndexForLog = type != nullptr ? type->getDefaultDeviceIndex (false) : -1;

    return juce::isPositiveAndBelow (defaultIndexForLog, names.size()) ? names[defaultIndexForLog] : names[0];
}

bool AudioOutputPin::needsOutputApply (const juce::String& target, const juce::AudioDeviceManager::AudioDeviceSetup& setup,
                                       bool rateAndBufferChange, bool deviceOpen) const
{
    // A named input device is reason enough to apply again, because the setup written by
    // applyAudioOutputPin has no input.
    return target.isNotEmpty()
        && (rateAndBufferChange || setup.inputDeviceName.isNotEmpty() || target != setup.outputDeviceName || ! deviceOpen);
}

bool AudioOutputPin::applyPinnedDriver()
{
    auto* dm = getDeviceManager();

    if (dm == nullptr)
        return false;

    auto* current = dm->getCurrentDeviceTypeObject();

    if (current == nullptr)
        return false;

    auto& prefs = processor.prefs;
    const auto& pin = prefs.audioOutputDevicePin;
    const auto currentName = current->getTypeName();

    // There is nothing to switch when the driver already matches, or when neither a driver nor a
    // pin is set. Either case gives back the full budget of switches.
    if ((prefs.audioOutputDeviceType.isNotEmpty() && prefs.audioOutputDeviceType == currentName)
        || (prefs.audioOutputDeviceType.isEmpty() && pin.isEmpty()))
    {
        outputDriverSwitches = 0;
        return false;
    }

    const auto& types = dm->getAvailableDeviceTypes();

    if (prefs.audioOutputDeviceType.isEmpty())
    {
        // A pin saved by name only: it belongs to the driver that lists it, the current one first.
        juce::AudioIODeviceType* owner = listsOutput (current, pin) ? current : nullptr;

        for (auto* type : types)
        {
            if (owner != nullptr)
                break;

            if (listsOutput (type, pin))
                owner = type;
        }

        // No driver lists the pin at the moment, so nothing is recorded and a later call can
        // search again.
        if (owner == nullptr)
            return false;

        prefs.audioOutputDeviceType = owner->getTypeName();
        processor.savePrefs();
        logLine ("Audio output: pin '" + pin + "' belongs to driver " + prefs.audioOutputDeviceType
                 + " (recorded; it was saved by name only)");

        if (owner == current)
            return false;
    }

    juce::AudioIODeviceType* pinned = nullptr;

    for (auto* type : types)
        if (type->getTypeName() == prefs.audioOutputDeviceType)
            pinned = type;

    // A missing driver, or one that does not list the pin, is not switched to: the current driver
    // stays and pickOutputTarget falls back on its outputs. With an empty pin the driver's
    // presence is enough.
    if (pinned == nullptr || ! (pin.isEmpty() || listsOutput (pinned, pin)))
        return false;

    // The count runs 0, 1, 2 and the fourth switch is refused. This stops an endless back and
    // forth when the driver does not stay where it was put.
    if (outputDriverSwitches >= maxDriverSwitches)
        return false;

    ++outputDriverSwitches;
    logLine ("Audio output: driver " + currentName + " -> " + prefs.audioOutputDeviceType + " (pinned)");
    dm->setCurrentAudioDeviceType (prefs.audioOutputDeviceType, true);
    return true;
}

bool AudioOutputPin::applyAudioOutputPin()
{
    auto* dm = getDeviceManager();

    if (dm == nullptr || dm->getCurrentDeviceTypeObject() == nullptr)
        return false;

    auto& prefs = processor.prefs;

    // Runs before the driver step so that the current driver is recorded with the device. The flag
    // stays set while no output name is known, and a later call then adopts.
    if (prefs.adoptAudioOutputPin)
    {
        const auto device = dm->getAudioDeviceSetup().outputDeviceName;

        if (device.isNotEmpty())
        {
            prefs.adoptAudioOutputPin = false;
            prefs.audioOutputDevicePin = device;
            prefs.audioOutputDeviceType = dm->getCurrentDeviceTypeObject()->getTypeName();
            processor.savePrefs();
            logLine ("Audio output: adopted '" + device + "' as the pin (upgrade from a build with no pin; "
                     "following the system default here would have moved the user).");
        }
    }

    // An open device clears the count, so the limit applies to failures in a row.
    if (dm->getCurrentAudioDevice() != nullptr)
        outputOpenAttempts = 0;

    // The driver step may change the current type, so the type, setup and open device are fetched
    // only after it.
    const auto switched = applyPinnedDriver();
    auto* type = dm->getCurrentDeviceTypeObject();

    if (type == nullptr)
        return switched;

    auto names = type->getDeviceNames (false);
    const auto& pin = prefs.audioOutputDevicePin;

    // A driver that is not told about new devices (ALSA) lists a re-plugged device only after a
    // scan; without one here an absent pin would never be taken back while the default plays.
    if (pin.isNotEmpty() && ! names.contains (pin))
    {
        type->scanForDevices();
        names = type->getDeviceNames (false);
    }

    auto target = pickOutputTarget (names);

    if (target.isEmpty())
        return false;

    auto setup = dm->getAudioDeviceSetup();
    const auto previous = setup.outputDeviceName.isEmpty() ? juce::String ("(none)") : setup.outputDeviceName;

    // The saved rate and buffer are restored only right after a driver switch; at other times a
    // different rate is left alone and recorded below. With 48000 and 256 saved and a setup of
    // 44100 and 512 after the switch, both are put back. A saved zero means no value and leaves
    // that field as it is.
    const auto rateAndBufferChange = switched
                                  && ((prefs.audioOutputRate > 0.0 && prefs.audioOutputRate != setup.sampleRate)
                                      || (prefs.audioOutputBuffer > 0 && prefs.audioOutputBuffer != setup.bufferSize));

    if (rateAndBufferChange)
    {
        if (prefs.audioOutputRate > 0.0)
            setup.sampleRate = prefs.audioOutputRate;

        if (prefs.audioOutputBuffer > 0)
            setup.bufferSize = prefs.audioOutputBuffer;
    }

    auto* open = dm->getCurrentAudioDevice();

    if (! rateAndBufferChange && setup.inputDeviceName.isEmpty() && setup.outputDeviceName == target && open != nullptr)
    {
        // Where the user wants it: remember how it runs, for the next time the driver is switched.
        if (prefs.audioOutputDeviceType.isEmpty() || prefs.audioOutputDeviceType == type->getTypeName())
        {
            const auto rate = open->getCurrentSampleRate();
            const auto buffer = open->getCurrentBufferSizeSamples();

            // Writes the preferences only on a difference, since this branch is reached on each
            // check while the output is settled.
            if (rate != prefs.audioOutputRate || buffer != prefs.audioOutputBuffer)
            {
                prefs.audioOutputRate = rate;
                prefs.audioOutputBuffer = buffer;
                processor.savePrefs();
            }
        }

        return false;
    }

    // Stops before the rescan when no device is open, the attempts are used up and the target is
    // the one that failed.
    if (! (open != nullptr || outputOpenAttempts < maxOpenAttempts || target != lastOutputTarget))
        return false;

    // The scan can change the list, so the target is picked again and the need to apply is judged
    // afresh.
    type->scanForDevices();
    names = type->getDeviceNames (false);
    target = pickOutputTarget (names);

    if (! needsOutputApply (target, setup, rateAndBufferChange, open != nullptr))
        return false;

    // A new target gets its own budget, and the reset must come before the limit is tested: after
    // five failures on A, a change to B starts at 0 and goes on to attempt 1.
    if (target != lastOutputTarget)
    {
        lastOutputTarget = target;
        outputOpenAttempts = 0;
    }

    // Only openings from a closed state are counted; moving away from a device that is open is not
    // limited.
    if (open == nullptr)
    {
        if (outputOpenAttempts >= maxOpenAttempts)
            return false;

        ++outputOpenAttempts;
    }

    // Clearing the name, the channels and the default flag together keeps the manager from opening
    // an input. Default output channels replace the channel mask of the previous device.
    setup.inputDeviceName = {};
    setup.inputChannels.clear();
    setup.useDefaultInputChannels = false;
    setup.outputDeviceName = target;
    setup.useDefaultOutputChannels = true;

    // The true marks this as a chosen setup, which the manager then includes in createStateXml,
    // the text saveStandaloneAudioState compares.
    const auto error = dm->setAudioDeviceSetup (setup, true);

    logLine ("Audio output: " + previous + " -> " + target + " ("
             + (target == prefs.audioOutputDevicePin ? "pinned" : "system default")
             + ", di=" + juce::String (defaultIndexForLog) + ", " + juce::String (names.size()) + " outputs)");

    if (error.isNotEmpty())
        logLine ("Audio output: FAILED to open \"" + target + "\": " + error);

    // Also true after a failed open: the result says that an attempt was made, not that a device
    // is running.
    return true;
}

void AudioOutputPin::setAudioOutputPin (const juce::String& name)
{
    auto& prefs = processor.prefs;
    prefs.audioOutputDevicePin = name;

    // Ties the choice to the driver in use, so applyPinnedDriver finds a match and does not switch
    // away. Without a manager the earlier driver type stays.
    if (auto* dm = getDeviceManager())
        if (auto* type = dm->getCurrentDeviceTypeObject())
            prefs.audioOutputDeviceType = type->getTypeName();

    processor.savePrefs();
    // A deliberate choice gets all its attempts, even for a device that has just used them up.
    outputOpenAttempts = 0;

    applyAudioOutputPin();
    audioOutputDeviceNameChanged (name);
    sourceStatusChanged();
}

void AudioOutputPin::setAudioOutputDriver (const juce::String& typeName)
{
    auto* dm = getDeviceManager();

    if (dm == nullptr)
        return;

    juce::AudioIODeviceType* chosen = nullptr;

    for (auto* type : dm->getAvailableDeviceTypes())
        if (type->getTypeName() == typeName)
            chosen = type;

    if (chosen == nullptr)
        return;

    auto& prefs = processor.prefs;

    // The pin survives when the new driver lists the same name. Otherwise it is cleared, since
    // applyPinnedDriver would not return to a driver that lacks it.
    if (prefs.audioOutputDevicePin.isNotEmpty() && ! listsOutput (chosen, prefs.audioOutputDevicePin))
        prefs.audioOutputDevicePin.clear();

    // Recorded before the switch so that applyAudioOutputPin sees a matching driver and keeps it.
    prefs.audioOutputDeviceType = typeName;
    processor.savePrefs();
    outputOpenAttempts = 0;
    outputDriverSwitches = 0;

    logLine ("Audio output: driver -> " + typeName + " (chosen)");
    dm->setCurrentAudioDeviceType (typeName, true);

    applyAudioOutputPin();
    audioOutputDeviceNameChanged (prefs.audioOutputDevicePin);
    sourceStatusChanged();
}

void AudioOutputPin::logAudioOutputStatus()
{
    auto* dm = getDeviceManager();

    if (dm == nullptr)
        return;

    juce::String line ("Audio output: ");

    if (auto* device = dm->getCurrentAudioDevice())
        line << device->getName() << " @ " << juce::String (device->getCurrentSampleRate()) << " Hz, "
             << device->getCurrentBufferSizeSamples() << " samples";
    else
        line << "(no device open)";

    const auto& pin = processor.prefs.audioOutputDevicePin;
    line << (pin.isNotEmpty() ? " [pinned: " + pin + "]" : juce::String (" [following the system default]"));
    logLine (line);
}

void AudioOutputPin::saveStandaloneAudioState()
{
    if (standalone.saveState == nullptr)
        return;

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    juce::String setupText;

    if (auto* dm = getDeviceManager())
        if (auto xml = dm->createStateXml())
            setupText = xml->toString();

    // Compared before the move below empties the new state. On the first call the remembered block
    // is empty, so a processor with any state counts as changed.
    const auto changed = state != savedStateBlock || setupText != savedDeviceSetupText;
    savedStateBlock = std::move (state);
    savedDeviceSetupText = setupText;

    if (changed)
        standalone.saveState();
}

void AudioOutputPin::resetOpenAttempts()
{
    outputOpenAttempts = 0;
    // With no last target, the next non-empty one counts as new and passes the check that comes
    // before the rescan.
    lastOutputTarget.clear();
}
