#pragma once

#include "options/AudioSourceRow.h"

#include <array>
#include <functional>

/** One row of the meter-source list: an on/off box, the source's name, a mono box, four record
    track boxes and a gain slider. Clicks are reported on release, never after a drag. Message
    thread only. */
class SourceRowComponent final : public juce::Component
{
public:
    SourceRowComponent();
    ~SourceRowComponent() override;

    AudioSourceRow row;
    juce::Slider gainSlider;

    std::function<void()> onToggle;
    std::function<void (float gain)> onGain;
    std::function<void (int track)> onTrackToggled;   ///< 0..3
    std::function<void (bool mono)> onMonoToggled;

    // Laid out by resized().
    juce::Rectangle<int> checkBoxArea, labelArea, monoBoxArea;
    std::array<juce::Rectangle<int>, 4> trackBoxAreas;

    /** The source's name as the row paints it, in row pixels: on one line centred in labelArea
        when it fits there, else wrapped at its word breaks onto as many lines as it takes, the
        block centred in labelArea; never cut. */
    juce::GlyphArrangement labelGlyphs() const;

    /** The text of the label: the name, marked when the source is unavailable. */
    juce::String labelText() const;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr float unityGain = 1.0f;
    static constexpr double maxGain = 1.5;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceRowComponent)
};
