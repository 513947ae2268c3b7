#pragma once

#include "widgets/music/PianoRollWidget.h"

#include <JuceHeader.h>

#include <unordered_map>
#include <utility>
#include <vector>

class DirectPixelTarget;

/** The piano roll's pictures kept between paints, in the target's physical pixels: the
    background panel, each bar with its border, and the glow coverage of each bar shape. A bar or
    glow of a size, corner and position within its pixel seen before is blended from its cache
    instead of rasterising its paths again; bars of the same shape share one glow coverage, tinted
    by each group's colour. A long bar is kept as its two ends and one row of its middle, which
    every other row repeats, so a held note that grows every frame finds its ends drawn already.
    Keys hold everything a picture depends on, so a new size, scale, colour or look makes a new
    picture by itself; pictures unused for a while are dropped. Message thread only. */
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
    /** What a picture is drawn from. A long shape's two ends are pictures of their own: the top
        one is placed by the shape's top edge, the bottom one by its bottom edge, and neither
        depends on the length. */
    struct Key
    {
        enum class Kind : int { panel, bar, barTop, barBottom, glow, glowTop, glowBottom };

        Kind kind = Kind::panel;
        juce::int64 width = 0, length = 0;  // physical, in 1/256 pixel; no length for an end
        juce::int64 corner = 0;             // physical corner radius in 1/256 pixel (the panel's: its logical size's bits)
        int stepX = 0, stepY = 0;           // where the left edge, and the top (or a bottom end's bottom) edge, fall within a pixel
        juce::uint32 colour = 0;            // the panel's, ARGB
        int flags = 0;                      // a bar's: sounding, now line at the top, border
        juce::uint32 scale = 0;             // the display scale's bits
        juce::uint32 radius = 0;            // a glow's physical radius, bits
        int layers = 0;                     // a glow's

        bool operator== (const Key&) const noexcept = default;
    };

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

    /** A bar or glow shape as its pictures need it: placed, sized and cornered in physical
        pixels, and how tall its picture is. */
    struct Shape
    {
        Placement place;
        juce::int64 width = 0, length = 0, corner = 0;  // 1/256 pixel
        int margin = 0, height = 0, ends = 0;           // picture rows: margin, all, and the rows each end keeps
        bool split = false;                             // kept as two ends and a middle row
        int bottomStep = 0;                             // split: where the bottom edge falls within its pixel
    };

    static Placement place (juce::Point<float> physical, int steps) noexcept;

    // The panel: its picture made (the ends and one middle row of a tall one, for size pixels
    // in all; only area's size counts), and blended over area with the middle row repeated.
    void renderPanel (juce::Rectangle<float> area, float cornerSize, juce::Colour colour, float scale, Placement p,
                      juce::Point<int> size, int ends);
    void blendPanel (const DirectPixelTarget& target, juce::Rectangle<int> area, int ends);
    static void renderCoverage (juce::Image& image, const juce::Path& path, const juce::AffineTransform& transform);

    /** lengthVaries: the shape's length changes from paint to paint (a sounding bar on the now
        line), so a long one is kept as its ends. */
    static Shape shapeOf (juce::Rectangle<float> physical, float corner, int steps, int margin, bool lengthVaries) noexcept;

    // Bars: a whole picture, or each end drawn from a long enough bar of the same look and
    // assembled with its middle row repeated. A picture keeps the rows from keepFrom on
    // (keepRows of them, or all for -1) of the bar of the key's width, corner and look.
    const Tile& barTile (const Shape& shape, const Key& base, float scale, const NoteBar& bar, bool nowAtTop);
    void renderBar (Tile&, const Key&, juce::int64 length, int stepY, float scale, const NoteBar& look, bool nowAtTop,
                    int margin, int keepFrom, int keepRows);

    // Glows: the same, with a cell of layer counts a pixel; slot names the assembled picture of
    // a long bar among the group's.
    const Tile& glowTile (const Shape& shape, const Key& base, float scale, float radius, size_t slot);
    void renderGlow (Tile&, const Key&, juce::int64 length, int stepY, float scale, float radius, int margin, int keepFrom, int keepRows);

    /** A picture of a long shape from its two ends: the top end's rows, its last row (one of the
        middle) again down to the bottom end, and the bottom end's rows. */
    static void assemble (Tile& out, const Tile& top, const Tile& bottom, int height, int ends, int planes);

    // The glow group's steps: each bar's tile placed, the bars whose glows meet gathered into
    // clusters, and each cluster blended, its tiles merged where there are several.
    struct Placed
    {
        const Tile* tile = nullptr;
        juce::Rectangle<int> area;
        juce::Rectangle<int> hidden;    // covered by the bar's own opaque fill
        size_t cluster = 0;
    };

    /** A group's layers as its cells are blended: their count and premultiplied colour (packed
        ARGB), and the layer table for pixels of three bytes. */
    struct LayerPaint
    {
        const std::vector<juce::uint8>* table = nullptr;
        int count = 0;
        juce::uint32 colour = 0;
    };

    void placeGlowTiles (const DirectPixelTarget&, const std::vector<NoteBar>& bars, const std::vector<size_t>& group, float radius,
                         int layers);
    size_t clusterOf (size_t index);
    void clusterTouchingGlows();
    void blendGlowCells (const DirectPixelTarget&, const juce::RectangleList<int>& clip, const LayerPaint& layers,
                         juce::uint32* cells, int stride, juce::Point<int> origin, const Placed& placed, bool consume,
                         const std::vector<bool>* sameAsAbove);
    void blendCluster (const DirectPixelTarget&, const juce::RectangleList<int>& clip, const LayerPaint& layers, size_t root);

    /** For a layer colour and count: each channel's value after 0..layers whole layers, as the
        framework blends them one by one, by the value before (1024 bytes a count), followed by
        the colour scaled to each coverage level (four bytes a level). */
    const std::vector<juce::uint8>& layerTable (juce::PixelARGB colour, int layers);
    Tile& use (TileMap& map, const Key& key, bool& made);
    static void copyFrom (Tile& tile, const juce::Image& image);

    TileMap bars, glows;
    std::unordered_map<juce::uint64, std::vector<juce::uint8>> layerTables;
    Tile panel;
    Key panelKey;
    std::pair<int, int> panelRun;           // the panel's kept middle row: the run of its one colour
    Tile assembledBar;                      // the long bar drawn last, from its ends
    std::vector<Tile> assembledGlows;       // the long bars' glows of the group drawn last, from their ends
    std::vector<Placed> placed;             // the group's glows
    std::vector<juce::uint32> scratch;     // a cluster's merged cells over its bounds, its members' areas cleared before each merge
    std::vector<juce::uint8> rowInput;      // a glow row's pixels before blending, to spot repeats
    juce::uint64 frame = 1;
    size_t bytes = 0;
    int renderCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollTiles)
};
