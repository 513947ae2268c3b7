#include "widgets/music/PianoRollTiles.h"

#include "ui/render/DirectPixelTarget.h"
#include "ui/render/FrameworkRules.h"
#include "ui/render/PixelKernels.h"
#include "ui/render/SoftwareImageBlend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    // Bars and the panel are placed to 1/256 of a pixel, the framework rasteriser's own step, so
    // their edges come out as it draws them; the soft glow to 1/8, which it hides.
    constexpr int barSteps = 256;
    constexpr int glowSteps = 8;

    // Transparent pixels around the panel's picture, for its soft edge.
    constexpr int panelMargin = 1;

    // Pictures unused for this many paints are dropped, and all but the last paint's when they
    // take more memory than this.
    constexpr juce::uint64 unusedFrames = 120;
    constexpr size_t memoryBudget = (size_t) 32 * 1024 * 1024;
    constexpr size_t maxLayerTables = 512;

    juce::int64 quantise (float value, int steps) noexcept
    {
        return std::isfinite (value) ? (juce::int64) std::lround ((double) value * steps) : 0;
    }

    juce::uint32 bitsOf (float value) noexcept
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    /** A pixel of three bytes (RGB, blue first) packed as ARGB, and back. Rows of four-byte
        pixels go through the pixel kernels instead. */
    inline juce::uint32 loadRgb (const juce::uint8* pixel) noexcept
    {
        return (juce::uint32) pixel[0] | ((juce::uint32) pixel[1] << 8) | ((juce::uint32) pixel[2] << 16);
    }

    inline void storeRgb (juce::uint8* pixel, juce::uint32 value) noexcept
    {
        pixel[0] = (juce::uint8) value;
        pixel[1] = (juce::uint8) (value >> 8);
        pixel[2] = (juce::uint8) (value >> 16);
    }

    /** A premultiplied source over a pixel, both packed as ARGB, with the framework's own
        arithmetic on the even and odd bytes; premultiplied channels never carry into the next. */
    inline juce::uint32 blendPacked (juce::uint32 dest, juce::uint32 source) noexcept
    {
        const auto inverse = 256u - (source >> 24);
        return source + ((((dest & 0x00FF00FFu) * inverse) >> 8) & 0x00FF00FFu)
                      + ((((dest >> 8) & 0x00FF00FFu) * inverse) & 0xFF00FF00u);
    }

    /** One row of glow cells (whole layers in bits 16..23, the next two layers' coverage in bits
        8..15 and 0..7) over count RGB pixels; table: the layer table, then the source scaled to
        each coverage level. A pixel is worked on packed in a register: written through a byte
        pointer the compiler would read the tables again after every store. */
    void blendGlowRowRgb (juce::uint32* cells, juce::uint8* pixels, int count, const juce::uint8* table, int layers,
                       int skipFrom, int skipTo, bool consume) noexcept
    {
        const auto* scaled = table + (size_t) (layers + 1) * 1024;

        for (int i = 0; i < count; ++i)
        {
            if (i == skipFrom && skipTo > i)
            {
                i = skipTo - 1;
                continue;
            }

            const auto cell = cells[i];

            if (cell == 0)
                continue;

            if (consume)
                cells[i] = 0;

            auto* pixel = pixels + i * 3;
            auto value = loadRgb (pixel);

            if (const auto whole = cell >> 16; whole != 0)
            {
                const auto* after = table + (size_t) whole * 1024;
                value = (juce::uint32) after[value & 0xFFu]
                      | ((juce::uint32) after[256 + ((value >> 8) & 0xFFu)] << 8)
                      | ((juce::uint32) after[512 + ((value >> 16) & 0xFFu)] << 16)
                      | ((juce::uint32) after[768 + (value >> 24)] << 24);
            }

            if (const auto first = (cell >> 8) & 0xFFu; first != 0)
            {
                juce::uint32 source;
                std::memcpy (&source, scaled + first * 4, 4);
                value = blendPacked (value, source);
            }

            if (const auto second = cell & 0xFFu; second != 0)
            {
                juce::uint32 source;
                std::memcpy (&source, scaled + second * 4, 4);
                value = blendPacked (value, source);
            }

            storeRgb (pixel, value);
        }
    }

    /** A packed premultiplied colour scaled to a coverage level below 255. */
    inline juce::uint32 scaledPacked (juce::uint32 colour, unsigned level) noexcept
    {
        // The coverage pictures hold one less than the edge level that drew them.
        const auto multiplier = FrameworkRules::edgeLevelOfCoverage (level);
        return ((((colour & 0x00FF00FFu) * multiplier) >> 8) & 0x00FF00FFu) | (((colour >> 8) & 0x00FF00FFu) * multiplier & 0xFF00FF00u);
    }

    /** One row of a bar over count RGB pixels: its coverage and then its border's, the colours
        packed premultiplied ARGB. */
    void blendBarRowRgb (const juce::uint8* covered, const juce::uint8* outlined, juce::uint8* pixels, int count,
                         juce::uint32 fill, juce::uint32 edge) noexcept
    {
        const auto opaque = (fill >> 24) == 255u;

        for (int i = 0; i < count; ++i)
        {
            const auto c = covered[i], o = outlined[i];

            if ((c | o) == 0)
                continue;

            auto* pixel = pixels + i * 3;
            auto value = loadRgb (pixel);

            if (c == 255)
                value = opaque ? fill : blendPacked (value, fill);
            else if (c != 0)
                value = blendPacked (value, scaledPacked (fill, c));

            if (o == 255)
                value = blendPacked (value, edge);
            else if (o != 0)
                value = blendPacked (value, scaledPacked (edge, o));

            storeRgb (pixel, value);
        }
    }

    /** A premultiplied colour scaled to every coverage level, as the framework scales a fill's
        colour at a shape's soft edge: four bytes a level. */
    void scaleToLevels (juce::PixelARGB colour, juce::uint8* out) noexcept
    {
        const auto packed = colour.getInARGBMaskOrder();

        for (unsigned level = 0; level < 256; ++level)
        {
            const auto scaled = level == 255 ? packed : scaledPacked (packed, level);
            std::memcpy (out + level * 4, &scaled, 4);
        }
    }

    std::array<juce::uint8, 4> bytesOf (juce::PixelARGB p) noexcept
    {
        return { p.getBlue(), p.getGreen(), p.getRed(), p.getAlpha() };
    }

    /** How many whole pixels a shape starting step/steps into a pixel and size long covers. */
    int spanPixels (int step, int steps, juce::int64 quantisedSize, int sizeSteps) noexcept
    {
        return (int) std::ceil ((double) step / steps + (double) quantisedSize / sizeSteps);
    }
}

size_t PianoRollTiles::KeyHash::operator() (const Key& key) const noexcept
{
    auto h = (juce::uint64) 0xCBF29CE484222325ull;

    for (const auto value : { (juce::int64) key.kind, key.width, key.length, key.corner, (juce::int64) key.stepX, (juce::int64) key.stepY,
                              (juce::int64) key.colour, (juce::int64) key.flags, (juce::int64) key.scale, (juce::int64) key.radius,
                              (juce::int64) key.layers })
        h = (h ^ (juce::uint64) value) * 0x100000001B3ull;

    return (size_t) h;
}

PianoRollTiles::PianoRollTiles() = default;
PianoRollTiles::~PianoRollTiles() = default;

PianoRollTiles::Placement PianoRollTiles::place (juce::Point<float> physical, int steps) noexcept
{
    Placement p;
    const auto fx = std::floor (physical.x), fy = std::floor (physical.y);
    p.x = (int) fx;
    p.y = (int) fy;
    p.stepX = (int) std::lround ((physical.x - fx) * (float) steps);
    p.stepY = (int) std::lround ((physical.y - fy) * (float) steps);

    if (p.stepX >= steps)
    {
        ++p.x;
        p.stepX -= steps;
    }

    if (p.stepY >= steps)
    {
        ++p.y;
        p.stepY -= steps;
    }

    return p;
}

PianoRollTiles::Tile& PianoRollTiles::use (TileMap& map, const Key& key, bool& made)
{
    auto [it, inserted] = map.try_emplace (key);
    it->second.lastUsed = frame;
    made = inserted;

    if (inserted)
        ++renderCount;

    return it->second;
}

void PianoRollTiles::copyFrom (Tile& tile, const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    tile.width = data.width;
    tile.height = data.height;
    tile.stride = data.width * data.pixelStride;
    tile.pixels.resize ((size_t) tile.stride * (size_t) tile.height);

    for (int y = 0; y < tile.height; ++y)
        std::memcpy (tile.pixels.data() + (size_t) y * (size_t) tile.stride, data.getLinePointer (y), (size_t) tile.stride);
}

void PianoRollTiles::renderCoverage (juce::Image& image, const juce::Path& path, const juce::AffineTransform& transform)
{
    image.clear (image.getBounds());
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.fillPath (path, transform);
}

namespace
{
    void copyPlane (const juce::Image& image, juce::uint8* plane)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        jassert (data.pixelStride == 1);

        for (int y = 0; y < data.height; ++y)
            std::memcpy (plane + (size_t) y * (size_t) data.width, data.getLinePointer (y), (size_t) data.width);
    }
}

const std::vector<juce::uint8>& PianoRollTiles::layerTable (juce::PixelARGB colour, int layers)
{
    const auto key = (juce::uint64) colour.getNativeARGB() | ((juce::uint64) layers << 32);
    auto [it, inserted] = layerTables.try_emplace (key);
    auto& table = it->second;

    if (inserted)
    {
        const auto source = bytesOf (colour);
        table.resize ((size_t) (layers + 1) * 1024 + 1024);
        scaleToLevels (colour, table.data() + (size_t) (layers + 1) * 1024);

        for (int c = 0; c < 4; ++c)
        {
            for (unsigned v = 0; v < 256; ++v)
            {
                auto value = v;
                table[(size_t) c * 256 + v] = (juce::uint8) value;

                for (int k = 1; k <= layers; ++k)
                {
                    value = FrameworkRules::blendByte (source[(size_t) c], value, source[3]);
                    table[((size_t) k * 4 + (size_t) c) * 256 + v] = (juce::uint8) value;
                }
            }
        }
    }

    return table;
}

//==============================================================================
void PianoRollTiles::drawPanel (const DirectPixelTarget& target, juce::Rectangle<float> area, float cornerSize, juce::Colour colour)
{
    const auto scale = target.getScale();
    const auto physical = target.toPhysical (area);
    const auto p = place (physical.getPosition(), barSteps);

    Key key;
    key.kind = Key::Kind::panel;
    key.width = quantise (physical.getWidth(), barSteps);
    key.length = quantise (physical.getHeight(), barSteps);
    key.corner = bitsOf (cornerSize);
    key.stepX = p.stepX;
    key.stepY = p.stepY;
    key.colour = colour.getARGB();
    key.scale = bitsOf (scale);

    const auto width = spanPixels (p.stepX, barSteps, key.width, barSteps) + 2 * panelMargin;
    const auto height = spanPixels (p.stepY, barSteps, key.length, barSteps) + 2 * panelMargin;

    // Rows below the corners are all alike: the picture keeps the top rows, one row of the
    // middle and the bottom rows, however tall the panel is.
    const auto ends = std::min ((int) std::ceil (cornerSize * scale) + 2 * panelMargin, height / 2);

    if (panel.pixels.empty() || ! (key == panelKey))
    {
        panelKey = key;
        renderPanel (area, cornerSize, colour, scale, p, { width, height }, ends);
    }

    blendPanel (target, { p.x - panelMargin, p.y - panelMargin, width, height }, ends);
}

void PianoRollTiles::renderPanel (juce::Rectangle<float> area, float cornerSize, juce::Colour colour, float scale,
                                  Placement p, juce::Point<int> size, int ends)
{
    const auto [width, height] = size;
    const auto kept = std::min (height, 2 * ends + 1);
    juce::Image image (juce::Image::ARGB, width, kept, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.setColour (colour);
        const auto placeAt = [&] (int firstRow)
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (0, firstRow == 0 ? 0 : ends + 1, width, firstRow == 0 ? ends + 1 : kept);
            g.addTransform (juce::AffineTransform::scale (scale).translated ((float) panelMargin + (float) p.stepX / barSteps,
                                                                              (float) (panelMargin - firstRow) + (float) p.stepY / barSteps));
            g.fillRoundedRectangle (0.0f, 0.0f, area.getWidth(), area.getHeight(), cornerSize);
        };

        placeAt (0);

        if (kept < height)
            placeAt (height - kept);
    }
    copyFrom (panel, image);
    ++renderCount;

    // The kept middle row's run of the panel's one colour, around its centre.
    panelRun = {};

    if (kept < height)
    {
        const auto* middle = reinterpret_cast<const juce::uint32*> (panel.pixels.data() + (size_t) ends * (size_t) panel.stride);
        auto from = width / 2, to = width / 2 + 1;

        while (from > 0 && middle[from - 1] == middle[width / 2])
            --from;

        while (to < width && middle[to] == middle[width / 2])
            ++to;

        panelRun = { from, to };
    }
}

void PianoRollTiles::blendPanel (const DirectPixelTarget& target, juce::Rectangle<int> area, int ends)
{
    const auto x = area.getX(), y = area.getY(), width = area.getWidth(), height = area.getHeight();
    const auto& clip = target.getClip();

    if (panel.height == height)
    {
        target.blendPremultiplied (panel.pixels.data(), panel.stride, area, clip);
        return;
    }

    const auto* rows = panel.pixels.data();
    const auto stride = (size_t) panel.stride;
    target.blendPremultiplied (rows, panel.stride, { x, y, width, ends }, clip);

    // The middle rows repeat the kept one: its edges blended from it, the run between them in
    // its one colour (the same arithmetic, with the colour's lanes made once).
    const auto* middle = rows + (size_t) ends * stride;
    const auto [runFrom, runTo] = panelRun;
    const auto middleRows = height - 2 * ends;
    juce::PixelARGB runColour;
    std::memcpy (&runColour, middle + (size_t) runFrom * 4, sizeof (runColour));

    target.blendPremultiplied (middle, 0, { x, y + ends, runFrom, middleRows }, clip);
    target.visitRows ({ x + runFrom, y + ends, runTo - runFrom, middleRows }, clip,
                      [runColour] (juce::uint8* pixels, int, int, int count, int pixelStride)
                      {
                          SoftwareImageBlend::blendColourRow (runColour, pixels, count, pixelStride);
                      });
    target.blendPremultiplied (middle + (size_t) runTo * 4, 0, { x + runTo, y + ends, width - runTo, middleRows }, clip);

    target.blendPremultiplied (rows + (size_t) (ends + 1) * stride, panel.stride, { x, y + height - ends, width, ends }, clip);
}

//==============================================================================
PianoRollTiles::Shape PianoRollTiles::shapeOf (juce::Rectangle<float> physical, float corner, int steps, int margin, bool lengthVaries) noexcept
{
    Shape shape;
    shape.place = place (physical.getPosition(), steps);
    shape.width = quantise (physical.getWidth(), barSteps);
    shape.length = quantise (physical.getHeight(), barSteps);
    shape.corner = quantise (corner, barSteps);
    shape.margin = margin;
    shape.height = spanPixels (shape.place.stepY, steps, shape.length, barSteps) + 2 * margin;

    // The rows a corner, the margin and the rounding at an edge can shape; the rest of a
    // straight bar's rows are alike.
    shape.ends = margin + (int) std::ceil ((double) shape.corner / barSteps) + 2;
    shape.split = lengthVaries && shape.height > 2 * shape.ends + 2;

    if (shape.split)
    {
        // The bottom end is placed by the bottom edge, in the same steps as the top.
        const auto perStep = barSteps / steps;
        const auto bottom = (juce::int64) std::llround ((double) (shape.place.stepY * perStep + shape.length) / perStep);
        shape.bottomStep = (int) (bottom % steps);
        shape.height = (int) ((bottom + steps - 1) / steps) + 2 * margin;
    }

    return shape;
}

void PianoRollTiles::assemble (Tile& out, const Tile& top, const Tile& bottom, int height, int ends, int planes)
{
    out.width = top.width;
    out.height = height;
    out.stride = top.stride;
    out.margin = top.margin;
    out.pixels.resize ((size_t) out.stride * (size_t) height * (size_t) planes);

    const auto sourceRow = [&] (int y) -> std::pair<const Tile*, int>
    {
        if (y < ends)
            return { &top, y };

        if (y < height - ends)
            return { &top, ends };

        return { &bottom, y - (height - ends) };
    };

    for (int plane = 0; plane < planes; ++plane)
    {
        for (int y = 0; y < height; ++y)
        {
            const auto [tile, row] = sourceRow (y);
            std::memcpy (out.pixels.data() + ((size_t) plane * (size_t) height + (size_t) y) * (size_t) out.stride,
                         tile->pixels.data() + ((size_t) plane * (size_t) tile->height + (size_t) row) * (size_t) tile->stride,
                         (size_t) out.stride);
        }
    }

    out.sameAsAbove.clear();

    if (! top.sameAsAbove.empty())
    {
        out.sameAsAbove.resize ((size_t) height);

        for (int y = 0; y < height; ++y)
        {
            const auto [tile, row] = sourceRow (y);

            if (y == height - ends)
                out.sameAsAbove[(size_t) y] = std::memcmp (out.pixels.data() + (size_t) y * (size_t) out.stride,
                                                           out.pixels.data() + (size_t) (y - 1) * (size_t) out.stride, (size_t) out.stride) == 0;
            else
                out.sameAsAbove[(size_t) y] = y > ends && y < height - ends ? true : tile->sameAsAbove[(size_t) row];
        }
    }
}

//==============================================================================
void PianoRollTiles::renderBar (Tile& tile, const Key& key, juce::int64 length, int stepY, float scale, const NoteBar& look,
                                bool nowAtTop, int margin, int keepFrom, int keepRows)
{
    // The bar at its size and corner from the key, placed within its pixels as asked.
    const auto unit = 1.0f / ((float) barSteps * scale);
    auto local = look;
    local.x = 0.0f;
    local.y = 0.0f;
    local.width = (float) key.width * unit;
    local.length = (float) length * unit;
    local.corner = (float) key.corner * unit;

    const auto height = spanPixels (stepY, barSteps, length, barSteps) + 2 * margin;
    tile.margin = margin;
    tile.width = spanPixels (key.stepX, barSteps, key.width, barSteps) + 2 * margin;
    tile.height = keepRows < 0 ? height - keepFrom : keepRows;
    tile.stride = tile.width;
    tile.pixels.assign ((size_t) tile.width * (size_t) tile.height * 2, 0);

    const auto transform = juce::AffineTransform::scale (scale).translated ((float) margin + (float) key.stepX / barSteps,
                                                                            (float) (margin - keepFrom) + (float) stepY / barSteps);
    juce::Image image (juce::Image::SingleChannel, tile.width, tile.height, false, juce::SoftwareImageType());
    renderCoverage (image, PianoRollWidget::barPath (local, nowAtTop), transform);
    copyPlane (image, tile.pixels.data());

    if ((key.flags & 4) != 0)
    {
        renderCoverage (image, PianoRollWidget::borderPath (local, nowAtTop), transform);
        copyPlane (image, tile.pixels.data() + (size_t) tile.width * (size_t) tile.height);
    }

    bytes += tile.pixels.size();
}

const PianoRollTiles::Tile& PianoRollTiles::barTile (const Shape& shape, const Key& base, float scale, const NoteBar& bar, bool nowAtTop)
{
    auto made = false;

    if (! shape.split)
    {
        auto key = base;
        key.kind = Key::Kind::bar;
        key.length = shape.length;
        key.stepY = shape.place.stepY;
        auto& tile = use (bars, key, made);

        if (made)
            renderBar (tile, key, shape.length, shape.place.stepY, scale, bar, nowAtTop, shape.margin, 0, -1);

        return tile;
    }

    // Each end from a bar long enough to have a middle row below it (the top end) or above it
    // (the bottom end), placed as the bar's own edge.
    const auto ends = shape.ends;
    const auto longEnough = (juce::int64) (2 * ends + 4) * barSteps;

    auto topKey = base;
    topKey.kind = Key::Kind::barTop;
    topKey.stepY = shape.place.stepY;
    auto& top = use (bars, topKey, made);

    if (made)
        renderBar (top, topKey, longEnough, shape.place.stepY, scale, bar, nowAtTop, shape.margin, 0, ends + 1);

    auto bottomKey = base;
    bottomKey.kind = Key::Kind::barBottom;
    bottomKey.stepY = shape.bottomStep;
    auto& bottom = use (bars, bottomKey, made);

    if (made)
    {
        const auto length = longEnough + shape.bottomStep;
        const auto height = spanPixels (0, barSteps, length, barSteps) + 2 * shape.margin;
        renderBar (bottom, bottomKey, length, 0, scale, bar, nowAtTop, shape.margin, height - ends, ends);
    }

    assemble (assembledBar, top, bottom, shape.height, ends, 2);
    return assembledBar;
}

void PianoRollTiles::drawBar (const DirectPixelTarget& target, const NoteBar& bar, bool nowAtTop, bool border)
{
    const auto scale = target.getScale();
    const auto physical = target.toPhysical ({ bar.x, bar.y, bar.width, bar.length });

    if (! physical.isFinite())
        return;

    // The border reaches half a logical pixel out. A sounding bar touches the now line, where
    // it grows or shrinks from frame to frame: its ends are kept apart.
    const auto shape = shapeOf (physical, bar.corner * scale, barSteps, (int) std::ceil (scale) + 1, bar.active);

    Key base;
    base.width = shape.width;
    base.corner = shape.corner;
    base.stepX = shape.place.stepX;
    base.flags = (bar.active ? 1 : 0) | (nowAtTop ? 2 : 0) | (border ? 4 : 0);
    base.scale = bitsOf (scale);
    const auto& tile = barTile (shape, base, scale, bar, nowAtTop);

    // The bar and then its border, each as the framework fills a shape of that coverage.
    const auto fill = juce::Colour (bar.colour).getPixelARGB().getInARGBMaskOrder();
    const auto edge = PianoRollWidget::borderColourFor (bar).getPixelARGB().getInARGBMaskOrder();
    const juce::Rectangle<int> area (shape.place.x - tile.margin, shape.place.y - tile.margin, tile.width, tile.height);
    const auto plane = (size_t) tile.width * (size_t) tile.height;

    target.visitRows (area, target.getClip(), [&] (juce::uint8* pixels, int x, int y, int count, int pixelStride)
    {
        const auto* covered = tile.pixels.data() + (size_t) (y - area.getY()) * (size_t) tile.width + (size_t) (x - area.getX());

        if (pixelStride == 4)
            PixelKernels::best().blendTwoCoverageRows (covered, covered + plane, pixels, count, fill, edge);
        else
            blendBarRowRgb (covered, covered + plane, pixels, count, fill, edge);
    });
}

//==============================================================================
void PianoRollTiles::renderGlow (Tile& tile, const Key& key, juce::int64 length, int stepY, float scale, float radius, int margin,
                                 int keepFrom, int keepRows)
{
    const auto unit = 1.0f / ((float) barSteps * scale);
    const auto w = (float) key.width * unit, l = (float) length * unit, corner = (float) key.corner * unit;
    const auto layers = key.layers;

    const auto height = spanPixels (stepY, glowSteps, length, barSteps) + 2 * margin;
    tile.margin = margin;
    tile.width = spanPixels (key.stepX, glowSteps, key.width, barSteps) + 2 * margin;
    tile.height = keepRows < 0 ? height - keepFrom : keepRows;
    tile.stride = tile.width * 4;
    const auto plane = (size_t) tile.width * (size_t) tile.height;
    tile.pixels.assign (plane * 4, 0);
    auto* cells = reinterpret_cast<juce::uint32*> (tile.pixels.data());

    const auto transform = juce::AffineTransform::scale (scale).translated ((float) margin + (float) key.stepX / glowSteps,
                                                                            (float) (margin - keepFrom) + (float) stepY / glowSteps);
    juce::Image image (juce::Image::SingleChannel, tile.width, tile.height, true, juce::SoftwareImageType());
    const auto& kernels = PixelKernels::best();

    // Widest layer first, as they are painted: a pixel lies wholly inside the wider layers,
    // partly inside the next one or two and outside the rest.
    for (auto layer = layers; layer >= 1; --layer)
    {
        const auto t = (float) layer * radius / (float) layers;
        juce::Path path;
        path.addRoundedRectangle (-t, -t, std::max (w + 2.0f * t, 0.0f), std::max (l + 2.0f * t, 0.0f), corner + t);

        // Only the pixels around the layer's outline get any coverage; the picture is left clear
        // there again for the next layer.
        const auto reach = path.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1)
                               .getIntersection (image.getBounds());

        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.fillPath (path, transform);
        }

        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        jassert (data.pixelStride == 1);

        for (auto y = reach.getY(); y < reach.getBottom(); ++y)
        {
            auto* coverage = data.getLinePointer (y) + reach.getX();
            kernels.addLayerToCellsRow (coverage, cells + (size_t) y * (size_t) tile.width + (size_t) reach.getX(), reach.getWidth());
            std::memset (coverage, 0, (size_t) reach.getWidth());
        }
    }

    tile.sameAsAbove.assign ((size_t) tile.height, false);

    for (int y = 1; y < tile.height; ++y)
        tile.sameAsAbove[(size_t) y] = std::memcmp (cells + (size_t) y * (size_t) tile.width, cells + (size_t) (y - 1) * (size_t) tile.width,
                                                    (size_t) tile.width * 4) == 0;

    bytes += tile.pixels.size();
}

const PianoRollTiles::Tile& PianoRollTiles::glowTile (const Shape& shape, const Key& base, float scale, float radius, size_t slot)
{
    auto made = false;

    if (! shape.split)
    {
        auto key = base;
        key.kind = Key::Kind::glow;
        key.length = shape.length;
        key.stepY = shape.place.stepY;
        auto& tile = use (glows, key, made);

        if (made)
            renderGlow (tile, key, shape.length, shape.place.stepY, scale, radius, shape.margin, 0, -1);

        return tile;
    }

    const auto ends = shape.ends;
    const auto longEnough = (juce::int64) (2 * ends + 4) * barSteps;

    auto topKey = base;
    topKey.kind = Key::Kind::glowTop;
    topKey.stepY = shape.place.stepY;
    auto& top = use (glows, topKey, made);

    if (made)
        renderGlow (top, topKey, longEnough, shape.place.stepY, scale, radius, shape.margin, 0, ends + 1);

    auto bottomKey = base;
    bottomKey.kind = Key::Kind::glowBottom;
    bottomKey.stepY = shape.bottomStep;
    auto& bottom = use (glows, bottomKey, made);

    if (made)
    {
        const auto length = longEnough + (juce::int64) shape.bottomStep * (barSteps / glowSteps);
        const auto height = spanPixels (0, glowSteps, length, barSteps) + 2 * shape.margin;
        renderGlow (bottom, bottomKey, length, 0, scale, radius, shape.margin, height - ends, ends);
    }

    if (assembledGlows.size() <= slot)
        assembledGlows.resize (slot + 1);

    assemble (assembledGlows[slot], top, bottom, shape.height, ends, 1);
    return assembledGlows[slot];
}

void PianoRollTiles::placeGlowTiles (const DirectPixelTarget& target, const std::vector<NoteBar>& barList, const std::vector<size_t>& group,
                                     float radius, int layers)
{
    const auto scale = target.getScale();
    placed.clear();

    // The assembled tiles live in a list that must not move while placed points into it.
    size_t assembled = 0;

    for (const auto index : group)
        if (barList[index].active)
            ++assembled;

    if (assembledGlows.size() < assembled)
        assembledGlows.resize (assembled);

    assembled = 0;

    for (const auto index : group)
    {
        const auto& bar = barList[index];
        const auto physical = target.toPhysical ({ bar.x, bar.y, bar.width, bar.length });

        if (! physical.isFinite())
            continue;

        const auto shape = shapeOf (physical, bar.corner * scale, glowSteps, (int) std::ceil (radius * scale) + 2, bar.active);

        Key base;
        base.width = shape.width;
        base.corner = shape.corner;
        base.stepX = shape.place.stepX;
        base.scale = bitsOf (scale);
        base.radius = bitsOf (radius * scale);
        base.layers = layers;
        const auto& tile = glowTile (shape, base, scale, radius, shape.split ? assembled++ : 0);

        juce::Rectangle<int> hidden;

        if (juce::Colour (bar.colour).getAlpha() == 255)
        {
            const auto inset = bar.corner * scale;
            const auto left = (int) std::ceil (physical.getX()), top = (int) std::ceil (physical.getY() + inset);
            hidden = { left, top, (int) std::floor (physical.getRight()) - left, (int) std::floor (physical.getBottom() - inset) - top };
        }

        placed.push_back ({ &tile, { shape.place.x - tile.margin, shape.place.y - tile.margin, tile.width, tile.height }, hidden, placed.size() });
    }
}

size_t PianoRollTiles::clusterOf (size_t i)
{
    while (placed[i].cluster != i)
        i = placed[i].cluster = placed[placed[i].cluster].cluster;

    return i;
}

void PianoRollTiles::clusterTouchingGlows()
{
    // The layers of bars whose glows meet form one outline each: they merge (the stronger
    // coverage wins) instead of adding up.
    for (size_t i = 0; i < placed.size(); ++i)
        for (size_t j = i + 1; j < placed.size(); ++j)
            if (placed[i].area.intersects (placed[j].area))
                placed[clusterOf (j)].cluster = clusterOf (i);
}

void PianoRollTiles::blendGlowCells (const DirectPixelTarget& target, const juce::RectangleList<int>& clip, const LayerPaint& layers,
                                     juce::uint32* cells, int stride, juce::Point<int> origin, const Placed& glow, bool consume,
                                     const std::vector<bool>* sameAsAbove)
{
    // cells cover origin's area; consume: each cell is blended once, then cleared. Beside a bar
    // the cells of a row are those of the row above, and so, as a rule, are the pixels under
    // them (the panel, the guides): such a row is the row above's result, copied.
    auto previousY = std::numeric_limits<int>::min(), previousX = 0, previousCount = 0;
    auto previousHidden = false;
    const juce::uint8* previousResult = nullptr;
    const auto& hidden = glow.hidden;

    target.visitRows (glow.area, clip, [&] (juce::uint8* pixels, int x, int y, int count, int pixelStride)
    {
        auto* row = cells + (size_t) (y - origin.y) * (size_t) stride + (size_t) (x - origin.x);
        const auto inHidden = y >= hidden.getY() && y < hidden.getBottom();
        const auto rowBytes = (size_t) count * (size_t) pixelStride;
        const auto repeated = sameAsAbove != nullptr && y == previousY + 1 && x == previousX && count == previousCount
                              && inHidden == previousHidden && (*sameAsAbove)[(size_t) (y - origin.y)]
                              && std::memcmp (pixels, rowInput.data(), rowBytes) == 0;

        previousY = y;
        previousX = x;
        previousCount = count;
        previousHidden = inHidden;

        if (repeated)
        {
            std::memcpy (pixels, previousResult, rowBytes);
            previousResult = pixels;
            return;
        }

        previousResult = pixels;

        if (sameAsAbove != nullptr)
            rowInput.assign (pixels, pixels + rowBytes);

        const auto skipFrom = inHidden ? std::max (hidden.getX() - x, 0) : count;
        const auto skipTo = inHidden ? std::min (hidden.getRight() - x, count) : count;

        if (pixelStride == 4)
        {
            // Either side of the hidden part (which may lie beyond the row, or be empty), whose
            // cells stay for another member's turn.
            const auto& kernels = PixelKernels::best();
            const auto from = juce::jlimit (0, count, skipFrom), to = juce::jlimit (from, count, skipTo);
            kernels.blendGlowCellsRow (row, pixels, from, layers.colour, consume);
            kernels.blendGlowCellsRow (row + to, pixels + (size_t) to * 4, count - to, layers.colour, consume);
        }
        else
        {
            blendGlowRowRgb (row, pixels, count, layers.table->data(), layers.count, skipFrom, skipTo, consume);
        }
    });
}

void PianoRollTiles::blendCluster (const DirectPixelTarget& target, const juce::RectangleList<int>& clip, const LayerPaint& layers, size_t root)
{
    // The members of a cluster may have lower indices than its root.
    auto bounds = placed[root].area;
    auto members = 0;

    for (size_t j = 0; j < placed.size(); ++j)
    {
        if (clusterOf (j) == root)
        {
            bounds = bounds.getUnion (placed[j].area);
            ++members;
        }
    }

    if (members == 1)
    {
        const auto& tile = *placed[root].tile;
        blendGlowCells (target, clip, layers, reinterpret_cast<juce::uint32*> (const_cast<juce::uint8*> (tile.pixels.data())),
                        tile.width, placed[root].area.getPosition(), placed[root], false, &tile.sameAsAbove);
        return;
    }

    // Only the members' own areas of the cells are read, so only they are cleared: a chain of
    // bars down the roll spans bounds many times its members' area.
    const auto boundsWidth = (size_t) bounds.getWidth();
    const auto needed = boundsWidth * (size_t) bounds.getHeight();

    if (scratch.size() < needed)
        scratch.resize (needed);

    for (size_t j = 0; j < placed.size(); ++j)
    {
        if (clusterOf (j) != root)
            continue;

        const auto& area = placed[j].area;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            std::fill_n (scratch.data() + (size_t) (y - bounds.getY()) * boundsWidth + (size_t) (area.getX() - bounds.getX()),
                         area.getWidth(), 0u);
    }

    for (size_t j = 0; j < placed.size(); ++j)
    {
        if (clusterOf (j) != root)
            continue;

        const auto& tile = *placed[j].tile;
        const auto& area = placed[j].area;
        const auto* cells = reinterpret_cast<const juce::uint32*> (tile.pixels.data());

        // Cells order as (whole layers, first, second): the one further in wins.
        const auto maxRow = PixelKernels::best().maxRow;

        for (int y = 0; y < tile.height; ++y)
        {
            const auto* in = cells + (size_t) y * (size_t) tile.width;
            auto* out = scratch.data() + (size_t) (area.getY() - bounds.getY() + y) * (size_t) bounds.getWidth()
                                       + (size_t) (area.getX() - bounds.getX());

            maxRow (in, out, tile.width);
        }
    }

    // Only the members' own areas, which in a chain of bars are much less than their bounds.
    for (size_t j = 0; j < placed.size(); ++j)
        if (clusterOf (j) == root)
            blendGlowCells (target, clip, layers, scratch.data(), bounds.getWidth(), bounds.getPosition(), placed[j], true, nullptr);
}

void PianoRollTiles::drawGlowGroup (const DirectPixelTarget& target, const std::vector<NoteBar>& barList,
                                    const std::vector<size_t>& group, float radius, int layers, juce::Colour colour,
                                    const std::vector<juce::Rectangle<int>>& excluded)
{
    if (group.empty() || layers <= 0 || colour.getAlpha() == 0)
        return;

    placeGlowTiles (target, barList, group, radius, layers);
    clusterTouchingGlows();

    // The whole pixels inside each part, as the renderer excludes a rectangle from its clip.
    auto clip = target.getClip();

    for (const auto& r : excluded)
    {
        const auto physical = target.toPhysical (r.toFloat());
        const auto left = (int) std::ceil (physical.getX()), top = (int) std::ceil (physical.getY());
        clip.subtract ({ left, top, (int) std::floor (physical.getRight()) - left, (int) std::floor (physical.getBottom()) - top });
    }

    LayerPaint paint;
    paint.table = &layerTable (colour.getPixelARGB(), layers);
    paint.count = layers;
    paint.colour = colour.getPixelARGB().getInARGBMaskOrder();

    for (size_t i = 0; i < placed.size(); ++i)
        if (clusterOf (i) == i)
            blendCluster (target, clip, paint, i);
}
void PianoRollTiles::endFrame()
{
    ++frame;

    if (frame % 32 != 0 && bytes <= memoryBudget)
        return;

    // The layer tables are made again cheaply; many colours (fading bars) only need bounding.
    if (layerTables.size() > maxLayerTables)
        layerTables.clear();

    const auto keepFrom = bytes > memoryBudget ? frame - 1 : (frame > unusedFrames ? frame - unusedFrames : 0);

    for (auto* map : { &bars, &glows })
    {
        for (auto it = map->begin(); it != map->end();)
        {
            if (it->second.lastUsed < keepFrom)
            {
                bytes -= it->second.pixels.size();
                it = map->erase (it);
            }
            else
            {
                ++it;
            }
        }
    }
}
