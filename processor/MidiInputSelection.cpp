/*
 * Decides for each present MIDI input whether the device manager enables it, silentInputs opens it
 * or it stays closed, and builds and answers the MIDI input and audio output menus. A user's
 * choice is handed to the processor, the input loses its settled mark, and reconcileMidiInputs
 * then moves the devices to match. settledMidiInputs keeps the enabling loop from deciding twice
 * on an input until it vanishes or is forgotten. Menu results come back through capture objects
 * that hold the list the menu was built from and a weak reference to the selection.
 */
#include "processor/MidiInputSelection.h"

#include "log/Log.h"
#include "processor/AudioOutputPin.h"
#include "processor/TonefoldProcessor.h"
#include "ui/MenuModel.h"

namespace
{
bool containsIdentifier (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier)
{
    for (const auto& device : devices)
        if (device.identifier == identifier)
            return true;

    return false;
}
} // namespace

MidiInputSelection::MidiInputSelection (TonefoldProcessor& processorToUse, AudioOutputPin& outputPinToUse)
    : MidiInputSelection (processorToUse, outputPinToUse, Devices())
{
}

// The three device pointers are owned here; the processor, the output pin and the silent inputs
// are borrowed and must outlive this object.
MidiInputSelection::MidiInputSelection (TonefoldProcessor& processorToUse, AudioOutputPin& outputPinToUse, Devices devices)
    : processor (processorToUse),
      outputPin (outputPinToUse),
      inputDevices (devices.inputs != nullptr ? std::move (devices.inputs) : MidiInputDevices::createSystemDevices()),
      outputDevices (devices.outputs != nullptr ? std::move (devices.outputs) : MidiOutputDevices::createSystemDevices()),
      deviceManager (devices.deviceManager != nullptr ? std::move (devices.deviceManager)
                                                      : StandaloneMidiDeviceManager::createFromHook()),
      silentInputs (devices.silentInputs != nullptr ? *devices.silentInputs : processorToUse.silentInputs)
{
}

MidiInputSelection::~MidiInputSelection()
{
    // Menus are shown asynchronously, so a capture may outlive this object; clearing the reference
    // makes it find a null owner.
    masterReference.clear();
}

//==============================================================================
bool MidiInputSelection::isListed (const juce::Array<juce::MidiDeviceInfo>& list, const juce::MidiDeviceInfo& input,
                                   const juce::Array<juce::MidiDeviceInfo>& available) const
{
    return TonefoldPrefs::isMidiInputListed (list, input.identifier, input.name, available);
}

bool MidiInputSelection::isSilenced (const juce::MidiDeviceInfo& input, const juce::Array<juce::MidiDeviceInfo>& available) const
{
    return isListed (processor.prefs.silentMidiInputs, input, available);
}

bool MidiInputSelection::isDisabled (const juce::MidiDeviceInfo& input, const juce::Array<juce::MidiDeviceInfo>& available) const
{
    return isListed (processor.prefs.disabledMidiInputs, input, available);
}

void MidiInputSelection::setOutputDevices (std::unique_ptr<MidiOutputDevices> devices)
{
    if (devices != nullptr)
        outputDevices = std::move (devices);
}

// Gives the name instead of the identifier because the feedback guard compares it with input
// names. It is empty when no output is chosen or the chosen one is absent, and the guard then
// holds nothing back.
juce::String MidiInputSelection::transmitPortName()
{
    const auto outputId = processor.hardwareMidiOutId.get();

    if (outputId.isEmpty())
        return {};

    for (const auto& output : outputDevices->getAvailableDevices())
        if (output.identifier == outputId)
            return output.name;

    return {};
}

void MidiInputSelection::releaseHeldNotes()
{
    processor.releaseAllNotesRequest.store (true, std::memory_order_release);
    processor.player.requestReleaseAll();
}

void MidiInputSelection::sourceStatusChanged()
{
    if (onSourceStatusChanged != nullptr)
        onSourceStatusChanged();
}

//==============================================================================
void MidiInputSelection::reconcileMidiInputs()
{
    // The order of steps matters: vanished inputs are forgotten, disabled and silenced ones are
    // closed, unsettled ones are decided on, and last the silent list is handed over. A silenced
    // input is thus told to leave the device manager before silentInputs is asked to take it, so
    // that the two do not both hold the port.
    auto& dm = *deviceManager;

    if (! dm.exists())
        return;

    const auto defaultOutput = dm.getDefaultMidiOutputIdentifier();

    if (defaultOutput.isNotEmpty())
    {
        logLine ("MIDI: clearing a default MIDI output ('" + defaultOutput
                 + "') -- Tonefold does not use one, and it forms a feedback loop through a loopback port");
        dm.setDefaultMidiOutputDevice ({});
    }

    const auto transmitName = transmitPortName();
    // One snapshot serves the whole pass; an input plugged in midway waits for the next one.
    const auto present = inputDevices->getAvailableDevices();

    // An unplugged input loses its mark, so it is decided on afresh when it returns. Counting down
    // keeps the remaining indexes valid after a removal.
    for (auto i = settledMidiInputs.size(); --i >= 0;)
        if (! containsIdentifier (present, settledMidiInputs[i]))
            settledMidiInputs.remove (i);

    for (auto i = autoEnabledMidiInputs.size(); --i >= 0;)
    {
        const auto identifier = autoEnabledMidiInputs[i];

        if (containsIdentifier (present, identifier))
            continue;

        dm.setMidiInputDeviceEnabled (identifier, false);
        logLine ("MIDI: input gone, released '" + identifier + "'");
        autoEnabledMidiInputs.remove (i);
    }

    // The framework re-opens inputs by itself when the device list changes; undo that for the ones
    // the user closed or moved to the silent inputs.
    for (const auto& input : present)
    {
        if (isDisabled (input, present) && dm.isMidiInputDeviceEnabled (input.identifier))
        {
            dm.setMidiInputDeviceEnabled (input.identifier, false);
            autoEnabledMidiInputs.removeString (input.identifier);
            logLine ("MIDI: re-asserting user-disabled input '" + input.identifier
                     + "' -- JUCE re-opened it on a device-list change");
        }
    }

    for (const auto& input : present)
    {
        // Runs for settled inputs too, since the settled mark only governs the enabling loop
        // below.
        if (isSilenced (input, present) && dm.isMidiInputDeviceEnabled (input.identifier))
        {
            dm.setMidiInputDeviceEnabled (input.identifier, false);
            autoEnabledMidiInputs.removeString (input.identifier);
            logLine ("MIDI: re-asserting silenced input '" + input.name
                     + "' out of the device manager -- JUCE re-opened it on a device-list change");
        }
    }

    bool enabledAny = false;

    for (const auto& input : present)
    {
        // An input switched off in the device manager after it was settled is therefore not
        // switched on again by each pass.
        if (settledMidiInputs.contains (input.identifier))
            continue;

        // Being left closed is a decision too. The mark is removed again when the user changes the
        // choice.
        if (isDisabled (input, present) || isSilenced (input, present))
        {
            settledMidiInputs.add (input.identifier);
            continue;
        }

        if (transmitName.isNotEmpty() && transmitName == input.name)
        {
            logLine ("MIDI: not auto-enabling '" + input.name + "' -- it is the port Tonefold transmits to (feedback loop guard)");
            settledMidiInputs.add (input.identifier);
            continue;
        }

        // An input that is already enabled is not opened again but is still recorded below, so it
        // is released when it disappears.
        if (! dm.isMidiInputDeviceEnabled (input.identifier))
            dm.setMidiInputDeviceEnabled (input.identifier, true);

        // The state is read back because opening can fail, for example while another program holds
        // the port.
        if (dm.isMidiInputDeviceEnabled (input.identifier))
        {
            settledMidiInputs.add (input.identifier);
            autoEnabledMidiInputs.addIfNotAlreadyThere (input.identifier);
            logLine ("MIDI: enabled input '" + input.name + "'");
        }
        else
        {
            // Left unsettled, so every later pass tries again.
            logLine ("MIDI: FAILED to open input '" + input.name + "' -- will retry");
        }

        // Set after a failure too, so the source status is refreshed on each pass that retries the
        // input.
        enabledAny = true;
    }

    juce::Array<juce::MidiDeviceInfo> wanted;

    // Disabled wins over silenced: an input on both lists is not handed over as wanted.
    for (const auto& input : present)
        if (isSilenced (input, present) && ! isDisabled (input, present))
            wanted.add (input);

    // Either branch notifies, so a pass sends at most one notification even when both kinds of
    // input changed.
    if (silentInputs.reconcile (wanted))
    {
        logLine ("MIDI: " + juce::String (silentInputs.getNumOpenInputs())
                 + " silenced input(s) open (visualised, never routed to the instrument)");
        sourceStatusChanged();
    }
    else if (enabledAny)
    {
        sourceStatusChanged();
    }
}

bool MidiInputSelection::isMidiInputListening (const juce::MidiDeviceInfo& input)
{
    if (! deviceManager->exists())
        return false;

    const auto available = inputDevices->getAvailableDevices();

    // Tested before silence, so an input on both lists counts as not listening.
    if (isDisabled (input, available))
        return false;

    // A silenced input is kept out of the device manager on purpose, so asking the manager would
    // wrongly report it as off.
    if (isSilenced (input, available))
        return true;

    return deviceManager->isMidiInputDeviceEnabled (input.identifier);
}

void MidiInputSelection::setMidiInputEnabled (const juce::String& identifier, bool enabled)
{
    if (! deviceManager->exists() || identifier.isEmpty())
        return;

    // If the input is not present, the identifier goes on with an empty name, so the choice can
    // still be made for an unplugged device.
    juce::MidiDeviceInfo input ({}, identifier);

    for (const auto& device : inputDevices->getAvailableDevices())
        if (device.identifier == identifier)
            input = device;

    // Comes before the pass, which decides from the stored choices.
    processor.setMidiInputDisabled (input, ! enabled);

    if (! enabled)
    {
        // Without this, unplugging the input later would make a pass release it and log it as
        // gone, though it was already closed.
        autoEnabledMidiInputs.removeString (identifier);
        deviceManager->setMidiInputDeviceEnabled (identifier, false);
    }

    // Decided afresh by the pass: an enabled input is then enabled unless it is silent or the
    // transmit port.
    settledMidiInputs.removeString (identifier);
    // Must follow the removal of the mark, as the pass skips settled inputs when enabling.
    reconcileMidiInputs();

    logLine ("MIDI: user " + juce::String (enabled ? "enabled" : "disabled") + " input '" + identifier + "'");
    sourceStatusChanged();
}

void MidiInputSelection::setMidiInputSilenced (const juce::MidiDeviceInfo& input, bool silent)
{
    processor.setMidiInputSilent (input, silent);

    // Otherwise an input made audible again would be skipped as settled and stay out of the device
    // manager.
    settledMidiInputs.removeString (input.identifier);

    // Notes that were sounding through this input would otherwise hang.
    if (silent)
        releaseHeldNotes();

    // Moves the input across: a silenced one leaves the device manager for the silent inputs, an
    // audible one is enabled again unless it is disabled or is the transmit port.
    reconcileMidiInputs();

    logLine ("MIDI: '" + input.name + "' is now "
             + (silent ? juce::String ("SILENT (visualised, not routed to the instrument)") : juce::String ("audible")));
    // Sent from here as well, because without a device manager the pass returns before it
    // notifies.
    sourceStatusChanged();
}

void MidiInputSelection::setMidiOutput (const juce::String& identifier)
{
    juce::String name;

    for (const auto& output : outputDevices->getAvailableDevices())
        if (output.identifier == identifier)
            name = output.name;

    // The port sent to until now was held back from automatic enabling as a feedback loop.
    forgetMidiInputsNamed (processor.hardwareMidiOut.getDeviceName());

    // Changed after the old port's name was used above. transmitPortName looks up this identifier,
    // so later passes guard against the new port.
    processor.hardwareMidiOutId = identifier;
    processor.hardwareMidiOutName = name;
    processor.hardwareMidiOut.openDevice (identifier, name);
}

void MidiInputSelection::forgetMidiInputsNamed (const juce::String& name)
{
    if (name.isEmpty())
        return;

    // The settled list holds identifiers, so the name is translated through the present inputs.
    // Several inputs may share the name, and each of them is forgotten. Absent ones need no work
    // here, as the next pass drops them itself.
    for (const auto& input : inputDevices->getAvailableDevices())
        if (input.name == name)
            for (auto i = settledMidiInputs.size(); --i >= 0;)
                if (settledMidiInputs[i] == input.identifier)
                    settledMidiInputs.remove (i);
}

void MidiInputSelection::handleResumeAfterGap (double gapMs)
{
    logLine ("Resumed after a " + juce::String (gapMs / 1000.0, 1)
             + " s gap (sleep or stall) -- releasing notes and re-reconciling devices");

    // A note-off sent during the gap may have been missed, which would leave its note sounding.
    releaseHeldNotes();

    outputPin.resetOpenAttempts();

    if (onDeviceWatchReset != nullptr)
        onDeviceWatchReset();

    // autoEnabledMidiInputs is kept on purpose: the next pass needs it to release inputs that
    // vanished during the gap. That pass is not run from here.
    settledMidiInputs.clear();
    silentInputs.closeAll();
}

//==============================================================================
MenuModel MidiInputSelection::buildMidiInputsMenu (const juce::Array<juce::MidiDeviceInfo>& inputs)
{
    MenuModel menu;
    const auto hasManager = deviceManager->exists();
    const auto available = inputDevices->getAvailableDevices();

    // The id carries the position: the third input gets 102 here and 202 in the submenu below. The
    // listening range ends at 199, which leaves room for 100 inputs.
    for (int i = 0; i < inputs.size(); ++i)
    {
        const auto& input = inputs.getReference (i);
        const auto text = isSilenced (input, available) ? input.name + juce::String::fromUTF8 ("  \xe2\x80\x94  silent") : input.name;
        menu.addItem (firstListenItemId + i, text, hasManager, isMidiInputListening (input));
    }

    if (inputs.isEmpty())
    {
        // This id lies below both input ranges, so the result handler ignores it.
        menu.addItem (noInputsItemId, "No MIDI inputs", false);
    }
    else if (hasManager)
    {
        MenuModel plays;

        for (int i = 0; i < inputs.size(); ++i)
        {
            const auto& input = inputs.getReference (i);
            // The tick depends on the silence list alone, so a disabled input that is not silenced
            // is ticked here too.
            plays.addItem (firstPlaysItemId + i, input.name, true, ! isSilenced (input, available));
        }

        menu.addSeparator();
        menu.addSubMenu ("Plays the instrument", plays);
    }

    return menu;
}

MenuModel MidiInputSelection::buildAudioDeviceMenu()
{
    MenuModel menu;
    auto* dm = outputPin.getDeviceManager();

    if (dm == nullptr)
    {
        menu.addItem (managedByHostItemId, "Audio device is managed by the host", false);
        return menu;
    }

    auto* type = dm->getCurrentDeviceTypeObject();

    // With no current driver there is nothing to list, and the menu stays empty.
    if (type == nullptr)
        return menu;

    // JUCE expects a scan before the names are asked for; the argument false in the calls below
    // selects outputs.
    type->scanForDevices();
    const auto names = type->getDeviceNames (false);
    const auto defaultIndex = type->getDefaultDeviceIndex (false);
    // An index outside the list gives an empty name, and the first item then reads just "System
    // default".
    const auto defaultName = juce::isPositiveAndBelow (defaultIndex, names.size()) ? names[defaultIndex] : juce::String();
    // The pin is a device name, and an empty one means the system default. A pinned device that is
    // absent leaves every item unticked.
    const auto& pin = processor.prefs.audioOutputDevicePin;

    menu.addItem (systemDefaultItemId,
                  defaultName.isEmpty() ? juce::String ("System default") : "System default (" + defaultName + ")",
                  true, pin.isEmpty());
    menu.addSeparator();

    for (int i = 0; i < names.size(); ++i)
        menu.addItem (firstOutputItemId + i, names[i], true, names[i] == pin);

    return menu;
}

bool MidiInputSelection::hasDeviceManager() const
{
    return deviceManager->exists();
}

juce::Array<juce::MidiDeviceInfo> MidiInputSelection::getAvailableMidiInputs() const
{
    return inputDevices->getAvailableDevices();
}

void MidiInputSelection::showMidiInputsMenu (juce::Component& anchor)
{
    const auto inputs = inputDevices->getAvailableDevices();
    // Takes the same list the menu is built from, so an id still points at the input the user saw
    // if ports come or go while the menu is open.
    const MidiInputMenuCapture capture (*this, inputs);
    showMenuAsync (buildMidiInputsMenu (inputs), anchor, [capture] (int id) { capture.handleResult (id); });
}

void MidiInputSelection::showAudioDeviceMenu (juce::Component& anchor)
{
    const auto menu = buildAudioDeviceMenu();
    // The names are read back from the finished menu instead of asking the driver again, which
    // might answer differently by then.
    const AudioDeviceMenuCapture capture (*this, listedOutputNames (menu));
    showMenuAsync (menu, anchor, [capture] (int id) { capture.handleResult (id); });
}

juce::StringArray MidiInputSelection::listedOutputNames (const MenuModel& audioDeviceMenu)
{
    juce::StringArray names;

    // The id limit leaves out the system default (99) and the notice shown under a host (1). The
    // name at index i therefore belongs to item 100 + i.
    for (const auto& item : audioDeviceMenu.getItems())
        if (item.isAction() && item.id >= firstOutputItemId)
            names.add (item.text);

    return names;
}

//==============================================================================
MidiInputSelection::MidiInputMenuCapture::MidiInputMenuCapture (MidiInputSelection& ownerToUse, juce::Array<juce::MidiDeviceInfo> inputsToUse)
    : owner (&ownerToUse), inputs (std::move (inputsToUse))
{
}

void MidiInputSelection::MidiInputMenuCapture::handleResult (int id) const
{
    auto* selection = owner.get();

    if (selection == nullptr || ! selection->deviceManager->exists())
        return;

    // With three inputs, 102 toggles listening for the third, while 201 fails this test and
    // toggles silence for the second below. The 0 of a dismissed menu matches neither branch.
    if (id >= firstListenItemId && id < firstPlaysItemId && juce::isPositiveAndBelow (id - firstListenItemId, inputs.size()))
    {
        const auto& input = inputs.getReference (id - firstListenItemId);
        // Toggles the state at the moment of the choice, not the tick drawn when the menu opened.
        // An input that failed to open counts as not listening, so choosing it tries again.
        selection->setMidiInputEnabled (input.identifier, ! selection->isMidiInputListening (input));
    }
    else if (id >= firstPlaysItemId && juce::isPositiveAndBelow (id - firstPlaysItemId, inputs.size()))
    {
        const auto& input = inputs.getReference (id - firstPlaysItemId);
        // Silence is likewise looked up anew, against the inputs present now.
        selection->setMidiInputSilenced (input, ! selection->isSilenced (input, selection->inputDevices->getAvailableDevices()));
    }
}

MidiInputSelection::AudioDeviceMenuCapture::AudioDeviceMenuCapture (MidiInputSelection& ownerToUse, juce::StringArray names)
    : owner (&ownerToUse), listedOutputNames (std::move (names))
{
}

void MidiInputSelection::AudioDeviceMenuCapture::handleResult (int id) const
{
    auto* selection = owner.get();

    if (selection == nullptr)
        return;

    // Handled before the driver checks below, as clearing the pin needs no device list.
    if (id == systemDefaultItemId)
    {
        selection->outputPin.setAudioOutputPin ({});
        return;
    }

    // Stops the 0 of a dismissed menu before it is turned into a list index.
    if (id < firstOutputItemId)
        return;

    // Asked again because the device manager or its driver may have changed since the menu was
    // built.
    auto* dm = selection->outputPin.getDeviceManager();

    if (dm == nullptr || dm->getCurrentDeviceTypeObject() == nullptr)
        return;

    // The name comes from the captured list, so a device unplugged in the meantime is still passed
    // on by name.
    if (juce::isPositiveAndBelow (id - firstOutputItemId, listedOutputNames.size()))
        selection->outputPin.setAudioOutputPin (listedOutputNames[id - firstOutputItemId]);
}
