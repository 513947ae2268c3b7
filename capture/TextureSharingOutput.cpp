/*
 * Publishes a window's frames through one or two texture senders, straight and premultiplied.
 * start prepares a device, the shaders and the senders, then setupCapture starts the frame source,
 * whose callback passes each frame to the shared state. That state is held by a shared pointer so
 * that a late callback can outlive this object; frameLock, the run number and stopping keep such a
 * callback off what a later run or stop changes. stop takes everything down in reverse and also
 * cleans up after a start that failed halfway.
 */
#include "capture/TextureSharingOutput.h"

#include "log/Log.h"
#include "platform/PowerThrottling.h"

namespace
{
juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

juce::String logPrefix()
{
    return juce::String (LiveOutput::backendName) + ": ";
}

juce::String senderFailure (const juce::String& name)
{
    return "Could not create the " + juce::String (LiveOutput::backendName) + " sender " + quoted (name) + ".";
}
} // namespace

TextureSharingOutput::TextureSharingOutput (LiveOutputLayers layersToUse)
    : layers (std::move (layersToUse))
{
    if (layers.kit != nullptr)
    {
        // The senders are made once and reused by later runs; each run opens its own device on
        // them. Without a kit they stay null and openSender fails.
        shared->straightSender = layers.kit->createSender();
        shared->premultipliedSender = layers.kit->createSender();
    }
}

TextureSharingOutput::~TextureSharingOutput()
{
    stop();

    // The senders belong to the kit's world: they go now, on this thread, even when a late frame
    // callback still holds the shared state.
    const std::lock_guard<std::mutex> sl (shared->frameLock);
    shared->straightSender.reset();
    shared->premultipliedSender.reset();
}

bool TextureSharingOutput::isSupported()
{
    // The frame source is tried once per process and the answer is kept, so repeated calls do not
    // create further sources.
    static const bool framesSupported = []
    {
        auto source = WindowFrameSource::create();
        return source != nullptr && source->isSupported();
    }();

    // The kit is asked each time: its answer comes later than the first question.
    const auto kit = TextureSenderKit::platform();
    return framesSupported && kit != nullptr && kit->isSupported();
}

std::unique_ptr<LiveOutput> TextureSharingOutput::create()
{
    if (! isSupported())
        return nullptr;

    return std::make_unique<TextureSharingOutput>();
}

//==============================================================================
bool TextureSharingOutput::start (juce::ComponentPeer* windowToPublish,
                                  int topInset,
                                  const juce::String& name,
                                  int alphaMode,
                                  juce::String& error)
{
    // Checked before anything is changed, so a call without a window leaves the present state as
    // it was.
    if (windowToPublish == nullptr)
    {
        error = "No window to publish.";
        return false;
    }

    auto& s = *shared;

    {
        // A frame callback of an earlier run that is still on its way finds another run number
        // (set before stopping clears) and returns without touching what follows.
        const std::lock_guard<std::mutex> sl (s.frameLock);
        ++s.run;
        s.stopping = false;
        s.running = false;
        s.contentWidth = s.contentHeight = 0;
        s.cropTop = s.cropWidth = s.cropHeight = 0;
        s.framesPublished = 0;
        s.source = nullptr;
        s.device.reset();
        s.cropTexture.reset();
        s.straightTexture.reset();
        s.shadersBuilt = false;
    }

    // The shared state dropped its raw pointer to this source above, so it does not point to a
    // destroyed one.
    frameSource.reset();
    straightNameInUse.clear();
    premultipliedNameInUse.clear();

    window = windowToPublish;
    s.topInset = topInset;
    s.needsRecrop = true;
    // Mode 0 enables the straight sender alone, 1 the premultiplied one alone, and 2 or any other
    // value both.
    s.straightEnabled = alphaMode != 1;
    s.premultipliedEnabled = alphaMode != 0;
    s.senderName = name;
    s.premultipliedName = name + " Premultiplied";

    if (layers.createFrameSource != nullptr)
        frameSource = layers.createFrameSource();

    if (frameSource == nullptr || ! frameSource->isSupported())
    {
        error = "Live output needs Windows 10 version 1903 or newer.";
        return false;
    }

    // The flag pairs one acquire with one release in stop(). From here on each failure goes
    // through stop(), so the guard is not left held.
    if (! holdsThrottleGuard)
    {
        PowerThrottleGuard::acquire();
        holdsThrottleGuard = true;
    }

    if (layers.createDevice != nullptr)
        s.device = layers.createDevice();

    if (s.device == nullptr)
        return fail (error, "Could not create the graphics device for live output.");

    // Only the straight sender needs these shaders, and a build failure does not end the start.
    if (s.straightEnabled)
        buildUnpremultiplyShaders();

    if (s.straightEnabled && ! openSender (s.straightSender.get(), s.senderName, straightNameInUse))
        return fail (error, senderFailure (s.senderName));

    // If this fails, the straight sender may already be open; fail() has stop() release it too.
    if (s.premultipliedEnabled && ! openSender (s.premultipliedSender.get(), s.premultipliedName, premultipliedNameInUse))
        return fail (error, senderFailure (s.premultipliedName));

    // Comes last, because frames can arrive as soon as the source starts and they need the device
    // and senders in place.
    if (! setupCapture (error))
    {
        stop();
        return false;
    }

    s.running = true;
    logLine (logPrefix() + "started, publishing as " + s.describeSenders() + ".");
    return true;
}

// Ends a start that has already taken something. The result is false, so callers can return it
// directly.
bool TextureSharingOutput::fail (juce::String& error, const juce::String& text)
{
    error = text;
    stop();
    return false;
}

void TextureSharingOutput::buildUnpremultiplyShaders()
{
    using Step = CpuTextureDevice::ShaderStep;
    auto& s = *shared;

    // The steps run in this order because each shader has to be compiled before it can be created.
    // The first failure leaves shadersBuilt false and is logged; the run goes on.
    for (auto step : { Step::compileVertex, Step::compilePixel, Step::createVertex, Step::createPixel })
    {
        juce::String message;

        if (s.device->buildShaderStep (step, message))
            continue;

        const auto compiling = step == Step::compileVertex || step == Step::compilePixel;

        if (compiling && message.isNotEmpty())
            logLine (logPrefix() + "shader compile (" + CpuTextureDevice::entryPointOf (step) + ") failed: " + message);

        logLine (logPrefix() + "the un-premultiply shader failed to build -- the " + quoted (s.senderName)
                 + " sender will carry PREMULTIPLIED pixels. Receivers expecting straight alpha will show glow as a dark halo.");
        return;
    }

    s.shadersBuilt = true;
}

bool TextureSharingOutput::openSender (TextureSenderKit::Sender* sender, const juce::String& name, juce::String& nameInUse)
{
    if (sender == nullptr)
        return false;

    // A sender keeps its device until stop() closes it, so one that already has a device is not
    // opened again.
    if (! sender->hasDevice() && ! sender->openDevice (shared->device.get()))
        return false;

    // The kit may hand back another name than the one asked for; an empty one means failure.
    // senderNames() reports this result, not the request.
    nameInUse = sender->setName (name);

    if (nameInUse.isEmpty())
        return false;

    sender->setFormat (TextureSenderKit::TextureFormat::bgra8);
    sender->setFrameRate (framesPerSecond);

    if (nameInUse != name)
        logLine (logPrefix() + "the name " + quoted (name) + " is taken; publishing as " + quoted (nameInUse) + ".");

    return true;
}

bool TextureSharingOutput::setupCapture (juce::String& error)
{
    auto& s = *shared;
    int width = 0, height = 0;

    if (frameSource->open (window, width, height).failed())
    {
        error = "Could not target the Tonefold window for live output.";
        return false;
    }

    // Clearing the lowest bit rounds down to an even size: 1281 by 721 becomes 1280 by 720. A side
    // of 1 becomes 0 and is refused below.
    s.contentWidth = width & ~1;
    s.contentHeight = height & ~1;

    if (s.contentWidth < 2 || s.contentHeight < 2)
    {
        error = "The Tonefold window is too small to publish.";
        return false;
    }

    s.dpi = frameSource->dpiFor (window);
    // A borrowed pointer: frameSource owns the source, and stop() clears this one under frameLock
    // before destroying it.
    s.source = frameSource.get();
    frameSource->setBorderRequired (false);

    // Receivers get what the contents cover, with the canvas's own alpha, not the window's opaque
    // background behind it.
    frameSource->setClearBackground (true);

    // The callback carries the number of the run it was made for, so it can be told apart from
    // those of later runs. It captures the shared state and not this object, which may be gone
    // when a late frame comes in.
    const auto frameRun = s.run.load();
    auto callback = [state = shared, frameRun] (const WindowFrameSource::Frame& frame)
    {
        state->onFrameArrived (frame, frameRun);
    };

    if (! frameSource->start (s.contentWidth, s.contentHeight, framesPerSecond, std::move (callback)))
    {
        error = "Live output failed: the window's frames did not start.";
        return false;
    }

    return true;
}

//==============================================================================
void TextureSharingOutput::stop()
{
    auto& s = *shared;

    // Makes a second stop harmless. A set window is enough to go on, since a start can fail before
    // it has taken the guard or set running.
    if (window == nullptr && ! s.running && ! holdsThrottleGuard)
        return;

    s.stopping = true;

    // Once the source has stopped, no callback of it runs; one already inside holds frameLock
    // until it is done, and one that has begun without it finds stopping set.
    if (frameSource != nullptr)
        frameSource->stop();

    juce::uint64 published = 0;

    {
        const std::lock_guard<std::mutex> sl (s.frameLock);

        // The senders let go of their pictures and then of the device, and the textures go before
        // the device they were made on. Both senders are closed, whatever the mode, while release
        // is for the enabled ones.
        if (s.straightEnabled && s.straightSender != nullptr)
            s.straightSender->release();

        if (s.premultipliedEnabled && s.premultipliedSender != nullptr)
            s.premultipliedSender->release();

        for (auto* sender : { s.straightSender.get(), s.premultipliedSender.get() })
            if (sender != nullptr)
                sender->closeDevice();

        s.straightTexture.reset();
        s.cropTexture.reset();
        s.shadersBuilt = false;
        s.source = nullptr;
        s.device.reset();
        published = s.framesPublished;
    }

    frameSource.reset();

    if (holdsThrottleGuard)
    {
        holdsThrottleGuard = false;
        PowerThrottleGuard::release();
    }

    // running is true only after a complete start, so cleaning up a failed one logs no "stopped"
    // line.
    if (s.running.exchange (false))
        logLine (logPrefix() + "stopped after " + juce::String ((juce::int64) published) + " frames.");

    s.announced = false;
    window = nullptr;
}

bool TextureSharingOutput::isRunning() const
{
    return shared->running;
}

bool TextureSharingOutput::hasReceivers() const
{
    auto& s = *shared;

    if (! s.running)
        return false;

    // Keeps stop() and the frame callback from changing the senders during the question, so the
    // call can wait for a frame in progress.
    const std::lock_guard<std::mutex> sl (s.frameLock);

    // A sender that this run's mode does not use is passed over as null.
    for (auto* sender : { s.straightEnabled ? s.straightSender.get() : nullptr,
                          s.premultipliedEnabled ? s.premultipliedSender.get() : nullptr })
        if (sender != nullptr && sender->hasReceivers())
            return true;

    return false;
}

bool TextureSharingOutput::canReportReceivers() const
{
    return layers.kit != nullptr && layers.kit->canReportReceivers();
}

bool TextureSharingOutput::isAnnounced() const
{
    return shared->announced;
}

juce::StringArray TextureSharingOutput::senderNames() const
{
    juce::StringArray names;

    // The names in use survive a stop until the next start clears them, so they are given out only
    // while running.
    if (! isRunning())
        return names;

    if (shared->straightEnabled)
        names.add (straightNameInUse);

    if (shared->premultipliedEnabled)
        names.add (premultipliedNameInUse);

    return names;
}

void TextureSharingOutput::setTopInset (int pixels)
{
    auto& s = *shared;

    // The exchange stores the new value and returns the old one in one step, so repeating the same
    // inset asks for no recrop. The scale below is refreshed on each call all the same, as it can
    // change while the inset does not.
    if (s.topInset.exchange (pixels) != pixels)
        s.needsRecrop = true;

    // The frame callback may not ask the window itself, so the scale it crops with is kept
    // current from here.
    if (window != nullptr && frameSource != nullptr)
        s.dpi = frameSource->dpiFor (window);
}
