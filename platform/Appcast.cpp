/*
 * Turns the bytes of an update feed into a list of releases and picks the newest one that has a
 * file to download. readAppcast parses the XML, finds the channel and passes its items one at a
 * time to itemFrom, which gathers the fields through the small name helpers and rejects an item
 * without a usable version. newestAppcastItem then works on that list alone. No state is kept
 * between calls.
 */
#include "platform/Appcast.h"

#include "platform/NumbersFromText.h"
#include "platform/UpdateVersion.h"
#include "platform/XmlText.h"

namespace platform
{
namespace
{
/** Longer versions are no versions; they would only flood the dialog. */
constexpr int maxVersionLength = 64;

/** The name without its namespace prefix: feeds bind "sparkle:" to the same namespace under
    other prefixes too, and the reader does not resolve prefixes. */
juce::String localName (const juce::String& name)
{
    return name.fromLastOccurrenceOf (":", false, false);
}

// The prefix is required but may be anything: "sparkle:version" and "sp:version" both match
// "version", while a bare "version" does not, so plain RSS names are not mistaken for these.
bool isSparkleName (const juce::String& name, const char* local)
{
    return name.containsChar (':') && localName (name) == local;
}

juce::String attributeByLocalName (const juce::XmlElement& element, const char* local)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (isSparkleName (element.getAttributeName (i), local))
            return element.getAttributeValue (i).trim();

    return {};
}

const juce::XmlElement* childByName (const juce::XmlElement& parent, const char* local, bool sparkle)
{
    for (auto* child : parent.getChildIterator())
        if (sparkle ? isSparkleName (child->getTagName(), local) : child->getTagName() == local)
            return child;

    return nullptr;
}

juce::String childText (const juce::XmlElement& parent, const char* local, bool sparkle)
{
    if (auto* child = childByName (parent, local, sparkle))
        return child->getAllSubText().trim();

    return {};
}

/** The item's enclosure for this system: one marked for Linux, else one marked for no system. */
const juce::XmlElement* enclosureOf (const juce::XmlElement& item)
{
    const juce::XmlElement* unmarked = nullptr;

    for (auto* child : item.getChildIterator())
    {
        if (child->getTagName() != "enclosure")
            continue;

        const auto os = attributeByLocalName (*child, "os");

        if (os.equalsIgnoreCase ("linux"))
            return child;

        // Only remembered, since an enclosure marked for Linux may still follow and takes
        // precedence; of several unmarked ones the first is kept.
        if (os.isEmpty() && unmarked == nullptr)
            unmarked = child;
    }

    return unmarked;
}

std::optional<AppcastItem> itemFrom (const juce::XmlElement& element)
{
    AppcastItem item;
    item.title = childText (element, "title", false);
    item.version = childText (element, "version", true);
    item.displayVersion = childText (element, "shortVersionString", true);
    item.releaseNotesUrl = childText (element, "releaseNotesLink", true);

    if (auto* enclosure = enclosureOf (element))
    {
        item.enclosureUrl = enclosure->getStringAttribute ("url").trim();
        item.edSignature = attributeByLocalName (*enclosure, "edSignature");

        const auto length = enclosure->getStringAttribute ("length").trim();
        // A length with a sign, a unit or a separator, or none at all, leaves enclosureLength
        // unset instead of turning into a wrong number.
        if (length.isNotEmpty() && length.containsOnly ("0123456789"))
            item.enclosureLength = integerFromText (length);

        if (item.version.isEmpty())
            item.version = attributeByLocalName (*enclosure, "version");

        if (item.displayVersion.isEmpty())
            item.displayVersion = attributeByLocalName (*enclosure, "shortVersionString");
    }

    // Checked after the enclosure's attributes have filled the gaps, so a version given only there
    // counts. A version of 64 characters passes and one of 65 drops the whole item.
    if (item.version.isEmpty() || item.version.length() > maxVersionLength || item.displayVersion.length() > maxVersionLength)
        return std::nullopt;

    if (item.displayVersion.isEmpty())
        item.displayVersion = item.version;

    return item;
}
} // namespace

bool readAppcast (const juce::MemoryBlock& feedText, std::vector<AppcastItem>& items, juce::String& error)
{
    // Emptied first, so a failed read leaves no releases from an earlier feed.
    items.clear();
    const auto root = parseXmlText (feedText.getData(), feedText.getSize());

    if (root == nullptr)
    {
        error = "the update feed is not well-formed XML";
        return false;
    }

    const auto* channel = root->hasTagName ("rss") ? root->getChildByName ("channel") : nullptr;

    if (channel == nullptr)
    {
        error = "the update feed is not an RSS feed";
        return false;
    }

    for (auto* element : channel->getChildWithTagNameIterator ("item"))
    {
        // Counts the items kept, so skipped ones do not use up the limit.
        if ((int) items.size() >= maxAppcastItems)
            break;

        if (auto item = itemFrom (*element))
            items.push_back (std::move (*item));
    }

    return true;
}

// Only a strictly higher version replaces the choice, so of two items with equal versions the one
// earlier in the feed wins.
std::optional<AppcastItem> newestAppcastItem (const std::vector<AppcastItem>& items)
{
    std::optional<AppcastItem> newest;

    // A release with no file for this system cannot be installed here, however new.
    for (const auto& item : items)
        if (item.enclosureUrl.isNotEmpty() && (! newest.has_value() || compareVersions (item.version, newest->version) > 0))
            newest = item;

    return newest;
}
} // namespace platform
