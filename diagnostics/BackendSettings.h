#pragma once

#include <juce_core/juce_core.h>

/** Where bug reports go (the backend's base address, its API key and the salt of the device hash)
    and where the application looks for updates (the update feed and the public key its updates
    are signed with). They are deployment settings, read from "backend.xml" in the per-user
    Tonefold folder (attributes url, apiKey, deviceHashSalt, updateFeed and updateKey on the root
    element); the program never writes that file. A build without it has no backend and no update
    feed: the bug report says it is not set up, and the updater stays off. */
struct BackendSettings final
{
    static constexpr const char* fileName = "backend.xml";

    /** The largest backend.xml read: a few addresses and keys. */
    static constexpr juce::int64 maxFileBytes = 64 * 1024;
    static constexpr const char* defaultDeviceHashSalt = "marblefy-quilt-k6";

    /** An https origin, or http to this computer's own address; empty when none is set. */
    juce::String url;

    /** Sent only in the request headers: never logged, shown or put into a report. */
    juce::String apiKey;

    juce::String deviceHashSalt { defaultDeviceHashSalt };

    /** The update feed's address and the base64 Ed25519 public key updates must be signed with,
        as the file gives them (trimmed); the updater refuses them unless both are sound. */
    juce::String updateFeed;
    juce::String updateKey;

    /** The per-user "Tonefold" folder in the application data folder. */
    static juce::File defaultFolder();

    /** The settings of backend.xml in the folder. A missing file gives the defaults; a file that is
        not XML, or an address that may not be used (see isAllowedUrl), is logged and left out. */
    static BackendSettings readFrom (const juce::File& folder);

    /** True for https with a host, and for plain http only to 127.0.0.1, ::1 or localhost: the key
        travels in the headers, so it never crosses the network unencrypted. */
    static bool isAllowedUrl (const juce::String& url);

    /** An allowed address and a key are both set. */
    bool isConfigured() const;
};
