#include "processor/AutoUpdater.h"

#include "log/Log.h"
#include "platform/WebAddress.h"

juce::WeakReference<AutoUpdater> AutoUpdater::instance;

AutoUpdater::AutoUpdater (UpdaterBackend& b) : backend (&b) {}

AutoUpdater::~AutoUpdater()
{
    shutdown();
    masterReference.clear();
}

void AutoUpdater::setBackend (UpdaterBackend& newBackend)
{
    jassert (! initialised);

    if (! initialised)
        backend = &newBackend;
}

bool AutoUpdater::isUsableFeed (const juce::String& url)
{
    return webaddress::isSecureOrLocal (url);
}

bool AutoUpdater::isUsablePublicKey (const juce::String& key)
{
    juce::MemoryOutputStream decoded;

    if (! juce::Base64::convertFromBase64 (decoded, key) || decoded.getDataSize() != (size_t) publicKeyBytes)
        return false;

    // The decoder lets odd padding through; only the one spelling of these 32 bytes is accepted.
    return juce::Base64::toBase64 (decoded.getData(), decoded.getDataSize()) == key;
}

void AutoUpdater::start (const juce::String& feedUrl, const juce::String& publicKey)
{
    if (initialised)
        return;

    // Without a verified feed and key the library would fetch and install whatever it is served,
    // so a missing or unsound setting keeps the updater off.
    const auto refuse = [] (const juce::String& why) { logLine ("Updates: " + why + "; update checks are off."); };

    if (! backend->isAvailable())
        return refuse ("this system has no update library");

    if (feedUrl.isEmpty())
        return refuse ("no update feed is set in backend.xml");

    if (! isUsableFeed (feedUrl))
        return refuse ("the update feed in backend.xml is not an https address with a host");

    if (publicKey.isEmpty())
        return refuse ("no update key is set in backend.xml");

    if (! isUsablePublicKey (publicKey))
        return refuse ("the update key in backend.xml is not a 32-byte public key in base64");

    registerInstance();

    backend->setAppcastUrl (feedUrl.toRawUTF8());
    backend->setEddsaPublicKey (publicKey.toRawUTF8());
    backend->setAutomaticCheckForUpdates (1);
    backend->setUpdateCheckInterval (checkIntervalSeconds);
    backend->setDidFindUpdateCallback (&AutoUpdater::libraryFoundUpdate);
    backend->setDidNotFindUpdateCallback (&AutoUpdater::libraryFoundNoUpdate);
    backend->setErrorCallback (&AutoUpdater::libraryError);

    backend->init();
    initialised = true;
}

void AutoUpdater::checkForUpdatesWithUi()
{
    if (initialised)
        backend->checkUpdateWithUi();
}

void AutoUpdater::setDialogPresenter (UpdatePresenter presenter)
{
    backend->setDialogPresenter (std::move (presenter));
}

void AutoUpdater::shutdown()
{
    if (initialised)
    {
        backend->cleanup();
        initialised = false;
    }

    instance = nullptr;
}

void AutoUpdater::registerInstance()
{
    // Creates the weak-reference master's shared pointer when it has none yet.
    instance = this;
}

//==============================================================================
void AutoUpdater::libraryFoundUpdate()     { (new UpdateMessage (Result::found))->post(); }
void AutoUpdater::libraryFoundNoUpdate()   { (new UpdateMessage (Result::notFound))->post(); }
void AutoUpdater::libraryError()           { (new UpdateMessage (Result::error))->post(); }

void AutoUpdater::UpdateMessage::messageCallback()
{
    // A result that arrives after the shutdown, after the updater has gone, or while nobody
    // listens is dropped.
    auto* updater = instance.get();

    if (updater == nullptr)
        return;

    // A copy: the callback may clear its own slot (an editor that closes, say).
    const auto callback = result == Result::found      ? updater->onUpdateFound
                           : result == Result::notFound ? updater->onNoUpdateFound
                                                        : updater->onUpdateError;

    if (callback != nullptr)
        callback();
}
