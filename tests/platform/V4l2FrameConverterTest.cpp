/*
 * Builds small camera frames in memory, has V4l2FrameConverter turn them into RGB bytes and
 * compares pixels with the colours put in. Helpers lay out packed and planar buffers, and
 * recordings() ties each pixel format to its buffer, its two colours and a tolerance, which one
 * test then walks through. Further tests cover a Bayer mosaic, a JPEG picture and sources that
 * must be refused with an error text.
 */
#include "platform/V4l2FrameConverter.h"

#include "support/RedBlueJpeg.h"

#include <gtest/gtest.h>

#include <functional>
#include <linux/videodev2.h>

namespace
{
// Both sizes are even because 4:2:0 halves them for chroma. Each half is 4 columns wide, which
// leaves it two chroma columns.
constexpr int width = 8, height = 4;

struct Rgb { int r, g, b; };
struct Yuv { std::uint8_t y, u, v; };

// BT.601 limited range: red and green and their YCbCr.
constexpr Yuv redYuv { 81, 90, 240 }, greenYuv { 145, 54, 34 };
constexpr Rgb red { 255, 0, 0 }, green { 0, 255, 0 };

/** A frame whose left half holds one colour and right half another, as a camera would record it. */
struct Recording
{
    const char* name;
    std::uint32_t fourcc;
    std::function<std::vector<std::uint8_t>()> bytes;
    Rgb left, right;
    // The largest difference allowed in each channel; 0 demands the exact bytes.
    int tolerance;
};

/** Fills each pixel of a packed format with the bytes of its half's colour. */
std::vector<std::uint8_t> packed (int bytesPerPixel, const std::function<void (std::uint8_t*, bool left, int x)>& write)
{
    std::vector<std::uint8_t> bytes ((size_t) (width * height * bytesPerPixel));

    // The writer gets the address of the pixel's first byte. It also gets x, since formats that
    // share chroma between neighbours need to know which pixel of the pair this is.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            write (bytes.data() + (y * width + x) * bytesPerPixel, x < width / 2, x);

    return bytes;
}

/** A packed 4:2:2 pair layout: the offsets of Y0, U, Y1 and V within each four bytes. */
std::vector<std::uint8_t> packedYuv (int y0, int u, int y1, int v)
{
    return packed (2, [=] (std::uint8_t* p, bool left, int x)
    {
        const auto& c = left ? redYuv : greenYuv;
        // Steps back to the first byte of the four that two pixels share. For x = 3, p is at byte
        // 6 of its row and pair at byte 4, and the luma goes to offset y1. Both pixels write the
        // same U and V, because the colours change at column 4, between two pairs.
        auto* pair = p - (x % 2) * 2;
        pair[x % 2 == 0 ? y0 : y1] = c.y;
        pair[u] = c.u;
        pair[v] = c.v;
    });
}

/** A Y plane, then the chroma planes of halved width and (for 4:2:0) halved height. */
std::vector<std::uint8_t> planarYuv (bool vFirst, bool interleaved, bool halfHeight)
{
    const auto chromaRows = halfHeight ? height / 2 : height;
    // One row of chroma, U and V together, takes width bytes whether interleaved or split. For 8
    // by 4 this gives 32 + 8 * 2 = 48 bytes with halved height and 32 + 8 * 4 = 64 without.
    std::vector<std::uint8_t> bytes ((size_t) (width * height + width * chromaRows));

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bytes[(size_t) (y * width + x)] = (x < width / 2 ? redYuv : greenYuv).y;

    auto* chroma = bytes.data() + width * height;
    // The size of one chroma plane when they are separate: 4 * 2 = 8 bytes for 4:2:0, so the
    // second plane starts 8 bytes after the first.
    const auto planeSize = width / 2 * chromaRows;

    for (int y = 0; y < chromaRows; ++y)
        for (int x = 0; x < width / 2; ++x)
        {
            // A chroma column covers two picture columns, so columns 0 and 1 here belong to the
            // left half, picture columns 0 to 3.
            const auto& c = x < width / 4 ? redYuv : greenYuv;
            const auto first = vFirst ? c.v : c.u, second = vFirst ? c.u : c.v;

            if (interleaved)
            {
                chroma[y * width + 2 * x] = first;
                chroma[y * width + 2 * x + 1] = second;
            }
            else
            {
                chroma[y * (width / 2) + x] = first;
                chroma[planeSize + y * (width / 2) + x] = second;
            }
        }

    return bytes;
}

// The three channels differ within each colour, so swapped red and blue would show. Red and blue
// are multiples of 8 and green of 4, so RGB565 drops no set bits of them.
constexpr Rgb warm { 200, 100, 48 }, cool { 8, 220, 128 };

std::vector<std::uint8_t> rgb24 (bool bgr)
{
    return packed (3, [bgr] (std::uint8_t* p, bool left, int)
    {
        const auto& c = left ? warm : cool;
        p[0] = (std::uint8_t) (bgr ? c.b : c.r);
        p[1] = (std::uint8_t) c.g;
        p[2] = (std::uint8_t) (bgr ? c.r : c.b);
    });
}

const std::vector<Recording>& recordings()
{
    // The converter's integer YUV coefficients land within 12 of the exact colours.
    static const std::vector<Recording> all {
        { "UYVY", V4L2_PIX_FMT_UYVY, [] { return packedYuv (1, 0, 3, 2); }, red, green, 14 },
        { "YVYU", V4L2_PIX_FMT_YVYU, [] { return packedYuv (0, 3, 2, 1); }, red, green, 14 },
        { "YUV420", V4L2_PIX_FMT_YUV420, [] { return planarYuv (false, false, true); }, red, green, 14 },
        { "YVU420", V4L2_PIX_FMT_YVU420, [] { return planarYuv (true, false, true); }, red, green, 14 },
        { "NV16", V4L2_PIX_FMT_NV16, [] { return planarYuv (false, true, false); }, red, green, 14 },
        { "NV61", V4L2_PIX_FMT_NV61, [] { return planarYuv (true, true, false); }, red, green, 14 },
        { "RGB24", V4L2_PIX_FMT_RGB24, [] { return rgb24 (false); }, warm, cool, 0 },
        { "BGR24", V4L2_PIX_FMT_BGR24, [] { return rgb24 (true); }, warm, cool, 0 },
        { "RGB565", V4L2_PIX_FMT_RGB565, []
          {
              return packed (2, [] (std::uint8_t* p, bool left, int)
              {
                  const auto& c = left ? warm : cool;
                  // Five bits of red, six of green and five of blue. Warm gives 25, 25 and 6,
                  // which pack to 0xCB26 and are stored low byte first as 26 CB.
                  const auto value = (std::uint16_t) (((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
                  p[0] = (std::uint8_t) (value & 0xff);
                  p[1] = (std::uint8_t) (value >> 8);
              });
          }, warm, cool, 8 },
        { "GREY", V4L2_PIX_FMT_GREY, []
          {
              return packed (1, [] (std::uint8_t* p, bool left, int) { *p = left ? 60 : 190; });
          }, { 60, 60, 60 }, { 190, 190, 190 }, 2 },
        { "Y16", V4L2_PIX_FMT_Y16, []
          {
              // The level sits in the high byte, which comes second. A reader that took the low
              // byte would get 128 in both halves instead of 60 and 190.
              return packed (2, [] (std::uint8_t* p, bool left, int) { p[0] = 0x80; p[1] = left ? 60 : 190; });
          }, { 60, 60, 60 }, { 190, 190, 190 }, 2 },
    };

    return all;
}
} // namespace

TEST (V4l2FrameConverter, RecordedFramesOfFormatsReadNowhereElseBecomeTheirColours)
{
    // One converter serves the whole list, so it must also cope with a format that changes from
    // call to call.
    V4l2FrameConverter converter;
    ASSERT_TRUE (converter.isValid()) << converter.getLastError();

    for (const auto& recording : recordings())
    {
        SCOPED_TRACE (recording.name);
        EXPECT_TRUE (V4l2FrameConverter::converts (recording.fourcc));

        const auto bytes = recording.bytes();
        std::vector<std::uint8_t> rgb;
        // The last field of the source is the length of a line in bytes; 0 is used for rows
        // without padding, as the helpers build them.
        ASSERT_TRUE (converter.convert ({ recording.fourcc, width, height, 0 }, bytes.data(), bytes.size(), rgb))
            << converter.getLastError();
        ASSERT_EQ (rgb.size(), (size_t) (width * height * 3));

        for (int y = 0; y < height; ++y)
        {
            // The columns beside the middle may blend the halves' chroma.
            for (const auto x : { 0, 1, width - 2, width - 1 })
            {
                const auto& expected = x < width / 2 ? recording.left : recording.right;
                const auto* p = rgb.data() + (y * width + x) * 3;
                const auto where = "pixel " + std::to_string (x) + ", " + std::to_string (y);
                EXPECT_NEAR (p[0], expected.r, recording.tolerance) << where;
                EXPECT_NEAR (p[1], expected.g, recording.tolerance) << where;
                EXPECT_NEAR (p[2], expected.b, recording.tolerance) << where;
            }
        }
    }
}

TEST (V4l2FrameConverter, ABayerMosaicOfOneColourStaysThatColour)
{
    // Blue and green sites on even rows, green and red on odd ones.
    std::vector<std::uint8_t> mosaic ((size_t) (16 * 8));

    // Each site holds one channel only: row 0 alternates 48 and 100, row 1 alternates 100 and 200.
    // The converter has to fill in the other two channels from the neighbours, and the site order
    // must match SBGGR8 or red and blue change places.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            mosaic[(size_t) (y * 16 + x)] = (std::uint8_t) (y % 2 == 0 ? (x % 2 == 0 ? warm.b : warm.g)
                                                                       : (x % 2 == 0 ? warm.g : warm.r));

    V4l2FrameConverter converter;
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE (converter.convert ({ V4L2_PIX_FMT_SBGGR8, 16, 8, 0 }, mosaic.data(), mosaic.size(), rgb)) << converter.getLastError();

    // Inside the picture every site has all its neighbours.
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 14; ++x)
        {
            const auto* p = rgb.data() + (y * 16 + x) * 3;
            EXPECT_NEAR (p[0], warm.r, 2) << x << ", " << y;
            EXPECT_NEAR (p[1], warm.g, 2) << x << ", " << y;
            EXPECT_NEAR (p[2], warm.b, 2) << x << ", " << y;
        }
}

TEST (V4l2FrameConverter, MjpegPicturesAreDecoded)
{
    const auto jpeg = tonefold::test::redBlueJpeg();
    ASSERT_FALSE (jpeg.isEmpty());

    V4l2FrameConverter converter;
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE (converter.convert ({ V4L2_PIX_FMT_MJPEG, 64, 32, 0 }, static_cast<const std::uint8_t*> (jpeg.getData()),
                                    jpeg.getSize(), rgb)) << converter.getLastError();

    // Samples row 16 at columns 8 and 56, well away from the middle and the edges of the 64 by 32
    // picture. The left one starts at byte (16 * 64 + 8) * 3 = 3096.
    const auto* left = rgb.data() + (16 * 64 + 8) * 3;
    const auto* right = rgb.data() + (16 * 64 + 56) * 3;
    // JPEG is lossy, so the colours are compared with some room.
    EXPECT_NEAR (left[0], 255, 8);
    EXPECT_NEAR (left[1], 0, 8);
    EXPECT_NEAR (left[2], 0, 8);
    EXPECT_NEAR (right[0], 0, 8);
    EXPECT_NEAR (right[1], 0, 8);
    EXPECT_NEAR (right[2], 255, 8);
}

TEST (V4l2FrameConverter, FramesThatCannotBeReadAreRefused)
{
    V4l2FrameConverter converter;
    std::vector<std::uint8_t> rgb;
    // UYVY takes two bytes per pixel, so 8 by 4 needs 64 bytes and 16 hold just one row. The 600
    // bytes of 0x55 lack the FF D8 that begins a JPEG.
    const std::vector<std::uint8_t> short16 (16, 0), notJpeg (600, 0x55);

    struct Case { const char* name; V4l2FrameConverter::Source source; const std::vector<std::uint8_t>& bytes; };

    // The second case has enough bytes for its single row, so it is the line length of 4, against
    // the 16 that 8 pixels need, that must cause the refusal.
    for (const auto& c : { Case { "shorter than its rows", { V4L2_PIX_FMT_UYVY, width, height, 0 }, short16 },
                           Case { "lines shorter than the width", { V4L2_PIX_FMT_UYVY, width, 1, 4 }, short16 },
                           Case { "no picture", { V4L2_PIX_FMT_UYVY, 0, height, 0 }, short16 },
                           Case { "not a JPEG", { V4L2_PIX_FMT_JPEG, 16, 16, 0 }, notJpeg } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (converter.convert (c.source, c.bytes.data(), c.bytes.size(), rgb));
        EXPECT_TRUE (converter.getLastError().isNotEmpty());
    }

    EXPECT_EQ (V4l2FrameConverter::fourccName (V4L2_PIX_FMT_UYVY), "UYVY");
    // The code for Y16 is padded with a space to four characters, which the name leaves out.
    EXPECT_EQ (V4l2FrameConverter::fourccName (V4L2_PIX_FMT_Y16), "Y16");

    // Compressed video the converter cannot read is never offered through it.
    EXPECT_FALSE (V4l2FrameConverter::converts (V4L2_PIX_FMT_H264));
    EXPECT_FALSE (V4l2FrameConverter::converts (V4L2_PIX_FMT_NV21));
}
