#pragma once

#include "platform/UpdaterBackend.h"

#include <juce_events/juce_events.h>

#include <functional>

/** Keeps the application up to date through the update library: points it at the update feed and
    the public key updates must be signed with, turns on its automatic checks every six hours and
    turns its three results (an update was found, none was found, the check failed) into calls of
    three callbacks on the message thread.

    The processor owns one for its whole life; the editor starts it once per process in the
    application and fills its callbacks, and clears them again when it goes. In the plug-in it is
    never started, so the library is never called. Message thread only; the library's callbacks may
    come on any thread and only post a message. */
class AutoUpdater final
{
public:
    /** Seconds between the library's own checks: six hours. */
    static constexpr int checkIntervalSeconds = 21600;

    /** An Ed25519 public key is 32 bytes. */
    static constexpr int publicKeyBytes = 32;

    explicit AutoUpdater (UpdaterBackend& backend = UpdaterBackend::platform());

    /** shutdown; every weak reference to this updater then reads null. */
    ~AutoUpdater();

    /** Called on the message thread for the library's results; empty ones are skipped. */
    std::function<void()> onUpdateFound, onNoUpdateFound, onUpdateError;

    /** Starts the library with this feed and key, unless it runs already. It is called only for
        a feed that isUsableFeed accepts and a key that is 32 bytes in base64, and only where the system
        has an update library; otherwise the reason is logged and the updater stays off. */
    void start (const juce::String& feedUrl, const juce::String& publicKey);

    /** A check now, with the library's own dialogs; nothing while the library is not running. */
    void checkForUpdatesWithUi();

    /** Where the library's dialogs for checkForUpdatesWithUi go, when the library leaves drawing
        them to the program; an empty presenter shows none. */
    void setDialogPresenter (UpdatePresenter presenter);

    /** Stops the library when it runs; later results reach nobody. Safe to call again. */
    void shutdown();

    bool isInitialised() const noexcept   { return initialised; }

    /** Replaces the update library; only while the updater is not running (tests). */
    void setBackend (UpdaterBackend& newBackend);

    /** https, a host, and nothing a request could be misread by; plain http only to this
        computer (a feed served locally). */
    static bool isUsableFeed (const juce::String& url);

    /** Exactly the canonical base64 of 32 bytes (44 characters). */
    static bool isUsablePublicKey (const juce::String& key);

private:
    enum class Result
    {
        found,
        notFound,
        error
    };

    /** One library result on its way to the message thread; delivered once. */
    class UpdateMessage final : public juce::Message
    {
    public:
        explicit UpdateMessage (Result r) : result (r) {}
        void messageCallback() override;

    private:
        const Result result;
    };

    void registerInstance();

    // The library calls these without a context, possibly on a thread of its own.
    static void libraryFoundUpdate();
    static void libraryFoundNoUpdate();
    static void libraryError();

    /** The updater that started the library; null before the start and after the shutdown. The
        library's results reach an updater only through it. Message thread. */
    static juce::WeakReference<AutoUpdater> instance;

    bool initialised = false;
    juce::WeakReference<AutoUpdater>::Master masterReference;
    friend class juce::WeakReference<AutoUpdater>;

    UpdaterBackend* backend;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoUpdater)
};
