#pragma once

#include "capture/LiveOutput.h"
#include "capture/LiveOutputLayers.h"

#include <atomic>
#include <memory>
#include <mutex>

/** Publishes the program's window through the texture-sharing kit: the window's frames are
    cropped below the title bar, made straight-alpha where a straight sender is wanted, and handed
    to one or two senders ("Tonefold" with straight alpha, "Tonefold Premultiplied").

    Threads: start, stop, setTopInset and the queries on the message thread; frames arrive on the
    frame source's worker. Everything a frame touches lives in state shared with the frame
    callback, so a callback that runs late, even after the output is gone, finds valid flags and
    lock, sees that its run is over and returns. */
class TextureSharingOutput final : public LiveOutput
{
public:
    explicit TextureSharingOutput (LiveOutputLayers layers = LiveOutputLayers::platform());

    /** Stops, then lets go of the senders. */
    ~TextureSharingOutput() override;

    /** Whether this system can publish: the platform's kit and window frames. Never waits: the
        kit finds out on a worker whether its service runs, and says no until it knows. Call on the
        message thread. */
    static bool isSupported();

    /** A new output on the platform's layers when supported; else none. */
    static std::unique_ptr<LiveOutput> create();

    bool start (juce::ComponentPeer* window,
                int topInset,
                const juce::String& senderName,
                int alphaMode,
                juce::String& error) override;

    void stop() override;
    bool isRunning() const override;

    bool hasReceivers() const override;
    bool canReportReceivers() const override;

    bool isAnnounced() const override;
    juce::StringArray senderNames() const override;
    void setTopInset (int pixels) override;

    /** Frames asked of the frame source per second. */
    static constexpr double framesPerSecond = 60.0;

private:
    /** The state the frame callback shares with the output. */
    struct Shared
    {
        void onFrameArrived (const WindowFrameSource::Frame& frame, juce::uint32 frameRun);
        bool ensureCropTexture (int textureWidth, int textureHeight);

        /** The requested names of the enabled senders, quoted, joined by " + ". */
        juce::String describeSenders() const;

        std::mutex frameLock; // serialises a frame against stop

        std::atomic<juce::uint32> run { 0 }; // which start the frames belong to
        std::atomic<bool> stopping { false }, running { false }, announced { false };
        std::atomic<bool> needsRecrop { true };
        std::atomic<int> topInset { 0 }; // logical pixels
        std::atomic<int> dpi { 96 };     // the window's, as last read on the message thread

        // Set by start before frames flow, then under frameLock.
        WindowFrameSource* source = nullptr;
        std::unique_ptr<CpuTextureDevice> device;
        std::unique_ptr<TextureSenderKit::Sender> straightSender, premultipliedSender;
        std::unique_ptr<CpuTexture> cropTexture;     // premultiplied, as captured
        std::unique_ptr<CpuTexture> straightTexture; // un-premultiplied
        bool shadersBuilt = false;
        bool straightEnabled = false, premultipliedEnabled = false;
        juce::String senderName, premultipliedName; // as requested

        int contentWidth = 0, contentHeight = 0; // the window's, each made even
        int cropTop = 0, cropWidth = 0, cropHeight = 0;
        juce::uint64 framesPublished = 0;
    };

    bool fail (juce::String& error, const juce::String& text);
    void buildUnpremultiplyShaders();
    bool openSender (TextureSenderKit::Sender* sender, const juce::String& name, juce::String& nameInUse);
    bool setupCapture (juce::String& error);

    LiveOutputLayers layers;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::unique_ptr<WindowFrameSource> frameSource;

    // Message thread.
    juce::ComponentPeer* window = nullptr;
    juce::String straightNameInUse, premultipliedNameInUse;
    bool holdsThrottleGuard = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextureSharingOutput)
};
