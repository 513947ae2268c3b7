#include "ui/render/RasterisedStroke.h"

#include "support/PaintAtScale.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
    constexpr int targetWidth = 96, targetHeight = 72;

    /** A target with a different colour in every pixel, so that every blend shows. */
    juce::Image patternedTarget()
    {
        juce::Image image (juce::Image::ARGB, targetWidth, targetHeight, true, juce::SoftwareImageType());

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 2), (juce::uint8) (y * 3), (juce::uint8) ((x + y) * 5), (juce::uint8) (40 + x + y)));

        return image;
    }

    /** An oscilloscope's kind of trace: a polyline of many short steps across the area, as often
        steep as flat; a curve of quadratic pieces; a closed shape. All inside 40 x 30 logical
        pixels from (2, 2). */
    juce::Path testPath (int kind, juce::Random& random)
    {
        juce::Path path;

        if (kind == 0)
        {
            path.startNewSubPath (2.0f, 17.0f);

            for (int k = 1; k <= 80; ++k)
                path.lineTo (2.0f + 0.5f * (float) k, 4.0f + 26.0f * random.nextFloat());
        }
        else if (kind == 1)
        {
            path.startNewSubPath (3.0f, 30.0f);

            for (int k = 1; k <= 9; ++k)
                path.quadraticTo (3.0f + 4.0f * (float) k - 2.0f, 3.0f + 27.0f * random.nextFloat(), 3.0f + 4.0f * (float) k, 3.0f + 27.0f * random.nextFloat());
        }
        else
        {
            path.addStar ({ 22.0f, 17.0f }, 6, 4.0f + 3.0f * random.nextFloat(), 12.0f);
        }

        return path;
    }

    struct Setting
    {
        float scale;
        juce::Point<float> offset;      // logical, before the scale; the last two past the top left
        int clip;                       // 0: whole, 1: with a hole, 2: cutting the stroke
        int fill;                       // 0: opaque colour, 1: translucent colour, 2: gradient
        float thickness;
    };

    /** Puts g in the setting: the display's scale, a widget at a position that may fall between
        physical pixels, and the clip. */
    void prepare (juce::Graphics& g, const Setting& setting)
    {
        g.addTransform (juce::AffineTransform::translation (setting.offset).scaled (setting.scale));

        if (setting.clip == 1)
            g.excludeClipRegion ({ 12, 9, 7, 5 });
        else if (setting.clip == 2)
            g.reduceClipRegion ({ 0, 0, 21, 40 });

        if (setting.fill == 2)
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3050D0u), 0.0f, 2.0f, juce::Colour (0xC0F08020u), 0.0f, 32.0f, false));
        else
            g.setColour (setting.fill == 0 ? juce::Colour (0xFF20C0A0u) : juce::Colour (0x9A30A0E0u));
    }

    /** Strokes the path in g's setting through a RasterisedStroke that must not rasterise it and
        through strokePath, each over its own patterned target: the pixels that differ. */
    int differingWhereNotRasterised (const juce::Path& path, const juce::PathStrokeType& type,
                                     const std::function<void (juce::Graphics&)>& setting)
    {
        auto expected = patternedTarget();
        auto actual = expected.createCopy();

        for (auto* image : { &expected, &actual })
        {
            juce::Graphics g (*image);
            setting (g);
            g.setColour (juce::Colours::yellow);

            if (image == &expected)
            {
                g.strokePath (path, type);
                continue;
            }

            RasterisedStroke stroke (g, path, type);
            EXPECT_FALSE (stroke.rasterise());
            stroke.draw();
        }

        return differingPixels (expected, actual);
    }

    std::vector<Setting> settings()
    {
        std::vector<Setting> all;

        for (const auto scale : { 1.0f, 1.25f, 1.5f, 2.0f })
            for (const auto offset : { juce::Point<float> (0.0f, 0.0f), juce::Point<float> (3.37f, 1.61f), juce::Point<float> (-3.37f, -2.61f), juce::Point<float> (-12.37f, -6.61f) })
                for (int clip = 0; clip < 3; ++clip)
                    for (int fill = 0; fill < 3; ++fill)
                        all.push_back ({ scale, offset, clip, fill, fill == 1 ? 1.0f : 1.5f });

        return all;
    }
}

TEST (RasterisedStrokeTest, DrawsAsTheFrameworksStrokeToTheBitWhetherOrNotItsCoverageWasRead)
{
    // Every setting and path, with the coverage read first (as a glow reads it) and not read,
    // with the state saved, changed and restored in between, as a glow drawn before the stroke
    // does, and with the transform changed in between.
    juce::Random random (41);

    for (const auto& setting : settings())
    {
        for (int kind = 0; kind < 3; ++kind)
        {
            const auto path = testPath (kind, random);
            const juce::PathStrokeType type (setting.thickness);

            for (int use = 0; use < 4; ++use)
            {
                auto expected = patternedTarget();
                auto actual = expected.createCopy();
                const auto between = [&] (juce::Graphics& g)
                {
                    // The transform changed for good: the stroke is made afresh for it.
                    if (use == 3)
                        g.addTransform (juce::AffineTransform::scale (1.5f));

                    if (use != 2)
                        return;

                    const juce::Graphics::ScopedSaveState saved (g);
                    g.reduceClipRegion ({ 5, 5, 9, 9 });
                    g.setColour (juce::Colours::orange);
                    g.fillRect (0, 0, 40, 40);
                };

                {
                    juce::Graphics g (expected);
                    prepare (g, setting);
                    between (g);
                    g.strokePath (path, type);
                }

                {
                    juce::Graphics g (actual);
                    prepare (g, setting);
                    RasterisedStroke stroke (g, path, type);

                    if (use != 0)
                    {
                        ASSERT_TRUE (stroke.rasterise());
                        juce::Image mask (juce::Image::SingleChannel, 4, 4, true, juce::SoftwareImageType());
                        juce::Image::BitmapData pixels (mask, juce::Image::BitmapData::readWrite);
                        stroke.addCoverageTo (pixels, { 0, 0 });
                    }

                    between (g);
                    stroke.draw();
                }

                EXPECT_EQ (differingPixels (expected, actual), 0) << "scale " << setting.scale << ", offset " << setting.offset.x
                                                                  << ", clip " << setting.clip << ", fill " << setting.fill
                                                                  << ", path " << kind << ", use " << use;
            }
        }
    }
}

TEST (RasterisedStrokeTest, CoverageIsTheFrameworksWhiteFillOfTheStrokeWholeWhateverTheClip)
{
    // The coverage read into a mask (pixel (0, 0) on physical pixel (-3, 2): a part of it falls
    // outside) against the framework filling the stroke white into an alpha image of the target's
    // size under the same transform and no clip; also for a stroke reaching past the target's
    // top left, where the pixels inside it are compared.
    juce::Random random (17);
    const juce::Point<int> maskPixel (-3, 2);

    for (const auto& setting : settings())
    {
        if (setting.fill != 0)
            continue;

        for (int kind = 0; kind < 3; ++kind)
        {
            const auto path = testPath (kind, random);
            const juce::PathStrokeType type (setting.thickness);

            juce::Image expected (juce::Image::SingleChannel, targetWidth, targetHeight, true, juce::SoftwareImageType());

            {
                juce::Graphics g (expected);
                g.addTransform (juce::AffineTransform::translation (setting.offset).scaled (setting.scale));
                g.setColour (juce::Colours::white);
                g.strokePath (path, type);
            }

            auto target = patternedTarget();
            juce::Image mask (juce::Image::SingleChannel, targetWidth, targetHeight, true, juce::SoftwareImageType());
            juce::Graphics g (target);
            prepare (g, setting);
            RasterisedStroke stroke (g, path, type);
            ASSERT_TRUE (stroke.rasterise());

            {
                juce::Image::BitmapData pixels (mask, juce::Image::BitmapData::readWrite);
                stroke.addCoverageTo (pixels, maskPixel);
            }

            auto differing = 0;

            for (int y = 0; y < targetHeight; ++y)
            {
                for (int x = 0; x < targetWidth; ++x)
                {
                    const auto physical = maskPixel + juce::Point<int> (x, y);
                    // Past the top left the stroke goes on; the target shows none of it.
                    if (setting.offset.x < 0.0f && (physical.x < 0 || physical.y < 0))
                        continue;

                    const auto wanted = expected.getBounds().contains (physical) ? expected.getPixelAt (physical.x, physical.y).getAlpha() : 0;
                    differing += mask.getPixelAt (x, y).getAlpha() != wanted ? 1 : 0;
                }
            }

            EXPECT_EQ (differing, 0) << "scale " << setting.scale << ", offset " << setting.offset.x << ", clip " << setting.clip
                                     << ", path " << kind;
            if (setting.offset.x < -10.0f)
            {
                EXPECT_FALSE (expected.getBounds().contains (stroke.getPhysicalBounds()));
            }
        }
    }
}

TEST (RasterisedStrokeTest, ATurnedContextIsNotRasterisedAndTheStrokeIsStillDrawnAsTheFrameworkDrawsIt)
{
    juce::Random random (5);
    const auto path = testPath (0, random);
    const auto turn = juce::AffineTransform::rotation (0.3f, 40.0f, 30.0f);
    EXPECT_EQ (differingWhereNotRasterised (path, juce::PathStrokeType (1.5f), [&turn] (juce::Graphics& g) { g.addTransform (turn); }), 0);
}

TEST (RasterisedStrokeTest, AStrokeFarOffOrNotANumberIsLeftToTheFramework)
{
    // Samples gone wild (a plug-in's output can hold huge values and NaNs): the stroke is not
    // scanned over its whole extent, which could be any size, but drawn as the framework draws
    // it. (An infinite point is not drawn here: the framework's own path bounds overflow on it.)
    const auto path = [] (float y)
    {
        juce::Path p;
        p.startNewSubPath (2.0f, 10.0f);
        p.lineTo (20.0f, y);
        p.lineTo (38.0f, 12.0f);
        return p;
    };
    const juce::PathStrokeType type (1.5f);

    for (const auto y : { 3.0e6f, -3.0e6f, std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (y);
        EXPECT_EQ (differingWhereNotRasterised (path (y), type, [] (juce::Graphics&) {}), 0);
    }

    auto target = patternedTarget();
    juce::Graphics g (target);
    const auto infinite = path (-std::numeric_limits<float>::infinity());
    EXPECT_FALSE (RasterisedStroke (g, infinite, type).rasterise());
}
