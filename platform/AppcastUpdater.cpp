/*
 * Runs update checks and downloads one at a time on a single worker thread, while settings and
 * decisions stay on the message thread. A timer tick or a user request leads to startCheck, whose
 * job fetches the feed, picks the newest release and ends in report; the notice of a found release
 * carries an action that leads to startDownload. busy is set before a job is queued and cleared at
 * the job's end, which keeps the two kinds of work apart. Notices return through present, which
 * posts them to the message thread. Nothing starts before init or after cleanup.
 */
#include "platform/AppcastUpdater.h"

#include "log/Log.h"
#include "platform/CrashSignals.h"
#include "platform/DesktopFiles.h"
#include "platform/UpdateDownload.h"
#include "platform/UpdateFetch.h"
#include "platform/WebAddress.h"
#include "platform/WebPageOpener.h"
#include "platform/UpdateVersion.h"

namespace
{
/** How often the timer asks whether an automatic check is due. */
constexpr int scheduleTimerMs = 60 * 1000;

/** How long cleanup waits for a running check or download; the network timeouts bound it. */
constexpr int stopTimeoutMs = 30000;
} // namespace

AppcastUpdater::AppcastUpdater (juce::String version, juce::File folder, Clock c)
    : currentVersion (std::move (version)), downloadFolder (std::move (folder)), clock (std::move (c))
{
}

AppcastUpdater::~AppcastUpdater()
{
    cleanup();
}

juce::int64 AppcastUpdater::now() const
{
    return clock != nullptr ? clock() : (juce::int64) juce::Time::getMillisecondCounterHiRes();
}

void AppcastUpdater::setAppcastUrl (const char* url)              { appcastUrl = juce::String::fromUTF8 (url).trim(); }
void AppcastUpdater::setEddsaPublicKey (const char* key)          { publicKey = juce::String::fromUTF8 (key).trim(); }
void AppcastUpdater::setAutomaticCheckForUpdates (int on)         { automaticChecks = on != 0; }
// At least a minute, and widened to 64 bits before the multiplication, since a large number of
// seconds times 1000 would overflow an int.
void AppcastUpdater::setUpdateCheckInterval (int seconds)         { intervalMs = (juce::int64) juce::jmax (60, seconds) * 1000; }
void AppcastUpdater::setDidFindUpdateCallback (ResultCallback c)    { foundCallback = c; }
void AppcastUpdater::setDidNotFindUpdateCallback (ResultCallback c) { notFoundCallback = c; }
void AppcastUpdater::setErrorCallback (ResultCallback c)          { errorCallback = c; }
void AppcastUpdater::setDialogPresenter (UpdatePresenter p)       { presenter = std::move (p); }

void AppcastUpdater::init()
{
    if (running)
        return;

    running = true;
    stopping = false;
    worker = std::make_unique<juce::ThreadPool> (1);
    nextCheckMs = now() + firstCheckDelayMs;

    if (automaticChecks)
        startTimer (scheduleTimerMs);
}

void AppcastUpdater::cleanup()
{
    stopTimer();

    if (! running)
        return;

    running = false;
    // Set before the wait below: the running job's fetch or download is handed a function that
    // reads this flag, so it can give up before the timeout.
    stopping = true;

    if (worker != nullptr)
        worker->removeAllJobs (true, stopTimeoutMs);

    worker.reset();
}

// busy turns false on the worker thread, so this needs no message loop; a notice posted by the
// finished job may still be waiting for delivery when it returns true.
bool AppcastUpdater::waitUntilIdle (int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (busy)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (2);
    }

    return true;
}

void AppcastUpdater::timerCallback()
{
    runScheduledCheckIfDue();
}

void AppcastUpdater::runScheduledCheckIfDue()
{
    // A check that falls due while a job runs is not lost: nextCheckMs stays in the past, and a
    // later tick starts it.
    if (running && automaticChecks && ! busy && now() >= nextCheckMs)
        startCheck (false);
}

void AppcastUpdater::checkUpdateWithUi()
{
    if (! running)
        return;

    if (! busy)
        return startCheck (true);

    // A download runs: its update was found, and its dialog shows how far it is.
    if (downloadingItem.has_value())
    {
        // Called here on the message thread, whereas report calls it from the worker.
        if (auto callback = foundCallback.load())
            callback();

        UpdateNotice downloading;
        downloading.kind = UpdateNotice::Kind::downloading;
        downloading.version = downloadingItem->displayVersion;
        downloading.currentVersion = currentVersion;
        return present (downloading);
    }

    // A check runs: a second would only race it, so its result is shown instead.
    dialogWanted = true;
}

void AppcastUpdater::startCheck (bool withUi)
{
    busy = true;
    dialogWanted = false;
    downloadingItem.reset();

    // Any check counts: the next automatic one comes a whole interval after it.
    nextCheckMs = now() + juce::jmax ((juce::int64) 60000, intervalMs);

    // The address is copied into the job, because the setter may change the member on the message
    // thread while the worker reads.
    worker->addJob ([this, url = appcastUrl, withUi]
    {
        platform::ensureAlternateSignalStack();
        checkNow (url, withUi);
        busy = false;
    });
}

void AppcastUpdater::checkNow (const juce::String& feedUrl, bool withUi)
{
    juce::MemoryOutputStream feed;
    juce::String error;

    if (! ::platform::fetchUpdateResource (feedUrl, maxFeedBytes, feed, [this] { return stopping.load(); }, error))
        return report (Outcome::error, withUi, {}, "The update feed could not be read: " + error + ".");

    std::vector<::platform::AppcastItem> items;

    if (! ::platform::readAppcast (feed.getMemoryBlock(), items, error))
        return report (Outcome::error, withUi, {}, "The update feed could not be read: " + error + ".");

    const auto newest = ::platform::newestAppcastItem (items);

    // A feed without a release to download counts as not found, not as an error, and so does one
    // whose newest version equals or is below the running one.
    if (! newest.has_value() || ::platform::compareVersions (newest->version, currentVersion) <= 0)
        return report (Outcome::notFound, withUi, {}, {});

    report (Outcome::found, withUi, *newest, {});
}

void AppcastUpdater::report (Outcome outcome, bool withUi, const ::platform::AppcastItem& item, const juce::String& detail)
{
    if (stopping)
        return;

    if (outcome == Outcome::error)
        logLine ("Updates: " + detail);

    // Loaded once into a local, so a setter running meanwhile cannot change the pointer between
    // the null test and the call.
    const auto callback = outcome == Outcome::found      ? foundCallback.load()
                          : outcome == Outcome::notFound ? notFoundCallback.load()
                                                         : errorCallback.load();

    if (callback != nullptr)
        callback();

    // exchange takes the request and clears it in one step. It is evaluated only for a silent
    // check, which a user's request made meanwhile turns into one with a dialog.
    if (! withUi && ! dialogWanted.exchange (false))
        return;

    UpdateNotice notice;
    notice.currentVersion = currentVersion;
    notice.detail = detail;

    if (outcome == Outcome::found)
    {
        notice.kind = UpdateNotice::Kind::updateFound;
        notice.version = item.displayVersion;
        // Offered only when the browser may be asked to open it.
        notice.releaseNotesUrl = isOpenableWebPage (item.releaseNotesUrl) ? item.releaseNotesUrl : juce::String();
        // The notice may outlive the updater, so the action holds a weak reference and does
        // nothing once the updater is gone. The item is captured by value, since the caller's one
        // ends with the check.
        notice.download = [weak = juce::WeakReference<AppcastUpdater> (this), item]
        {
            if (auto* self = weak.get())
                self->startDownload (item);
        };
    }
    else
    {
        notice.kind = outcome == Outcome::notFound ? UpdateNotice::Kind::noUpdate : UpdateNotice::Kind::checkFailed;
    }

    present (std::move (notice));
}

void AppcastUpdater::present (UpdateNotice notice)
{
    juce::MessageManager::callAsync ([weak = juce::WeakReference<AppcastUpdater> (this), notice = std::move (notice)]
    {
        auto* self = weak.get();

        if (self == nullptr)
            return;

        // Done before the test below, so the finished download is forgotten even when there is no
        // presenter or the updater has stopped.
        if (notice.kind == UpdateNotice::Kind::downloaded || notice.kind == UpdateNotice::Kind::downloadFailed)
            self->downloadingItem.reset();

        if (! self->running || self->presenter == nullptr)
            return;

        if (notice.kind == UpdateNotice::Kind::downloaded)
            handFileToDesktop (DesktopFileAction::reveal, notice.file);

        // A copy: the presenter may replace itself.
        const auto show = self->presenter;
        show (notice);
    });
}

void AppcastUpdater::startDownload (const ::platform::AppcastItem& item)
{
    if (! running || busy)
        return;

    busy = true;
    downloadingItem = item;

    UpdateNotice downloading;
    downloading.kind = UpdateNotice::Kind::downloading;
    downloading.version = item.displayVersion;
    downloading.currentVersion = currentVersion;
    // Posted before the job is queued, so this notice comes ahead of the job's own result in the
    // message queue.
    present (downloading);

    worker->addJob ([this, item, key = publicKey]
    {
        platform::ensureAlternateSignalStack();
        const auto result = ::platform::downloadUpdate (item, key, downloadFolder, [this] { return stopping.load(); });

        if (! stopping)
        {
            UpdateNotice notice;
            notice.version = item.displayVersion;
            notice.currentVersion = currentVersion;

            if (result.verified)
            {
                notice.kind = UpdateNotice::Kind::downloaded;
                notice.file = result.file;
                logLine ("Updates: downloaded and verified " + result.file.getFullPathName());
            }
            else
            {
                notice.kind = UpdateNotice::Kind::downloadFailed;
                notice.detail = result.error;
                logLine ("Updates: " + result.error);
            }

            present (std::move (notice));
        }

        busy = false;
    });
}
