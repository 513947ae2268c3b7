#pragma once

#include "canvas/VizWidget.h"
#include "capture/CameraCapture.h"

#include <functional>
#include <memory>

/** The live picture of a camera inside a rounded frame, optionally mirrored, scaled to cover the
    widget. The capture runs on its own thread inside a CameraCapture; the widget polls it once per
    UI frame, takes over each new frame, reopens a capture that stops delivering with a growing
    back-off, and shows the capture's status texts while there is no picture.

    Captures are made by the back-end handed in by the factory; without one the widget opens
    nothing and says so. An old capture is never stopped here: it goes to the CaptureReaper, so
    the message thread never waits for a camera to close. Message thread only. */
class CameraWidget final : public VizWidget
{
public:
    using CaptureMaker = std::function<std::unique_ptr<CameraCapture>()>;
    using DeviceLister = std::function<juce::StringArray()>;

    /** firstCapture is idle (not started); it is null when the build has no camera back-end. */
    CameraWidget (std::unique_ptr<CameraCapture> firstCapture, CaptureMaker makeCapture, DeviceLister listDevices);

    /** Hands the capture to the reaper before anything else goes. */
    ~CameraWidget() override;

    /** The capture watchdog: starts the capture at the first tick, adopts new frames and reopens
        a feed that stopped. */
    void tick() override;

    void saveSettings (juce::XmlElement& widgetElement) const override;
    void loadSettings (const juce::XmlElement& widgetElement) override;

    /** "Source": Device (read once, "Default" first); "Look": Mirror, Corners. */
    std::unique_ptr<juce::Component> createSettingsPanel (std::function<void()> onChanged) override;

    bool supportsGlow() const override          { return false; }
    bool acceptsMidiInput() const override      { return false; }
    bool supportsNoteNames() const override     { return false; }
    bool alwaysHoldsChord() const override      { return false; }

    void paint (juce::Graphics&) override;

    /** Hands the current capture to the reaper and starts a new one on the chosen device; a retry
        says so on screen and in the log. Nothing without a capture. */
    void reopenCapture (bool retry);

    /** displayImage from frameImage: a mirrored copy while mirror is on, else the frame itself. */
    void updateDisplayImage();

    /** Chooses a device by name (empty: the default) and reopens the capture even when the name
        is the same; what the settings page's Device row does. */
    void chooseDevice (const juce::String& name);

    void setMirror (bool shouldMirror);
    void setCornerAmount (float amount);

    /** A copy of the image with every row reversed left to right, in the image's own pixel
        format; the image itself for an invalid one. */
    static juce::Image mirroredCopy (const juce::Image& image);

    /** The corner radius for a widget of that size: cornerAmount of half the shorter side,
        clamped into 0..half. */
    static float cornerRadius (float width, float height, float amount);

    /** The text shown without a picture: the not-available text, the status, or the start text. */
    juce::String currentText() const;

    CameraCapture* getCapture() const noexcept                 { return capture.get(); }
    const juce::String& getDevice() const noexcept             { return camDevice; }
    bool getMirror() const noexcept                            { return mirror; }
    float getCornerAmount() const noexcept                     { return cornerAmount; }
    const juce::Image& getFrameImage() const noexcept          { return frameImage; }
    const juce::Image& getDisplayImage() const noexcept        { return displayImage; }
    const juce::String& getStatusText() const noexcept         { return statusText; }
    juce::int64 getLastFrameCount() const noexcept             { return lastFrameCount; }
    bool isStarted() const noexcept                            { return started; }
    int getTicksWithoutFrame() const noexcept                  { return ticksWithoutFrame; }
    int getBackoffTicks() const noexcept                       { return backoffTicks; }
    bool getHadFrame() const noexcept                          { return hadFrame; }

    /** The device names of the back-end (none without one). */
    juce::StringArray listDevices() const;

    static constexpr const char* notAvailableText = "Camera capture is not available in this build.";
    static constexpr const char* startingText = "Starting camera...";
    static constexpr const char* reconnectingText = "Reconnecting to the camera...";

private:
    std::unique_ptr<CameraCapture> capture;
    CaptureMaker makeCapture;
    DeviceLister deviceLister;

    juce::String camDevice;
    bool mirror = true;
    float cornerAmount = 0.05f;
    juce::Image frameImage;
    juce::Image displayImage;
    juce::int64 lastFrameCount = -1;
    juce::String statusText;
    bool started = false;
    int ticksWithoutFrame = 0;
    int backoffTicks = 0;
    bool hadFrame = false;

    // Counts the captures started; a status text is taken only from the capture of the current
    // count, so a capture already handed to the reaper changes nothing.
    int captureGeneration = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CameraWidget)
};
