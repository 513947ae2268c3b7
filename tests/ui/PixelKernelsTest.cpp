#include "ui/render/PixelKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
    /** The sets this processor runs besides the plain one. */
    std::vector<const PixelKernels::Set*> vectorSets()
    {
        std::vector<const PixelKernels::Set*> sets;

        for (const auto* set : { PixelKernels::sse2(), PixelKernels::avx2() })
            if (set != nullptr)
                sets.push_back (set);

        return sets;
    }

    /** A mask of width x height levels at the stride, each from level(), blurred down its columns
        once by the plain loop and once by the set (with setScratch): { plain, set }. */
    template <typename Level>
    std::pair<std::vector<juce::uint8>, std::vector<juce::uint8>> blurredByBoth (const PixelKernels::Set& set, int width, int height,
                                                                                 int stride, int boxRadius,
                                                                                 PixelKernels::BoxScratch& setScratch, Level&& level)
    {
        std::vector<juce::uint8> plain ((size_t) (stride * height));

        for (auto& b : plain)
            b = level();

        auto blurred = plain;
        PixelKernels::BoxScratch plainScratch;
        PixelKernels::plain().boxColumns (plain.data(), width, height, stride, boxRadius, plainScratch);
        set.boxColumns (blurred.data(), width, height, stride, boxRadius, setScratch);
        return { std::move (plain), std::move (blurred) };
    }

    /** Runs a check with every set, the plain one first, on rows of every width up to past two
        AVX2 blocks. */
    template <typename Check>
    void forEverySetAndWidth (Check&& check)
    {
        auto sets = vectorSets();
        sets.insert (sets.begin(), &PixelKernels::plain());

        for (const auto* set : sets)
        {
            SCOPED_TRACE (set->name);

            for (int width = 0; width <= 37; ++width)
            {
                SCOPED_TRACE (width);
                check (*set, width);
            }
        }
    }

    /** Bytes as pixels come: transparent, opaque and in between, premultiplied. */
    std::vector<juce::uint8> pixelRow (juce::Random& random, int width)
    {
        std::vector<juce::uint8> row ((size_t) width * 4);

        for (int i = 0; i < width; ++i)
        {
            const auto kind = random.nextInt (4);
            const auto alpha = kind == 0 ? 0 : (kind == 1 ? 255 : random.nextInt (256));

            for (int c = 0; c < 3; ++c)
                row[(size_t) (i * 4 + c)] = (juce::uint8) (alpha == 0 ? 0 : random.nextInt (alpha + 1));

            row[(size_t) (i * 4 + 3)] = (juce::uint8) alpha;
        }

        return row;
    }

    std::vector<juce::uint8> byteRow (juce::Random& random, int width)
    {
        std::vector<juce::uint8> row ((size_t) width);

        for (auto& b : row)
            b = (juce::uint8) (random.nextInt (3) == 0 ? 0 : random.nextInt (256));

        return row;
    }
}

// A fill of one colour blends it over every pixel of a row: every set, at every width, gives
// the bytes the plain loop gives for a source row of that colour (transparent, opaque and
// translucent colours, over pixels of every kind).
TEST (PixelKernelsTest, OneColourBlendsAsARowOfIt)
{
    juce::Random random (37);

    forEverySetAndWidth ([&random] (const PixelKernels::Set& set, int width)
    {
        for (int trial = 0; trial < 20; ++trial)
        {
            const auto colourBytes = pixelRow (random, 1);
            juce::uint32 colour = 0;
            std::memcpy (&colour, colourBytes.data(), 4);

            std::vector<juce::uint8> sourceRow ((size_t) width * 4);

            for (int i = 0; i < width; ++i)
                std::memcpy (sourceRow.data() + i * 4, &colour, 4);

            // A guard pixel after the row, which neither may touch.
            const auto destination = pixelRow (random, width + 1);
            auto expected = destination, actual = destination;
            PixelKernels::plain().blendArgbRow (sourceRow.data(), expected.data(), width);
            set.blendColourRow (colour, actual.data(), width);

            ASSERT_EQ (actual, expected) << "colour " << juce::String::toHexString ((int) colour);
        }
    });
}

// Every row length from empty to past two AVX2 blocks, so that each loop's end and every tail
// is met: the vector sets give the plain set's bytes.
TEST (PixelKernelsTest, EveryWidthGivesThePlainLoopsBytes)
{
    const auto& plain = PixelKernels::plain();
    juce::Random random (31);

    for (const auto* set : vectorSets())
    {
        SCOPED_TRACE (set->name);

        for (int width = 0; width <= 37; ++width)
        {
            SCOPED_TRACE (width);

            const auto source = pixelRow (random, width);
            auto expected = pixelRow (random, width);
            auto actual = expected;
            plain.blendArgbRow (source.data(), expected.data(), width);
            set->blendArgbRow (source.data(), actual.data(), width);
            EXPECT_EQ (actual, expected) << "blend";

            std::array<juce::uint8, 256> atLevel;
            const auto layerAlpha = (juce::uint32) random.nextInt (256);

            for (juce::uint32 level = 0; level < 256; ++level)
                atLevel[level] = (juce::uint8) ((layerAlpha * level + 127) / 255);

            const auto mask = byteRow (random, width);
            auto expectedMask = byteRow (random, width);
            auto actualMask = expectedMask;
            plain.compositeMaskRow (mask.data(), expectedMask.data(), width, layerAlpha, atLevel.data());
            set->compositeMaskRow (mask.data(), actualMask.data(), width, layerAlpha, atLevel.data());
            EXPECT_EQ (actualMask, expectedMask) << "mask";

            auto expectedSum = byteRow (random, width);
            auto actualSum = expectedSum;
            plain.addSaturatedRow (mask.data(), expectedSum.data(), width);
            set->addSaturatedRow (mask.data(), actualSum.data(), width);
            EXPECT_EQ (actualSum, expectedSum) << "sum";

            std::vector<float> reds, greens, blues;

            for (int b = 0; b < width / 4 + 2; ++b)
            {
                reds.push_back ((float) random.nextInt (256));
                greens.push_back ((float) random.nextInt (256));
                blues.push_back ((float) random.nextInt (256));
            }

            std::vector<juce::PixelARGB> expectedColours ((size_t) width), actualColours ((size_t) width);
            plain.colourFromSamples (mask.data(), reds.data(), greens.data(), blues.data(), expectedColours.data(), width);
            set->colourFromSamples (mask.data(), reds.data(), greens.data(), blues.data(), actualColours.data(), width);

            for (int i = 0; i < width; ++i)
                EXPECT_EQ (actualColours[(size_t) i].getNativeARGB(), expectedColours[(size_t) i].getNativeARGB()) << "colour " << i;
        }
    }
}

// A glow's mask is clear over long stretches, which the vector loops pass over eight pixels at
// a time: the coverage below stays exactly as the plain loop leaves it, wherever the clear
// stretches start and end.
TEST (PixelKernelsTest, ClearStretchesOfAMaskLeaveTheCoverageBelowAsThePlainLoopDoes)
{
    const auto& plain = PixelKernels::plain();
    juce::Random random (57);

    for (const auto* set : vectorSets())
    {
        SCOPED_TRACE (set->name);

        for (int trial = 0; trial < 200; ++trial)
        {
            const auto width = 1 + random.nextInt (70);
            std::vector<juce::uint8> mask ((size_t) width, 0);

            // Lit runs between clear stretches of any length and place.
            for (int x = random.nextInt (12); x < width; x += 1 + random.nextInt (20))
                for (int run = random.nextInt (4); run >= 0 && x < width; --run, ++x)
                    mask[(size_t) x] = (juce::uint8) (1 + random.nextInt (255));

            std::vector<juce::uint8> expected ((size_t) width);

            for (auto& b : expected)
                b = (juce::uint8) random.nextInt (256);

            auto actual = expected;
            const auto layerAlpha = (juce::uint32) random.nextInt (256);
            std::array<juce::uint8, 256> atLevel;

            for (juce::uint32 level = 0; level < 256; ++level)
                atLevel[level] = (juce::uint8) ((layerAlpha * level + 127) / 255);

            plain.compositeMaskRow (mask.data(), expected.data(), width, layerAlpha, atLevel.data());
            set->compositeMaskRow (mask.data(), actual.data(), width, layerAlpha, atLevel.data());
            ASSERT_EQ (actual, expected) << "trial " << trial;
        }
    }
}

// A glow's cells over pixels, in every set, against the framework's own pixel arithmetic: a
// whole layer blends the colour, a partial one the colour at its edge level. Rows reach past two
// AVX2 blocks, with empty blocks among them, and are cleared when consumed.
TEST (PixelKernelsTest, EveryWidthBlendsGlowCellsAsTheFrameworkFillsLayers)
{
    juce::Random random (47);
    forEverySetAndWidth ([&] (const PixelKernels::Set& set, int width)
    {
        const auto colour = juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                          (juce::uint8) random.nextInt (256), (juce::uint8) (1 + random.nextInt (255)))
                                .getPixelARGB();
        std::vector<juce::uint32> cells ((size_t) width);

        for (int i = 0; i < width; ++i)
            if ((i / 8) % 3 != 1 && random.nextInt (5) != 0)
                cells[(size_t) i] = ((juce::uint32) random.nextInt (11) << 16) | ((juce::uint32) random.nextInt (255) << 8)
                                  | (juce::uint32) random.nextInt (255);

        auto actual = pixelRow (random, width);
        auto expected = actual;

        for (int i = 0; i < width; ++i)
        {
            const auto cell = cells[(size_t) i];

            if (cell == 0)
                continue;

            auto* pixel = reinterpret_cast<juce::PixelARGB*> (expected.data() + i * 4);

            for (auto whole = cell >> 16; whole > 0; --whole)
                pixel->blend (colour);

            for (const auto coverage : { (cell >> 8) & 0xFFu, cell & 0xFFu })
                if (coverage != 0)
                    pixel->blend (colour, coverage + 1);
        }

        for (const auto consume : { false, true })
        {
            auto row = cells;
            auto pixels = actual;
            set.blendGlowCellsRow (row.data(), pixels.data(), width, colour.getInARGBMaskOrder(), consume);
            EXPECT_EQ (pixels, expected) << "consume " << consume;
            EXPECT_EQ (row, consume ? std::vector<juce::uint32> ((size_t) width) : cells);
        }
    });
}

// Beside a bar a glow's blocks of eight cells often lie under the same number of whole layers,
// or hold no partial layer at all: such blocks, mixed with uneven ones, come out in every set as
// in the plain loop.
TEST (PixelKernelsTest, EveryWidthBlendsEvenBlocksOfGlowCellsAsThePlainLoop)
{
    juce::Random random (59);
    forEverySetAndWidth ([&] (const PixelKernels::Set& set, int width)
    {
        const auto colour = juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                          (juce::uint8) random.nextInt (256), (juce::uint8) (1 + random.nextInt (255)))
                                .getPixelARGB().getInARGBMaskOrder();
        std::vector<juce::uint32> cells ((size_t) width);

        for (int block = 0; block * 8 < width; ++block)
        {
            // Even depth with partial layers, even depth without, uneven depth without, mixed.
            const auto kind = block % 4;
            const auto depth = (juce::uint32) random.nextInt (11);

            for (int i = block * 8; i < std::min (width, block * 8 + 8); ++i)
            {
                const auto whole = kind < 2 ? depth : (juce::uint32) random.nextInt (11);
                const auto partial = kind == 0 || (kind == 3 && random.nextBool())
                                       ? ((juce::uint32) random.nextInt (255) << 8) | (juce::uint32) random.nextInt (255)
                                       : 0u;
                cells[(size_t) i] = (whole << 16) | partial;
            }
        }

        const auto pixels = pixelRow (random, width);
        auto expectedCells = cells, actualCells = cells;
        auto expected = pixels, actual = pixels;
        PixelKernels::plain().blendGlowCellsRow (expectedCells.data(), expected.data(), width, colour, false);
        set.blendGlowCellsRow (actualCells.data(), actual.data(), width, colour, false);
        EXPECT_EQ (actual, expected);
    });
}

// Glow layers, widest first, gathered into cells: the coverage of a layer as its outline leaves
// it (none, whole, or partial, in runs) over cells of every kind, in every set, against the rule
// written out one case after the other.
TEST (PixelKernelsTest, EveryWidthAddsAGlowLayerToItsCellsByTheRule)
{
    juce::Random random (61);
    forEverySetAndWidth ([&] (const PixelKernels::Set& set, int width)
    {
        for (int round = 0; round < 4; ++round)
        {
            std::vector<juce::uint8> coverage ((size_t) width + 1, 0);
            std::vector<juce::uint32> cells ((size_t) width + 1, 0xDEADBEEFu);

            for (int i = 0; i < width; ++i)
            {
                const auto kind = random.nextInt (4);
                const auto partial = (juce::uint8) (1 + random.nextInt (254));
                coverage[(size_t) i] = (i > 0 && random.nextInt (3) == 0) ? coverage[(size_t) i - 1]
                                     : kind == 0 ? (juce::uint8) 0 : kind == 1 ? (juce::uint8) 255 : partial;

                const auto first = random.nextBool() ? 0u : (juce::uint32) (1 + random.nextInt (254));
                const auto second = first == 0 || random.nextBool() ? 0u : (juce::uint32) (1 + random.nextInt (255));
                cells[(size_t) i] = ((juce::uint32) random.nextInt (12) << 16) | (first << 8) | second;
            }

            auto expected = cells;

            for (int i = 0; i < width; ++i)
            {
                const auto c = (juce::uint32) coverage[(size_t) i];
                auto& cell = expected[(size_t) i];

                if (c == 255 && (cell & 0xFF00u) == 0)
                    cell += 0x10000u;
                else if (c != 0 && (cell & 0xFF00u) == 0)
                    cell |= c << 8;
                else if (c != 0 && (cell & 0xFFu) == 0)
                    cell |= c;
            }

            set.addLayerToCellsRow (coverage.data(), cells.data(), width);
            EXPECT_EQ (cells, expected) << "round " << round;
        }
    });
}

// A mask tinted in a colour, written and blended over pixels of every kind, in every set, against
// a colour made at each level (rounded to the nearest) and the framework's own blend; runs of
// uncovered levels among covered ones, and a pixel past the row that stays as it was.
TEST (PixelKernelsTest, EveryWidthTintsAMaskAndBlendsItAsEachLevelsColour)
{
    juce::Random random (67);
    forEverySetAndWidth ([&] (const PixelKernels::Set& set, int width)
    {
        for (int round = 0; round < 4; ++round)
        {
            const auto colourBytes = pixelRow (random, 1);
            const auto colour = juce::PixelARGB (colourBytes[3], colourBytes[2], colourBytes[1], colourBytes[0]);
            std::vector<juce::uint8> levels ((size_t) width + 1, (juce::uint8) random.nextInt (256));

            for (int i = 0; i < width; ++i)
                levels[(size_t) i] = (i / 8) % 3 == 1 || random.nextInt (4) == 0 ? (juce::uint8) 0 : (juce::uint8) random.nextInt (256);

            auto blended = pixelRow (random, width + 1);
            auto tinted = pixelRow (random, width + 1);
            auto expectedBlended = blended, expectedTinted = tinted;

            for (int i = 0; i < width; ++i)
            {
                const auto level = (juce::uint32) levels[(size_t) i];
                const auto scaled = [level] (juce::uint8 channel) { return (juce::uint8) (((juce::uint32) channel * level + 127) / 255); };
                const juce::PixelARGB tint (scaled (colour.getAlpha()), scaled (colour.getRed()), scaled (colour.getGreen()),
                                            scaled (colour.getBlue()));
                reinterpret_cast<juce::PixelARGB*> (expectedBlended.data() + i * 4)->blend (tint);
                *reinterpret_cast<juce::PixelARGB*> (expectedTinted.data() + i * 4) = tint;
            }

            set.blendTintedRow (levels.data(), colour.getInARGBMaskOrder(), blended.data(), width);
            set.tintRow (levels.data(), colour.getInARGBMaskOrder(), tinted.data(), width);
            EXPECT_EQ (blended, expectedBlended) << "blended, round " << round;
            EXPECT_EQ (tinted, expectedTinted) << "tinted, round " << round;
        }
    });
}

// Every level of every channel value, tinted over nothing and tinted alone: the tint itself,
// rounded to the nearest.
TEST (PixelKernelsTest, EveryLevelOfEveryChannelTintsToTheNearestStep)
{
    auto sets = vectorSets();
    sets.insert (sets.begin(), &PixelKernels::plain());
    std::vector<juce::uint8> levels (256);

    for (int level = 0; level < 256; ++level)
        levels[(size_t) level] = (juce::uint8) level;

    for (const auto* set : sets)
    {
        SCOPED_TRACE (set->name);
        int wrong = 0;

        for (juce::uint32 channel = 0; channel < 256; ++channel)
        {
            const auto colour = 0xFF000000u | (channel << 16) | ((255 - channel) << 8) | channel;
            std::vector<juce::uint8> pixels (256 * 4, 0), tints (256 * 4, 0x5A);
            set->blendTintedRow (levels.data(), colour, pixels.data(), 256);
            set->tintRow (levels.data(), colour, tints.data(), 256);

            for (juce::uint32 level = 0; level < 256; ++level)
            {
                for (const auto* p : { pixels.data() + level * 4, tints.data() + level * 4 })
                    wrong += p[0] != (channel * level + 127) / 255 || p[1] != ((255 - channel) * level + 127) / 255
                             || p[2] != (channel * level + 127) / 255 || p[3] != level ? 1 : 0;
            }
        }

        EXPECT_EQ (wrong, 0);
    }
}

// A shape's coverage filled over pixels, in every set, against the framework's own pixel
// arithmetic: whole coverage blends the colour, partial coverage the colour at its edge level.
TEST (PixelKernelsTest, EveryWidthFillsCoverageAsTheFrameworkFillsAShape)
{
    juce::Random random (53);
    forEverySetAndWidth ([&] (const PixelKernels::Set& set, int width)
    {
        for (const auto alpha : { 255, 1 + random.nextInt (255) })
        {
            const auto colour = juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                              (juce::uint8) random.nextInt (256), (juce::uint8) alpha)
                                    .getPixelARGB();
            auto coverage = byteRow (random, width);

            for (int i = 0; i < width; ++i)
                if ((i / 8) % 3 == 1)
                    coverage[(size_t) i] = 0;
                else if (random.nextInt (4) == 0)
                    coverage[(size_t) i] = 255;

            auto actual = pixelRow (random, width);
            auto expected = actual;

            for (int i = 0; i < width; ++i)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (expected.data() + i * 4);
                const auto level = (juce::uint32) coverage[(size_t) i];

                if (level == 255)
                    pixel->blend (colour);
                else if (level != 0)
                    pixel->blend (colour, level + 1);
            }

            set.blendCoverageRow (coverage.data(), actual.data(), width, colour.getInARGBMaskOrder());
            EXPECT_EQ (actual, expected) << "alpha " << alpha;
        }
    });
}

// A bar and its border over a row, in one pass: as the framework fills the bar's coverage and
// then the border's. The bar covers whole blocks wholly (where an opaque colour is taken as it
// is), its soft edges and the border lie at either end, and some rows have no border at all.
TEST (PixelKernelsTest, EveryWidthFillsTwoCoveragesAsTheFrameworkFillsOneShapeAfterTheOther)
{
    juce::Random random (59);
    const auto colourOf = [&random] (int alpha)
    {
        return juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                             (juce::uint8) alpha)
            .getPixelARGB();
    };

    forEverySetAndWidth ([&] (const PixelKernels::Set& set, int width)
    {
        for (const auto fillAlpha : { 255, 1 + random.nextInt (255) })
        {
            for (const auto bordered : { true, false })
            {
                const auto fill = colourOf (fillAlpha), edge = colourOf (bordered ? 1 + random.nextInt (255) : 255);
                const auto edgeWidth = 1 + random.nextInt (3);
                std::vector<juce::uint8> covered ((size_t) width), outlined ((size_t) width);

                for (int i = 0; i < width; ++i)
                {
                    const auto fromEnd = std::min (i, width - 1 - i);
                    covered[(size_t) i] = (juce::uint8) (fromEnd == 0 ? random.nextInt (255) : 255);
                    outlined[(size_t) i] = (juce::uint8) (bordered && fromEnd < edgeWidth ? random.nextInt (256) : 0);
                }

                auto actual = pixelRow (random, width);
                auto expected = actual;

                for (int i = 0; i < width; ++i)
                {
                    auto* pixel = reinterpret_cast<juce::PixelARGB*> (expected.data() + i * 4);

                    for (const auto& [level, colour] : { std::pair (covered[(size_t) i], fill), std::pair (outlined[(size_t) i], edge) })
                    {
                        if (level == 255)
                            pixel->blend (colour);
                        else if (level != 0)
                            pixel->blend (colour, (juce::uint32) level + 1);
                    }
                }

                set.blendTwoCoverageRows (covered.data(), outlined.data(), actual.data(), width, fill.getInARGBMaskOrder(),
                                          edge.getInARGBMaskOrder());
                EXPECT_EQ (actual, expected) << "fill alpha " << fillAlpha << (bordered ? ", bordered" : "");
            }
        }
    });
}

// A halo column turned into pixels: every set writes what the plain loop writes (the opacity of
// each measured distance's step, clear steps writing nothing, beyond the table its last step),
// leaves unmeasured rows and the pixels between rows alone, and marks the column unmeasured again.
TEST (PixelKernelsTest, EverySetTurnsAHaloColumnIntoPixelsAsThePlainLoop)
{
    juce::Random random (61);
    constexpr float stepsPerSquarePixel = 16.0f;
    constexpr int stride = 12;   // three pixels a row: the ones between must stay

    std::vector<juce::uint32> opacities (200);

    for (auto& o : opacities)
        o = (juce::uint32) (random.nextInt (4) == 0 ? 0 : (random.nextInt (4) == 0 ? 255 : random.nextInt (256)));

    const auto lastStep = (int) opacities.size() - 1;

    for (const auto* set : vectorSets())
    {
        SCOPED_TRACE (set->name);

        for (int rows = 0; rows <= 37; ++rows)
        {
            SCOPED_TRACE (rows);
            const auto from = random.nextInt (3);
            const auto to = from + rows - 1;
            std::vector<float> column ((size_t) (to + 4), PixelKernels::farAway);

            for (int r = from; r <= to; ++r)
            {
                const auto kind = random.nextInt (8);
                column[(size_t) r] = kind == 0 ? PixelKernels::farAway
                                   : kind == 1 ? std::numeric_limits<float>::quiet_NaN()
                                   : kind == 2 ? 100.0f + random.nextFloat() * 1.0e6f               // past the table
                                               : random.nextFloat() * (float) lastStep / stepsPerSquarePixel;
            }

            auto plainColumn = column;
            std::vector<juce::uint8> pixels ((size_t) ((rows + 1) * stride));

            for (auto& b : pixels)
                b = (juce::uint8) random.nextInt (256);

            auto plainPixels = pixels;
            const auto colour = (juce::uint32) random.nextInt();

            PixelKernels::plain().haloPixelsColumn (plainColumn.data(), from, to, opacities.data(), lastStep, stepsPerSquarePixel, colour,
                                                    plainPixels.data(), stride);
            set->haloPixelsColumn (column.data(), from, to, opacities.data(), lastStep, stepsPerSquarePixel, colour, pixels.data(), stride);

            EXPECT_EQ (pixels, plainPixels);
            EXPECT_TRUE (std::all_of (column.begin(), column.end(), [] (float d) { return d == PixelKernels::farAway; }));
        }
    }
}

// The plain loop writes each measured pixel as the framework premultiplies the colour by the
// opacity of its distance's step.
TEST (PixelKernelsTest, AHaloColumnsPixelsAreTheColourPremultipliedByEachStepsOpacity)
{
    const std::vector<juce::uint32> opacities { 255, 200, 1, 0 };
    std::vector<float> column { 0.0f, 1.0f / 16.0f, 2.5f / 16.0f, 3.0f / 16.0f, 50.0f, PixelKernels::farAway };
    std::vector<juce::uint32> pixels (column.size(), 0x12345678u);
    const auto colour = juce::PixelARGB (77, 200, 100, 50);

    PixelKernels::plain().haloPixelsColumn (column.data(), 0, (int) column.size() - 1, opacities.data(), 3, 16.0f,
                                            colour.getNativeARGB(), reinterpret_cast<juce::uint8*> (pixels.data()), 4);

    const auto premultipliedBy = [&colour] (juce::uint8 alpha)
    {
        auto p = juce::PixelARGB (alpha, colour.getRed(), colour.getGreen(), colour.getBlue());
        p.premultiply();
        return p.getNativeARGB();
    };

    EXPECT_EQ (pixels[0], premultipliedBy (255));
    EXPECT_EQ (pixels[1], premultipliedBy (200));
    EXPECT_EQ (pixels[2], premultipliedBy (1));
    EXPECT_EQ (pixels[3], 0x12345678u);     // a clear step writes nothing
    EXPECT_EQ (pixels[4], 0x12345678u);     // nor does one beyond the table, whose last step is clear
    EXPECT_EQ (pixels[5], 0x12345678u);     // nor an unmeasured row
}

TEST (PixelKernelsTest, EveryWidthMeasuresTheHaloAsThePlainLoop)
{
    juce::Random random (5);

    for (const auto* set : vectorSets())
    {
        SCOPED_TRACE (set->name);

        for (int trial = 0; trial < 200; ++trial)
        {
            PixelKernels::HaloColumn segment;
            segment.wx = random.nextFloat() * 40.0f - 20.0f;
            segment.ay = random.nextFloat() * 30.0f;
            segment.vx = random.nextFloat() * 20.0f - 10.0f;
            segment.vy = random.nextFloat() * 20.0f - 10.0f;
            segment.inverseLength = 1.0f / (segment.vx * segment.vx + segment.vy * segment.vy + 0.01f);

            // An open end (no neighbour) now and then.
            if (random.nextInt (3) != 0)
            {
                segment.previousX = random.nextFloat() * 20.0f - 10.0f;
                segment.previousY = random.nextFloat() * 20.0f - 10.0f;
                segment.inversePrevious = 1.0f / (segment.previousX * segment.previousX + segment.previousY * segment.previousY + 0.01f);
            }

            if (random.nextInt (3) != 0)
            {
                segment.nextX = random.nextFloat() * 20.0f - 10.0f;
                segment.nextY = random.nextFloat() * 20.0f - 10.0f;
                segment.inverseNext = 1.0f / (segment.nextX * segment.nextX + segment.nextY * segment.nextY + 0.01f);
            }

            std::vector<float> expected (48, PixelKernels::farAway);

            for (auto& d : expected)
                if (random.nextBool())
                    d = random.nextFloat() * 400.0f;

            auto actual = expected;
            const auto from = random.nextInt (10), to = from + random.nextInt (37);
            PixelKernels::plain().haloColumn (expected.data(), from, to, segment);
            set->haloColumn (actual.data(), from, to, segment);

            // Four rows at a time step the row's position by adding, which may round the last
            // bit apart from the plain loop's: far below a sixteenth of a square pixel.
            for (size_t r = 0; r < expected.size(); ++r)
                EXPECT_NEAR (actual[r], expected[r], 1.0e-4f * juce::jmax (1.0f, std::abs (expected[r]))) << r;
        }
    }
}

// The AVX2 set measures eight rows at a time where the SSE2 set measures four: a picture must
// not change with the processor it is drawn on, so the two agree to the bit.
TEST (PixelKernelsTest, EightRowsAtATimeMeasureTheHaloAsFourDo)
{
    const auto* wide = PixelKernels::avx2();
    const auto* narrow = PixelKernels::sse2();

    if (wide == nullptr || narrow == nullptr)
        GTEST_SKIP() << "needs both vector sets";

    juce::Random random (11);

    for (int trial = 0; trial < 2000; ++trial)
    {
        const auto coordinate = [&random] (float range) { return (random.nextFloat() * 2.0f - 1.0f) * range; };
        PixelKernels::HaloColumn segment;
        segment.wx = coordinate (40.0f);
        segment.ay = random.nextFloat() * 300.0f;
        segment.vx = coordinate (20.0f);
        segment.vy = coordinate (20.0f);
        segment.inverseLength = 1.0f / (segment.vx * segment.vx + segment.vy * segment.vy + 0.01f);

        if (random.nextInt (3) != 0)
        {
            segment.previousX = coordinate (20.0f);
            segment.previousY = coordinate (20.0f);
            segment.inversePrevious = 1.0f / (segment.previousX * segment.previousX + segment.previousY * segment.previousY + 0.01f);
        }

        if (random.nextInt (3) != 0)
        {
            segment.nextX = coordinate (20.0f);
            segment.nextY = coordinate (20.0f);
            segment.inverseNext = 1.0f / (segment.nextX * segment.nextX + segment.nextY * segment.nextY + 0.01f);
        }

        std::vector<float> expected (320, PixelKernels::farAway);

        for (auto& d : expected)
            if (random.nextBool())
                d = random.nextFloat() * 400.0f;

        auto actual = expected;
        const auto from = random.nextInt (40), to = juce::jmin (319, from + random.nextInt (280));
        narrow->haloColumn (expected.data(), from, to, segment);
        wide->haloColumn (actual.data(), from, to, segment);

        ASSERT_EQ (std::memcmp (actual.data(), expected.data(), expected.size() * sizeof (float)), 0) << "trial " << trial;
    }
}

namespace
{
    /** One row of the halo's distances with the plain loop's arithmetic, from the row's position
        below the segment's start. */
    float haloRow (float wy, float kept, const PixelKernels::HaloColumn& s)
    {
        const auto wx = s.wx;
        const auto t = (wx * s.vx + wy * s.vy) * s.inverseLength;
        const auto own = wx * s.vy - wy * s.vx;
        auto d = own * own * s.inverseLength;

        if (t < 0.0f)
        {
            const auto line = wx * s.previousY - wy * s.previousX;
            d = wx * s.previousX + wy * s.previousY <= 0.0f ? PixelKernels::farAway : std::max (d, line * line * s.inversePrevious);
        }
        else if (t > 1.0f)
        {
            const auto line = (wx - s.vx) * s.nextY - (wy - s.vy) * s.nextX;
            d = (wx - s.vx) * s.nextX + (wy - s.vy) * s.nextY >= 0.0f ? PixelKernels::farAway : std::max (d, line * line * s.inverseNext);
        }

        return std::min (kept, d);
    }

    /** What the vector sets measure, a row at a time: each whole four rows from the first take
        their positions by adding 1, 2 and 3 to the first one's, as a register of four does; the
        one to three rows after the last whole four work theirs out afresh, as the plain loop. */
    void haloColumnInFours (float* column, int from, int to, const PixelKernels::HaloColumn& s)
    {
        auto r = from;

        for (; r + 3 <= to; r += 4)
            for (int k = 0; k < 4; ++k)
                column[r + k] = haloRow (((float) r + 0.5f - s.ay) + (float) k, column[r + k], s);

        for (; r <= to; ++r)
            column[r] = haloRow ((float) r + 0.5f - s.ay, column[r], s);
    }

    /** A segment of a polyline as the halo hands it to the kernel, its neighbours' directions
        (none at an open end) and the column centre's x relative to its start. */
    PixelKernels::HaloColumn haloSegment (juce::Point<float> a, juce::Point<float> b, juce::Point<float> previous,
                                          juce::Point<float> next, float wx)
    {
        auto segment = PixelKernels::HaloColumn::between (a, b, previous, next);
        segment.wx = wx;
        return segment;
    }
}

// The columns a segment reaches are measured in one call, its shared values worked out once:
// every set gives, column by column, the bits its own one-column loop gives for the column's
// centre, and leaves the rows and columns around them alone.
TEST (PixelKernelsTest, ASegmentsColumnsMeasureAsEachColumnOnItsOwn)
{
    juce::Random random (41);
    auto sets = vectorSets();
    sets.insert (sets.begin(), &PixelKernels::plain());

    for (const auto* set : sets)
    {
        SCOPED_TRACE (set->name);

        for (int trial = 0; trial < 300; ++trial)
        {
            const auto coordinate = [&random] (float range) { return (random.nextFloat() * 2.0f - 1.0f) * range; };
            const juce::Point<float> a (coordinate (300.0f), random.nextFloat() * 60.0f);
            const auto b = a + juce::Point<float> (coordinate (6.0f), coordinate (20.0f));
            const auto previous = random.nextInt (3) == 0 ? juce::Point<float>() : juce::Point<float> (coordinate (6.0f), coordinate (20.0f));
            const auto next = random.nextInt (3) == 0 ? juce::Point<float>() : juce::Point<float> (coordinate (6.0f), coordinate (20.0f));
            const auto segment = haloSegment (a, b, previous, next, 0.0f);

            const auto height = 1 + random.nextInt (70);
            const auto count = random.nextInt (14);
            const auto firstColumn = random.nextInt (600) - 100;
            const auto from = random.nextInt (height), to = from + random.nextInt (height - from);

            // A guard column on each side of the ones measured.
            std::vector<float> expected ((size_t) ((count + 2) * height), PixelKernels::farAway);

            for (auto& d : expected)
                if (random.nextBool())
                    d = random.nextFloat() * 900.0f;

            auto actual = expected;

            for (int k = 0; k < count; ++k)
            {
                auto column = segment;
                column.wx = (float) (firstColumn + k) + 0.5f - a.x;
                set->haloColumn (expected.data() + (size_t) ((k + 1) * height), from, to, column);
            }

            set->haloColumns (actual.data() + height, (size_t) height, firstColumn, count, a.x, from, to, segment);

            ASSERT_EQ (std::memcmp (actual.data(), expected.data(), expected.size() * sizeof (float)), 0)
                << "trial " << trial << ", " << count << " columns of rows " << from << ".." << to;
        }
    }
}

// Every column height, from every first row, leaves each number of rows after the last whole
// eight and four: those go through the vector sets' masked last group, which must give the
// bits of the row-by-row arithmetic and leave the rows around the column alone.
TEST (PixelKernelsTest, EveryColumnHeightMeasuresTheHaloAsFourRowStepsAndThePlainLoop)
{
    juce::Random random (23);

    for (const auto* set : vectorSets())
    {
        SCOPED_TRACE (set->name);

        for (int from = 0; from < 4; ++from)
        {
            for (int rows = 1; rows <= 40; ++rows)
            {
                for (int trial = 0; trial < 20; ++trial)
                {
                    const auto coordinate = [&random] (float range) { return (random.nextFloat() * 2.0f - 1.0f) * range; };
                    const juce::Point<float> a (coordinate (30.0f), random.nextFloat() * 60.0f - 10.0f);
                    const auto b = a + juce::Point<float> (coordinate (12.0f), coordinate (30.0f));
                    const auto previous = random.nextInt (3) == 0 ? juce::Point<float>() : juce::Point<float> (coordinate (12.0f), coordinate (30.0f));
                    const auto next = random.nextInt (3) == 0 ? juce::Point<float>() : juce::Point<float> (coordinate (12.0f), coordinate (30.0f));
                    const auto segment = haloSegment (a, b, previous, next, coordinate (20.0f));

                    // Guard rows on both sides, then the column's own rows, part far, part near.
                    std::vector<float> expected ((size_t) (from + rows + 9), PixelKernels::farAway);

                    for (auto& d : expected)
                        if (random.nextBool())
                            d = random.nextFloat() * 900.0f;

                    auto actual = expected;
                    const auto to = from + rows - 1;
                    haloColumnInFours (expected.data(), from, to, segment);
                    set->haloColumn (actual.data(), from, to, segment);

                    ASSERT_EQ (std::memcmp (actual.data(), expected.data(), expected.size() * sizeof (float)), 0)
                        << "rows " << from << ".." << to << ", trial " << trial;
                }
            }
        }
    }
}

// Random steep polylines, as a spectrum's curve makes them, measured column by column into a
// field at each display scale from an odd place: every vector set gives the field of the
// row-by-row arithmetic to the bit.
TEST (PixelKernelsTest, PolylinesAtEveryScaleMeasureTheHaloAsTheRowByRowArithmetic)
{
    juce::Random random (31);
    constexpr int width = 90, height = 61;
    constexpr float reach = 7.5f;

    for (const auto* set : vectorSets())
    {
        SCOPED_TRACE (set->name);

        for (const auto scale : { 1.0f, 2.0f, 1.5f })
        {
            SCOPED_TRACE ("scale " + juce::String (scale));
            const juce::Point<float> odd (0.37f * scale, 0.61f * scale);

            for (int trial = 0; trial < 20; ++trial)
            {
                std::vector<juce::Point<float>> points;

                for (auto x = 2.0f; x < 40.0f; x += 0.5f + random.nextFloat() * 2.0f)
                    points.push_back (juce::Point<float> (x, 4.0f + random.nextFloat() * 20.0f) * scale + odd);

                std::vector<float> expected ((size_t) (width * height), PixelKernels::farAway);
                auto actual = expected;

                for (size_t k = 0; k + 1 < points.size(); ++k)
                {
                    const auto a = points[k], b = points[k + 1];
                    const auto previous = k > 0 ? a - points[k - 1] : juce::Point<float>();
                    const auto next = k + 2 < points.size() ? points[k + 2] - b : juce::Point<float>();
                    const auto top = juce::jmax (0, (int) std::ceil (juce::jmin (a.y, b.y) - reach - 0.5f));
                    const auto bottom = juce::jmin (height - 1, (int) std::floor (juce::jmax (a.y, b.y) + reach - 0.5f));
                    const auto left = juce::jmax (0, (int) std::ceil (juce::jmin (a.x, b.x) - reach - 0.5f));
                    const auto right = juce::jmin (width - 1, (int) std::floor (juce::jmax (a.x, b.x) + reach - 0.5f));

                    for (int c = left; c <= right; ++c)
                    {
                        const auto segment = haloSegment (a, b, previous, next, (float) c + 0.5f - a.x);
                        haloColumnInFours (expected.data() + c * height, top, bottom, segment);
                        set->haloColumn (actual.data() + c * height, top, bottom, segment);
                    }
                }

                ASSERT_EQ (std::memcmp (actual.data(), expected.data(), expected.size() * sizeof (float)), 0) << "trial " << trial;
            }
        }
    }
}

TEST (PixelKernelsTest, EveryWidthBlursAndTurnsPicturesAsThePlainLoops)
{
    juce::Random random (77);

    for (const auto* set : vectorSets())
    {
        SCOPED_TRACE (set->name);

        // Sizes on and off the vector widths, boxes up to and past the widest whose sums fit 16 bits.
        for (const auto& [width, height, boxRadius] : { std::tuple { 1, 1, 1 }, std::tuple { 7, 9, 1 }, std::tuple { 16, 16, 2 },
                                                        std::tuple { 37, 23, 3 }, std::tuple { 64, 41, 10 }, std::tuple { 33, 300, 128 },
                                                        std::tuple { 20, 300, 129 } })
        {
            SCOPED_TRACE (juce::String (width) + " x " + juce::String (height) + ", box " + juce::String (boxRadius));
            const auto stride = width + 5;
            PixelKernels::BoxScratch scratch;
            const auto [expected, actual] = blurredByBoth (*set, width, height, stride, boxRadius, scratch, [&random]
            {
                return (juce::uint8) (random.nextInt (4) == 0 ? 255 : random.nextInt (256));
            });
            EXPECT_EQ (actual, expected) << "box";

            std::vector<juce::uint8> turnedPlain ((size_t) (width * height)), turned ((size_t) (width * height));
            PixelKernels::plain().transpose (expected.data(), stride, turnedPlain.data(), height, width, height);
            set->transpose (expected.data(), stride, turned.data(), height, width, height);
            EXPECT_EQ (turned, turnedPlain) << "turn";
            EXPECT_EQ (turned[(size_t) ((width - 1) * height)], expected[(size_t) (width - 1)]);
        }
    }
}

// Strips of 64, 32 and 16 columns and what is left of a row, blocks of 16 rows and what is left
// below them: every width and height around those steps blurs and turns as the plain loops do.
TEST (PixelKernelsTest, EveryStripAndBlockSizeBlursAndTurnsAsThePlainLoops)
{
    juce::Random random (113);

    for (const auto* set : vectorSets())
    {
        SCOPED_TRACE (set->name);

        for (int width = 1; width <= 134; ++width)
        {
            const auto height = 1 + (width * 7) % 53;
            const auto boxRadius = 1 + width % 9;
            SCOPED_TRACE (juce::String (width) + " x " + juce::String (height) + ", box " + juce::String (boxRadius));
            const auto stride = width + 3;
            PixelKernels::BoxScratch scratch;
            const auto [expected, actual] = blurredByBoth (*set, width, height, stride, boxRadius, scratch, [&random]
            {
                return (juce::uint8) (random.nextInt (3) == 0 ? 0 : (random.nextInt (4) == 0 ? 255 : random.nextInt (256)));
            });
            ASSERT_EQ (actual, expected) << "box";

            // Turned into a picture with room past its rows, which must stay as it was.
            const auto turnedStride = height + 2;
            std::vector<juce::uint8> turnedPlain ((size_t) (width * turnedStride), 7), turned ((size_t) (width * turnedStride), 7);
            PixelKernels::plain().transpose (expected.data(), stride, turnedPlain.data(), turnedStride, width, height);
            set->transpose (expected.data(), stride, turned.data(), turnedStride, width, height);
            ASSERT_EQ (turned, turnedPlain) << "turn";
        }
    }
}

// The columns after the last strip of 16 are blurred in a copy kept in the scratch: one scratch
// taken by pictures of every leftover width, taller and shorter in turn, blurs as the plain loops.
TEST (PixelKernelsTest, LeftoverColumnsBlurAsThePlainLoopsWithOneScratch)
{
    juce::Random random (431);

    for (const auto* set : vectorSets())
    {
        SCOPED_TRACE (set->name);
        PixelKernels::BoxScratch scratch;

        for (int width = 65; width <= 96; ++width)
        {
            const auto height = (width % 2 == 0) ? 211 : 5 + width % 13;
            const auto boxRadius = 1 + (width * 5) % 40;
            SCOPED_TRACE (juce::String (width) + " x " + juce::String (height) + ", box " + juce::String (boxRadius));
            const auto stride = width + 7;
            const auto [expected, actual] = blurredByBoth (*set, width, height, stride, boxRadius, scratch, [&random]
            {
                return (juce::uint8) (random.nextInt (3) == 0 ? 0 : random.nextInt (256));
            });
            ASSERT_EQ (actual, expected);
        }
    }
}

TEST (PixelKernelsTest, EveryWidthKeepsTheGreaterValueAsThePlainLoop)
{
    juce::Random random (11);
    std::vector<const PixelKernels::Set*> sets = vectorSets();
    sets.insert (sets.begin(), &PixelKernels::plain());

    for (const auto* set : sets)
    {
        SCOPED_TRACE (set->name);

        for (int width = 0; width <= 70; ++width)
        {
            // Full 32-bit values (the top bit too) and many equal ones.
            std::vector<juce::uint32> source ((size_t) width), destination ((size_t) width);

            for (int i = 0; i < width; ++i)
            {
                source[(size_t) i] = random.nextInt (4) == 0 ? 0u : (juce::uint32) random.nextInt64();
                destination[(size_t) i] = random.nextInt (4) == 0 ? source[(size_t) i] : (juce::uint32) random.nextInt64();
            }

            auto expected = destination;

            for (int i = 0; i < width; ++i)
                expected[(size_t) i] = std::max (expected[(size_t) i], source[(size_t) i]);

            set->maxRow (source.data(), destination.data(), width);
            EXPECT_EQ (destination, expected) << "width " << width;
        }
    }
}

// Rectangles, lines and points measured from points all round, on their edges and at their ends,
// and from a point that is not a number, and the shapes near enough to count picked from those
// distances: every vector set gives the plain loop's bits, and the plain loop measures and picks
// as the geometry says.
TEST (PixelKernelsTest, EverySetMeasuresShapesAndPicksTheNearOnesAsThePlainLoop)
{
    juce::Random random (73);
    constexpr size_t count = 24;
    std::array<std::vector<float>, 10> rows;
    std::vector<juce::int32> isRect (count);

    for (auto& row : rows)
        row.resize (count);

    // Whole and fractional coordinates, so that points fall on edges and ends as well as between.
    const auto coordinate = [&random] { return random.nextBool() ? (float) random.nextInt (20) : random.nextFloat() * 20.0f - 1.0f; };

    for (size_t i = 0; i < count; ++i)
    {
        isRect[i] = i % 3 == 0 ? -1 : 0;
        const auto x = coordinate(), y = coordinate();
        rows[0][i] = x;
        rows[1][i] = y;
        rows[2][i] = x + (float) random.nextInt (6);
        rows[3][i] = y + random.nextFloat() * 5.0f;

        // Every fourth line a point (a disc), the others running every way.
        const auto alongX = i % 4 == 1 ? 0.0f : coordinate() - 10.0f;
        const auto alongY = i % 4 == 1 ? 0.0f : coordinate() - 10.0f;
        const auto lengthSquared = alongX * alongX + alongY * alongY;
        rows[4][i] = x;
        rows[5][i] = y;
        rows[6][i] = alongX;
        rows[7][i] = alongY;
        rows[8][i] = lengthSquared > 0.0f ? 1.0f / lengthSquared : 0.0f;
        rows[9][i] = i % 2 == 0 ? 0.0f : random.nextFloat() * 4.0f;
    }

    const PixelKernels::ShapeLanes shapes { rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(), rows[4].data(), rows[5].data(),
                                            rows[6].data(), rows[7].data(), rows[8].data(), rows[9].data(), isRect.data(), count };

    std::vector<juce::Point<float>> points { { std::numeric_limits<float>::quiet_NaN(), 3.0f }, { 1.0e7f, -1.0e7f } };

    for (size_t i = 0; i < count; ++i)
    {
        points.push_back ({ rows[0][i], rows[1][i] });                       // a corner, a line's start
        points.push_back ({ rows[2][i], (rows[1][i] + rows[3][i]) * 0.5f }); // on a right edge
        points.push_back ({ rows[4][i] + rows[6][i], rows[5][i] + rows[7][i] }); // a line's end
    }

    for (int k = 0; k < 400; ++k)
        points.push_back ({ random.nextFloat() * 30.0f - 5.0f, random.nextFloat() * 30.0f - 5.0f });

    const auto bitsOf = [] (const std::vector<float>& values)
    {
        std::vector<juce::uint32> bits (values.size());
        std::memcpy (bits.data(), values.data(), values.size() * sizeof (float));
        return bits;
    };

    for (const auto& p : points)
    {
        SCOPED_TRACE (p.toString());
        std::vector<float> expected (count), expectedAlong (count);
        PixelKernels::plain().measureShapes (shapes, p.x, p.y, expected.data(), expectedAlong.data());

        // The plain loop against the geometry, where the point is a number.
        if (std::isfinite (p.x) && std::abs (p.x) < 100.0f)
        {
            for (size_t i = 0; i < count; ++i)
            {
                if (isRect[i] != 0)
                {
                    const auto dx = juce::jmax (0.0f, rows[0][i] - p.x, p.x - rows[2][i]);
                    const auto dy = juce::jmax (0.0f, rows[1][i] - p.y, p.y - rows[3][i]);
                    EXPECT_FLOAT_EQ (expected[i], dx * dx + dy * dy) << "rectangle " << i;
                    continue;
                }

                // The nearest point of the line, found by stepping along it.
                auto nearest = std::numeric_limits<float>::max();

                for (int step = 0; step <= 2000; ++step)
                {
                    const auto t = (float) step / 2000.0f;
                    nearest = juce::jmin (nearest, p.getDistanceFrom ({ rows[4][i] + rows[6][i] * t, rows[5][i] + rows[7][i] * t }));
                }

                EXPECT_NEAR (expected[i], juce::jmax (0.0f, nearest - rows[9][i]), 0.02f) << "line " << i;
            }
        }

        for (const auto* set : vectorSets())
        {
            SCOPED_TRACE (set->name);
            std::vector<float> actual (count), actualAlong (count);
            set->measureShapes (shapes, p.x, p.y, actual.data(), actualAlong.data());
            EXPECT_EQ (bitsOf (actual), bitsOf (expected));

            for (size_t i = 0; i < count; ++i)
            {
                if (isRect[i] == 0)
                {
                    EXPECT_EQ (bitsOf ({ actualAlong[i] }), bitsOf ({ expectedAlong[i] })) << "along " << i;
                }
            }
        }

        // The shapes near enough to count, among every shape, some, one, none and those of the
        // first lanes alone, with a reach that takes in few and one that takes in many.
        const auto some = random.nextInt64() & random.nextInt64();
        const auto one = juce::uint64 (1) << random.nextInt ((int) count);

        for (const auto candidates : { ~juce::uint64 (0), (juce::uint64) some, one, juce::uint64 (0), juce::uint64 (0x3F) })
        {
            for (const auto reach : { 0.5f, 12.0f })
            {
                SCOPED_TRACE ("candidates " + juce::String::toHexString ((juce::int64) candidates) + ", reach " + juce::String (reach));
                auto expectedDistances = expected;
                auto expectedNearest = -1.0f;
                const auto expectedNear = PixelKernels::plain().nearShapes (isRect.data(), count, expectedDistances.data(), candidates,
                                                                              reach, expectedNearest);

                // The plain loop against the definition: roots of the rectangles, the least, and
                // those within reach of it, a distance that is not a number left out.
                auto least = std::numeric_limits<float>::max();
                juce::uint64 near = 0;

                for (size_t i = 0; i < count; ++i)
                    if ((candidates >> i) & 1)
                        if (const auto d = isRect[i] != 0 ? std::sqrt (expected[i]) : expected[i]; d < least)
                            least = d;

                for (size_t i = 0; i < count; ++i)
                {
                    const auto d = isRect[i] != 0 ? std::sqrt (expected[i]) : expected[i];

                    if (((candidates >> i) & 1) != 0)
                    {
                        EXPECT_EQ (bitsOf ({ expectedDistances[i] }), bitsOf ({ d })) << "lane " << i;
                        near |= (juce::uint64) (d - least <= reach ? 1 : 0) << i;
                    }
                    else
                    {
                        EXPECT_EQ (bitsOf ({ expectedDistances[i] }), bitsOf ({ expected[i] })) << "lane " << i << " left alone";
                    }
                }

                EXPECT_EQ (expectedNearest, least);
                EXPECT_EQ (expectedNear, near);

                for (const auto* set : vectorSets())
                {
                    SCOPED_TRACE (set->name);
                    auto actualDistances = expected;
                    auto actualNearest = -1.0f;
                    const auto actualNear = set->nearShapes (isRect.data(), count, actualDistances.data(), candidates, reach, actualNearest);
                    EXPECT_EQ (actualNear, expectedNear);
                    EXPECT_EQ (bitsOf ({ actualNearest }), bitsOf ({ expectedNearest }));
                    EXPECT_EQ (bitsOf (actualDistances), bitsOf (expectedDistances));
                }
            }
        }
    }

    // Distances that are not numbers, infinite or tied, in lanes before and after the least.
    const auto nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();
    std::vector<float> odd (count, 50.0f);
    std::vector<juce::int32> lines (count, 0);
    odd[0] = nan;
    odd[3] = 4.0f;
    odd[8] = nan;
    odd[9] = infinity;
    odd[12] = 4.0f;
    odd[13] = 4.5f;
    odd[17] = nan;
    auto everySet = vectorSets();
    everySet.push_back (&PixelKernels::plain());

    for (const auto* set : everySet)
    {
        SCOPED_TRACE (set->name);
        auto distances = odd;
        auto nearest = -1.0f;
        EXPECT_EQ (set->nearShapes (lines.data(), count, distances.data(), ~juce::uint64 (0), 0.5f, nearest),
                   (juce::uint64 (1) << 3) | (juce::uint64 (1) << 12) | (juce::uint64 (1) << 13));
        EXPECT_EQ (nearest, 4.0f);

        auto none = std::vector<float> (count, nan);
        EXPECT_EQ (set->nearShapes (lines.data(), count, none.data(), ~juce::uint64 (0), 0.5f, nearest), juce::uint64 (0));
        EXPECT_EQ (nearest, std::numeric_limits<float>::max());
    }
}
