#pragma once

#include "widgets/music/PianoRollWidget.h"

#include <JuceHeader.h>

#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

class DirectPixelTarget;

/** The piano roll's pictures kept between paints, in the target's physical pixels: the
    background panel, each bar with its border, and the glow coverage of each bar shape. A bar or
    glow of a size, corner and position within its pixel seen before is blended from its cache
    instead of rasterising its paths again; bars of the same shape share one glow coverage, tinted
    by each group's colour. Keys hold everything a picture depends on, so a new size, scale, colour
    or look makes a new picture by itself; pictures unused for a while are dropped. Message thread
    only. */
class PianoRollTiles final
{
public:
    using NoteBar = PianoRollWidget::NoteBar;

    PianoRollTiles();
    ~PianoRollTiles();

    /** The rounded panel of area (logical) in colour. */
    void drawPanel (const DirectPixelTarget& target, juce::Rectangle<float> area, float cornerSize, juce::Colour colour);

    /** The bar, with its border when border is on. */
    void drawBar (const DirectPixelTarget& target, const NoteBar& bar, bool nowAtTop, bool border);

    /** The glow of one colour group (bars of one colour and fade, indices into bars): layers
        translucent rounded outlines out to radius, each in colour (its alpha the layer's), the
        layers of overlapping bars merged as one outline; excluded (logical) parts left out. */
    void drawGlowGroup (const DirectPixelTarget& target, const std::vector<NoteBar>& bars, const std::vector<size_t>& group,
                        float radius, int layers, juce::Colour colour, const std::vector<juce::Rectangle<int>>& excluded);

    /** Called after each paint: drops pictures not used for a while. */
    void endFrame();

    /** How many pictures have been made so far (not reused). */
    int getRenderCount() const noexcept     { return renderCount; }

private:
    using Key = std::array<juce::int64, 10>;

    struct KeyHash
    {
        size_t operator() (const Key& key) const noexcept;
    };

    /** A picture: premultiplied ARGB rows (the panel); two planes of one byte a pixel, a bar's
        coverage and its border's; or for a glow a 32-bit cell a pixel: the count of whole layers
        over it (bits 16..23) and the coverage of the next two (bits 8..15, 0..7). */
    struct Tile
    {
        std::vector<juce::uint8> pixels;
        int width = 0, height = 0, stride = 0;  // stride: bytes a row (of a plane)
        std::vector<bool> sameAsAbove;          // a glow's rows whose cells repeat the row above's
        std::vector<std::pair<int, int>> solidRuns; // a bar's run of pixels a row it covers alone, wholly
        int margin = 0;                     // pixels between the tile's edge and the shape's whole-pixel origin
        juce::uint64 lastUsed = 0;
    };

    using TileMap = std::unordered_map<Key, Tile, KeyHash>;

    /** A shape's physical position split into a whole pixel and a fraction in steps. */
    struct Placement
    {
        int x = 0, y = 0;           // whole pixels
        int stepX = 0, stepY = 0;   // the fraction in 1/steps of a pixel
    };

    static Placement place (juce::Point<float> physical, int steps) noexcept;
    static void renderCoverage (juce::Image& image, const juce::Path& path, const juce::AffineTransform& transform);

    /** For a layer colour and count: each channel's value after 0..layers whole layers, as the
        framework blends them one by one, by the value before (1024 bytes a count), followed by
        the colour scaled to each coverage level (four bytes a level). */
    const std::vector<juce::uint8>& layerTable (juce::PixelARGB colour, int layers);
    Tile& use (TileMap& map, const Key& key, bool& made);
    static void copyFrom (Tile& tile, const juce::Image& image);

    TileMap bars, glows;
    std::unordered_map<juce::uint64, std::vector<juce::uint8>> layerTables;
    Tile panel;
    Key panelKey {};
    std::vector<juce::uint32> scratch;
    std::vector<juce::uint8> rowInput;      // a glow row's pixels before blending, to spot repeats
    juce::uint64 frame = 1;
    size_t bytes = 0;
    int renderCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollTiles)
};
