#pragma once

#include <juce_core/juce_core.h>

/** Tells whether the program's last run ended without closing properly. Made at the start of a run,
    it looks for markers that earlier runs left in the folder and puts down its own, which it holds
    locked while it lives; destroying it, at the clean end of the run, removes the marker. A marker
    nobody holds locked was left by a run that never reached that end (a crash, a kill, a power
    cut): it is counted and removed. One still locked belongs to another instance that is running,
    and is left alone. */
class RunMarker final
{
public:
    explicit RunMarker (const juce::File& folder);
    ~RunMarker();

    /** An earlier run left its marker behind. */
    bool lastRunEndedUnexpectedly() const noexcept   { return unexpectedEnd; }

    /** This run's marker file. */
    const juce::File& getFile() const noexcept       { return file; }

private:
    juce::File file;
    int descriptor = -1;
    bool unexpectedEnd = false;

    JUCE_DECLARE_NON_COPYABLE (RunMarker)
};
