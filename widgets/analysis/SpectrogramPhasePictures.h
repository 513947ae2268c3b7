#pragma once

#include <JuceHeader.h>

#include <array>
#include <optional>

class PixelAnchor;

/** Pictures of a spectrogram's ring image at physical pixels, for display scales where the
    framework's resampling of the ring every frame costs several milliseconds and cannot be kept
    exactly (1.25, 1.5, 1.75, 3 ...: a whole number of quarter pixels per logical pixel).

    The ring is shown oldest first in two parts whose time positions move by one column a frame,
    so at such a scale each part starts a fraction of a pixel further on every frame. Each
    picture holds the whole ring in ring order, resampled by the framework for one such fraction
    (its phase), so both parts are copied from pictures at whole pixels; a picture redraws only
    the columns written since it was last shown. The pixels only partly covered by a part (the
    widget's edges and where the parts meet) and the clip's last column, where the framework's
    own rules decide the coverage, are drawn through the framework. The framework places
    resampled pixels along a row from where its span starts, so the copied pixels may differ
    from a whole-frame drawing by a level or two.

    Message thread only. */
class SpectrogramPhasePictures final
{
public:
    /** Draws the ring through the framework: oldest first (from writePos on, then the part
        before it), or each part at its own time positions (inRingOrder). */
    static void drawRing (juce::Graphics& g, const juce::Image& ring, int writePos, bool vertical, bool inRingOrder);

    /** Where a context draws: its scale and the physical point of its logical origin, and its
        clip in physical pixels. */
    struct Placement
    {
        float scale = 1.0f;
        juce::Point<float> origin;
        juce::Rectangle<int> clip;
    };

    /** The placement of a context whose target takes pixels directly and whose clip is one
        rectangle; nullopt otherwise. */
    static std::optional<Placement> placementOf (juce::Graphics& g);

    /** Notes that one time column was written at the write position before it moved on. */
    void columnWritten() noexcept { ++written; }

    /** Forgets every picture, for a ring made anew. */
    void clear();

    /** Draws the ring from pictures; false, having drawn nothing, where the scale, the context
        or its clip does not allow it (the caller then draws the ring through the framework). */
    bool paint (juce::Graphics& g, const juce::Image& ring, int writePos, bool vertical);

    /** How many pictures are kept. */
    int picturesKept() const noexcept;

    /** At most this many phases are kept: a quarter-pixel scale has no more. */
    static constexpr int maxPictures = 4;

private:
    struct Picture
    {
        juce::Image image;
        juce::uint64 key = 0;
        const void* source = nullptr;
        juce::uint64 writtenAt = 0;
        int writePosAt = 0;
        juce::uint64 lastUse = 0;
    };

    /** The picture for the scale and phase of a part's anchor, brought up to the ring's present
        columns. */
    const juce::Image& pictureFor (const PixelAnchor& part, const juce::Image& ring, int writePos, bool vertical);

    std::array<Picture, maxPictures> pictures;
    juce::uint64 written = 0, uses = 0;
    bool lastVertical = false;
};
