#pragma once

#include <JuceHeader.h>

/** A row of mutually exclusive text segments, in place of radio groups and small combo boxes. */
class SegmentedControl final : public juce::Component
{
public:
    SegmentedControl() = default;

    std::function<void (int)> onChange;

    void addItem (const juce::String& text);

    /** Clamps into the segments; stores, repaints and (when notify) reports only a change. */
    void setSelectedIndex (int index, bool notify);
    int getSelectedIndex() const noexcept       { return selected; }
    int getNumItems() const noexcept            { return items.size(); }

    void setFieldStyle (bool monoCaptions);
    void setJoined();
    void setAccentSelection();

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::StringArray items;
    int selected = 0;
    bool fieldStyle = false;
    bool mono = false;
    bool joined = false;
    bool accentSelection = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentedControl)
};
