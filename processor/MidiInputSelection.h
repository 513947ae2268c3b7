#pragma once

#include "instruments/MidiInputDevices.h"
#include "instruments/MidiOutputDevices.h"
#include "processor/StandaloneMidiDeviceManager.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class AudioOutputPin;
class TonefoldProcessor;
class MenuModel;   // ui/MenuModel.h; declared only, as that header opens the framework's namespace
class SilentMidiInputs;

/** Which hardware MIDI inputs feed the standalone application. Every present input is listening
    and audible (enabled in the standalone device manager), silent (opened apart by the processor's
    silent inputs: shown, never played), disabled by the user, or refused because it is the port the
    program transmits to. New inputs are enabled unless one of the others applies; the user's choices
    persist by name and identifier in the preferences. A reconciliation pass, run about once a second
    and after every user change, brings the device manager back in line when the framework or the
    system changed the device list behind the program's back.

    It also builds the MIDI inputs menu and the audio output device menu as data and shows them.

    The editor owns one (after the AudioOutputPin it is given) and assigns the callbacks. Message
    thread only. In the plug-in (no standalone device manager) the device work is skipped; the
    silence list still changes. */
class MidiInputSelection final
{
public:
    /** Where the selection reaches devices; the empty members take the program's own. */
    struct Devices
    {
        std::unique_ptr<MidiInputDevices> inputs;                       // the system's MIDI inputs
        std::unique_ptr<MidiOutputDevices> outputs;                     // the system's MIDI outputs
        std::unique_ptr<StandaloneMidiDeviceManager> deviceManager;     // through the standalone hook
        SilentMidiInputs* silentInputs = nullptr;                       // the processor's
    };

    /** Menu item ids. */
    enum MenuIds
    {
        noInputsItemId = 1,
        managedByHostItemId = 1,
        systemDefaultItemId = 99,
        firstOutputItemId = 100,
        firstListenItemId = 100,
        firstPlaysItemId = 200
    };

    MidiInputSelection (TonefoldProcessor& processor, AudioOutputPin& outputPin);
    MidiInputSelection (TonefoldProcessor& processor, AudioOutputPin& outputPin, Devices devices);
    ~MidiInputSelection();

    /** The MIDI outputs ports are named from; replaceable (tests). A null replacement is ignored. */
    MidiOutputDevices& getOutputDevices() const noexcept { return *outputDevices; }
    void setOutputDevices (std::unique_ptr<MidiOutputDevices> devices);

    /** The reconciliation pass; nothing without the standalone device manager. */
    void reconcileMidiInputs();

    /** False without the device manager and for a user-disabled input; true for a silenced one;
        otherwise whether the device manager has it enabled. */
    bool isMidiInputListening (const juce::MidiDeviceInfo& input);

    /** True while the standalone device manager exists (never in the plug-in). */
    bool hasDeviceManager() const;

    /** The system's MIDI inputs at this moment. */
    juce::Array<juce::MidiDeviceInfo> getAvailableMidiInputs() const;

    /** The user turns listening on or off. */
    void setMidiInputEnabled (const juce::String& identifier, bool enabled);

    /** The user makes an input silent or audible. */
    void setMidiInputSilenced (const juce::MidiDeviceInfo& input, bool silent);

    /** The user chose the hardware MIDI output (empty: none). The port sent to until now loses its
        feedback-loop hold (forgetMidiInputsNamed), the choice is stored with the name a present
        output of that identifier carries (empty when none does) and the port is opened or
        switched. The choice travels in the processor state; nothing is saved here. */
    void setMidiOutput (const juce::String& identifier);

    /** Every present input of that name leaves the inputs the pass has decided on, so the next
        pass considers it afresh. Nothing for an empty name. */
    void forgetMidiInputsNamed (const juce::String& name);

    /** After a gap of gapMs between two frames (sleep, hibernation, a stall): releases held notes,
        resets the device watch and lets the next pass decide every input afresh. */
    void handleResumeAfterGap (double gapMs);

    /** The MIDI inputs menu for these inputs. */
    MenuModel buildMidiInputsMenu (const juce::Array<juce::MidiDeviceInfo>& inputs);

    /** The audio output device menu (rescans the current driver's devices). */
    MenuModel buildAudioDeviceMenu();

    /** Build the menu and show it below anchor; the result is handled once it closes, while both
        this object and anchor still exist. */
    void showMidiInputsMenu (juce::Component& anchor);
    void showAudioDeviceMenu (juce::Component& anchor);

    /** A MIDI inputs menu's result handler: the inputs the menu was built from and a token that is
        cleared when the selection is destroyed. Copies share the token. */
    class MidiInputMenuCapture final
    {
    public:
        MidiInputMenuCapture (MidiInputSelection& owner, juce::Array<juce::MidiDeviceInfo> inputs);

        /** id: the chosen item, 0 when the menu was dismissed. */
        void handleResult (int id) const;

    private:
        juce::WeakReference<MidiInputSelection> owner;
        juce::Array<juce::MidiDeviceInfo> inputs;
    };

    /** An audio device menu's result handler: item 100 + i pins the i-th of the output names the
        menu listed, so a device list that changed while the menu was open cannot swap the choice. */
    class AudioDeviceMenuCapture final
    {
    public:
        AudioDeviceMenuCapture (MidiInputSelection& owner, juce::StringArray listedOutputNames);

        void handleResult (int id) const;

    private:
        juce::WeakReference<MidiInputSelection> owner;
        juce::StringArray listedOutputNames;
    };

    /** The output device names an audio device menu lists, in item order. */
    static juce::StringArray listedOutputNames (const MenuModel& audioDeviceMenu);

    /** Inputs decided on by the pass, and those the pass itself enabled; identifiers, in order. */
    const juce::StringArray& getSettledMidiInputs() const noexcept        { return settledMidiInputs; }
    const juce::StringArray& getAutoEnabledMidiInputs() const noexcept    { return autoEnabledMidiInputs; }

    /** The editor refreshes its source status. */
    std::function<void()> onSourceStatusChanged;

    /** The editor restarts its frame counters (output check, reconciliation, audio watchdog). */
    std::function<void()> onDeviceWatchReset;

private:
    bool isListed (const juce::Array<juce::MidiDeviceInfo>& list, const juce::MidiDeviceInfo& input,
                   const juce::Array<juce::MidiDeviceInfo>& available) const;
    bool isSilenced (const juce::MidiDeviceInfo& input, const juce::Array<juce::MidiDeviceInfo>& available) const;
    bool isDisabled (const juce::MidiDeviceInfo& input, const juce::Array<juce::MidiDeviceInfo>& available) const;
    juce::String transmitPortName();
    void releaseHeldNotes();
    void sourceStatusChanged();

    TonefoldProcessor& processor;
    AudioOutputPin& outputPin;
    std::unique_ptr<MidiInputDevices> inputDevices;
    std::unique_ptr<MidiOutputDevices> outputDevices;
    std::unique_ptr<StandaloneMidiDeviceManager> deviceManager;
    SilentMidiInputs& silentInputs;

    juce::StringArray settledMidiInputs;
    juce::StringArray autoEnabledMidiInputs;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiInputSelection)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInputSelection)
};
