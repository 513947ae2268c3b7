#pragma once

#include "support/VirtualDisplay.h"

#include <JuceHeader.h>
#include <benchmark/benchmark.h>

namespace benchsupport
{
/** Readies the framework for a benchmark that puts the editor in a window; false (and the
    benchmark skipped) without a display. One for the whole run, never torn down: the window
    system's connection must not be closed and opened again between the benchmark's repeated
    calls, nor closed during static teardown after the framework's singletons are gone. */
inline bool windowsAvailable (benchmark::State& state)
{
    static const auto displayReady = tonefold::test::prepareVirtualDisplayForWindows();
    static auto* const gui = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (gui);

    if (! displayReady || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        state.SkipWithError ("needs a display: run it under xvfb-run");
        return false;
    }

    return true;
}

/** A new empty folder for the processor's files. */
inline juce::File freshFolder (const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, {}, false);
    folder.createDirectory();
    return folder;
}
} // namespace benchsupport
