#include "diagnostics/BackendSettings.h"

#include "log/Log.h"

namespace
{
/** The host of an absolute URL, lower-case and without brackets, port or user part; empty when
    the text has no "scheme://". */
juce::String hostOf (const juce::String& url)
{
    if (! url.contains ("://"))
        return {};

    auto authority = url.fromFirstOccurrenceOf ("://", false, false);
    const auto end = authority.indexOfAnyOf ("/?#");
    if (end >= 0)
        authority = authority.substring (0, end);

    // "user@host": the host is what follows the last "@".
    authority = authority.fromLastOccurrenceOf ("@", false, false);

    if (authority.startsWithChar ('['))
        return authority.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false).toLowerCase();

    return authority.upToFirstOccurrenceOf (":", false, false).toLowerCase();
}

bool hasUnsafeCharacters (const juce::String& url)
{
    for (auto c : url)
        if (c <= ' ' || c == '\\' || c == 0x7f)
            return true;

    return false;
}
} // namespace

juce::File BackendSettings::defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tonefold");
}

BackendSettings BackendSettings::readFrom (const juce::File& folder)
{
    BackendSettings settings;
    const auto file = folder.getChildFile (fileName);

    if (! file.existsAsFile())
        return settings;

    const auto xml = juce::XmlDocument::parse (file);
    if (xml == nullptr)
    {
        logLine ("Bug reports: backend.xml could not be read; no backend is set.");
        return settings;
    }

    settings.url = xml->getStringAttribute ("url").trim();
    settings.apiKey = xml->getStringAttribute ("apiKey").trim();

    const auto salt = xml->getStringAttribute ("deviceHashSalt").trim();
    if (salt.isNotEmpty())
        settings.deviceHashSalt = salt;

    if (settings.url.isNotEmpty() && ! isAllowedUrl (settings.url))
    {
        logLine ("Bug reports: the backend address in backend.xml is ignored; it must use https "
                 "(plain http only to this computer).");
        settings.url = {};
    }

    return settings;
}

bool BackendSettings::isAllowedUrl (const juce::String& url)
{
    if (hasUnsafeCharacters (url))
        return false;

    const auto scheme = url.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    const auto host = hostOf (url);

    if (host.isEmpty())
        return false;

    if (scheme == "https")
        return true;

    return scheme == "http" && (host == "127.0.0.1" || host == "::1" || host == "localhost");
}

bool BackendSettings::isConfigured() const
{
    return url.isNotEmpty() && apiKey.isNotEmpty() && isAllowedUrl (url);
}
