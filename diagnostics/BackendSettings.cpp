/*
 * Loads the backend settings from an XML file in the user's folder and drops a backend address
 * that may not be used. Reading reports no failure to its caller: what is missing or refused stays
 * at its default, and isConfigured() tells whether the result can be used.
 */
#include "diagnostics/BackendSettings.h"

#include "log/Log.h"
#include "platform/OwnFile.h"
#include "platform/WebAddress.h"
#include "platform/XmlText.h"

juce::File BackendSettings::defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tonefold");
}

BackendSettings BackendSettings::readFrom (const juce::File& folder)
{
    BackendSettings settings;
    juce::MemoryBlock bytes;

    if (! platform::readOwnFile (folder.getChildFile (fileName), maxFileBytes, bytes))
        return settings;

    const auto xml = platform::parseXmlText (bytes.getData(), bytes.getSize());
    if (xml == nullptr)
    {
        logLine ("Bug reports: backend.xml could not be read; no backend is set.");
        return settings;
    }

    settings.url = xml->getStringAttribute ("url").trim();
    settings.apiKey = xml->getStringAttribute ("apiKey").trim();

    // The updater checks these itself before it uses them, and refuses them whole.
    settings.updateFeed = xml->getStringAttribute ("updateFeed").trim();
    settings.updateKey = xml->getStringAttribute ("updateKey").trim();

    const auto salt = xml->getStringAttribute ("deviceHashSalt").trim();
    // A missing or blank salt keeps the default.
    if (salt.isNotEmpty())
        settings.deviceHashSalt = salt;

    if (settings.url.isNotEmpty() && ! isAllowedUrl (settings.url))
    {
        logLine ("Bug reports: the backend address in backend.xml is ignored; it must use https "
                 "(plain http only to this computer).");
        // Only the address goes; the key stays, and the empty address makes isConfigured() false.
        settings.url = {};
    }

    return settings;
}

bool BackendSettings::isAllowedUrl (const juce::String& url)
{
    return webaddress::isSecureOrLocal (url);
}

bool BackendSettings::isConfigured() const
{
    // The address is checked again because the fields are public and can be filled without
    // readFrom().
    return url.isNotEmpty() && apiKey.isNotEmpty() && isAllowedUrl (url);
}
