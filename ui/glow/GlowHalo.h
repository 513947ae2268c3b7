#pragma once

#include "ui/render/PixelKernels.h"

#include <JuceHeader.h>

#include <vector>

class PixelAnchor;

/** A cheap halo without blur: what five wider, fainter strokes of a path under its line would
    paint (widest and faintest first), in one colour or a gradient's colours, measured in the
    target's physical pixels. Instead of stroking
    five times it measures, once, every pixel's distance to the flattened path and looks the
    stacked opacity up by distance, then composites one image; the strokes' joints count as
    round and their ends as cut square. Owners keep one for their lifetime, so the working
    storage is reused from frame to frame. Message thread only. */
class GlowHalo final
{
public:
    GlowHalo();
    ~GlowHalo();

    /** Draws nothing while the glow is off, for an empty path or for an alpha at or below 0.
        strokeWidth is the line's own width in logical pixels. */
    void draw (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float strokeWidth, float alpha);

    /** As draw, filled with a linear gradient: each stop keeps its red, green and blue and takes
        the halo's opacity. */
    void drawGradient (juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& gradient,
                       float strokeWidth, float alpha);

private:
    void render (juce::Graphics& g, const juce::Path& path, juce::Colour colour, const juce::ColourGradient* gradient,
                 float strokeWidth, float alpha);
    void measure (const juce::Path& path, const PixelAnchor& anchor);

    /** Measures every segment of the flattened subpath in polyline into the distances. */
    void addPolyline (bool closed);
    /** The segment from polyline[k] with its neighbours, as the distance kernel takes it. */
    PixelKernels::HaloColumn segmentAt (size_t k, bool closed) const;
    /** The image pixels whose centres lie within the reach of a segment's bounding box. */
    juce::Rectangle<int> pixelsNear (juce::Point<float> a, juce::Point<float> b) const;

    void makeOpacityTable (float strokeWidth, float alpha, float scale);
    void composite (juce::Graphics& g, juce::Colour colour, const juce::ColourGradient* gradient, const PixelAnchor& anchor);

    /** Fills rampColours for the gradient unless they were made for it already. */
    void prepareRamp (const juce::ColourGradient& gradient, float length, float scale);
    /** The ramp's colour at a position along the gradient, clamped to its ends. */
    juce::PixelARGB rampColourAt (float position) const;
    /** Turns the measured distances into the image's pixels and leaves the distances "far". */
    void paintImage (juce::Colour colour, const juce::ColourGradient* gradient, const PixelAnchor& anchor);
    /** The image rows measured in the columns x .. end - 1; empty for none. */
    juce::Range<int> stripRows (int x, int end) const;
    /** Composites the image in strips of columns, each only over its measured rows. */
    void drawStrips (juce::Graphics& g, const PixelAnchor& anchor) const;
    void clearImage();

    juce::Image image;                              // premultiplied, transparent outside the drawn bands
    int width = 0, height = 0;                      // the part of the image in use
    float reach = 0.0f;                             // image pixels from the path where the halo ends
    std::vector<float> squaredDistances;            // per image pixel, column by column; "far" where untouched
    std::vector<int> columnTop, columnBottom;       // rows measured per column; top > bottom for none
    std::vector<juce::Point<float>> polyline;       // one flattened subpath in image pixels
    std::vector<juce::uint32> opacityByDistance;    // stacked opacity (0..255) by squared distance in image pixels
    std::vector<juce::PixelARGB> rampColours;       // a gradient's colours, opaque
    juce::ColourGradient rampGradient;              // the gradient rampColours were made for

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlowHalo)
};

/** One GlowHalo's draw, for callers that draw a halo now and then. */
void strokeGlowHalo (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float strokeWidth, float alpha);

/** One GlowHalo's drawGradient, for callers that draw a halo now and then. */
void strokeGlowHaloGradient (juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& gradient,
                             float strokeWidth, float alpha);

/** Lifts a colour towards full brightness for glowing traces: every channel times gain, unless
    that would push the brightest channel past full, in which case the brightest becomes full.
    The alpha (0..1) is clamped. */
juce::Colour brightenColour (juce::Colour colour, float gain, float alpha);
