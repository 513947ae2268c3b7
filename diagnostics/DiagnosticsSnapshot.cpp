/*
 * Gathers the state of the window, audio device and MIDI inputs into one object on top of
 * BugReporter's base system information. Values that do not apply are mostly left out as keys.
 * "midiInputs" and "recentCrashes" are the names BugReporter::trimToLimit looks for when it
 * shortens a report, so they must match there.
 */
#include "diagnostics/DiagnosticsSnapshot.h"

#include "diagnostics/BugReporter.h"

juce::DynamicObject::Ptr makeDiagnosticsSnapshot (const DiagnosticsSources& sources)
{
    auto snapshot = sources.processor != nullptr ? BugReporter::buildSystemInfo (*sources.processor)
                                                 : juce::DynamicObject::Ptr (new juce::DynamicObject());

    snapshot->setProperty ("layout", sources.layoutName);
    // Width first: 1100 by 740 becomes "1100x740".
    snapshot->setProperty ("editorSize", juce::String (sources.editorWidth) + "x" + juce::String (sources.editorHeight));
    snapshot->setProperty ("sourceMode", sources.sourceMode);

    if (sources.hostedPlugin.has_value())
        snapshot->setProperty ("hostedPlugin", *sources.hostedPlugin);

    if (sources.deviceManagerHook != nullptr)
    {
        // No hook or no manager leaves out the audio keys; a manager without an open device says
        // so instead.
        if (auto* manager = sources.deviceManagerHook())
        {
            if (auto* device = manager->getCurrentAudioDevice())
            {
                snapshot->setProperty ("audioDeviceType", device->getTypeName());
                snapshot->setProperty ("audioDevice", device->getName());
            }
            else
            {
                snapshot->setProperty ("audioDevice", "(none open)");
            }
        }
    }

    juce::Array<juce::var> inputs;

    for (const auto& input : sources.midiInputs)
    {
        juce::DynamicObject::Ptr entry (new juce::DynamicObject());
        entry->setProperty ("name", input.name);
        entry->setProperty ("listening", sources.isMidiInputListening != nullptr && sources.isMidiInputListening (input.identifier));
        inputs.add (juce::var (entry.get()));
    }

    // Set even when empty, which tells "no inputs" apart from "not recorded".
    snapshot->setProperty ("midiInputs", inputs);

    if (auto* crashes = sources.recentCrashes.getArray(); crashes != nullptr && ! crashes->isEmpty())
        snapshot->setProperty ("recentCrashes", sources.recentCrashes);

    return snapshot;
}
