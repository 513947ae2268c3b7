/*
 * Holds the plain loops for blending, blurring, tinting and distance measuring, and chooses the
 * set of kernels to draw with. Loops that take a from index can start in the middle of a row, and
 * wrappers start them at 0 with the signature a Set expects. The halo loops work as a pair:
 * plainHaloColumn lowers squared distances in a column, then plainHaloPixels turns them into
 * pixels and resets them to farAway. Glow cells are likewise filled by plainAddLayerToCells and
 * drawn by plainBlendGlowCells, which must agree on the cell's layout.
 */
#include "ui/render/PixelKernels.h"

#include "ui/render/FrameworkRules.h"
#include "ui/render/PixelKernelSets.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    void blendArgbRowPlain (const juce::uint8* source, juce::uint8* destination, int width)
    {
        PixelKernels::plainBlendArgb (source, destination, 0, width);
    }

    void blendColourRowPlain (juce::uint32 colour, juce::uint8* destination, int width)
    {
        PixelKernels::plainBlendColour (colour, destination, 0, width);
    }

    // The layer's alpha is not needed here, because alphaAtLevel already has it multiplied in.
    void compositeMaskRowPlain (const juce::uint8* mask, juce::uint8* destination, int width, juce::uint32, const juce::uint8* alphaAtLevel)
    {
        PixelKernels::plainCompositeMask (mask, destination, 0, width, alphaAtLevel);
    }

    void addSaturatedRowPlain (const juce::uint8* source, juce::uint8* destination, int width)
    {
        PixelKernels::plainAddSaturated (source, destination, 0, width);
    }

    void colourFromSamplesPlain (const juce::uint8* alphas, const float* reds, const float* greens, const float* blues,
                                 juce::PixelARGB* out, int width)
    {
        PixelKernels::plainColourFromSamples (alphas, reds, greens, blues, out, 0, width);
    }

    void haloColumnPlain (float* column, int from, int to, const PixelKernels::HaloColumn& segment)
    {
        PixelKernels::plainHaloColumn (column, from, to, segment);
    }

    void blendGlowCellsRowPlain (juce::uint32* cells, juce::uint8* pixels, int width, juce::uint32 colour, bool consume)
    {
        PixelKernels::plainBlendGlowCells (cells, pixels, 0, width, colour, consume);
    }

    void blendCoverageRowPlain (const juce::uint8* coverage, juce::uint8* pixels, int width, juce::uint32 colour)
    {
        PixelKernels::plainBlendCoverage (coverage, pixels, 0, width, colour);
    }

    // The first colour is blended over the whole row before the second, so the second lies on top;
    // swapping them would change pixels where both have coverage.
    void blendTwoCoverageRowsPlain (const juce::uint8* first, const juce::uint8* second, juce::uint8* pixels, int width,
                                    juce::uint32 firstColour, juce::uint32 secondColour)
    {
        PixelKernels::plainBlendCoverage (first, pixels, 0, width, firstColour);
        PixelKernels::plainBlendCoverage (second, pixels, 0, width, secondColour);
    }

    void addLayerToCellsRowPlain (const juce::uint8* coverage, juce::uint32* cells, int width)
    {
        PixelKernels::plainAddLayerToCells (coverage, cells, 0, width);
    }

    void blendTintedRowPlain (const juce::uint8* levels, juce::uint32 colour, juce::uint8* destination, int width)
    {
        PixelKernels::plainBlendTinted (levels, colour, destination, 0, width);
    }

    // Unlike blendTintedRowPlain this replaces the destination, so level 0 writes a clear pixel
    // instead of keeping the old one.
    void tintRowPlain (const juce::uint8* levels, juce::uint32 colour, juce::uint8* destination, int width)
    {
        for (int i = 0; i < width; ++i)
        {
            const auto tint = PixelKernels::plainTint (colour, levels[i]);
            std::memcpy (destination + i * 4, &tint, sizeof (tint));
        }
    }

    void transposePlain (const juce::uint8* source, int sourceStride, juce::uint8* destination, int destinationStride, int width, int height)
    {
        PixelKernels::plainTranspose (source, sourceStride, destination, destinationStride, 0, width, height);
    }
}

namespace PixelKernels
{
void plainBlendArgb (const juce::uint8* source, juce::uint8* destination, int from, int width) noexcept
{
    for (int i = from; i < width; ++i)
    {
        const auto* s = source + i * 4;
        const auto sa = (unsigned) s[3];

        // An all-zero source would give d x 256 / 256 = d, so skipping it changes nothing. A pixel
        // with alpha 0 but colour bytes above 0 still adds to the target and is not skipped.
        if (sa == 0 && (s[0] | s[1] | s[2]) == 0)
            continue;

        auto* d = destination + i * 4;

        // Byte 100 at alpha 128 over 200 gives 100 + (200 x 128 >> 8) = 200. At alpha 255 the old
        // byte shrinks to d x 1 >> 8 = 0, so an opaque source replaces it.
        for (int c = 0; c < 4; ++c)
            d[c] = (juce::uint8) std::min (255u, (unsigned) s[c] + (((unsigned) d[c] * (256u - sa)) >> 8));
    }
}

void plainBlendColour (juce::uint32 colour, juce::uint8* destination, int from, int width) noexcept
{
    // The colour's bytes in the order an ARGB pixel keeps them in memory.
    const juce::uint8 source[4] = { (juce::uint8) colour, (juce::uint8) (colour >> 8), (juce::uint8) (colour >> 16), (juce::uint8) (colour >> 24) };
    const auto inverse = 256u - (unsigned) source[3];

    for (int i = from; i < width; ++i)
    {
        auto* d = destination + i * 4;

        for (int c = 0; c < 4; ++c)
            d[c] = (juce::uint8) std::min (255u, (unsigned) source[c] + (((unsigned) d[c] * inverse) >> 8));
    }
}

void plainCompositeMask (const juce::uint8* mask, juce::uint8* destination, int from, int width, const juce::uint8* alphaAtLevel) noexcept
{
    for (int x = from; x < width; ++x)
    {
        // Alpha 128 over a stored 100 gives 128 + (100 x 127 + 127) / 255 = 178; the sum cannot
        // pass 255, so no clamp is needed.
        const juce::uint32 a = alphaAtLevel[mask[x]];
        destination[x] = (juce::uint8) (a + ((juce::uint32) destination[x] * (255 - a) + 127) / 255);
    }
}

void plainAddSaturated (const juce::uint8* source, juce::uint8* destination, int from, int width) noexcept
{
    for (int x = from; x < width; ++x)
        destination[x] = (juce::uint8) std::min (255, (int) destination[x] + (int) source[x]);
}

void plainColourFromSamples (const juce::uint8* alphas, const float* reds, const float* greens, const float* blues,
                             juce::PixelARGB* out, int from, int width) noexcept
{
    constexpr float steps[] { 0.0f, 0.25f, 0.5f, 0.75f };

    for (int i = from; i < width; ++i)
    {
        // Colour samples lie four pixels apart, and pixel 6 is halfway between samples 1 and 2.
        // The sample after the last block is read even when the step is 0, so the arrays must hold
        // one more entry than there are blocks.
        const auto block = (size_t) (i >> 2);
        const auto step = steps[i & 3];
        const auto alpha = (float) alphas[i];
        // Multiplying by alpha / 255 premultiplies the colour, and the 0.5 added below turns the
        // truncating cast into rounding.
        const auto k = alpha * (1.0f / 255.0f);
        const auto across = [block, step] (const float* samples) { return samples[block] + (samples[block + 1] - samples[block]) * step; };
        out[i].setARGB (alphas[i], (juce::uint8) (across (reds) * k + 0.5f), (juce::uint8) (across (greens) * k + 0.5f),
                        (juce::uint8) (across (blues) * k + 0.5f));
    }
}

// Lowers each row's squared distance where this segment is nearer. Both from and to are included,
// and the column must hold farAway or earlier segments' distances on entry, since several segments
// share it through the minimum.
void plainHaloColumn (float* column, int from, int to, const HaloColumn& s) noexcept
{
    const auto wx = s.wx;

    for (int r = from; r <= to; ++r)
    {
        const auto wy = (float) r + 0.5f - s.ay;
        // t is the pixel centre's place along the segment, 0 at its start and 1 at its end. The
        // squared cross product over the squared length is the squared distance to the line: for v
        // = (4, 0) and w = (2, 3), t is 0.5 and d is 144 / 16 = 9.
        const auto t = (wx * s.vx + wy * s.vy) * s.inverseLength;
        const auto own = wx * s.vy - wy * s.vx;
        auto d = own * own * s.inverseLength;

        // Before the start, a pixel counts only on the forward side of the previous vector, and
        // the larger of the two line distances gives a mitred corner. A zero previous vector
        // always yields farAway, which ends the segment flat.
        if (t < 0.0f)
        {
            const auto line = wx * s.previousY - wy * s.previousX;
            d = wx * s.previousX + wy * s.previousY <= 0.0f ? farAway : std::max (d, line * line * s.inversePrevious);
        }
        else if (t > 1.0f)
        {
            const auto line = (wx - s.vx) * s.nextY - (wy - s.vy) * s.nextX;
            d = (wx - s.vx) * s.nextX + (wy - s.vy) * s.nextY >= 0.0f ? farAway : std::max (d, line * line * s.inverseNext);
        }

        column[r] = std::min (column[r], d);
    }
}

void plainBoxColumns (juce::uint8* pixels, int width, int height, int stride, int boxRadius, BoxScratch& scratch)
{
    // Row by row with a running sum per column, so memory is read in order instead of a column
    // at a time. Only the rows the window still needs are kept aside (a ring of 2r + 1), and each
    // row is written, entered and left in one sweep.
    const auto window = 2 * boxRadius + 1;
    // A 16-bit fixed-point reciprocal replaces a division per pixel. Radius 2 gives window 5 and
    // inverse 13107, so five rows of 100 average to (500 x 13107 + 32768) >> 16 = 100. The inverse
    // is rounded down, so a full window of 255 cannot exceed 255.
    const auto inverse = (juce::uint32) (65536 / window);
    const auto average = [inverse] (juce::uint32 sum) { return (juce::uint8) ((sum * inverse + 32768) >> 16); };
    const auto rowAt = [pixels, stride] (int y) { return pixels + (ptrdiff_t) y * stride; };

    scratch.ring.resize ((size_t) (width * window));
    const auto ringRow = [&scratch, window, width] (int y) { return scratch.ring.data() + (ptrdiff_t) (y % window) * width; };
    scratch.sums.assign ((size_t) width, 0);
    auto* sum = scratch.sums.data();

    // Row 0's window reaches boxRadius rows down; the rows above the image add nothing, yet the
    // average still divides by the whole window, so edges fade.
    for (int y = 0; y <= juce::jmin (boxRadius, height - 1); ++y)
    {
        const auto* in = rowAt (y);
        std::copy (in, in + width, ringRow (y));

        for (int x = 0; x < width; ++x)
            sum[x] += in[x];
    }

    for (int y = 0; y < height; ++y)
    {
        auto* out = rowAt (y);
        // After row y is written the sums move on to the window of y + 1, which gains row y +
        // boxRadius + 1 and loses row y - boxRadius.
        const auto enters = y + boxRadius + 1 < height;
        const auto leaves = y - boxRadius >= 0;

        // The row entering is read before any row at or below it is written; the row leaving
        // was overwritten, so its source comes from the ring, whose slot the entering row takes
        // next (they are a window apart).
        const juce::uint8* entering = enters ? rowAt (y + boxRadius + 1) : nullptr;
        const juce::uint8* leaving = leaves ? ringRow (y - boxRadius) : nullptr;

        for (int x = 0; x < width; ++x)
        {
            const auto value = sum[x];
            out[x] = average (value);
            // The leaving value is still part of the sum, so the unsigned subtraction does not
            // wrap.
            sum[x] = value + (enters ? entering[x] : 0u) - (leaves ? leaving[x] : 0u);
        }

        // This has to follow the loop: at radius 2 and y = 2, row 5 goes into slot 0, from which
        // leaving row 0 was being read.
        if (enters)
            std::copy (entering, entering + width, ringRow (y + boxRadius + 1));
    }
}

// Width and height are the source's, so the destination needs width rows of height bytes. The two
// must not overlap, since rows are written while later ones are still to be read.
void plainTranspose (const juce::uint8* source, int sourceStride, juce::uint8* destination, int destinationStride,
                     int fromColumn, int width, int height) noexcept
{
    for (int y = 0; y < height; ++y)
        for (int x = fromColumn; x < width; ++x)
            destination[(ptrdiff_t) x * destinationStride + y] = source[(ptrdiff_t) y * sourceStride + x];
}

namespace
{
    /** A premultiplied packed ARGB source over a packed pixel, on the even and odd bytes at
        once: each byte source + pixel x (256 - source alpha) / 256, truncated. */
    inline juce::uint32 blendPackedPixel (juce::uint32 pixel, juce::uint32 source) noexcept
    {
        // Two bytes share each multiply, and a product of at most 255 x 256 stays in its 16-bit
        // lane. The odd bytes are shifted down first, so their products already end up in place.
        // There is no clamp: the source bytes must not exceed the source's alpha, which keeps each
        // sum at 255 or below and stops a carry into the next byte.
        const auto inverse = 256u - (source >> 24);
        return source + ((((pixel & 0x00FF00FFu) * inverse) >> 8) & 0x00FF00FFu)
                      + ((((pixel >> 8) & 0x00FF00FFu) * inverse) & 0xFF00FF00u);
    }

    /** A packed premultiplied colour at an edge-table level: each byte x level / 256, truncated. */
    inline juce::uint32 atLevel (juce::uint32 colour, juce::uint32 level) noexcept
    {
        // Level 256 returns the colour unchanged; byte 200 at level 129 gives 25800 >> 8 = 100.
        return ((((colour & 0x00FF00FFu) * level) >> 8) & 0x00FF00FFu) | (((colour >> 8) & 0x00FF00FFu) * level & 0xFF00FF00u);
    }
}

// A cell holds a count of full layers from bit 16 up, a first partial coverage in bits 8 to 15 and
// a second one in the low byte, and they are blended in that order. Cell 0x00028000 blends the
// whole colour twice, then once at level 129.
void plainBlendGlowCells (juce::uint32* cells, juce::uint8* pixels, int from, int width, juce::uint32 colour, bool consume) noexcept
{
    for (int i = from; i < width; ++i)
    {
        const auto cell = cells[i];

        if (cell == 0)
            continue;

        // Clearing the cell as it is drawn leaves the row empty for the next use without another
        // pass.
        if (consume)
            cells[i] = 0;

        juce::uint32 value;
        std::memcpy (&value, pixels + i * 4, 4);

        for (auto whole = cell >> 16; whole > 0; --whole)
            value = blendPackedPixel (value, colour);

        // Coverage 0 scales the colour to nothing, which leaves the pixel as it is.
        value = blendPackedPixel (value, atLevel (colour, ((cell >> 8) & 0xFFu) + 1));
        value = blendPackedPixel (value, atLevel (colour, (cell & 0xFFu) + 1));
        std::memcpy (pixels + i * 4, &value, 4);
    }
}

void plainBlendCoverage (const juce::uint8* coverage, juce::uint8* pixels, int from, int width, juce::uint32 colour) noexcept
{
    for (int i = from; i < width; ++i)
    {
        const auto level = (juce::uint32) coverage[i];

        if (level == 0)
            continue;

        // Whole coverage scales by 256, which keeps the colour as it is.
        juce::uint32 value;
        std::memcpy (&value, pixels + i * 4, 4);
        value = blendPackedPixel (value, atLevel (colour, level + 1));
        std::memcpy (pixels + i * 4, &value, 4);
    }
}

void plainHaloPixels (float* column, int from, int to, const juce::uint32* opacities, int lastStep, float stepsPerSquarePixel,
                      juce::uint32 colour, juce::uint8* pixels, int stride) noexcept
{
    for (int r = from; r <= to; ++r, pixels += stride)
    {
        const auto d = column[r];

        if (d >= farAway)
            continue;

        // The reset happens before the opacity test, so that a pixel too faint to draw is still
        // ready for the next column.
        column[r] = farAway;
        // The table is indexed by squared distance, which avoids a root: 2.5 at 4 steps per
        // squared pixel reads entry 10. Distances past the table use its last entry.
        const auto opacity = opacities[juce::jlimit (0, lastStep, (int) (d * stepsPerSquarePixel))];

        if (opacity == 0)
            continue;

        const auto premultiplied = FrameworkRules::premultiplied (colour, opacity);
        // The pixel is overwritten rather than blended, so whatever the picture held there is
        // lost.
        std::memcpy (pixels, &premultiplied, sizeof (premultiplied));
    }
}

void plainAddLayerToCells (const juce::uint8* coverage, juce::uint32* cells, int from, int width) noexcept
{
    for (int i = from; i < width; ++i)
    {
        const auto c = (juce::uint32) coverage[i];
        const auto cell = cells[i];
        const auto firstFree = (cell & 0xFF00u) == 0, secondFree = (cell & 0xFFu) == 0;
        // Full layers are counted only while no partial one is stored, because the count is
        // blended first and the order of layers would change otherwise. A later full layer takes
        // the second slot as 255. Coverages 255, 255, 128, 255 build 0x00010000, 0x00020000,
        // 0x00028000 and 0x000280FF; once both slots are taken the cell stays as it is.
        const auto whole = c == 255 && firstFree;
        const auto first = c != 0 && c != 255 && firstFree;
        const auto second = c != 0 && ! firstFree && secondFree;

        cells[i] = cell + (whole ? 0x10000u : 0u) + (first ? c << 8 : 0u) + (second ? c : 0u);
    }
}

void plainMeasureShapes (const ShapeLanes& shapes, float x, float y, float* distances, float* along) noexcept
{
    for (size_t i = 0; i < shapes.count; ++i)
    {
        // Rectangles leave their distance squared, for nearShapesPlain to take the root of
        // candidates only, and their entry in along is not written.
        if (shapes.isRect[i] != 0)
        {
            const auto dx = std::max ({ shapes.left[i] - x, 0.0f, x - shapes.right[i] });
            const auto dy = std::max ({ shapes.top[i] - y, 0.0f, y - shapes.bottom[i] });
            distances[i] = dx * dx + dy * dy;
            continue;
        }

        const auto relX = x - shapes.fromX[i];
        const auto relY = y - shapes.fromY[i];
        // Clamping t to the segment makes the ends round: beyond them the distance is taken to the
        // end point.
        const auto t = juce::jlimit (0.0f, 1.0f, (relX * shapes.alongX[i] + relY * shapes.alongY[i]) * shapes.inverseLengthSquared[i]);
        const auto offX = relX - shapes.alongX[i] * t;
        const auto offY = relY - shapes.alongY[i] * t;
        // Half the width comes off the centre line's distance, and a point within the stroke
        // counts as 0.
        distances[i] = std::max (0.0f, std::sqrt (offX * offX + offY * offY) - shapes.halfWidth[i]);
        along[i] = t;
    }
}

juce::uint32 plainTint (juce::uint32 colour, juce::uint32 level) noexcept
{
    // Each byte of the packed colour at the level, rounded to the nearest.
    juce::uint32 tint = 0;

    // Each byte is rounded on its own, and at most 255 x 255 / 255 = 255, so no byte spills into
    // the next.
    for (int shift = 0; shift < 32; shift += 8)
        tint |= ((((colour >> shift) & 0xFFu) * level + 127) / 255) << shift;

    return tint;
}

void plainBlendTinted (const juce::uint8* levels, juce::uint32 colour, juce::uint8* destination, int from, int width) noexcept
{
    for (int i = from; i < width; ++i)
    {
        const auto level = (juce::uint32) levels[i];

        if (level == 0)
            continue;

        plainBlendColour (plainTint (colour, level), destination, i, i + 1);
    }
}

// Prepares the values that stay the same for all columns of a segment. wx is left for the caller
// to set per column, as haloColumnsThrough does. a and b must differ, since their squared length
// is a divisor, while previous and next may be zero and then get an inverse of 0.
HaloColumn HaloColumn::between (juce::Point<float> a, juce::Point<float> b, juce::Point<float> previous, juce::Point<float> next)
{
    const auto inverseOf = [] (juce::Point<float> d)
    {
        const auto squared = d.x * d.x + d.y * d.y;
        return squared > 1.0e-12f ? 1.0f / squared : 0.0f;
    };

    const auto v = b - a;
    HaloColumn segment;
    segment.ay = a.y;
    segment.vx = v.x;
    segment.vy = v.y;
    segment.inverseLength = 1.0f / (v.x * v.x + v.y * v.y);
    segment.previousX = previous.x;
    segment.previousY = previous.y;
    segment.inversePrevious = inverseOf (previous);
    segment.nextX = next.x;
    segment.nextY = next.y;
    segment.inverseNext = inverseOf (next);
    return segment;
}

namespace
{
    void maxRowPlain (const juce::uint32* source, juce::uint32* destination, int width)
    {
        for (int i = 0; i < width; ++i)
            destination[i] = std::max (destination[i], source[i]);
    }

    juce::uint64 nearShapesPlain (const juce::int32* isRect, size_t count, float* distances, juce::uint64 candidates, float reach,
                                  float& nearest)
    {
        // Drops bits beyond the shapes in use, so 3 shapes keep mask 7. The test for 64 is needed
        // because shifting a 64-bit value by 64 is undefined.
        candidates &= count >= 64 ? ~juce::uint64 (0) : (juce::uint64 (1) << count) - 1;
        auto least = std::numeric_limits<float>::max();

        for (auto bits = candidates; bits != 0; bits &= bits - 1)
        {
            const auto i = (size_t) std::countr_zero (bits);

            // The root is stored back, so this must run only once on a set of measured distances;
            // a second run would take the root again.
            if (isRect[i] != 0)
                distances[i] = std::sqrt (distances[i]);

            least = std::min (least, distances[i]);
        }

        // With no candidates nearest becomes the largest float and the result is 0.
        nearest = least;
        juce::uint64 near = 0;

        // A second pass is needed because the least distance is known only after all candidates
        // have been seen. With distances 2, 5 and 9 and a reach of 4, the first two are kept.
        for (auto bits = candidates; bits != 0; bits &= bits - 1)
        {
            const auto i = std::countr_zero (bits);

            if (distances[i] - least <= reach)
                near |= juce::uint64 (1) << i;
        }

        return near;
    }
}

const Set& plain()
{
    // The entries are matched by position, so their order must follow the declaration of Set; two
    // kernels of the same signature could be swapped without an error.
    static const Set set { blendArgbRowPlain, compositeMaskRowPlain, addSaturatedRowPlain, colourFromSamplesPlain, plainBoxColumns,
                           transposePlain, haloColumnPlain, blendGlowCellsRowPlain, blendCoverageRowPlain,
                           blendTwoCoverageRowsPlain, maxRowPlain,
                           blendColourRowPlain, haloColumnsThrough<haloColumnPlain>, plainHaloPixels, addLayerToCellsRowPlain,
                           blendTintedRowPlain,
                           tintRowPlain, plainMeasureShapes, nearShapesPlain, "plain" };
    return set;
}

bool processorHasAvx2()
{
   #if defined (__GNUC__) && defined (__x86_64__)
    // The processor is asked once and the answer kept. Builds outside this condition report false,
    // which makes avx2 return nullptr.
    static const bool supported = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();

    return supported;
   #else
    return false;
   #endif
}

const Set* sse2()
{
    return sse2Set();
}

const Set* avx2()
{
    // The processor is tested first, and the result can still be nullptr where the build has no
    // AVX2 set.
    return processorHasAvx2() ? avx2Set() : nullptr;
}

const Set& best()
{
    // Chosen on the first call and fixed from then on, so later calls cost no new test. plain
    // always exists, which is why a reference can be returned.
    static const Set& chosen = avx2() != nullptr ? *avx2() : (sse2() != nullptr ? *sse2() : plain());
    return chosen;
}
}
