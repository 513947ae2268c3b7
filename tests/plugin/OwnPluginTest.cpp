#include "instruments/ExternalInstrument.h"
#include "instruments/OwnPlugin.h"

#include "tests/instruments/HostTestSupport.h"
#include "tests/plugin/BuiltPlugin.h"

#include "support/LogCapture.h"
#include "support/StringArrayPrinter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
juce::StringArray namesOf (const juce::Array<juce::PluginDescription>& types)
{
    juce::StringArray names;

    for (const auto& type : types)
        names.add (type.name);

    return names;
}

/** A folder of plug-ins as a user's ~/.vst3 holds them: the program's own bundle (linked, as a
    developer installs a build) beside another instrument. */
class OwnPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (builtPlugin().isDirectory()) << "the VST3 plug-in was not built";
        sine = copyTestPlugin ("ToneTestSine", plugins);
        ASSERT_TRUE (builtPlugin().createSymbolicLink (ownCopy, true));
    }

    ExternalInstrument::Environment environment (const juce::File& ownBundle) const
    {
        auto result = hostEnvironment (data, plugins, builtScanner());
        result.ownBundle = ownBundle;
        return result;
    }

    /** A bundle's description as the framework's host reads it. */
    static juce::PluginDescription describe (const juce::File& bundle)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle.getFullPathName());
        return types.isEmpty() ? juce::PluginDescription() : *types[0];
    }

    ScopedPluginHome home;
    TempFolder folder;
    juce::File data = folder.get().getChildFile ("data");
    juce::File plugins = folder.get().getChildFile ("plugins");
    juce::File ownCopy = plugins.getChildFile ("Tonefold.vst3");
    juce::File sine;
};
} // namespace

TEST_F (OwnPluginTest, AScanBesideTheRunningPluginsOwnBundleLeavesItOut)
{
    ExternalInstrument host (environment (ownCopy));
    host.initialise();

    const auto candidates = host.collectScanCandidates (ScanMode::thorough);
    ASSERT_EQ (candidates.size(), 1u);
    EXPECT_TRUE (candidates[0].fileOrIdentifier.endsWith ("ToneTestSine.vst3"));

    ASSERT_TRUE (scanAndWait (host, ScanMode::thorough));
    EXPECT_EQ (namesOf (host.getInstrumentTypes()), juce::StringArray ("ToneTestSine"));

    // Named by any path inside it, or through another link to it, it is still the same bundle.
    EXPECT_TRUE (OwnPlugin::isInsideBundle (ownCopy.getChildFile ("Contents/x86_64-linux/Tonefold.so").getFullPathName(), ownCopy));
    EXPECT_TRUE (OwnPlugin::isInsideBundle (builtPlugin().getFullPathName(), ownCopy));
    EXPECT_FALSE (OwnPlugin::isInsideBundle (plugins.getChildFile ("ToneTestSine.vst3").getFullPathName(), ownCopy));
    EXPECT_FALSE (OwnPlugin::isInsideBundle (ownCopy.getFullPathName(), {}));
}

TEST_F (OwnPluginTest, AnotherCopyOfTheProgramsPluginIsRecognisedByItsClassAndNeverOfferedOrLoaded)
{
    const auto own = describe (builtPlugin());
    ASSERT_EQ (own.name, "Tonefold");
    EXPECT_EQ (own.uniqueId, OwnPlugin::vst3UniqueId());

    // The application runs from no bundle; a scan of its folders, or a list written before, may
    // hold a copy of the plug-in.
    ExternalInstrument host (environment ({}));
    host.initialise();
    host.getKnownPlugins().addType (describe (sine));
    host.getKnownPlugins().addType (own);
    EXPECT_EQ (namesOf (host.getInstrumentTypes()), juce::StringArray ("ToneTestSine"));

    juce::StringArray notices;
    host.onNotice = [&notices] (const juce::String& message) { notices.add (message); };
    const juce::String refusal = "Plugin 'Tonefold' is Tonefold itself and cannot be hosted inside Tonefold.";

    host.selectPlugin (own);
    EXPECT_FALSE (host.hasPlugin());
    EXPECT_EQ (notices, juce::StringArray (refusal));

    // A saved state that names it: refused with the same notice, and nothing is being restored.
    juce::XmlElement element ("ExternalInstrument");
    element.addChildElement (own.createXml().release());
    element.setAttribute ("pluginState", juce::MemoryBlock ("state", 5).toBase64Encoding());

    notices.clear();
    LogCapture log;
    host.restorePlugin (element, 48000.0, 256);
    EXPECT_FALSE (host.isRestoring());
    EXPECT_FALSE (host.hasPlugin());
    EXPECT_EQ (notices, juce::StringArray (refusal));
    EXPECT_EQ (log.countStartingWith ("Refusing to load Tonefold's own plugin inside Tonefold: Tonefold"), 1);
}

TEST (OwnPluginBundleTest, OutsideAPluginThereIsNoRunningBundle)
{
    EXPECT_EQ (OwnPlugin::runningBundle(), juce::File());
}
