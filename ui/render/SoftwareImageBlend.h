#pragma once

#include <JuceHeader.h>

#include <optional>

/** Compositing of cached premultiplied ARGB images straight into the software renderer's target,
    with the framework's own arithmetic, so that the pixels are those of its untransformed image
    fill. Drawing an image through the framework costs about 2 ns a pixel even where the image is
    transparent, and a clip of several rectangles turns every draw into an edge table first;
    this costs a fraction of that. The rules it copies are in FrameworkRules. Message thread
    only. */
namespace SoftwareImageBlend
{
    /** Composites the part of the image into g's target, placed by placement (image pixels of the
        part to g's user coordinates), when that comes down to whole-pixel placement in a software
        image clipped to rectangles at full opacity; returns false, having drawn nothing,
        otherwise (the caller then draws through the framework). */
    bool blend (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> part, const juce::AffineTransform& placement);

    /** As blend, with the part's top left corner on a physical pixel of g's target. */
    bool blendAtPixel (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> part, juce::Point<int> pixel);

    /** The software renderer's current state when g draws through it and the direct drawing is
        on; nullptr otherwise. Valid until g's state changes. */
    juce::RenderingHelpers::SoftwareRendererSavedState* rendererStateOf (juce::Graphics& g);

    /** The transform from g's coordinates to its target's physical pixels when g draws through
        the software renderer (whether or not the direct drawing is on); nullopt otherwise. */
    std::optional<juce::AffineTransform> physicalTransformOf (juce::Graphics& g);

    /** Reduces g's clip to rectangles of its target's physical pixels, for drawing through the
        framework only there, as reduceClipRegion does in g's own coordinates (a saved state
        restored takes it back); false, having changed nothing, where the direct drawing is off
        or g does not draw through the software renderer. */
    bool clipToPhysical (juce::Graphics& g, const juce::RectangleList<int>& physical);

    /** One row of premultiplied ARGB source pixels over the destination's with the framework's
        arithmetic (each byte: source + destination x (256 - source alpha) / 256, at most 255).
        The destination is ARGB or RGB: destStride bytes a pixel, blue first. */
    void blendRow (const juce::uint8* source, juce::uint8* destination, int width, int destStride);

    /** As blendRow for a source row of one premultiplied colour throughout. */
    void blendColourRow (juce::PixelARGB colour, juce::uint8* destination, int width, int destStride);

    /** As blend, or through the framework where blend cannot: the whole image at placement. */
    void draw (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& placement);

    /** Whether the direct drawing (these blends, SoftwareBlend's fills, DirectPixelTarget,
        RasterisedStroke and the meters' gradient rows) is on. The first call draws a few small
        probes both directly and through the framework; should any pixel differ, as it may under
        another framework version, the direct drawing stays off for the rest of the run (and the
        log says so) and everything is drawn through the framework. The application asks once at
        start. */
    bool directPathsEnabled();

    /** Turns the direct drawing off (or back to what the probes found), for tests that compare
        the two. */
    void setDirectPathsForcedOff (bool forcedOff);
}
