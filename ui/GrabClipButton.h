#pragma once

#include "ui/IconTextButton.h"

/** The status bar's "Grab" button. A click saves the recent audio as a clip (the owner's click
    handler); dragging it at least 8 pixels asks for the clip files once and starts a file drag
    of them to other applications, and then the release is swallowed so no second clip is saved.
    Message thread only. */
class GrabClipButton final : public IconTextButton
{
public:
    GrabClipButton();
    ~GrabClipButton() override;

    /** Saves the clip and returns the written files; asked at most once per press. */
    std::function<juce::Array<juce::File>()> getFiles;

    /** Hands the paths to the desktop as an external file drag. Defaults to the framework's drag,
        with this button as its source (the X11 drag needs a window to start from); tests record
        the call instead. */
    std::function<void (const juce::StringArray& paths)> startExternalDrag;

    /** Pixels the pointer must move from the press before the press becomes a file drag. */
    static constexpr int dragDistance = 8;

    /** "Grab N s". */
    void updateCaption (int clipSeconds);

    bool isDragging() const noexcept { return dragging; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrabClipButton)
};
