/*
 * Exercises a cache that turns a picture path, a canvas area, a fit, a dim and a pixel scale into
 * one ready-made image. The first update for a path starts a decode on another thread and leaves
 * nothing to draw; the result comes back through the message loop, and the next update draws it.
 * The tests therefore have to pump messages between the two, which updateAndWait does for them.
 * The load count tells a new decode from a mere redraw, and refused files count as loads too.
 */
#include "editor/BackdropImageCache.h"

#include "support/LogCapture.h"
#include "support/MessagePump.h"
#include "support/SignalStackProbe.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** A PNG of one colour at the given size. */
juce::File writePicture (const juce::File& file, int width, int height, juce::Colour colour)
{
    // Left uncleared on creation, since the next line fills every pixel.
    juce::Image image (juce::Image::ARGB, width, height, false);
    image.clear (image.getBounds(), colour);
    // The framework's file stream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    // The stream is closed when the function returns, so the caller gets a file that is completely
    // written.
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

// The area starts 46 pixels down, but the scaled picture has its own origin: the tests read pixels
// from (0, 0) to (1199, 599) at scale 1.
const juce::Rectangle<int> canvasArea (0, 46, 1200, 600);

/** update, and when it started a decode, the same update again once the decode is back. */
void updateAndWait (BackdropImageCache& cache, const juce::String& path, juce::Rectangle<int> area, int fit, float dim, float scale)
{
    // When the path is already decoded or already refused, this one call does all the work and the
    // rest is skipped.
    cache.update (path, area, fit, dim, scale);

    if (cache.isLoading())
    {
        // A failed ASSERT leaves this helper but not the test that called it, so the checks after
        // the call still run, with the picture not drawn.
        ASSERT_TRUE (runMessagesUntil ([&] { return ! cache.isLoading(); }));
        // The decode brings in the picture alone. This second call scales, places and dims it.
        cache.update (path, area, fit, dim, scale);
    }
}
} // namespace

TEST (BackdropImageCacheTest, PicturesArePlacedByTheirFit)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 1200.0f, 600.0f);

    struct Case { int fit; juce::Rectangle<float> expected; };
    // A 300 x 200 picture could grow 4 times to the width of 1200 or 3 times to the height of 600.
    // Fitting inside takes 3, giving 900 x 600 with bars of 150 on both sides; filling takes 4,
    // giving 1200 x 800 with 100 cut off above and below. Stretching ignores the proportions, and
    // a tile keeps the picture's own size at the area's corner.
    const Case cases[] {
        { BackdropImageCache::fitInside, { 150.0f, 0.0f, 900.0f, 600.0f } },
        { BackdropImageCache::fill, { 0.0f, -100.0f, 1200.0f, 800.0f } },
        { BackdropImageCache::stretch, area },
        { BackdropImageCache::tile, { 0.0f, 0.0f, 300.0f, 200.0f } },
        { 7, { 0.0f, -100.0f, 1200.0f, 800.0f } },   // an unknown fit fills
    };

    for (const auto& c : cases)
        EXPECT_EQ (BackdropImageCache::placePicture (300, 200, area, c.fit), c.expected) << c.fit;

    // A picture without width gives an empty rectangle, so there is no scale to work out from a
    // zero size.
    EXPECT_TRUE (BackdropImageCache::placePicture (0, 200, area, 1).isEmpty());
}

TEST (BackdropImageCacheTest, DimAlphaTable)
{
    struct Case { float dim; int alpha; };
    // The dim is limited to 0 to 1 and then scaled to 255 with rounding: 0.35 gives 89.25 and so
    // 89, 0.5 gives 127.5 and so 128, while -1 and 3 end at the limits.
    const Case cases[] { { 0.0f, 0 }, { -1.0f, 0 }, { 0.35f, 89 }, { 0.5f, 128 }, { 1.0f, 255 }, { 3.0f, 255 } };

    for (const auto& c : cases)
        EXPECT_EQ ((int) BackdropImageCache::dimAlpha (c.dim), c.alpha) << c.dim;
}

TEST (BackdropImageCacheTest, TheDimCoversOnlyTheDrawnPicture)
{
    TempFolder folder;
    const auto file = writePicture (folder.get().getChildFile ("p.png"), 300, 200, juce::Colours::white);

    BackdropImageCache cache;
    updateAndWait (cache, file.getFullPathName(), canvasArea, BackdropImageCache::fitInside, 0.5f, 1.0f);
    const auto& picture = cache.getScaledPicture();
    ASSERT_TRUE (picture.isValid());
    // The image has the size of the canvas, not of the placed picture, which is 900 wide here.
    EXPECT_EQ (picture.getWidth(), 1200);
    EXPECT_EQ (picture.getHeight(), 600);

    // The bars beside the picture stay clear; the picture is white dimmed by half.
    EXPECT_EQ (picture.getPixelAt (100, 300).getAlpha(), 0);
    // The picture covers x from 150 to 1050, so 100 and 1150 lie in the left and right bars. A dim
    // laid over the whole canvas would give them some alpha.
    EXPECT_EQ (picture.getPixelAt (1150, 300).getAlpha(), 0);
    const auto inside = picture.getPixelAt (600, 300);
    EXPECT_EQ (inside.getAlpha(), 255);
    // Black at alpha 128 over white leaves 255 - 128 = 127. The tolerance allows for rounding in
    // the blend.
    EXPECT_NEAR (inside.getRed(), 127, 2);

    // Fill covers everything.
    updateAndWait (cache, file.getFullPathName(), canvasArea, BackdropImageCache::fill, 0.0f, 1.0f);
    // This point was in the clear bar when the picture was fitted inside, so white here shows that
    // the fill reaches the edge.
    EXPECT_EQ (cache.getScaledPicture().getPixelAt (5, 5), juce::Colours::white);

    // Full dim: black wherever the picture is.
    updateAndWait (cache, file.getFullPathName(), canvasArea, BackdropImageCache::tile, 1.0f, 1.0f);
    // Tiles of 300 x 200 cover the canvas four across and three down, so the last pixel belongs to
    // the last tile. It is black only if the tiling reaches the far corner.
    EXPECT_EQ (cache.getScaledPicture().getPixelAt (1199, 599), juce::Colours::black);
}

TEST (BackdropImageCacheTest, APictureIsDecodedOncePerPathAndDrawnAtThePixelScale)
{
    TempFolder folder;
    const auto a = writePicture (folder.get().getChildFile ("a.png"), 40, 30, juce::Colours::red);
    const auto b = writePicture (folder.get().getChildFile ("b.png"), 40, 30, juce::Colours::blue);

    BackdropImageCache cache;
    updateAndWait (cache, a.getFullPathName(), canvasArea, 0, 0.0f, 2.0f);
    EXPECT_EQ (cache.getLoadCount(), 1);
    // The image is made in physical pixels: 1200 x 600 at scale 2 is 2400 x 1200.
    EXPECT_EQ (cache.getScaledPicture().getWidth(), 2400);
    EXPECT_EQ (cache.getScaledPicture().getHeight(), 1200);

    // Same key: the very same image stays.
    const auto* pixels = cache.getScaledPicture().getPixelData();
    updateAndWait (cache, a.getFullPathName(), canvasArea, 0, 0.0f, 2.0f);
    // Compares the address of the pixel data rather than colours, because an equal picture drawn
    // into a new image would not do.
    EXPECT_EQ (cache.getScaledPicture().getPixelData(), pixels);

    // Another size, fit, dim or scale redraws without reading the file again.
    updateAndWait (cache, a.getFullPathName(), canvasArea.withWidth (800), 0, 0.0f, 2.0f);
    // This step returns to the full width and changes the fit. The two after it change the dim
    // alone and the scale alone, so each part of the key is seen to matter.
    updateAndWait (cache, a.getFullPathName(), canvasArea, 3, 0.0f, 2.0f);
    updateAndWait (cache, a.getFullPathName(), canvasArea, 3, 0.25f, 2.0f);
    updateAndWait (cache, a.getFullPathName(), canvasArea, 3, 0.25f, 1.25f);
    EXPECT_EQ (cache.getLoadCount(), 1);
    // 1200 x 1.25 is 1500, which shows that the last scale was really drawn and not answered from
    // the older image.
    EXPECT_EQ (cache.getScaledPicture().getWidth(), 1500);

    updateAndWait (cache, b.getFullPathName(), canvasArea, 3, 0.0f, 1.0f);
    EXPECT_EQ (cache.getLoadCount(), 2);
    EXPECT_EQ (cache.getScaledPicture().getPixelAt (0, 0), juce::Colours::blue);

    // No path: everything goes.
    updateAndWait (cache, {}, canvasArea, 3, 0.0f, 1.0f);
    // Both the decoded and the scaled picture have to go, or clearing the path would keep the old
    // picture in memory.
    EXPECT_FALSE (cache.getScaledPicture().isValid());
    EXPECT_FALSE (cache.getLoadedPicture().isValid());

    // An empty canvas has nothing to draw into.
    updateAndWait (cache, a.getFullPathName(), {}, 0, 0.0f, 1.0f);
    EXPECT_FALSE (cache.getScaledPicture().isValid());
}

TEST (BackdropImageCacheTest, AFileThatFailsTheCheckIsNotTriedAgainUntilThePathChanges)
{
    TempFolder folder;
    const auto fake = folder.get().getChildFile ("not-a-picture.png");
    fake.replaceWithText ("this is text");

    BackdropImageCache cache;

    // Each pass may call update twice, yet only the first call of the first pass may read the
    // file. A painting editor would otherwise try a bad file again on every paint.
    for (int i = 0; i < 3; ++i)
        updateAndWait (cache, fake.getFullPathName(), canvasArea, 0, 0.0f, 1.0f);

    EXPECT_EQ (cache.getLoadCount(), 1);
    EXPECT_FALSE (cache.getLoadedPicture().isValid());
    EXPECT_FALSE (cache.getScaledPicture().isValid());

    // A folder, a missing file and a relative path are refused the same way.
    for (const auto& path : { folder.get().getFullPathName(), folder.get().getChildFile ("missing.png").getFullPathName(),
                              juce::String ("relative.png") })
    {
        updateAndWait (cache, path, canvasArea, 0, 0.0f, 1.0f);
        EXPECT_FALSE (cache.getScaledPicture().isValid()) << path;
    }

    // One load for the text file and one for each of the three other paths. Every change of path
    // is a new attempt, whatever its outcome.
    EXPECT_EQ (cache.getLoadCount(), 4);
}

TEST (BackdropImageCacheTest, PicturesAreDecodedOffTheMessageThreadAndTheOwnerHearsWhenOneArrives)
{
    TempFolder folder;
    const auto file = writePicture (folder.get().getChildFile ("p.png"), 640, 480, juce::Colours::green);

    int arrivals = 0;
    bool arrivedOnMessageThread = false;
    BackdropImageCache cache ([&]
    {
        ++arrivals;
        arrivedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    });

    // The paint that asks first gets nothing to draw and is not held up by the decode.
    cache.update (file.getFullPathName(), canvasArea, BackdropImageCache::fill, 0.0f, 1.0f);
    // No messages run between the update and these checks, so an arrival delivered through the
    // message loop cannot get in first, however quick the decode is.
    EXPECT_TRUE (cache.isLoading());
    EXPECT_FALSE (cache.getLoadedPicture().isValid());
    EXPECT_FALSE (cache.getScaledPicture().isValid());

    ASSERT_TRUE (runMessagesUntil ([&] { return arrivals > 0; }));
    EXPECT_EQ (arrivals, 1);
    EXPECT_TRUE (arrivedOnMessageThread);
    // By the time the owner is told, the cache is no longer loading and holds the decoded picture,
    // so the owner can ask for a repaint from the callback.
    EXPECT_FALSE (cache.isLoading());
    EXPECT_EQ (cache.getLoadedPicture().getWidth(), 640);

    // The arrival does not draw anything itself. The same update again makes the scaled picture,
    // without a second load.
    cache.update (file.getFullPathName(), canvasArea, BackdropImageCache::fill, 0.0f, 1.0f);
    EXPECT_EQ (cache.getScaledPicture().getPixelAt (10, 10), juce::Colours::green);
    EXPECT_EQ (cache.getLoadCount(), 1);
}

TEST (BackdropImageCacheTest, APictureReplacedWhileItDecodesIsDroppedAndACacheMayGoMidDecode)
{
    TempFolder folder;
    // The first picture is much larger than the second, so it takes longer to decode and its width
    // tells whose result was kept.
    const auto a = writePicture (folder.get().getChildFile ("a.png"), 800, 600, juce::Colours::red);
    const auto b = writePicture (folder.get().getChildFile ("b.png"), 40, 30, juce::Colours::blue);

    BackdropImageCache cache;
    cache.update (a.getFullPathName(), canvasArea, BackdropImageCache::fill, 0.0f, 1.0f);
    updateAndWait (cache, b.getFullPathName(), canvasArea, BackdropImageCache::fill, 0.0f, 1.0f);

    // Whatever of a's decode arrives later changes nothing.
    runMessagesUntil ([] { return false; }, 200);
    // A width of 800 here would mean that the late result of the first path had replaced the
    // second one's.
    EXPECT_EQ (cache.getLoadedPicture().getWidth(), 40);
    EXPECT_EQ (cache.getScaledPicture().getPixelAt (0, 0), juce::Colours::blue);

    // Gone before its decode is back: nothing is delivered to it.
    {
        // The cache goes at the end of this block, with its decode still undelivered because no
        // messages have run.
        BackdropImageCache shortLived;
        shortLived.update (a.getFullPathName(), canvasArea, BackdropImageCache::fill, 0.0f, 1.0f);
    }

    // The condition is never true, so this pumps for the whole time limit. A delivery to the
    // destroyed cache would happen here; the test has no value to check afterwards.
    runMessagesUntil ([] { return false; }, 200);
}

TEST (BackdropImageCacheTest, APictureOverThePixelCapIsRefusedFromItsHeaderAndLogged)
{
    TempFolder folder;

    // The header of a 16384 x 16384 PNG: decoded, it would take a gigabyte.
    const auto huge = folder.get().getChildFile ("huge.png");
    const juce::uint8 header[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0, 0, 0x40, 0, 0, 0, 0x40, 0, 8, 6, 0, 0, 0, 0x12, 0x34, 0x56, 0x78 };
    // The file ends after the header and has no pixel data, so its size can be learnt from the
    // header alone.
    ASSERT_TRUE (huge.replaceWithData (header, sizeof (header)));

    // Capturing starts before the cache exists, so nothing the load writes to the log is missed.
    LogCapture log;
    BackdropImageCache cache;
    updateAndWait (cache, huge.getFullPathName(), canvasArea, BackdropImageCache::fill, 0.0f, 1.0f);

    EXPECT_FALSE (cache.getLoadedPicture().isValid());
    EXPECT_FALSE (cache.getScaledPicture().isValid());
    // The refused picture has four times as many pixels as the limit. The message gives both
    // sizes, which tells it from a file that could not be read.
    EXPECT_TRUE (log.contains ("Backdrop picture not loaded (16384 x 16384 pixels is more than 8192 x 8192).")) << log.lines().joinIntoString ("\n");
}

TEST (BackdropImageCacheTest, PicturesAreDecodedOnAThreadWithAStackForTheCrashHandler)
{
    TempFolder folder;
    const auto file = writePicture (folder.get().getChildFile ("p.png"), 64, 48, juce::Colours::green);
    // The threads already running are noted first, so that threads of the test runner or the
    // framework do not count against the cache.
    const auto before = SignalStackProbe::threadIds();

    int arrivals = 0;
    BackdropImageCache cache ([&] { ++arrivals; });
    cache.update (file.getFullPathName(), canvasArea, BackdropImageCache::fill, 0.0f, 1.0f);
    // Waiting for the arrival makes sure the decode has run before the threads are looked at.
    ASSERT_TRUE (runMessagesUntil ([&] { return arrivals > 0; }));

    // Comparing with an empty list rather than checking a flag makes a failure print the threads
    // concerned.
    EXPECT_EQ (SignalStackProbe::threadsWithoutSignalStack (before), juce::StringArray());
}
