#pragma once

#include "ui/glow/GlowPainter.h"
#include "ui/glow/SourceColouredGlow.h"
#include "ui/render/RasterisedStroke.h"

#include <JuceHeader.h>

#include <array>
#include <vector>

/** The oscilloscope's glow: the stroked trace blurred in the three layers of the audio meters'
    glow style, faded out towards the edges and coloured by a shape source, as GlowPainter draws
    it. The trace is stroked and filled once for all three layers, which only blur it apart, and
    the faded coverage of the last few traces is kept: a steady tone under the trigger shows the
    same trace again and again. Message thread only. */
class OscilloscopeGlow final
{
public:
    OscilloscopeGlow();
    ~OscilloscopeGlow();

    /** Draws the glow of the stroked trace over area (the owner's bounds); the owner calls it
        from paint with the glow enabled. The colours hash identifies what the source describes.
        When the owner draws the trace itself through a RasterisedStroke of it, a trace not kept
        takes its coverage from there instead of being stroked and filled again. */
    void paint (juce::Graphics& g, juce::Rectangle<int> area, const juce::Path& trace, const juce::PathStrokeType& stroke,
                float radius, const GlowPainter::ShapeSource& colours, juce::uint64 coloursHash,
                RasterisedStroke* rasterised = nullptr);

    /** How many times the trace has been blurred. */
    int getBlurs() const noexcept   { return blurs; }

private:
    void blurTrace (const juce::Path& trace, const juce::PathStrokeType& stroke, float radius, const PixelAnchor& anchor,
                    RasterisedStroke* rasterised);

    /** Fills the stroked trace into fill, white on clear; returns the pixels it covers (coverage
        pixels), or an empty rectangle where there is nothing to blur. */
    juce::Rectangle<int> fillTrace (const juce::Path& trace, const juce::PathStrokeType& stroke, const PixelAnchor& anchor,
                                    RasterisedStroke* rasterised, int margin);

    /** The faded coverage of one trace. */
    struct Kept
    {
        juce::uint64 key = 0;       // of the trace and everything else the coverage depends on
        juce::Path trace;
        juce::Image coverage;
        juce::uint32 lastUse = 0;
        juce::uint32 serial = 0;    // tells the entries apart, never reused
    };

    Kept& findOrBlur (juce::uint64 key, const juce::Path& trace, const juce::PathStrokeType& stroke, float radius,
                      const PixelAnchor& anchor, juce::Rectangle<int> size, RasterisedStroke* rasterised);

    juce::Image fill;           // the stroked trace at the widest layer's margin
    juce::Point<int> fillOrigin;    // fill's pixel (0, 0) in coverage pixels
    juce::Image layerMask;
    juce::Image coverage;       // the layers composited and faded, image pixels
    SourceColouredGlow colouring;
    juce::Path scaled, stroked;
    std::vector<Kept> kept;
    juce::uint32 uses = 0, serials = 0;
    juce::uint32 lastSerial = 0;    // of the coverage coloured last; 0: none
    int blurs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscilloscopeGlow)
};
