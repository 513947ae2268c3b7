#pragma once

#include <JuceHeader.h>

#include <array>

class PixelAnchor;
#include <functional>
#include <vector>

/** The glow a GlowPainter of the same style draws around a filled, axis-aligned bar, in physical
    pixels anchored where the area's corner falls among them (see PixelAnchor), made the cheap
    way: a box blur of a rectangle is the product of the blurs of its two sides, so each
    layer needs one blurred profile across and one down instead of a blurred image, and a meter
    whose bar moves every frame costs a few hundred sums per layer. The layers, the fade along
    the area's edges and the colouring by height follow GlowPainter, so the pictures agree with
    it up to rounding (and a corner rounding of a pixel or two, which the blur hides).
    Message thread only. */
class BarGlow final
{
public:
    /** The glow's colour at a height in the owner's logical pixels. */
    using HeightColour = std::function<juce::Colour (float y)>;

    /** cornerSize: how much the owner rounds the bar's corners, logical pixels. */
    explicit BarGlow (int style, float cornerSize = 0.0f);
    ~BarGlow();

    /** Draws the glow of the bar, when the glow is enabled and the bar and radius are not empty:
        in colour, or, with a heightColour, in its colours (colourHash names what it describes:
        the image is reused while nothing that went into it changed). The image covers area
        (logical pixels) and fades out over fadeRadius along its edges. paintedOver is a part the
        caller covers with opaque paint next, so the glow leaves it out (empty for none). */
    void draw (juce::Graphics& g, juce::Rectangle<float> bar, juce::Rectangle<int> paintedOver, juce::Rectangle<int> area,
               int fadeRadius, juce::Colour colour, float radius, const HeightColour& heightColour = {},
               juce::uint64 colourHash = 0);

    /** The pixels that lie wholly inside the area. */
    static juce::Rectangle<int> wholePixelsWithin (juce::Rectangle<float> area) noexcept;

    /** How many times the image has been made or brought up to date (not reused) so far. */
    int getRenderCount() const noexcept     { return renderCount; }

    /** How many rows of the image the last update wrote: a bar that moved only up or down
        rewrites just the rows whose glow changed. */
    int getRowsWrittenLastTime() const noexcept  { return rowsWrittenLastTime; }

private:
    /** What rounding one corner changes in a layer's blurred mask (levels, may be negative), over
        a window of image pixels. */
    struct Correction
    {
        juce::Rectangle<int> window;
        std::vector<float> values;
    };

    /** One blurred layer: its alpha and the blurred coverage of the bar along each axis, in image
        pixels from the layer's origin. */
    struct Layer
    {
        juce::uint8 alpha = 0;
        juce::PixelARGB premultiplied;           // the layer's colour, without a height colour
        std::array<juce::uint8, 256> alphaAtLevel {};   // the layer's alpha times each mask level, rounded
        juce::Rectangle<int> placed;             // the layer's blurred extent in the image
        std::vector<juce::uint8> across, down;
        std::vector<Correction> corrections;
    };

    struct Key
    {
        juce::Rectangle<float> bar;
        juce::Rectangle<int> paintedOver, area;
        int fadeRadius = 0;
        juce::uint32 colour = 0;
        float radius = 0.0f;
        juce::uint64 scaleAndPhase = 0;
        float amount = 0.0f;
        bool hasHeightColour = false;
        juce::uint64 colourHash = 0;

        bool operator== (const Key& other) const noexcept;

        /** The key without the bar's and the painted-over part's vertical extents: while it
            holds, each row's pixels follow from what that row's own RowSource says. */
        Key acrossOnly() const noexcept;
    };

    /** What one written row of the image was made from besides the key's acrossOnly part: each
        layer's blurred coverage down at the row and the columns left out for the caller. A row
        whose source is unchanged already holds the right pixels. */
    struct RowSource
    {
        std::array<int, 3> down { -1, -1, -1 };   // -1: the row holds nothing known
        juce::Range<int> gap;

        bool operator== (const RowSource& other) const noexcept   { return down == other.down && gap == other.gap; }
    };

    struct Rgb
    {
        float r, g, b;
    };

    /** The layers of the bar given in image pixels. */
    void makeLayers (juce::Rectangle<float> physicalBar, juce::Colour colour, float radius, float scale, bool withHeightColour);
    void correctCorners (Layer&, juce::Rectangle<float> physicalBar, float corner, float blurRadius);

    // The steps of making the image: the part the layers reach, the edge fade along it, the
    // colours by height, and then each row's layers composited and written faded.
    void makeImage (int fadePixels, const HeightColour& heightColour, const PixelAnchor& anchor, bool keepRows);
    bool findDrawnBounds();
    void prepareFades (int fadePixels);
    void sampleHeightColours (const HeightColour& heightColour, const PixelAnchor& anchor);
    void compositeLayers (int row, const std::array<int, 3>& down, const std::array<juce::Range<int>, 2>& runs, bool correctedRow,
                          bool byHeight);
    void writeRow (juce::Image::BitmapData& out, int row, const std::array<juce::Range<int>, 2>& runs, bool byHeight);

    const int style;
    const float cornerSize;
    std::array<Layer, 3> layers;
    juce::Image image;
    juce::Rectangle<int> drawnBounds;   // the part of the image the glow reaches
    juce::Rectangle<int> hidden;        // the part the owner paints over, image pixels
    Key lastKey;
    bool imageValid = false;
    int renderCount = 0;
    int rowsWrittenLastTime = 0;
    std::vector<RowSource> rowSources;  // per image row, what its pixels were made from
    juce::Range<int> sourceColumns;     // the drawn columns the rows were written for

    // Working storage kept between frames.
    std::vector<juce::uint8> rowAlpha, rowMask;
    std::vector<juce::PixelARGB> rowPixels;
    std::vector<juce::uint8> blurScratch;
    std::vector<int> fadeFactors;
    int fadeBand = 0;
    std::vector<juce::uint16> columnFades;
    std::vector<Rgb> heightSamples;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarGlow)
};
