/*
 * Shows a live camera feed and keeps it alive. tick polls the capture's frame counter, copies a
 * new frame into the display image, and counts the ticks without one until a watchdog reopens the
 * feed. Every opening goes through reopenCapture, which replaces the capture object, resets the
 * per-feed state and starts the device named by camDevice. captureGeneration marks which capture a
 * status callback belongs to, so late messages from a replaced one are dropped. paint draws the
 * display image when there is one and a status text otherwise.
 */
#include "widgets/music/CameraWidget.h"

#include "canvas/SettingsStack.h"
#include "capture/CaptureReaper.h"
#include "log/Log.h"
#include "processor/SettingValueForms.h"
#include "ui/ThemePalette.h"

#include <cmath>
#include <cstring>

namespace
{
    // Watchdog limits in frame ticks of the editor's 16 ms timer: a feed that delivered is
    // reopened after about 4 s without a frame, one that never did after about 8 s; the spacing
    // of later reopens doubles from 2 s up to about 30 s.
    constexpr int ticksAfterFrame = 240;
    constexpr int ticksBeforeFirstFrame = 480;
    constexpr int minimumBackoffTicks = 120;
    constexpr int maximumBackoffTicks = 1800;
}

// Nothing is opened here; the first tick does that. Without a capture, tick and reopenCapture
// return at once and the widget shows notAvailableText.
CameraWidget::CameraWidget (std::unique_ptr<CameraCapture> firstCapture, CaptureMaker maker, DeviceLister lister)
    : capture (std::move (firstCapture)),
      makeCapture (std::move (maker)),
      deviceLister (std::move (lister))
{
}

CameraWidget::~CameraWidget()
{
    // The safe pointer held by the status callback is cleared only in the base destructor, after
    // this body. Until then the raised generation is what makes such a callback return early.
    ++captureGeneration;

    if (capture != nullptr)
        CaptureReaper::dispose (std::move (capture));
}

//==============================================================================
void CameraWidget::tick()
{
    if (capture == nullptr)
        return;

    if (! started)
    {
        started = true;
        reopenCapture (false);
        return;
    }

    const auto n = capture->frameCount();

    // Only a change of the counter counts, so when several frames arrive between two ticks just
    // the latest is taken.
    if (n != lastFrameCount)
    {
        lastFrameCount = n;
        hadFrame = true;
        frameImage = capture->latestFrame();
        updateDisplayImage();
        statusText.clear();
        ticksWithoutFrame = 0;
        backoffTicks = 0;
        repaint();
        return;
    }

    ++ticksWithoutFrame;
    // hadFrame turns false on every reopen, so a feed that stops and stays silent is reopened
    // after 240 ticks, then after 480 three times, then 960, then every 1800. The backoff only
    // lengthens the wait once it exceeds the base limit.
    const auto limit = juce::jmax (hadFrame ? ticksAfterFrame : ticksBeforeFirstFrame, backoffTicks);

    if (ticksWithoutFrame < limit)
        return;

    ticksWithoutFrame = 0;
    // The first retry doubles 0, which the lower limit lifts to 120. A delivered frame sets it
    // back to 0.
    backoffTicks = juce::jlimit (minimumBackoffTicks, maximumBackoffTicks, backoffTicks * 2);
    reopenCapture (true);
}

void CameraWidget::reopenCapture (bool retry)
{
    if (capture == nullptr)
        return;

    // The generation must rise before the old capture is given away, so that a message it still
    // sends no longer matches.
    ++captureGeneration;
    CaptureReaper::dispose (std::move (capture));

    if (makeCapture != nullptr)
        capture = makeCapture();

    frameImage = {};
    displayImage = {};
    // The new capture's own count is the baseline. Keeping the old number could make tick take a
    // mere difference between two counters for a new frame.
    lastFrameCount = capture != nullptr ? capture->frameCount() : -1;
    hadFrame = false;
    ticksWithoutFrame = 0;
    statusText = retry ? juce::String (reconnectingText) : juce::String();

    if (retry)
        logLine ("Camera: feed stopped; reopening " + (camDevice.isEmpty() ? juce::String ("the default device")
                                                                           : "'" + camDevice + "'"));

    repaint();

    if (capture == nullptr)
        return;

    // The index is looked up at every opening because the list may have changed. A name that is
    // not listed gives -1, as an empty name does, but camDevice keeps it, so a later reopening
    // searches for it again.
    const auto deviceIndex = camDevice.isEmpty() ? -1 : listDevices().indexOf (camDevice);
    const auto generation = captureGeneration;

    // The safe pointer covers a widget that is gone, the generation a widget that has moved on to
    // another capture.
    capture->start (deviceIndex, [safeThis = juce::Component::SafePointer<CameraWidget> (this), generation] (const juce::String& text)
    {
        if (auto* widget = safeThis.getComponent())
        {
            if (widget->captureGeneration != generation)
                return;

            widget->statusText = text;
            widget->repaint();
        }
    });
}

juce::StringArray CameraWidget::listDevices() const
{
    return deviceLister != nullptr ? deviceLister() : juce::StringArray();
}

//==============================================================================
juce::Image CameraWidget::mirroredCopy (const juce::Image& image)
{
    if (! image.isValid())
        return image;

    const auto w = image.getWidth();
    const auto h = image.getHeight();
    // The copy is left uncleared because the loop writes every pixel.
    juce::Image copy (image.getFormat(), w, h, false, juce::SoftwareImageType());

    const juce::Image::BitmapData in (image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (copy, juce::Image::BitmapData::writeOnly);

    // Pixels are copied byte for byte, which needs equal strides; otherwise the picture is
    // returned unmirrored.
    if (in.pixelStride != out.pixelStride)
        return image;

    const auto stride = (size_t) in.pixelStride;

    for (int y = 0; y < h; ++y)
    {
        const auto* src = in.getLinePointer (y);
        auto* dst = out.getLinePointer (y);

        if (stride == 4)
        {
            // Whole 32-bit words, read and written through memcpy, which compiles to plain moves.
            for (int x = 0; x < w; ++x)
            {
                juce::uint32 pixel;
                std::memcpy (&pixel, src + (size_t) (w - 1 - x) * 4, 4);
                std::memcpy (dst + (size_t) x * 4, &pixel, 4);
            }
        }
        else
        {
            for (int x = 0; x < w; ++x)
                std::memcpy (dst + (size_t) x * stride, src + (size_t) (w - 1 - x) * stride, stride);
        }
    }

    return copy;
}

void CameraWidget::updateDisplayImage()
{
    // Mirroring is done once per frame or setting change and kept, so paint does not repeat it.
    displayImage = mirror && frameImage.isValid() ? mirroredCopy (frameImage) : frameImage;
}

void CameraWidget::chooseDevice (const juce::String& name)
{
    // An empty name means the default device. Choosing the current device again also restarts the
    // feed.
    camDevice = name;
    reopenCapture (false);
}

void CameraWidget::setMirror (bool shouldMirror)
{
    mirror = shouldMirror;
    updateDisplayImage();
    repaint();
}

void CameraWidget::setCornerAmount (float amount)
{
    if (! std::isfinite (amount))
        return;

    cornerAmount = amount;
    repaint();
}

//==============================================================================
void CameraWidget::saveSettings (juce::XmlElement& e) const
{
    e.setAttribute ("camDevice", camDevice);
    e.setAttribute ("camMirror", settingforms::flagText (mirror));
    e.setAttribute ("camCorner", settingforms::numberText ((double) cornerAmount));
}

void CameraWidget::loadSettings (const juce::XmlElement& e)
{
    const auto newMirror = settingforms::readFlag (e, "camMirror", mirror);

    if (newMirror != mirror)
    {
        mirror = newMirror;
        updateDisplayImage();
    }

    // Not clamped (the paint clamps the radius); a value that is not a finite number keeps the
    // current one.
    const auto corner = (float) settingforms::readNumber (e, "camCorner", (double) cornerAmount);

    if (std::isfinite (corner))
        cornerAmount = corner;

    const auto device = settingforms::readText (e, "camDevice", camDevice);

    if (device != camDevice)
    {
        camDevice = device;

        // Before the first tick the name is only stored, so the saved device is the one that tick
        // opens.
        if (started)
            reopenCapture (false);
    }

    repaint();
}

std::unique_ptr<juce::Component> CameraWidget::createSettingsPanel (std::function<void()> onChanged)
{
    auto page = SettingsStack::create();
    auto changed = std::make_shared<std::function<void()>> (std::move (onChanged));
    const auto report = [changed] { if (*changed != nullptr) (*changed)(); };

    // The list is read once, here: the row keeps these names for the life of the page.
    const auto devices = listDevices();
    juce::StringArray items { "Default" };
    items.addArray (devices);

    // Row 0 is "Default", so rows are one ahead of the device list: device 1 is row 2, and picking
    // row 2 reads devices[1]. A saved device that is not listed shows as row 0, yet camDevice
    // stays unchanged until the user picks a row.
    const auto listed = camDevice.isEmpty() ? -1 : devices.indexOf (camDevice);

    page->addSection ("Source");
    page->addChoice ("Device", items, listed + 1, [this, devices, report] (int index)
    {
        chooseDevice (index >= 1 && index <= devices.size() ? devices[index - 1] : juce::String());
        report();
    });

    page->addSection ("Look");
    page->addToggle ("Mirror", mirror, [this, report] (bool on)
    {
        setMirror (on);
        report();
    });
    page->addSlider ("Corners", 0.0, 1.0, 0.02, (double) cornerAmount,
                     [this] (double value) { setCornerAmount ((float) value); },
                     report, {});

    return page;
}

//==============================================================================
float CameraWidget::cornerRadius (float width, float height, float amount)
{
    // The amount is a share of half the shorter side: 200 x 100 with 0.5 gives a radius of 25, and
    // any amount above 1 stays at 50.
    const auto half = juce::jmin (width, height) * 0.5f;
    return juce::jlimit (0.0f, juce::jmax (half, 0.0f), half * amount);
}

juce::String CameraWidget::currentText() const
{
    // A missing capture takes precedence over any status text left behind.
    if (capture == nullptr)
        return notAvailableText;

    return statusText.isNotEmpty() ? statusText : juce::String (startingText);
}

void CameraWidget::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    if (W <= 0.0f || H <= 0.0f)
        return;

    juce::Path frame;
    frame.addRoundedRectangle (0.0f, 0.0f, W, H, cornerRadius (W, H, cornerAmount));
    g.setColour (ThemePalette::wellBackground);
    g.fillPath (frame);

    if (displayImage.isValid())
    {
        const auto w = (float) displayImage.getWidth();
        const auto h = (float) displayImage.getHeight();
        // The larger ratio makes the picture fill the widget and crops the rest. A 1280 x 720
        // frame in 400 x 300 scales by 0.417 to about 533 x 300, so the centring shifts it left by
        // about 67 and the clip cuts both sides.
        const auto scale = juce::jmax (W / w, H / h);

        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (frame);
        g.drawImageTransformed (displayImage, juce::AffineTransform::scale (scale)
                                                  .translated (W * 0.5f - w * scale * 0.5f, H * 0.5f - h * scale * 0.5f));
        return;
    }

    // This point is reached only without a picture, so a status that arrives while a frame is
    // showing stays unseen.
    const juce::Rectangle<int> textArea (10, 10, juce::jmax (0, getWidth() - 20), juce::jmax (0, getHeight() - 20));

    if (textArea.isEmpty())
        return;

    g.setColour (ThemePalette::scrollbarThumb);
    g.setFont (getFont (12.0f, 400));
    g.drawFittedText (currentText(), textArea, juce::Justification::centred, 4);
}
