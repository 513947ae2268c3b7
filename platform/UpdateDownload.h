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
    digits, dots, dashes and underscores, and never replaces anything already there: the partial
    file is created new (a name already taken, also by a link, is passed over for a numbered
    one) and takes its final name only where that is free. A folder every user may write to is
    refused. Call it off the message thread. */
UpdateDownloadResult downloadUpdate (const AppcastItem& item, const juce::String& publicKey, const juce::File& folder,
                                     const std::function<bool()>& shouldStop);

/** The file name a download gets: the address's last path part made safe, else one made from
    the version. */
juce::String updateFileName (const juce::String& url, const juce::String& version);

/** The desktop's download folder (XDG_DOWNLOAD_DIR in user-dirs.dirs of the user's configuration
    folder) when it is a folder only its owner may write to, else the home folder. */
juce::File defaultUpdateDownloadFolder();

/** defaultUpdateDownloadFolder for the given home and configuration folder. */
juce::File updateDownloadFolderFor (const juce::File& home, const juce::File& configFolder);

/** False for anything but a folder, and for a folder every user may write to (such as /tmp),
    where another user could put a file or a link in the download's way. */
bool isPrivateFolder (const juce::File& folder);

/** Largest update file fetched: an installer or package, far below this. */
constexpr juce::int64 maxUpdateFileBytes = (juce::int64) 2 * 1024 * 1024 * 1024;
} // namespace platform
