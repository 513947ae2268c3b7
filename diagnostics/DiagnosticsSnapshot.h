#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

/** What a bug report's diagnostics are made of, gathered by the editor on the message thread at
    the moment the user presses Send. */
struct DiagnosticsSources final
{
    /** The processor whose wrapper and audio setup the base system information describes. */
    const juce::AudioProcessor* processor = nullptr;

    /** The name of the current layout preset; empty when none. */
    juce::String layoutName;

    int editorWidth = 0;
    int editorHeight = 0;

    /** The input-source selector: 0 MIDI, 1 audio, 2 plug-in, 3 MIDI file. */
    int sourceMode = 0;

    /** The hosted instrument's name, only while one is loaded. */
    std::optional<juce::String> hostedPlugin;

    /** The standalone application's device manager hook; null in the plug-in. */
    juce::AudioDeviceManager* (*deviceManagerHook)() = nullptr;

    /** The MIDI inputs in the order the system lists them. */
    juce::Array<juce::MidiDeviceInfo> midiInputs;

    /** Whether the program listens to the input with this identifier; null answers false. */
    std::function<bool (const juce::String& identifier)> isMidiInputListening;

    /** The crash history as a JSON array. */
    juce::var recentCrashes;
};

/** The diagnostics object of a bug report: the base system information (when there is a
    processor), then "layout", "editorSize", "sourceMode", "hostedPlugin" (while one is hosted),
    the audio device keys (standalone only), "midiInputs" (always, maybe empty) and
    "recentCrashes" (only when there are any). Message thread. */
juce::DynamicObject::Ptr makeDiagnosticsSnapshot (const DiagnosticsSources& sources);
