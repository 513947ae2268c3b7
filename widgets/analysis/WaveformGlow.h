#pragma once

#include "ui/glow/CachedShadow.h"
#include "ui/glow/GlowPainter.h"
#include "ui/glow/SourceColouredGlow.h"

#include <JuceHeader.h>

#include <array>
#include <functional>

/** The waveform's glow: the lanes' envelopes blurred in the three layers of the audio meters'
    glow style, faded out towards the edges and coloured by a shape source, as GlowPainter draws
    them. A scrolling history changes only at its two ends, so while the history just moves on
    by a few columns (a whole number of physical pixels, as at every whole display scale) the
    blurred coverage moves with it and only the columns near its ends, as far as the blur
    reaches, are blurred again. Where one column is a fraction of a pixel, the coverage drawn
    the time before is kept aside and moved on from when the columns since then make whole
    pixels. Message thread only. */
class WaveformGlow final
{
public:
    /** Adds the envelopes of the columns first..last (x = column, logical pixels) to a path. */
    using EnvelopeBuilder = std::function<void (juce::Path&, int first, int last)>;

    WaveformGlow();
    ~WaveformGlow();

    /** Draws the glow over area (the owner's bounds), for a history of columns columns. The
        history's step counts the columns written since it was last cleared; its key changes
        whenever the envelopes may change other than by scrolling (a clear, another layout). The
        owner calls it from paint with the glow enabled. */
    void paint (juce::Graphics& g, juce::Rectangle<int> area, int columns, juce::int64 historyStep, int historyKey,
                const EnvelopeBuilder& envelopes, const GlowPainter::ShapeSource& colours, juce::uint64 coloursHash);

    /** The blur radius of the glow, logical pixels. */
    static constexpr float radius = 28.0f;
    /** The band along the edges over which the glow fades out, logical pixels. */
    static constexpr int fadeRadius = 12;

    /** How many times the whole history has been blurred, and how many times only its ends. */
    int getWholeBlurs() const noexcept      { return wholeBlurs; }
    int getEndBlurs() const noexcept        { return endBlurs; }

private:
    void setLayers();
    static bool movesByWholePixels (juce::int64 columns, float scale) noexcept;
    juce::uint64 geometryKey (juce::Rectangle<int> area, int columns, int historyKey, juce::uint64 scaleAndPhase) const;
    void blurWhole (const EnvelopeBuilder&, int columns, juce::Rectangle<int> size, const PixelAnchor&);
    /** Moves the coverage left by scrolled columns and blurs its two ends again; false, having
        changed nothing, when the columns moved by no whole number of pixels or the ends are too
        close for that to pay. */
    bool blurEnds (const EnvelopeBuilder&, int columns, juce::int64 scrolled, const PixelAnchor&);
    void blurColumns (const EnvelopeBuilder&, int firstColumn, int lastColumn, int firstPixel, int endPixel, const PixelAnchor&);
    void fadeCoverage (float scale);

    CachedShadow shadow;

    /** The layers' coverage of the history before the fade (image pixels), with the geometry
        and the history's step it was drawn for; geometry 0: nothing blurred yet. */
    struct Unfaded
    {
        juce::Image image;
        juce::uint64 geometry = 0;
        juce::int64 step = 0;
    };

    Unfaded last;
    // The coverages drawn before the last: at a display scale where a column is no whole number
    // of pixels, a few columns are (two at 150 %, four at 125 % and 175 %), and the history
    // moves on from one of these.
    std::array<Unfaded, 3> earlier;
    juce::Image coverage;       // the last, faded
    SourceColouredGlow colouring;
    juce::Image scratch;
    juce::Path path;
    int wholeBlurs = 0, endBlurs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformGlow)
};
