/*
 * Checks which paths a layout may name for its backdrop and which files may go on to be decoded.
 * The refusal function returns an empty string for an acceptable file and otherwise the reason,
 * whose exact wording is compared. Several pictures here are only a few header bytes, so type and
 * dimensions have to be judged without pixel data.
 */
#include "canvas/BackdropPicture.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using tonefold::test::TempFolder;

namespace
{
juce::File writeImage (const juce::File& file, juce::ImageFileFormat& format, int w, int h)
{
    juce::Image image (juce::Image::RGB, w, h, true);
    // The stream appends to an existing file, so each call needs a new name. It closes on return,
    // before the caller reads the file.
    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk());
    EXPECT_TRUE (format.writeImageToStream (image, out));
    return file;
}

juce::File writeBytes (const juce::File& file, std::initializer_list<int> bytes)
{
    juce::MemoryBlock block;

    for (auto b : bytes)
        block.append (&b, 1);   // little-endian: the low byte first

    EXPECT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
    return file;
}
} // namespace

TEST (BackdropPictureTest, ALayoutMaySetOnlyNothingOrAnAbsolutePath)
{
    EXPECT_TRUE (backdroppicture::isAcceptedLayoutPath (""));
    EXPECT_TRUE (backdroppicture::isAcceptedLayoutPath ("/home/someone/stage.png"));
    EXPECT_FALSE (backdroppicture::isAcceptedLayoutPath ("stage.png"));
    EXPECT_FALSE (backdroppicture::isAcceptedLayoutPath ("./stage.png"));
    EXPECT_FALSE (backdroppicture::isAcceptedLayoutPath ("https://example.com/stage.png"));
    EXPECT_FALSE (backdroppicture::isAcceptedLayoutPath ("file:///home/someone/stage.png"));
}

// In the headers built by hand, PNG and JPEG store a size high byte first: 0x4E, 0x20 is 78 x 256
// + 32 = 20000. A JPEG frame gives height before width, so 0x42, 0x68 is 17000 high and the next
// pair 20 wide.
TEST (BackdropPictureTest, OnlyRegularSmallPngJpegOrGifPicturesMayBeDecoded)
{
    TempFolder folder;
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    juce::GIFImageFormat gif;

    EXPECT_EQ (backdroppicture::pictureRefusal (writeImage (folder / "a.png", png, 40, 30)), "");
    EXPECT_EQ (backdroppicture::pictureRefusal (writeImage (folder / "a.jpg", jpeg, 40, 30)), "");

    // GIF by its header (the framework writes no GIF): 16 x 16, then a little data.
    EXPECT_EQ (backdroppicture::pictureRefusal (writeBytes (folder / "a.gif", { 'G', 'I', 'F', '8', '9', 'a', 16, 0, 16, 0, 0, 0, 0, 0x3B })), "");

    // A PNG whose header claims 20000 pixels across.
    EXPECT_EQ (backdroppicture::pictureRefusal (writeBytes (folder / "wide.png", { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                                                                    'I', 'H', 'D', 'R', 0, 0, 0x4E, 0x20, 0, 0, 0, 10 })),
               "20000 x 10 pixels is larger than 16384 pixels a side");

    // A JPEG whose frame says 17000 high, behind an application segment.
    EXPECT_EQ (backdroppicture::pictureRefusal (writeBytes (folder / "tall.jpg", { 0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0,
                                                                                    0xFF, 0xC0, 0, 11, 8, 0x42, 0x68, 0, 20, 1, 1, 0x11, 0 })),
               "20 x 17000 pixels is larger than 16384 pixels a side");

    // At most 8192 x 8192 pixels, however they are shaped.
    struct Size { int width, height; const char* refusal; };
    // The first two shapes both have exactly 67108864 pixels, and one more column of 8192 goes
    // over. The last keeps each side within 16384, so only the pixel count can refuse it.
    const Size sizes[] { { 8192, 8192, "" }, { 16384, 4096, "" }, { 8193, 8192, "8193 x 8192 pixels is more than 8192 x 8192" },
                         { 16384, 16384, "16384 x 16384 pixels is more than 8192 x 8192" } };

    for (const auto& size : sizes)
    {
        const auto w = size.width, h = size.height;
        // Each side is split into two bytes, high first: 8193 becomes 32 and 1. The name can be
        // reused because writeBytes replaces the file.
        EXPECT_EQ (backdroppicture::pictureRefusal (writeBytes (folder / "sized.png", { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                                                                         'I', 'H', 'D', 'R', 0, 0, w >> 8, w & 0xFF, 0, 0, h >> 8, h & 0xFF })),
                   size.refusal) << w << " x " << h;
    }

    EXPECT_EQ (backdroppicture::pictureRefusal (writeBytes (folder / "cut.jpg", { 0xFF, 0xD8, 0xFF, 0xE0, 0, 40 })), "a damaged JPEG header");

    auto text = folder / "notes.png";
    text.replaceWithText ("not a picture at all");
    EXPECT_EQ (backdroppicture::pictureRefusal (text), "not a PNG, JPEG or GIF picture");

    EXPECT_EQ (backdroppicture::pictureRefusal (folder / "missing.png"), "no such file, or a folder");
    EXPECT_EQ (backdroppicture::pictureRefusal (folder.get()), "no such file, or a folder");

    // Opening a pipe to read can wait for a writer, and /dev/zero has no end, so both have to be
    // refused by kind before any read.
    const auto pipe = folder / "pipe.png";
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (backdroppicture::pictureRefusal (pipe), "not a regular file");
    EXPECT_EQ (backdroppicture::pictureRefusal (juce::File ("/dev/zero")), "not a regular file");

    // One byte over 64 MB (a sparse file, so nothing is written).
    const auto big = writeImage (folder / "big.png", png, 4, 4);
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), backdroppicture::maxFileBytes + 1), 0);
    EXPECT_EQ (backdroppicture::pictureRefusal (big), "larger than 64 MB");
    // At exactly the limit the same file passes: the limit is inclusive, and the zeros after the
    // picture don't matter.
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), backdroppicture::maxFileBytes), 0);
    EXPECT_EQ (backdroppicture::pictureRefusal (big), "");
}
