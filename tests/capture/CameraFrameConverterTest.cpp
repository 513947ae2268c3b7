/*
 * Builds small camera frames by hand in each pixel format, passes them through
 * CameraFrameConverter::convert and compares the resulting pixels with known colours. The YUYV and
 * NV12 tests draw on one table of colours with their YCbCr values, and expectNear absorbs the
 * rounding of the conversion. Frames that are too short, too narrow or of an unsupported kind must
 * give an invalid image. A frame refers to bytes held by the test, so those have to stay alive
 * until convert returns.
 */
#include "capture/CameraFrameConverter.h"

#include "support/Gallery.h"
#include "support/RedBlueJpeg.h"

#include <gtest/gtest.h>

using Format = CameraBackend::PixelFormat;

namespace
{
    // One colour in both notations. The rgb value carries no alpha; expectNear adds it.
    struct Yuv { int y, cb, cr; juce::uint32 rgb; };

    // BT.601 limited range: known colours and their YCbCr.
    const std::vector<Yuv> colours {
        { 235, 128, 128, 0xffffff }, // white
        { 16, 128, 128, 0x000000 },  // black
        { 81, 90, 240, 0xff0000 },   // red
        { 145, 54, 34, 0x00ff00 },   // green
        { 41, 240, 110, 0x0000ff },  // blue
        { 126, 128, 128, 0x808080 }, // grey
    };

    void expectNear (juce::Colour actual, juce::uint32 rgb, int tolerance, const std::string& where)
    {
        const auto expected = juce::Colour (0xff000000u | rgb);
        // Alpha has to be exactly opaque, while the colour channels may differ by the tolerance
        // because YCbCr rounding and JPEG compression shift them slightly.
        EXPECT_EQ (actual.getAlpha(), 255) << where;
        EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << where;
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << where;
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << where;
    }

    CameraBackend::Frame frameOf (const std::vector<std::uint8_t>& bytes, int pitch)
    {
        // The length is that of the whole vector, row padding included, and the frame points into
        // the vector, which therefore must outlive it.
        return { bytes.data(), pitch, bytes.size() };
    }
} // namespace

TEST (CameraFrameConverter, YCbCrToRgbMatchesKnownColours)
{
    // The tolerance of 2 covers rounding: grey has luma 126, and (126 - 16) × 255 / 219 is about
    // 128.1, while the red channel of pure red comes out near 254.4 instead of 255.
    for (const auto& c : colours)
        expectNear (juce::Colour (CameraFrameConverter::argbFromYCbCr (c.y, c.cb, c.cr)), c.rgb, 2, std::to_string (c.y));

    // Values beyond the limited range clip instead of wrapping.
    EXPECT_EQ (CameraFrameConverter::argbFromYCbCr (255, 128, 128), 0xffffffffu);
    // Luma 0 lies 16 below black and would come out at about -19; stored in a byte without
    // clipping, that would wrap to a bright value.
    EXPECT_EQ (CameraFrameConverter::argbFromYCbCr (0, 128, 128), 0xff000000u);
}

TEST (CameraFrameConverter, YuyvPairsShareTheirChroma)
{
    // Two pixel pairs per colour row, one colour per row; padding after each row.
    const int width = 4, height = (int) colours.size(), pitch = 12;
    // Four pixels take 8 bytes and the pitch is 12, so each row ends in 4 bytes of 0xee. A
    // converter that stepped by width instead of pitch would read this padding as picture.
    std::vector<std::uint8_t> bytes ((size_t) (pitch * height), 0xee);

    for (int y = 0; y < height; ++y)
        for (int pair = 0; pair < 2; ++pair)
        {
            auto* p = bytes.data() + y * pitch + pair * 4;
            const auto& c = colours[(size_t) y];
            // Four bytes describe two pixels: each has its own luma, at bytes 0 and 2, and both
            // use the Cb and Cr between and after them.
            p[0] = (std::uint8_t) c.y; p[1] = (std::uint8_t) c.cb; p[2] = (std::uint8_t) c.y; p[3] = (std::uint8_t) c.cr;
        }

    const auto image = CameraFrameConverter::convert ({ width, height, Format::yuyv }, frameOf (bytes, pitch));
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getFormat(), juce::Image::ARGB);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            expectNear (image.getPixelAt (x, y), colours[(size_t) y].rgb, 2, "yuyv " + std::to_string (y));
}

TEST (CameraFrameConverter, Nv12ReadsItsHalfResolutionChromaPlane)
{
    // 4 x 4: the top two rows red, the bottom two blue (one chroma row each), odd pitch padding.
    const int width = 4, height = 4, pitch = 6;
    // With a pitch of 6 the luma plane takes 24 bytes and the chroma plane, half as many rows at
    // the same pitch, another 12.
    std::vector<std::uint8_t> bytes ((size_t) (pitch * height * 3 / 2), 0);
    // Picked by position in the table, so reordering it would change the colours tested here.
    const Yuv top = colours[2], bottom = colours[4];

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bytes[(size_t) (y * pitch + x)] = (std::uint8_t) (y < 2 ? top.y : bottom.y);

    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < width; x += 2)
        {
            // Chroma starts after the luma rows including their padding, and each Cb, Cr pair
            // serves a 2 x 2 block of pixels. Row 1, x 2 is at 24 + 6 + 2 = 32.
            auto* uv = bytes.data() + pitch * height + row * pitch + x;
            uv[0] = (std::uint8_t) (row == 0 ? top.cb : bottom.cb);
            uv[1] = (std::uint8_t) (row == 0 ? top.cr : bottom.cr);
        }

    const auto image = CameraFrameConverter::convert ({ width, height, Format::nv12 }, frameOf (bytes, pitch));
    ASSERT_TRUE (image.isValid());

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            expectNear (image.getPixelAt (x, y), y < 2 ? top.rgb : bottom.rgb, 2, "nv12");
}

TEST (CameraFrameConverter, Rgb32CopiesColoursAndForcesAlpha)
{
    const std::vector<std::uint8_t> bytes { 0x10, 0x20, 0x30, 0x00, 0xff, 0xfe, 0xfd, 0x7f };
    const auto image = CameraFrameConverter::convert ({ 2, 1, Format::rgb32 }, frameOf (bytes, 8));
    ASSERT_TRUE (image.isValid());
    // The bytes are blue, green, red and an unused one, so 10 20 30 00 reads as 0xff302010. The
    // fourth byte is 0x00 here and 0x7f in the next pixel, and both must turn into full alpha.
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff302010u);
    EXPECT_EQ (image.getPixelAt (1, 0).getARGB(), 0xfffdfeffu);

    // The system converter's R G B bytes, two rows with a padded pitch.
    const std::vector<std::uint8_t> rgb { 0x10, 0x20, 0x30, 0xff, 0xfe, 0xfd, 0xee, 0xee, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xee, 0xee };
    const auto converted = CameraFrameConverter::convert ({ 2, 2, Format::rgb24 }, frameOf (rgb, 8));
    ASSERT_TRUE (converted.isValid());
    EXPECT_EQ (converted.getPixelAt (0, 0).getARGB(), 0xff102030u);
    EXPECT_EQ (converted.getPixelAt (1, 0).getARGB(), 0xfffffefdu);
    // The second row starts at byte 8, not 6, so pixel (1, 1) begins at 8 + 3 = 11 and reads 04 05
    // 06.
    EXPECT_EQ (converted.getPixelAt (1, 1).getARGB(), 0xff040506u);
    // Three pixels need 9 bytes a row, more than the pitch of 8, so the frame is refused.
    EXPECT_FALSE (CameraFrameConverter::convert ({ 3, 2, Format::rgb24 }, frameOf (rgb, 8)).isValid());
}

TEST (CameraFrameConverter, MjpgIsDecoded)
{
    const auto jpeg = tonefold::test::redBlueJpeg();
    ASSERT_FALSE (jpeg.isEmpty());

    // Compressed data has no rows, so the pitch is 0 and must not get the frame rejected.
    const CameraBackend::Frame frame { static_cast<const std::uint8_t*> (jpeg.getData()), 0, jpeg.getSize() };
    const auto image = CameraFrameConverter::convert ({ 64, 32, Format::mjpg }, frame);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
    // Both points are near the outer edges, well away from the middle, where compression could
    // blend the two colours. The wider tolerance of 8 allows for JPEG loss.
    expectNear (image.getPixelAt (8, 16), 0xff0000, 8, "mjpg red");
    expectNear (image.getPixelAt (56, 16), 0x0000ff, 8, "mjpg blue");

    // Another size than the mode's, or bytes that are not a JPEG, give nothing.
    EXPECT_FALSE (CameraFrameConverter::convert ({ 32, 32, Format::mjpg }, frame).isValid());
    const std::vector<std::uint8_t> junk (100, 0x42);
    EXPECT_FALSE (CameraFrameConverter::convert ({ 64, 32, Format::mjpg }, frameOf (junk, 0)).isValid());
}

TEST (CameraFrameConverter, ShortOrNarrowFramesAreSkipped)
{
    // Pitch and length are what the frame claims, independent of the real buffer. Negative pitches
    // are in the list because bottom-up frames are refused rather than flipped.
    struct Case { CameraBackend::Mode mode; int pitch; size_t length; };

    const std::vector<Case> cases {
        { { 4, 2, Format::rgb32 }, 16, 31 },  // one byte short
        { { 4, 2, Format::rgb32 }, 12, 64 },  // pitch below four bytes a pixel
        { { 4, 2, Format::rgb32 }, -12, 64 },
        { { 3, 2, Format::yuyv }, 6, 64 },    // an odd width still needs whole pairs
        { { 4, 4, Format::nv12 }, 4, 23 },    // no room for the chroma plane
        { { 4, 4, Format::nv12 }, -4, 64 },
        { { 0, 2, Format::rgb32 }, 16, 64 },
        { { 4, 2, Format::other }, 16, 64 },
    };

    // No case claims more than these 64 bytes, so even a frame wrongly accepted by its length
    // stays within real memory.
    const std::vector<std::uint8_t> bytes (64, 0x80);

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const CameraBackend::Frame frame { bytes.data(), cases[i].pitch, cases[i].length };
        EXPECT_FALSE (CameraFrameConverter::convert (cases[i].mode, frame).isValid()) << "case " << i;
    }

    // The same sizes with enough room work.
    EXPECT_TRUE (CameraFrameConverter::convert ({ 4, 2, Format::rgb32 }, { bytes.data(), 16, 32 }).isValid());
    // Width 3 is rounded up to two pairs, 8 bytes a row. The refused case above has a pitch of 6,
    // which is 3 × 2 and would cut the second pair in half.
    EXPECT_TRUE (CameraFrameConverter::convert ({ 3, 2, Format::yuyv }, { bytes.data(), 8, 16 }).isValid());
    // 16 luma bytes plus 8 of chroma make 24, the smallest length accepted; the case with 23 is
    // refused.
    EXPECT_TRUE (CameraFrameConverter::convert ({ 4, 4, Format::nv12 }, { bytes.data(), 4, 24 }).isValid());
}

TEST (CameraFrameConverter, ColourBarsLookRightInEveryFormat)
{
    // Six bars of the known colours, 240 x 120, as YUYV and NV12, side by side in one picture.
    const int width = 240, height = 120, barWidth = width / (int) colours.size();
    // YUYV takes two bytes a pixel, 57,600 in all, and NV12 one and a half, 43,200. Neither has
    // row padding here.
    std::vector<std::uint8_t> yuyv ((size_t) (width * 2 * height));
    std::vector<std::uint8_t> nv12 ((size_t) (width * height * 3 / 2));

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Six colours make each bar 40 pixels wide. The width has to divide evenly by the
            // table's size, or the last columns would index past its end, and an even bar width
            // keeps each chroma pair inside one bar.
            const auto& c = colours[(size_t) (x / barWidth)];
            yuyv[(size_t) (y * width * 2 + x * 2)] = (std::uint8_t) c.y;
            yuyv[(size_t) (y * width * 2 + x * 2 + 1)] = (std::uint8_t) (x % 2 == 0 ? c.cb : c.cr);
            nv12[(size_t) (y * width + x)] = (std::uint8_t) c.y;
            // y / 2 sends two picture rows to the same chroma row; the second pass writes the same
            // values again, since the colour depends on x alone.
            nv12[(size_t) (width * height + (y / 2) * width + x)] = (std::uint8_t) (x % 2 == 0 ? c.cb : c.cr);
        }

    const auto fromYuyv = CameraFrameConverter::convert ({ width, height, Format::yuyv }, frameOf (yuyv, width * 2));
    const auto fromNv12 = CameraFrameConverter::convert ({ width, height, Format::nv12 }, frameOf (nv12, width));
    ASSERT_TRUE (fromYuyv.isValid());
    ASSERT_TRUE (fromNv12.isValid());

    juce::Image sheet (juce::Image::ARGB, width, height * 2, true);
    {
        // The inner scope ends the drawing context before the picture is saved, so that all
        // drawing has reached the image.
        juce::Graphics g (sheet);
        g.drawImageAt (fromYuyv, 0, 0);
        g.drawImageAt (fromNv12, 0, height);
    }

    // The picture is there for people to look at; the checks below read the converted images
    // themselves.
    tonefold::test::saveGalleryPng (sheet, "camera-colour-bars.png");

    for (size_t bar = 0; bar < colours.size(); ++bar)
    {
        // The middle of a bar, for example 2 × 40 + 20 = 100 for the third, stays clear of the
        // edges to its neighbours.
        const auto x = (int) bar * barWidth + barWidth / 2;
        expectNear (fromYuyv.getPixelAt (x, height / 2), colours[bar].rgb, 2, "yuyv bar " + std::to_string (bar));
        expectNear (fromNv12.getPixelAt (x, height / 2), colours[bar].rgb, 2, "nv12 bar " + std::to_string (bar));
    }
}
