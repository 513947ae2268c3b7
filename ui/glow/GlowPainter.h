#pragma once

#include "ui/glow/CachedShadow.h"

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class PixelAnchor;

/** How strong (alpha) and how wide (radius) one glow layer is, as factors of the glow amount and
    the glow radius. */
struct GlowLayerFactors
{
    float alpha = 0.0f;
    float radius = 0.0f;
};

/** The three layers of a glow style, widest and faintest first. Styles: 0 the keyboard's key
    glow, 1 the circle of fifths, 2 the keyboard's second glow, 3 the chromatic strip and pad grid,
    4 the metronome bar, 5 the beat bar and the audio meters; any other style gets a plain row. */
std::array<GlowLayerFactors, 3> glowFactors (int style);

/** The soft coloured halo of a widget: three blurred shadow layers of a path, rendered into a
    cached image in the display's physical pixels (anchored where the area's corner falls among
    them, see PixelAnchor), faded out towards the image edges and optionally recoloured by a shape
    source, so that each part of the halo takes the colour of the nearest lit shape. Each owner
    keeps its painter for its lifetime. Message thread only. */
class GlowPainter final
{
public:
    /** The colour of the lit shapes near a point given in the owner's logical pixels. */
    using ShapeSource = std::function<juce::Colour (juce::Point<float>)>;

    explicit GlowPainter (int style);
    ~GlowPainter();

    /** The region the glow image covers, in the owner's logical pixels, and the width of the band
        along its edges over which the glow fades out (negative becomes 0). Owners call it in
        every paint, as a rule with their own local bounds. */
    void setArea (juce::Rectangle<int> bounds, int fadeRadius);

    /** With an area set, a glow without a source or an edge fade is also composited into the
        cached image, which is drawn again unchanged while nothing that went into it changed: one
        blend a paint instead of one per layer. Off (the default), such a glow is drawn layer by
        layer straight into the target each time. */
    void setComposited (bool shouldComposite);

    /** Sets the three layers from the colour's red, green and blue, the glow radius (logical
        pixels) and an intensity factor, with the effective glow amount. Only a layer whose colour
        or radius changes is touched, so the shadow's blur cache stays valid. */
    void setGlow (juce::Colour colour, float radius, float intensity);

    /** For a painter that has drawn nothing yet: shares the blurs of single shapes that another
        painter of the same style keeps, so that shapes it met are not blurred again here. */
    void shareKeptBlurs (const GlowPainter& other);

    /** An empty source removes it. The hash identifies what the source describes; with a source
        installed the rendered image is reused while nothing that went into it changed. The last
        few sources given are kept (see useKeptShapeSource). */
    void setShapeSource (ShapeSource source, juce::uint64 hash);

    /** Installs again the kept source of this hash, as setShapeSource would: the shapes of a
        chord played again find the source that learnt their colours. False when none is kept. */
    bool useKeptShapeSource (juce::uint64 hash);

    /** Draws the glow of the filled path, or of the path stroked with stroke. */
    void render (juce::Graphics& g, const juce::Path& path, const std::optional<juce::PathStrokeType>& stroke = std::nullopt);

    /** Glows the filled path when the glow is enabled, the path is not empty and radius and
        intensity are above 0; white when a shape source will recolour it. */
    void glowPath (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float radius, float intensity);

    /** As glowPath at intensity 1, with an optional stroke. */
    void glowPathUnit (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float radius,
                       const std::optional<juce::PathStrokeType>& stroke = std::nullopt);

    /** Fades the premultiplied ARGB (or single-channel) image out over fadePixels along its
        edges (smoothstep): a pixel on the edge becomes transparent, pixels that far inside or more
        stay as they are. */
    static void fadeEdges (juce::Image& image, int fadePixels);

    /** Gives every visible pixel of the premultiplied ARGB image the source's colour, sampled
        every 4 image pixels and blended bilinearly, keeping the pixel's alpha. The image's pixel
        (0, 0) lies at the logical point areaOrigin, at scale image pixels per logical pixel. */
    static void recolourFromSource (juce::Image& image, const ShapeSource& source, juce::Point<float> areaOrigin, float scale);

    /** The same colours for a glow whose coverage (a single-channel image of the target's size)
        was composited apart: writes every pixel of the ARGB target, transparent where nothing
        covers it. */
    static void colourFromSource (const juce::Image& coverage, juce::Image& target, const ShapeSource& source,
                                  juce::Point<float> areaOrigin, float scale);

    /** As colourFromSource, writing only the pixels within the part (widened on its left and top
        to a multiple of 4 pixels), each as the whole image's colouring would; the rest of the
        target stays as it was. */
    static void colourFromSource (const juce::Image& coverage, juce::Image& target, const ShapeSource& source,
                                  juce::Point<float> areaOrigin, float scale, juce::Rectangle<int> within);

    /** A point for the cache hashes: x and y at 1/8 pixel, x in the upper 32 bits. */
    static juce::uint64 hashPoint (float x, float y) noexcept;

    /** Rounds for a hash; values that are not finite count as 0. */
    static juce::int64 hashRound (double value) noexcept;

    int getStyle() const noexcept                       { return style; }
    juce::Rectangle<int> getArea() const noexcept       { return area; }
    int getFadeRadius() const noexcept                  { return fadeRadius; }
    float getIntensity() const noexcept                 { return intensity; }
    bool hasShapeSource() const noexcept                { return shapeSource != nullptr; }
    const ShapeSource& getShapeSource() const noexcept  { return shapeSource; }
    bool isComposited() const noexcept                  { return composited; }
    juce::uint64 getShapeHash() const noexcept          { return shapeHash; }
    juce::uint64 getLastKey() const noexcept            { return lastKey; }
    const juce::Image& getCachedImage() const noexcept  { return cachedImage; }
    const CachedShadow& getShadow() const noexcept      { return shadow; }

private:
    /** Everything the faded coverage depends on (the shapes' colours apart); never 0 on its own
        terms, but 0 is used for "unknown". */
    juce::uint64 coverageKey (const juce::Path&, const std::optional<juce::PathStrokeType>&, int width, int height,
                              juce::uint64 scaleAndPhase) const;
    juce::uint64 cacheKey (juce::uint64 coverageKeyValue) const;
    void drawShadow (juce::Graphics&, const juce::Path&, const std::optional<juce::PathStrokeType>&);
    void renderColouredFromSource (const juce::Path&, const std::optional<juce::PathStrokeType>&, const PixelAnchor&,
                                   juce::Rectangle<int> size, juce::uint64 geometry);
    void renderInLayerColours (const juce::Path&, const std::optional<juce::PathStrokeType>&, const PixelAnchor&,
                               juce::Rectangle<int> size);

    /** Draws the part of the cached image that the glow reaches, the rest being transparent. */
    void drawCached (juce::Graphics&, const PixelAnchor&);

    const int style;
    juce::Rectangle<int> area;
    int fadeRadius = 0;
    juce::Image cachedImage;
    juce::Image coverage;       // with a source: the glow's alpha alone, before it is coloured
    juce::Rectangle<int> drawnBounds; // the part of cachedImage the glow reaches, image pixels; transparent outside
    juce::uint64 coverageGeometry = 0; // the coverage key coverage was made for; 0: none
    juce::Rectangle<int> coverageBounds; // the part of coverage the glow reaches
    juce::Image previousCoverage;        // the coverage made before, with its key and part
    juce::uint64 previousGeometry = 0;
    juce::Rectangle<int> previousBounds;
    ShapeSource shapeSource;
    juce::uint64 shapeHash = 0;
    std::vector<std::pair<juce::uint64, ShapeSource>> keptSources;   // given before, the latest first
    juce::uint64 lastKey = 0;   // the key of the cached image; 0: none rendered yet
    float intensity = 1.0f;
    bool composited = false;
    CachedShadow shadow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlowPainter)
};
