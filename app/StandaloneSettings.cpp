#include "app/StandaloneSettings.h"

#include "log/Log.h"
#include "platform/OwnFile.h"
#include "platform/XmlText.h"

namespace
{
constexpr const char* rootTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";

const juce::XmlElement::TextFormat valueFormat = juce::XmlElement::TextFormat().singleLine().withoutHeader();

/** The first child that is an element, not text. */
const juce::XmlElement* firstElementIn (const juce::XmlElement& parent)
{
    for (auto* child : parent.getChildIterator())
        if (! child->isTextElement())
            return child;

    return nullptr;
}

/** A value that reads as XML, as the framework writes it; empty when it does not read as XML. */
juce::String canonicalXmlValue (const juce::String& value)
{
    if (! value.trimStart().startsWithChar ('<'))
        return {};

    if (const auto element = platform::parseXmlText (value))
        return element->toString (valueFormat);

    return {};
}

/** The values of a settings document; false when the text is not one (or holds a value that
    looks like XML but is not). */
bool readValues (const juce::XmlElement& root, juce::StringPairArray& values, juce::String& problem)
{
    if (! root.hasTagName (rootTag))
    {
        problem = "its root is not " + juce::String (rootTag);
        return false;
    }

    for (auto* entry : root.getChildWithTagNameIterator (valueTag))
    {
        const auto name = entry->getStringAttribute ("name");

        if (name.isEmpty())
            continue;

        if (auto* element = firstElementIn (*entry))
        {
            values.set (name, element->toString (valueFormat));
            continue;
        }

        auto value = entry->getStringAttribute ("val");

        // The framework reads some values back as XML with its own reader: only text of its own
        // writer gets that far.
        if (value.trimStart().startsWithChar ('<'))
        {
            value = canonicalXmlValue (value);

            if (value.isEmpty())
            {
                problem = "the value \"" + name.substring (0, 64) + "\" is not well-formed XML";
                return false;
            }
        }

        values.set (name, value);
    }

    return true;
}
} // namespace

StandaloneSettings::StandaloneSettings (const juce::File& fileToUse) : file (fileToUse)
{
    load();
}

StandaloneSettings::~StandaloneSettings()
{
    saveIfNeeded();
}

juce::File StandaloneSettings::defaultFile()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Tonefold";
    options.filenameSuffix = ".settings";
    options.folderName = "~/.config";
    return options.getDefaultFile();
}

void StandaloneSettings::load()
{
    juce::MemoryBlock bytes;

    // Missing, or not readable (logged and moved aside there): every setting at its default.
    if (platform::readOwnFileKeepingAside (file, maxFileBytes, bytes, "Settings") != platform::OwnFileRead::read)
        return;

    juce::String problem ("it is not well-formed XML");
    juce::StringPairArray values (false);   // keys match exactly, as the framework's file has them

    if (const auto root = platform::parseXmlText (bytes.getData(), bytes.getSize()); root != nullptr && readValues (*root, values, problem))
    {
        const juce::ScopedLock sl (getLock());
        getAllProperties() = values;
        return;
    }

    if (const auto aside = platform::keepOwnFileAside (file); aside != juce::File())
        logLine ("Settings: " + file.getFullPathName() + " is not a readable settings file (" + problem + "); kept it as "
                 + aside.getFullPathName() + " and starting with the default settings.");
    else
        logLine ("Settings: " + file.getFullPathName() + " is not a readable settings file (" + problem
                 + ") and could not be kept aside; starting with the default settings, the next save replaces it.");
}

bool StandaloneSettings::needsToBeSaved() const
{
    const juce::ScopedLock sl (getLock());
    return needsWriting;
}

bool StandaloneSettings::saveIfNeeded()
{
    return ! needsToBeSaved() || save();
}

bool StandaloneSettings::save()
{
    stopTimer();
    juce::XmlElement document (rootTag);

    {
        const juce::ScopedLock sl (getLock());
        const auto& values = getAllProperties();

        for (int i = 0; i < values.size(); ++i)
        {
            auto* entry = document.createNewChildElement (valueTag);
            entry->setAttribute ("name", values.getAllKeys()[i]);
            const auto& value = values.getAllValues()[i];

            // Kept as an element, as the framework's properties files hold XML values.
            if (const auto xml = value.trimStart().startsWithChar ('<') ? platform::parseXmlText (value) : nullptr)
                entry->addChildElement (new juce::XmlElement (*xml));
            else
                entry->setAttribute ("val", value);
        }

        needsWriting = false;
    }

    if (file.getParentDirectory().createDirectory().failed() || ! document.writeTo (file))
    {
        const juce::ScopedLock sl (getLock());
        needsWriting = true;
        logLine ("Settings: could not write " + file.getFullPathName() + "; the device setup and window place of this "
                 "run are not kept.");
        return false;
    }

    return true;
}

void StandaloneSettings::propertyChanged()
{
    {
        const juce::ScopedLock sl (getLock());
        needsWriting = true;
    }

    startTimer (saveDelayMs);
}

void StandaloneSettings::timerCallback()
{
    saveIfNeeded();
}
