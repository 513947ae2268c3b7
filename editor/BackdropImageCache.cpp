/*
 * Loads a backdrop picture on a background thread and keeps a copy scaled, fitted and dimmed for
 * the canvas. A new path in update() goes through load() to the decoder thread, whose result
 * returns to pictureDecoded() on the message thread. That step only stores the picture and calls
 * onPictureArrived, so update() must run again before there is a scaled image. A generation
 * number, raised for each load and each clearing, lets late results be recognised and dropped.
 */
#include "editor/BackdropImageCache.h"

#include "canvas/BackdropPicture.h"
#include "log/Log.h"
#include "platform/CrashSignals.h"
#include "ui/ApproxEqual.h"

#include <condition_variable>
#include <mutex>
#include <thread>

/** One thread that checks and decodes the latest picture asked for, and hands each result to the
    message thread. It outlives its cache while a result is on its way there: the result then
    finds no owner and is dropped. */
class BackdropImageCache::Decoder final
{
public:
    Decoder() = default;

    void start (const std::shared_ptr<Decoder>& self)
    {
        // The thread holds only a weak pointer, so it doesn't keep the decoder alive; the raw
        // pointer stays valid because the cache's destructor joins the thread before releasing its
        // share.
        thread = std::thread ([weakSelf = std::weak_ptr<Decoder> (self), raw = this] { raw->run (weakSelf); });
    }

    void request (const juce::String& path, int generation)
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            // There is one slot, not a queue: if B and then C are requested while A decodes, C
            // overwrites B and B is never read.
            requestedPath = path;
            requestedGeneration = generation;
            hasRequest = true;
        }

        wake.notify_one();
    }

    /** Waits for the decode in progress, if any; the cache is going. */
    void stop()
    {
        // Results already queued for the message thread outlive the join below; with no owner they
        // do nothing.
        owner = nullptr;

        {
            // Setting the flag under the lock keeps the thread from missing it between testing its
            // condition and going to sleep.
            const std::lock_guard<std::mutex> hold (lock);
            quit = true;
        }

        wake.notify_one();

        if (thread.joinable())
            thread.join();
    }

    BackdropImageCache* owner = nullptr;   // message thread only

private:
    void run (const std::weak_ptr<Decoder>& weakSelf)
    {
        platform::ensureAlternateSignalStack();

        for (;;)
        {
            juce::String path;
            int generation = 0;

            {
                std::unique_lock<std::mutex> hold (lock);
                wake.wait (hold, [this] { return quit || hasRequest; });

                // Quitting comes before a pending request, so shutdown waits for at most the
                // decode already running.
                if (quit)
                    return;

                path = requestedPath;
                generation = requestedGeneration;
                hasRequest = false;
            }

            // The lock is released by now, so request() can't block the message thread for the
            // length of a decode.
            juce::String refusal;
            auto picture = decode (path, refusal);

            juce::MessageManager::callAsync ([weakSelf, generation, picture, refusal]
            {
                if (auto self = weakSelf.lock(); self != nullptr && self->owner != nullptr)
                    self->owner->pictureDecoded (generation, picture, refusal);
            });
        }
    }

    // The path comes from settings and layouts: only a checked, bounded local picture reaches a decoder.
    static juce::Image decode (const juce::String& path, juce::String& refusal)
    {
        // A relative path becomes an empty File, which the next line refuses, because juce::File
        // expects absolute paths.
        const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
        refusal = file == juce::File() ? juce::String ("not an absolute path") : backdroppicture::pictureRefusal (file);

        if (refusal.isNotEmpty())
            return {};

        auto picture = juce::ImageFileFormat::loadFrom (file);

        if (! picture.isValid())
            refusal = "no decoder read it";

        return picture;
    }

    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    juce::String requestedPath;
    int requestedGeneration = 0;
    bool hasRequest = false, quit = false;
};

BackdropImageCache::BackdropImageCache (std::function<void()> pictureArrived)
    : onPictureArrived (std::move (pictureArrived))
{
}

BackdropImageCache::~BackdropImageCache()
{
    if (decoder != nullptr)
        decoder->stop();
}

void BackdropImageCache::update (const juce::String& path, juce::Rectangle<int> canvasArea, int fit, float dim, float scale)
{
    if (path.isEmpty())
    {
        // A decode still on its way is dropped when it arrives.
        ++generation;
        loading = false;
        // Forgetting the path makes the same picture load afresh if it is chosen again.
        cachedPath.clear();
        loadedPicture = {};
        scaledPicture = {};
        keyArea = {};
        return;
    }

    if (path != cachedPath)
    {
        cachedPath = path;
        scaledPicture = {};
        load (path);
    }

    // Also reached while a decode is running or after one failed, since load() empties the loaded
    // picture.
    if (! loadedPicture.isValid() || canvasArea.getWidth() <= 0 || canvasArea.getHeight() <= 0)
    {
        scaledPicture = {};
        return;
    }

    // Repeated calls with unchanged values stop here, which makes update() cheap to call often.
    if (scaledPicture.isValid() && keyArea == canvasArea && keyFit == fit && approxEqual (keyDim, dim)
        && approxEqual (keyScale, scale))
        return;

    keyArea = canvasArea;
    keyFit = fit;
    keyDim = dim;
    keyScale = scale;
    render (canvasArea, fit, dim, scale);
}

void BackdropImageCache::load (const juce::String& path)
{
    loadedPicture = {};
    ++loadCount;
    loading = true;

    if (decoder == nullptr)
    {
        decoder = std::make_shared<Decoder>();
        decoder->owner = this;
        decoder->start (decoder);
    }

    // Raising the number here makes the result of any earlier request stale.
    decoder->request (path, ++generation);
}

void BackdropImageCache::pictureDecoded (int decodedGeneration, const juce::Image& picture, const juce::String& refusal)
{
    // A picture of a path that has been replaced meanwhile is of no use.
    if (decodedGeneration != generation || cachedPath.isEmpty())
        return;

    loading = false;
    loadedPicture = picture;
    // Dropping the scaled image defeats the early return in update(), so the next call renders the
    // new picture.
    scaledPicture = {};

    if (refusal.isNotEmpty())
        logLine ("Backdrop picture not loaded (" + refusal + ").");

    if (onPictureArrived != nullptr)
        onPictureArrived();
}

juce::Rectangle<float> BackdropImageCache::placePicture (int pictureWidth, int pictureHeight, juce::Rectangle<float> area, int fit)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return {};

    const juce::Rectangle<float> picture (0.0f, 0.0f, (float) pictureWidth, (float) pictureHeight);

    if (fit == tile)
        return picture + area.getPosition();

    // For a 400x200 picture in a 200x200 area, fill keeps 400x200 at x = -100, fitInside gives
    // 200x100 at y = 50, and stretch gives 200x200. Unknown values act as fill.
    const auto flags = fit == stretch     ? juce::RectanglePlacement::stretchToFit
                     : fit == fitInside   ? juce::RectanglePlacement::centred
                                          : juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination;

    return juce::RectanglePlacement (flags).appliedTo (picture, area);
}

juce::uint8 BackdropImageCache::dimAlpha (float dim) noexcept
{
    // Written as a negation so that NaN also yields 0 instead of reaching the conversion below.
    if (! (dim > 0.0f))
        return 0;

    if (dim >= 1.0f)
        return 255;

    return (juce::uint8) juce::roundToInt (dim * 255.0f);
}

void BackdropImageCache::render (juce::Rectangle<int> canvasArea, int fit, float dim, float scale)
{
    // An 800x600 canvas at scale 1.5 gives 1200x900 pixels; the minimum of 1 guards against a tiny
    // canvas rounding to zero.
    const auto width = juce::jmax (1, juce::roundToInt ((float) canvasArea.getWidth() * scale));
    const auto height = juce::jmax (1, juce::roundToInt ((float) canvasArea.getHeight() * scale));

    scaledPicture = juce::Image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (scaledPicture);
    const auto whole = scaledPicture.getBounds().toFloat();
    juce::Rectangle<float> covered;

    if (fit == tile)
    {
        g.setTiledImageFill (loadedPicture, 0, 0, 1.0f);
        g.fillAll();
        covered = whole;
    }
    else
    {
        covered = placePicture (loadedPicture.getWidth(), loadedPicture.getHeight(), whole, fit);

        if (! covered.isEmpty())
            g.drawImage (loadedPicture, covered, juce::RectanglePlacement::stretchToFit);

        // Fill can overhang the image, so the dimmed area is cut to it; with fitInside the bars
        // stay transparent because only the picture's rectangle is darkened.
        covered = covered.getIntersection (whole);
    }

    if (const auto alpha = dimAlpha (dim); alpha > 0 && ! covered.isEmpty())
    {
        g.setColour (juce::Colours::black.withAlpha (alpha));
        g.fillRect (covered);
    }
}
