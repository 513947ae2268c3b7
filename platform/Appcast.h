#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace platform
{
/** One release in an update feed: an RSS item with its version, release notes and the file to
    download. Text as the feed gives it (trimmed); nothing here is trusted yet. */
struct AppcastItem
{
    juce::String version;           // sparkle:version, the one compared
    juce::String displayVersion;    // sparkle:shortVersionString, else the version
    juce::String title;
    juce::String releaseNotesUrl;   // sparkle:releaseNotesLink
    juce::String enclosureUrl;
    std::optional<juce::int64> enclosureLength;
    juce::String edSignature;       // sparkle:edSignature, base64
};

/** Reads an update feed (RSS 2.0 with the usual "sparkle:" elements and attributes) through the
    program's XML reader. The version is the item's sparkle:version element, else the enclosure's
    attribute of that name; an item without one is skipped, as is an enclosure meant for another
    system (sparkle:os other than "linux"). False with a reason when the text is not XML or not an
    RSS feed. */
bool readAppcast (const juce::MemoryBlock& feedText, std::vector<AppcastItem>& items, juce::String& error);

/** The item with the highest version among those with a file for this system; none when no item
    has one. */
std::optional<AppcastItem> newestAppcastItem (const std::vector<AppcastItem>& items);

/** Most items read from one feed; a feed lists releases, not thousands of them. */
constexpr int maxAppcastItems = 500;
} // namespace platform
