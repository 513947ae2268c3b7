#pragma once

#include "ui/glow/GlowPainter.h"

#include <vector>

/** One lit shape of a paint pass: a rectangle (width and height above 0, colour in fromColour) or
    a line from `from` to `to` with a half width, blending from fromColour to toColour (a line from
    a point to itself is a disc). Logical pixels. */
struct GlowShape
{
    juce::Rectangle<float> rect;
    juce::Point<float> from, to;
    juce::uint32 fromColour = 0, toColour = 0;
    float halfWidth = 0.0f;
};

/** The lit shapes of one paint pass with their colours, so that a GlowPainter can give one glow
    around all of them whose colour follows the nearest shape. It notices when every shape has the
    same colour, in which case no shape source is needed. A fresh list per paint; message thread. */
class GlowShapeList final
{
public:
    /** radius: the glow radius of the pass (logical pixels, at least 1); sets how quickly colours
        blend from one shape to the next. */
    explicit GlowShapeList (float radius);

    float radius;

    void add (juce::Rectangle<float> rect, juce::Colour colour);
    void addLine (juce::Point<float> from, juce::Point<float> to, juce::Colour fromColour, juce::Colour toColour, float halfWidth);

    /** The colour-flag and hash step alone, for a colour drawn without a shape. */
    void noteColour (juce::Colour colour);

    /** The colours of the nearby shapes (the first 64 only) blended by distance, opaque. Black for
        an empty list. */
    juce::Colour colourAt (juce::Point<float> point) const;

    /** Installs a source answering colourAt (with a copy of the shapes) when the shapes differ in
        colour, unless the painter's source already answers for a list of the same source key, or
        the painter kept one given before for it; otherwise removes the painter's source. */
    void applyTo (GlowPainter& painter) const;

    /** What a painter knows this list's source by: the hash with the radius the colours are
        weighed by. */
    juce::uint64 getSourceKey() const noexcept;

    /** What the owner passes to GlowPainter::setGlow by convention: the one colour of a
        single-coloured list, opaque, else the theme's accent. */
    juce::Colour glowColour() const;

    const std::vector<GlowShape>& getShapes() const noexcept   { return shapes; }
    juce::uint64 getHash() const noexcept                      { return hash; }
    bool isMultiColour() const noexcept                        { return multiColour; }
    bool hasAnyColour() const noexcept                         { return hasColour; }
    juce::uint32 getFirstColour() const noexcept               { return firstColour; }

    static constexpr juce::uint64 hashSeed = 0x14650FB0739D0383ull;
    static constexpr int maxBlendedShapes = 64;

private:
    /** A shape ready for many colour look-ups: its colours as fractions, its line as a direction. */
    struct PreparedShape
    {
        bool isRect = false;
        juce::Rectangle<float> rect;
        juce::Point<float> from, along;
        float inverseLengthSquared = 0.0f;  // 0 for a point
        float halfWidth = 0.0f;
        juce::Colour fromColour, toColour;
        float red = 0.0f, green = 0.0f, blue = 0.0f; // fromColour's
        float toRed = 0.0f, toGreen = 0.0f, toBlue = 0.0f; // toColour's
        bool blends = false;                // a line whose two colours differ
    };

    /** The source's look-ups: the shapes with, per square tile of the plane, which of them can
        count anywhere in it, so that a point weighs only those. */
    class TiledLookUp;

    static std::vector<PreparedShape> prepare (const std::vector<GlowShape>& shapes);

    /** The blended colour at the point of the shapes whose bit is set in candidates; the others
        must be too far from it to count. */
    static juce::Colour blend (const std::vector<PreparedShape>& shapes, float radius, juce::Point<float> point,
                               juce::uint64 candidates = ~juce::uint64 (0));
    void mix (juce::uint64 value) noexcept;

    std::vector<GlowShape> shapes;
    juce::uint64 hash = hashSeed;
    bool multiColour = false;
    bool hasColour = false;
    juce::uint32 firstColour = 0; // red, green and blue only

    JUCE_LEAK_DETECTOR (GlowShapeList)
};
