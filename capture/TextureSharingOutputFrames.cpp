#include "capture/TextureSharingOutput.h"

#include "log/Log.h"

// The frame callback, on the frame source's worker. Per-frame trouble never stops publishing: a
// frame that cannot be used is dropped and the next one tries again.

void TextureSharingOutput::Shared::onFrameArrived (const WindowFrameSource::Frame& frame, juce::uint32 frameRun)
{
    if (stopping || frameRun != run)
        return;

    if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0)
        return;

    const std::lock_guard<std::mutex> sl (frameLock);

    if (stopping || frameRun != run || device == nullptr)
        return;

    // The window changed size: frames of the new size come after the source is remade, so this
    // one is dropped.
    const auto cw = frame.contentWidth & ~1;
    const auto ch = frame.contentHeight & ~1;

    if (cw >= 2 && ch >= 2 && (cw != contentWidth || ch != contentHeight))
    {
        contentWidth = cw;
        contentHeight = ch;
        needsRecrop = true;

        if (source != nullptr)
            source->recreate (cw, ch);

        return;
    }

    const auto recrop = needsRecrop.exchange (false);
    const auto tw = frame.width & ~1;
    const auto th = frame.height & ~1;

    if (! recrop && cropTexture != nullptr && tw == cropWidth && th == cropTop + cropHeight)
    {
        if (cropWidth < 2 || cropHeight < 2)
            return;
    }
    else if (! ensureCropTexture (tw, th))
    {
        return;
    }

    // The region below the inset, within the frame as it is (odd sides included).
    const auto top = juce::jmin (cropTop, frame.height);
    const auto right = juce::jmin (cropWidth, frame.width);
    const auto bottom = juce::jmin (cropTop + cropHeight, frame.height);

    if (right == 0 || bottom <= top)
        return;

    CpuTextureDevice::copyRegion (frame.pixels, frame.rowPitch, 0, top, right, bottom, *cropTexture);

    const auto madeStraight = straightEnabled && shadersBuilt && straightTexture != nullptr;

    if (madeStraight)
        CpuTextureDevice::unpremultiply (*cropTexture, *straightTexture);

    if (premultipliedEnabled)
        premultipliedSender->send (cropTexture.get());

    // Without the straight program the straight sender carries premultiplied pixels, as the start
    // warned in the log.
    if (straightEnabled)
        straightSender->send (madeStraight ? straightTexture.get() : cropTexture.get());

    if (! announced.exchange (true))
        logLine (juce::String (LiveOutput::backendName) + ": first frame published as " + describeSenders() + " ("
                 + juce::String (cropWidth) + "x" + juce::String (cropHeight) + ").");

    ++framesPublished;
}

bool TextureSharingOutput::Shared::ensureCropTexture (int textureWidth, int textureHeight)
{
    const auto windowDpi = dpi.load();
    const auto scale = windowDpi > 0 ? windowDpi / 96.0 : 1.0;
    const auto inset = topInset.load();
    auto rows = 0;

    // Physical rows of the inset, rounded; never all of the picture: at least 2 rows stay.
    if (inset > 0)
        rows = juce::jmax (0, juce::jmin ((int) juce::jmin ((double) textureHeight, inset * scale + 0.5), textureHeight - 2)) & ~1;

    cropTop = rows;
    cropWidth = textureWidth;
    cropHeight = textureHeight - rows;

    cropTexture.reset();
    straightTexture.reset();

    if (cropWidth < 2 || cropHeight < 2)
        return false;

    cropTexture = device->createTexture (cropWidth, cropHeight);

    if (cropTexture == nullptr)
    {
        logLine (juce::String (LiveOutput::backendName) + ": could not allocate the crop texture.");
        return false;
    }

    // Without it the straight sender falls back to the premultiplied picture.
    if (straightEnabled)
        straightTexture = device->createTexture (cropWidth, cropHeight);

    return true;
}

juce::String TextureSharingOutput::Shared::describeSenders() const
{
    juce::StringArray names;

    if (straightEnabled)
        names.add ("\"" + senderName + "\"");

    if (premultipliedEnabled)
        names.add ("\"" + premultipliedName + "\"");

    return names.joinIntoString (" + ");
}
