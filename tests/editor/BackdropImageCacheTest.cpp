#include "editor/BackdropImageCache.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** A PNG of one colour at the given size. */
juce::File writePicture (const juce::File& file, int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    image.clear (image.getBounds(), colour);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

const juce::Rectangle<int> canvasArea (0, 46, 1200, 600);
} // namespace

TEST (BackdropImageCacheTest, PicturesArePlacedByTheirFit)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 1200.0f, 600.0f);

    struct Case { int fit; juce::Rectangle<float> expected; };
    const Case cases[] {
        { BackdropImageCache::fitInside, { 150.0f, 0.0f, 900.0f, 600.0f } },
        { BackdropImageCache::fill, { 0.0f, -100.0f, 1200.0f, 800.0f } },
        { BackdropImageCache::stretch, area },
        { BackdropImageCache::tile, { 0.0f, 0.0f, 300.0f, 200.0f } },
        { 7, { 0.0f, -100.0f, 1200.0f, 800.0f } },   // an unknown fit fills
    };

    for (const auto& c : cases)
        EXPECT_EQ (BackdropImageCache::placePicture (300, 200, area, c.fit), c.expected) << c.fit;

    EXPECT_TRUE (BackdropImageCache::placePicture (0, 200, area, 1).isEmpty());
}

TEST (BackdropImageCacheTest, DimAlphaTable)
{
    struct Case { float dim; int alpha; };
    const Case cases[] { { 0.0f, 0 }, { -1.0f, 0 }, { 0.35f, 89 }, { 0.5f, 128 }, { 1.0f, 255 }, { 3.0f, 255 } };

    for (const auto& c : cases)
        EXPECT_EQ ((int) BackdropImageCache::dimAlpha (c.dim), c.alpha) << c.dim;
}

TEST (BackdropImageCacheTest, TheDimCoversOnlyTheDrawnPicture)
{
    TempFolder folder;
    const auto file = writePicture (folder.get().getChildFile ("p.png"), 300, 200, juce::Colours::white);

    BackdropImageCache cache;
    cache.update (file.getFullPathName(), canvasArea, BackdropImageCache::fitInside, 0.5f, 1.0f);
    const auto& picture = cache.getScaledPicture();
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 1200);
    EXPECT_EQ (picture.getHeight(), 600);

    // The bars beside the picture stay clear; the picture is white dimmed by half.
    EXPECT_EQ (picture.getPixelAt (100, 300).getAlpha(), 0);
    EXPECT_EQ (picture.getPixelAt (1150, 300).getAlpha(), 0);
    const auto inside = picture.getPixelAt (600, 300);
    EXPECT_EQ (inside.getAlpha(), 255);
    EXPECT_NEAR (inside.getRed(), 127, 2);

    // Fill covers everything.
    cache.update (file.getFullPathName(), canvasArea, BackdropImageCache::fill, 0.0f, 1.0f);
    EXPECT_EQ (cache.getScaledPicture().getPixelAt (5, 5), juce::Colours::white);

    // Full dim: black wherever the picture is.
    cache.update (file.getFullPathName(), canvasArea, BackdropImageCache::tile, 1.0f, 1.0f);
    EXPECT_EQ (cache.getScaledPicture().getPixelAt (1199, 599), juce::Colours::black);
}

TEST (BackdropImageCacheTest, APictureIsDecodedOncePerPathAndDrawnAtThePixelScale)
{
    TempFolder folder;
    const auto a = writePicture (folder.get().getChildFile ("a.png"), 40, 30, juce::Colours::red);
    const auto b = writePicture (folder.get().getChildFile ("b.png"), 40, 30, juce::Colours::blue);

    BackdropImageCache cache;
    cache.update (a.getFullPathName(), canvasArea, 0, 0.0f, 2.0f);
    EXPECT_EQ (cache.getLoadCount(), 1);
    EXPECT_EQ (cache.getScaledPicture().getWidth(), 2400);
    EXPECT_EQ (cache.getScaledPicture().getHeight(), 1200);

    // Same key: the very same image stays.
    const auto* pixels = cache.getScaledPicture().getPixelData();
    cache.update (a.getFullPathName(), canvasArea, 0, 0.0f, 2.0f);
    EXPECT_EQ (cache.getScaledPicture().getPixelData(), pixels);

    // Another size, fit, dim or scale redraws without reading the file again.
    cache.update (a.getFullPathName(), canvasArea.withWidth (800), 0, 0.0f, 2.0f);
    cache.update (a.getFullPathName(), canvasArea, 3, 0.0f, 2.0f);
    cache.update (a.getFullPathName(), canvasArea, 3, 0.25f, 2.0f);
    cache.update (a.getFullPathName(), canvasArea, 3, 0.25f, 1.25f);
    EXPECT_EQ (cache.getLoadCount(), 1);
    EXPECT_EQ (cache.getScaledPicture().getWidth(), 1500);

    cache.update (b.getFullPathName(), canvasArea, 3, 0.0f, 1.0f);
    EXPECT_EQ (cache.getLoadCount(), 2);
    EXPECT_EQ (cache.getScaledPicture().getPixelAt (0, 0), juce::Colours::blue);

    // No path: everything goes.
    cache.update ({}, canvasArea, 3, 0.0f, 1.0f);
    EXPECT_FALSE (cache.getScaledPicture().isValid());
    EXPECT_FALSE (cache.getLoadedPicture().isValid());

    // An empty canvas has nothing to draw into.
    cache.update (a.getFullPathName(), {}, 0, 0.0f, 1.0f);
    EXPECT_FALSE (cache.getScaledPicture().isValid());
}

TEST (BackdropImageCacheTest, AFileThatFailsTheCheckIsNotTriedAgainUntilThePathChanges)
{
    TempFolder folder;
    const auto fake = folder.get().getChildFile ("not-a-picture.png");
    fake.replaceWithText ("this is text");

    BackdropImageCache cache;

    for (int i = 0; i < 3; ++i)
        cache.update (fake.getFullPathName(), canvasArea, 0, 0.0f, 1.0f);

    EXPECT_EQ (cache.getLoadCount(), 1);
    EXPECT_FALSE (cache.getLoadedPicture().isValid());
    EXPECT_FALSE (cache.getScaledPicture().isValid());

    // A folder, a missing file and a relative path are refused the same way.
    for (const auto& path : { folder.get().getFullPathName(), folder.get().getChildFile ("missing.png").getFullPathName(),
                              juce::String ("relative.png") })
    {
        cache.update (path, canvasArea, 0, 0.0f, 1.0f);
        EXPECT_FALSE (cache.getScaledPicture().isValid()) << path;
    }

    EXPECT_EQ (cache.getLoadCount(), 4);
}
