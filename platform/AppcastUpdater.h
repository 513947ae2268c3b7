#pragma once

#include "platform/Appcast.h"
#include "platform/UpdaterBackend.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <optional>

/** The update library of Linux: it reads a signed update feed (an RSS "appcast") over https,
    compares the newest release with the running version, and reports found / not found / error
    through the result callbacks, from its own worker thread as such a library does. With automatic
    checks on, it checks a minute after init and then once per interval; checkUpdateWithUi checks at
    once and hands the outcome to the dialog presenter. Its "Download" fetches the release's file
    into the downloads folder, keeps it only when its length and Ed25519 signature match the feed
    and the key, and shows it in the file manager. Installing it stays with the user.

    Settings, init, checks and cleanup on the message thread; one check or download runs at a time. */
class AppcastUpdater final : public UpdaterBackend,
                             private juce::Timer
{
public:
    /** Milliseconds on a monotonic clock. */
    using Clock = std::function<juce::int64()>;

    AppcastUpdater (juce::String currentVersion, juce::File downloadFolder, Clock clock = {});
    ~AppcastUpdater() override;

    bool isAvailable() const override   { return true; }
    void setAppcastUrl (const char* url) override;
    void setEddsaPublicKey (const char* publicKey) override;
    void setAutomaticCheckForUpdates (int on) override;
    void setUpdateCheckInterval (int seconds) override;
    void setDidFindUpdateCallback (ResultCallback callback) override;
    void setDidNotFindUpdateCallback (ResultCallback callback) override;
    void setErrorCallback (ResultCallback callback) override;
    void init() override;
    void checkUpdateWithUi() override;
    void cleanup() override;
    void setDialogPresenter (UpdatePresenter presenter) override;

    /** Starts an automatic check when one is due by the clock; the updater's timer calls it. */
    void runScheduledCheckIfDue();

    /** A check or download is running. */
    bool isBusy() const noexcept   { return busy; }

    /** Waits until no check or download runs; false when one still runs after timeoutMs. */
    bool waitUntilIdle (int timeoutMs) const;

    /** The clock time of the next automatic check; meaningful while automatic checks run. */
    juce::int64 nextAutomaticCheckMs() const noexcept   { return nextCheckMs; }

    /** The largest update feed read. */
    static constexpr juce::int64 maxFeedBytes = 1024 * 1024;

    /** The first automatic check waits this long after init, so the start is not slowed. */
    static constexpr juce::int64 firstCheckDelayMs = 60 * 1000;

private:
    enum class Outcome
    {
        found,
        notFound,
        error
    };

    void timerCallback() override;
    void startCheck (bool withUi);
    void checkNow (const juce::String& feedUrl, bool withUi);
    void startDownload (const ::platform::AppcastItem& item);
    void report (Outcome outcome, bool withUi, const ::platform::AppcastItem& item, const juce::String& detail);
    void present (UpdateNotice notice);
    juce::int64 now() const;

    const juce::String currentVersion;
    const juce::File downloadFolder;
    const Clock clock;

    juce::String appcastUrl, publicKey;
    bool automaticChecks = false;
    juce::int64 intervalMs = 0;
    juce::int64 nextCheckMs = 0;
    bool running = false;

    std::atomic<ResultCallback> foundCallback { nullptr }, notFoundCallback { nullptr }, errorCallback { nullptr };
    UpdatePresenter presenter;

    std::atomic<bool> busy { false }, stopping { false };

    // A request for the dialog while a check runs: that check's result is shown.
    std::atomic<bool> dialogWanted { false };

    // The update being downloaded; message thread.
    std::optional<::platform::AppcastItem> downloadingItem;

    // Made by init and gone after cleanup: a program that never starts the updater (the plug-in)
    // runs no thread for it.
    std::unique_ptr<juce::ThreadPool> worker;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AppcastUpdater)

    // No leak detector: the platform's instance is a static that outlives the detector's count.
    JUCE_DECLARE_NON_COPYABLE (AppcastUpdater)
};
