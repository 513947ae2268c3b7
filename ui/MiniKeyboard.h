#pragma once

#include <JuceHeader.h>

#include <set>

/** A small piano keyboard that shows a set of notes (chord labels and definition rows). */
class MiniKeyboard final : public juce::Component
{
public:
    MiniKeyboard() = default;

    /** Negative values are ignored and duplicates merge; repaints only when the set changed. */
    void setNotes (const juce::Array<int>& newNotes);
    void clearNotes();
    const std::set<int>& getNotes() const noexcept   { return notes; }

    /** 0 chooses the count from the highest note shown. */
    void setOctaveCount (int newOctaves);
    int getOctaveCount() const;

    void paint (juce::Graphics&) override;

private:
    std::set<int> notes;
    int octaves = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MiniKeyboard)
};
