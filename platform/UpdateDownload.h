#pragma once

#include "platform/Appcast.h"

#include <functional>

namespace platform
{
/** Where a finished download went, or why there is none. */
struct UpdateDownloadResult
{
    bool verified = false;
    juce::File file;
    juce::String error;
};

/** Fetches the item's file into folder and keeps it only when it is exactly as long as the feed
    says and carries a valid Ed25519 signature under publicKey; anything else is deleted and the
    reason returned. The file is named from the last part of its address, reduced to letters,
    digits, dots, dashes and underscores, and never replaces a file already there. Call it off
    the message thread. */
UpdateDownloadResult downloadUpdate (const AppcastItem& item, const juce::String& publicKey, const juce::File& folder,
                                     const std::function<bool()>& shouldStop);

/** The file name a download gets: the address's last path part made safe, else one made from
    the version. */
juce::String updateFileName (const juce::String& url, const juce::String& version);

/** The user's downloads folder, else the temporary folder. */
juce::File defaultUpdateDownloadFolder();

/** Largest update file fetched: an installer or package, far below this. */
constexpr juce::int64 maxUpdateFileBytes = (juce::int64) 2 * 1024 * 1024 * 1024;
} // namespace platform
