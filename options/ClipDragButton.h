#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

/** The Audio recording page's clip button. A click asks for the clip files and hands them to
    onClicked; a press dragged more than 7 px asks for them instead and drags the files that exist
    into another application. Files are asked for again at each use; the button keeps none.
    Message thread only. */
class ClipDragButton final : public juce::Component
{
public:
    ClipDragButton();
    ~ClipDragButton() override;

    juce::String caption;

    /** Writes the clip and returns its files. */
    std::function<juce::Array<juce::File>()> getFiles;

    std::function<void (juce::Array<juce::File> files)> onClicked;

    /** Starts the drag of full paths to other applications. Defaults to the framework's external
        file drag (the receiver copies, nothing is moved); tests record the paths instead. */
    std::function<void (const juce::StringArray& paths)> startExternalDrag;

    bool hovered = false;
    bool dragStarted = false;

    /** Pixels, after rounding, that a press must travel beyond to become a drag. */
    static constexpr int dragThreshold = 7;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipDragButton)
};

/** A button captioned "Grab last 15s", with no callbacks. */
std::unique_ptr<ClipDragButton> createClipDragButton();
