#pragma once

#include <JuceHeader.h>

#include <vector>

/** The inner loops of the pixel routines, one row at a time, each in a plain version and in
    vector versions per register width (SSE2: 128 bits, AVX2: 256 bits), which give the same
    bytes. The processor's best set is chosen once; the drawing code calls only through it, so
    the intrinsics live in one file per width and nowhere else. Any thread. */
namespace PixelKernels
{
    /** What a halo segment contributes to one image column: the segment from a with direction
        v, its neighbours' directions (zero where it has none) and the inverses of the squared
        lengths (0 for none). wx is the column centre's x relative to a. */
    struct HaloColumn
    {
        float wx = 0.0f, ay = 0.0f;
        float vx = 0.0f, vy = 0.0f, inverseLength = 0.0f;
        float previousX = 0.0f, previousY = 0.0f, inversePrevious = 0.0f;
        float nextX = 0.0f, nextY = 0.0f, inverseNext = 0.0f;

        /** The segment from a to b whose neighbours run in the directions previous and next
            (zero where it has none); wx is left at 0, for the caller to set per column. */
        static HaloColumn between (juce::Point<float> a, juce::Point<float> b, juce::Point<float> previous,
                                   juce::Point<float> next);
    };

    /** A distance that marks a pixel no segment reaches. */
    constexpr float farAway = 1.0e30f;

    /** Working storage of the box passes, kept by the caller from call to call. */
    struct BoxScratch
    {
        std::vector<juce::uint8> ring;
        std::vector<juce::uint32> sums;
        std::vector<juce::uint16> narrowSums;
    };

    /** Lit shapes as a glow's colour look-up measures a point against them, one lane each:
        a rectangle (isRect -1) by its edges, or a line (isRect 0) from (fromX, fromY) along
        (alongX, alongY), with the inverse of its squared length (0 for a point) and a half
        width. Every array holds count entries, count a multiple of 8. */
    struct ShapeLanes
    {
        const float* left = nullptr;
        const float* top = nullptr;
        const float* right = nullptr;
        const float* bottom = nullptr;
        const float* fromX = nullptr;
        const float* fromY = nullptr;
        const float* alongX = nullptr;
        const float* alongY = nullptr;
        const float* inverseLengthSquared = nullptr;
        const float* halfWidth = nullptr;
        const juce::int32* isRect = nullptr;
        size_t count = 0;
    };

    struct Set
    {
        /** Premultiplied ARGB source pixels over ARGB destination pixels with the framework's
            arithmetic: each byte source + destination x (256 - source alpha) / 256, at most 255. */
        void (*blendArgbRow) (const juce::uint8* source, juce::uint8* destination, int width);

        /** A blurred single-channel mask over a single-channel row at a layer's alpha: each
            pixel a + d x (255 - a) / 255 rounded, a being alphaAtLevel[mask level] (the layer's
            alpha times the level / 255, rounded). */
        void (*compositeMaskRow) (const juce::uint8* mask, juce::uint8* destination, int width, juce::uint32 layerAlpha,
                                  const juce::uint8* alphaAtLevel);

        /** Each destination byte plus the source's, at most 255. */
        void (*addSaturatedRow) (const juce::uint8* source, juce::uint8* destination, int width);

        /** Colours width pixels from colour samples four pixels apart (reds[b], greens[b] and
            blues[b] for pixel 4b, blended linearly to the next sample) at the pixels' alphas:
            each channel (sample x alpha / 255 + 0.5), truncated, premultiplied ARGB out. A pixel
            of alpha 0 comes out transparent. The samples hold width / 4 + 2 entries. */
        void (*colourFromSamples) (const juce::uint8* alphas, const float* reds, const float* greens, const float* blues,
                                   juce::PixelARGB* out, int width);

        /** One box pass of 2 x boxRadius + 1 pixels (boxRadius at least 1) down every column of
            a single-channel picture whose rows lie stride bytes apart, pixels beyond its top and
            bottom counting as empty: each pixel becomes the window's sum x (65536 / window),
            plus 32768, over 65536. */
        void (*boxColumns) (juce::uint8* pixels, int width, int height, int stride, int boxRadius, BoxScratch& scratch);

        /** Copies the rows of a single-channel picture (width x height) into the columns of
            another (height x width). */
        void (*transpose) (const juce::uint8* source, int sourceStride, juce::uint8* destination, int destinationStride,
                           int width, int height);

        /** Lowers the squared distances of a column's rows from..to (inclusive) to the segment's
            where it is nearer: beside the segment the squared distance to its line; beyond an end
            the greater of that and the neighbour's, or farAway outside the joint's wedge. */
        void (*haloColumn) (float* column, int from, int to, const HaloColumn& segment);

        /** A row of glow cells over ARGB pixels in one premultiplied colour (packed ARGB, its
            channels at most its alpha): a cell holds how many whole layers lie over the pixel
            (bits 16..23) and the coverage of the next two layers (bits 8..15 and 0..7, each
            one less than the edge level that drew it). Each whole layer blends the colour over
            the pixel, then each partial one the colour scaled to its level, as the framework
            fills them; an empty cell leaves its pixel alone. consume: the cells are cleared. */
        void (*blendGlowCellsRow) (juce::uint32* cells, juce::uint8* pixels, int width, juce::uint32 colour, bool consume);

        /** A shape's coverage (one byte a pixel, one less than the edge level that drew it, 255
            for whole) filled in one premultiplied colour (packed ARGB, its channels at most its
            alpha) over ARGB pixels, as the framework fills it; coverage 0 leaves the pixel. */
        void (*blendCoverageRow) (const juce::uint8* coverage, juce::uint8* pixels, int width, juce::uint32 colour);

        /** blendCoverageRow of first in firstColour and then of second in secondColour (a shape
            and its border), in one pass. */
        void (*blendTwoCoverageRows) (const juce::uint8* first, const juce::uint8* second, juce::uint8* pixels, int width,
                                      juce::uint32 firstColour, juce::uint32 secondColour);

        /** Each destination value becomes the greater of it and the source's (unsigned). */
        void (*maxRow) (const juce::uint32* source, juce::uint32* destination, int width);

        /** One premultiplied colour (packed ARGB) over a row of ARGB destination pixels: what
            blendArgbRow gives for a source row of that colour throughout. */
        void (*blendColourRow) (juce::uint32 colour, juce::uint8* destination, int width);

        /** haloColumn over count columns of one segment side by side, stride floats apart from
            columns on: the k-th one's centre lies at wx = (firstColumn + k) + 0.5 - ax from the
            segment's start (the segment's own wx is not read). The same bits as haloColumn
            column by column, with what the columns share worked out once. */
        void (*haloColumns) (float* columns, size_t stride, int firstColumn, int count, float ax, int from, int to,
                             const HaloColumn& segment);

        /** A column of the halo's squared distances, rows from..to (inclusive), turned into
            pixels of one colour (packed ARGB, its alpha not read), the pixel of row from at
            pixels and each next one stride bytes on: a distance below farAway (or not a number)
            takes the opacity of its step (the table's entry at distance x stepsPerSquarePixel,
            truncated, within 0..lastStep), the colour premultiplied by that opacity is written
            over its pixel unless the opacity is 0, and the distance becomes farAway again. */
        void (*haloPixelsColumn) (float* column, int from, int to, const juce::uint32* opacities, int lastStep,
                                  float stepsPerSquarePixel, juce::uint32 colour, juce::uint8* pixels, int stride);

        /** One more glow layer's coverage (one byte a pixel, 255 for whole) added to a row of
            glow cells (as blendGlowCellsRow reads them), the layers coming widest first: whole
            coverage counts one more whole layer while the cell has no partial layer yet; other
            coverage, unless 0, fills the cell's first free partial slot (bits 8..15, then 0..7). */
        void (*addLayerToCellsRow) (const juce::uint8* coverage, juce::uint32* cells, int width);

        /** A mask's levels (one byte a pixel) in one premultiplied colour (packed ARGB) over ARGB
            pixels: each level tints the colour (each channel x level / 255, rounded to the
            nearest), blended as blendArgbRow blends; level 0 leaves the pixel as it was. */
        void (*blendTintedRow) (const juce::uint8* levels, juce::uint32 colour, juce::uint8* destination, int width);

        /** A mask's levels (one byte a pixel) as tints of one premultiplied colour (packed ARGB)
            written into ARGB pixels: each channel x level / 255, rounded to the nearest, as
            blendTintedRow tints them (level 0 gives a transparent pixel). */
        void (*tintRow) (const juce::uint8* levels, juce::uint32 colour, juce::uint8* destination, int width);

        /** Each shape's distance from the point (x, y): a rectangle's squared, the greater of
            (left - x, 0, x - right) and of (top - y, 0, y - bottom) each squared and summed; a
            line's the distance from its nearest point beyond the half width, at least 0, the
            nearest point lying at t = (x - fromX) x alongX + (y - fromY) x alongY) x inverse
            squared length, within 0..1, along it (t goes into along; a rectangle's is unused). */
        void (*measureShapes) (const ShapeLanes& shapes, float x, float y, float* distances, float* along);

        /** Which of the candidate shapes (bit i for lane i of count, a multiple of 8 up to 64)
            lie near enough to a point to count, from their distances as measureShapes gives
            them: each candidate rectangle's squared distance is taken to its root in place (the
            other lanes are left alone), nearest becomes the least candidate distance (the
            largest float where there is none; a distance that is not a number is passed over),
            and the candidates whose distance less nearest is at most reach come back as bits. */
        juce::uint64 (*nearShapes) (const juce::int32* isRect, size_t count, float* distances, juce::uint64 candidates, float reach,
                                    float& nearest);

        const char* name;
    };

    /** The best set this processor runs. */
    const Set& best();

    /** The plain set, and the vector sets where this build has them and the processor runs
        them (nullptr otherwise), for the tests that compare them. */
    const Set& plain();
    const Set* sse2();
    const Set* avx2();

    /** Whether the processor runs AVX2 code. */
    bool processorHasAvx2();
}
