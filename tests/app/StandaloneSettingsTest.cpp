/*
 * Runs a settings store against real files in temporary folders, with the framework's own
 * properties file as the reference for the format. Files pass both ways between the two, and a
 * change is followed to disk through the delayed save and through destruction. Damaged or
 * unreadable files have to give an empty set of properties and exactly one log line within a time
 * limit. The log capture is set up before the settings object, so that messages from loading are
 * counted.
 */
#include "app/StandaloneSettings.h"

#include "support/HostileFiles.h"
#include "support/LogCapture.h"
#include "support/MessagePump.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
const juce::String deviceSetup (R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="Null Output" audioInputDeviceName="" audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>)");

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    // A file that can't be loaded leaves the block empty, so a missing copy doesn't compare equal
    // to non-empty bytes.
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace

TEST (StandaloneSettingsTest, ValuesComeBackAsTheFrameworksOwnFileHeldThem)
{
    TempFolder folder;
    const auto file = folder / "Tonefold.settings";

    // A file as the framework's own properties file wrote it in earlier runs.
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Tonefold";
        options.filenameSuffix = ".settings";
        juce::PropertiesFile framework (file, options);
        framework.setValue ("audioSetup", juce::parseXML (deviceSetup).get());
        framework.setValue ("filterState", "12.SGVsbG8");
        framework.setValue ("shouldMuteInput", true);
        framework.setValue ("windowX", 320);
        ASSERT_TRUE (framework.save());
    }

    {
        LogCapture log;
        StandaloneSettings settings (file);
        EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");
        EXPECT_EQ (settings.getValue ("filterState"), "12.SGVsbG8");
        EXPECT_TRUE (settings.getBoolValue ("shouldMuteInput", false));
        EXPECT_EQ (settings.getIntValue ("windowX"), 320);

        const auto setup = settings.getXmlValue ("audioSetup");
        ASSERT_NE (setup, nullptr);
        EXPECT_EQ (setup->getStringAttribute ("audioOutputDeviceName"), "Null Output");
        EXPECT_FALSE (settings.needsToBeSaved());

        // Leaves a change pending at the end of the scope. No messages run in this test, so it is
        // the destructor that has to put it on disk.
        settings.setValue ("windowY", 110);
        EXPECT_TRUE (settings.needsToBeSaved());
    }

    // Written when it goes, in the same form: the framework's own file reads it too.
    EXPECT_FALSE (file.getSiblingFile ("Tonefold.settings.bad").exists());
    juce::PropertiesFile::Options options;
    juce::PropertiesFile framework (file, options);
    EXPECT_EQ (framework.getIntValue ("windowY"), 110);
    EXPECT_EQ (framework.getValue ("filterState"), "12.SGVsbG8");
    ASSERT_NE (framework.getXmlValue ("audioSetup"), nullptr);
    // The false makes the order of the attributes count as well as their values.
    EXPECT_TRUE (framework.getXmlValue ("audioSetup")->isEquivalentTo (juce::parseXML (deviceSetup).get(), false));
}

TEST (StandaloneSettingsTest, AChangeIsWrittenAFewSecondsLater)
{
    TempFolder folder;
    const auto file = folder / "Tonefold.settings";
    StandaloneSettings settings (file);

    settings.setValue ("audioSetup", juce::parseXML (deviceSetup).get());
    // No messages have run since the change, so the delayed save can't have happened yet; a file
    // here would mean that setValue writes at once.
    EXPECT_FALSE (file.exists());
    ASSERT_TRUE (runMessagesUntil ([&] { return file.existsAsFile(); }, StandaloneSettings::saveDelayMs + 10000));
    EXPECT_FALSE (settings.needsToBeSaved());
    // The setup has to be stored as a nested element. As escaped attribute text its opening
    // bracket would be an entity, and this search would find nothing.
    EXPECT_TRUE (file.loadFileAsString().contains ("<DEVICESETUP"));
}

TEST (StandaloneSettingsTest, ABadFileIsKeptAsideWithOneLogLineAndEverySettingStartsFromItsDefault)
{
    struct Case
    {
        juce::String name;
        juce::MemoryBlock bytes;
    };

    // The cases fail at different depths: in the root, in a nested value, in a string that is XML
    // only once its entities are decoded, in an unfinished character reference, or at a
    // well-formed root of the wrong kind. The last block needs its explicit length of 6 because it
    // contains zero bytes.
    std::vector<Case> cases {
        { "an instruction in the root", bytesOf ("<PROPERTIES><?pi?>text</PROPERTIES>") },
        { "an instruction in the device setup",
          bytesOf (R"(<PROPERTIES><VALUE name="audioSetup"><DEVICESETUP><?pi?>text</DEVICESETUP></VALUE></PROPERTIES>)") },
        { "a device setup as text the framework would parse",
          bytesOf (R"(<PROPERTIES><VALUE name="audioSetup" val="&lt;DEVICESETUP&gt;&lt;?pi?&gt;text&lt;/DEVICESETUP&gt;"/></PROPERTIES>)") },
        { "an unfinished value", bytesOf (R"(<PROPERTIES><VALUE name="audioSetup" val="&#x)") },
        { "another document", bytesOf (R"(<TonefoldPrefs editGridPx="30"/>)") },
        { "not text", juce::MemoryBlock ("\xff\xfe\x00<\x00P", 6) },
    };

    for (auto& hostile : hostileXmlFiles())
        cases.push_back ({ hostile.name, hostile.bytes });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new folder for each case keeps a .bad file left by an earlier one from satisfying the
        // checks below.
        TempFolder folder;
        const auto file = folder / "Tonefold.settings";
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        LogCapture log;
        std::unique_ptr<StandaloneSettings> settings;
        returnsWithin (hangTimeoutMs, [&] { settings = std::make_unique<StandaloneSettings> (file); }, c.name.toRawUTF8());

        EXPECT_EQ (settings->getAllProperties().size(), 0);
        EXPECT_EQ (settings->getXmlValue ("audioSetup"), nullptr);
        ASSERT_EQ (log.lines().size(), 1) << log.lines().joinIntoString ("\n");
        EXPECT_TRUE (log.lines()[0].startsWith ("Settings: " + file.getFullPathName())) << log.lines()[0];
        EXPECT_TRUE (contentOf (folder / "Tonefold.settings.bad") == c.bytes);

        // The next save writes a good file and leaves the kept one alone.
        settings->setValue ("windowX", 5);
        settings.reset();
        EXPECT_TRUE (StandaloneSettings (file).containsKey ("windowX"));
        EXPECT_TRUE (contentOf (folder / "Tonefold.settings.bad") == c.bytes);
    }
}

TEST (StandaloneSettingsTest, WhatIsNoReadableFileIsNeverWaitedOnNorTakenForNone)
{
    for (const auto standIn : allStandIns())
    {
        SCOPED_TRACE (nameOf (standIn));
        TempFolder folder;
        const auto file = folder / "Tonefold.settings";
        ASSERT_TRUE (placeStandIn (standIn, file));

        LogCapture log;
        // Construction, the query and destruction of the temporary all fall inside the time limit,
        // so blocking in any of them fails the test.
        returnsWithin (hangTimeoutMs, [&] { EXPECT_EQ (StandaloneSettings (file).getAllProperties().size(), 0); },
                       nameOf (standIn));
        EXPECT_EQ (log.lines().size(), 1) << log.lines().joinIntoString ("\n");
    }

    for (const auto kind : allUnreadables())
    {
        SCOPED_TRACE (nameOf (kind));
        TempFolder folder;
        const auto file = folder / "Tonefold.settings";

        if (! placeUnreadable (kind, file, StandaloneSettings::maxFileBytes))
            continue;

        LogCapture log;
        returnsWithin (hangTimeoutMs, [&] { EXPECT_EQ (StandaloneSettings (file).getAllProperties().size(), 0); },
                       nameOf (kind));
        EXPECT_EQ (log.lines().size(), 1) << log.lines().joinIntoString ("\n");
        const auto aside = folder / "Tonefold.settings.bad";
        // existsAsFile follows a link, so a dangling link that was moved aside would answer false;
        // the second check accepts the link itself.
        EXPECT_TRUE (aside.existsAsFile() || aside.isSymbolicLink());
    }
}

TEST (StandaloneSettingsTest, XmlValuesAreKeptAsTheFrameworkWritesThem)
{
    TempFolder folder;
    const auto file = folder / "Tonefold.settings";
    ASSERT_TRUE (file.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup"><!-- chosen by hand --><DEVICESETUP deviceType="ALSA"><![CDATA[x]]></DEVICESETUP></VALUE>
  <VALUE name="asText" val="&lt;A b=&quot;1&quot;&gt;&lt;!-- note --&gt;&lt;/A&gt;"/>
  <VALUE name="plain" val="a &lt; b"/>
  <VALUE val="nameless"/>
</PROPERTIES>)"));

    StandaloneSettings settings (file);
    EXPECT_EQ (settings.getValue ("audioSetup"), R"(<DEVICESETUP deviceType="ALSA">x</DEVICESETUP>)");
    // Text that parses as XML is rewritten too: the inner note goes, and the element, now empty,
    // closes itself. The next value isn't XML and only has its entity decoded.
    EXPECT_EQ (settings.getValue ("asText"), R"(<A b="1"/>)");
    EXPECT_EQ (settings.getValue ("plain"), "a < b");
    // Four VALUE elements went in; the one without a name has no key to be stored under.
    EXPECT_EQ (settings.getAllProperties().size(), 3);
}
