#include "instruments/ExternalInstrument.h"

#include "support/HostileFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

TEST (ScanHelpersTest, LaneCountLeavesTwoCoresAndStaysWithinTwoToSix)
{
    const struct { int cores, lanes; } cases[] = { { 1, 2 }, { 2, 2 }, { 3, 2 }, { 4, 2 }, { 5, 3 }, { 8, 6 }, { 16, 6 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cores);
        EXPECT_EQ (scanLaneCount (c.cores), c.lanes);
    }
}

TEST (ScanHelpersTest, InFlightTextListsBusyLanesSortedWithAtMostTwo)
{
    const double now = 100000.0;
    const struct
    {
        std::vector<LaneSlot> slots;
        const char* expected;
    } cases[] = {
        { {}, "" },
        { { { "", 0.0 }, { "", 0.0 } }, "" },
        { { { "/x/Zeta.vst3", now - 1999.0 } }, "Zeta.vst3 (1 s)" },
        { { { "/x/Zeta.vst3", now - 12500.0 }, { "", 0.0 }, { "/y/Alpha.vst3", now - 300.0 } }, "Alpha.vst3 (0 s), Zeta.vst3 (12 s)" },
        { { { "/c/C.vst3", now }, { "/a/A.vst3", now }, { "/b/B.vst3", now } }, "A.vst3 (0 s), B.vst3 (0 s), +1 more" },
        { { { "/c/c.vst3", now }, { "/a/B.vst3", now } }, "B.vst3 (0 s), c.vst3 (0 s)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        EXPECT_EQ (scanInFlightText (c.slots, now), c.expected);
    }
}

TEST (ScanHelpersTest, InstrumentBundleIsReadFromModuleInfo)
{
    tonefold::test::TempFolder temp;

    const struct
    {
        const char* where; // relative to the bundle, empty for none
        juce::String text;
        bool instrument;
    } cases[] = {
        { "", "", true },
        { "Contents/Resources/moduleinfo.json", "", true },
        { "Contents/Resources/moduleinfo.json", "{ \"Sub Categories\": [\"Fx\", \"Delay\"] }", false },
        { "Contents/Resources/moduleinfo.json", "{ \"Sub Categories\": [\"Instrument\", \"Piano\"] }", true },
        { "Contents/moduleinfo.json", "{ \"Sub Categories\": [\"Synth\"] }", true },
        { "Contents/moduleinfo.json", "{ \"Sub Categories\": [\"Fx|Instrument\"] }", false },
        { "Contents/Resources/moduleinfo.json", "{ \"x\": \"instrument\" }", false },
    };

    int n = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto bundle = temp / ("B" + juce::String (n++) + ".vst3");
        bundle.createDirectory();

        if (juce::String (c.where).isNotEmpty())
        {
            bundle.getChildFile (c.where).getParentDirectory().createDirectory();
            bundle.getChildFile (c.where).replaceWithText (c.text);
        }

        EXPECT_EQ (isInstrumentBundle (bundle), c.instrument);
    }

    // Too large to read: counted as an instrument without looking inside.
    const auto big = temp / "Big.vst3";
    const auto info = big.getChildFile ("Contents/Resources/moduleinfo.json");
    info.getParentDirectory().createDirectory();
    juce::MemoryBlock filler (4 * 1024 * 1024 + 1, true);
    std::memset (filler.getData(), 'a', filler.getSize());
    info.replaceWithData (filler.getData(), filler.getSize());
    EXPECT_TRUE (isInstrumentBundle (big));
}

TEST (ScanHelpersTest, ModuleInfoThatIsNoFileNeverHoldsTheScanUp)
{
    using namespace tonefold::test;
    TempFolder temp;
    int n = 0;

    for (const auto* where : { "Contents/Resources/moduleinfo.json", "Contents/moduleinfo.json" })
    {
        for (const auto standIn : allStandIns())
        {
            SCOPED_TRACE (juce::String (where) + " is " + nameOf (standIn));
            const auto bundle = temp / ("S" + juce::String (n++) + ".vst3");
            const auto info = bundle.getChildFile (where);
            info.getParentDirectory().createDirectory();
            ASSERT_TRUE (placeStandIn (standIn, info));

            // Whatever stands there, the bundle is scanned (in the scanner's own process).
            auto instrument = false;
            returnsWithin (10000, [&] { instrument = isInstrumentBundle (bundle); }, "isInstrumentBundle");
            EXPECT_TRUE (instrument);
        }
    }

    // A folder where the first one goes is none: the second is read.
    const auto bundle = temp / "Fx.vst3";
    bundle.getChildFile ("Contents/Resources/moduleinfo.json").createDirectory();
    bundle.getChildFile ("Contents/moduleinfo.json").replaceWithText ("{ \"Sub Categories\": [\"Fx\"] }");
    EXPECT_FALSE (isInstrumentBundle (bundle));
}

TEST (ScanHelpersTest, InstrumentTypesAreOnePerNamePreferringVst3WhereTheNameFirstOccurs)
{
    tonefold::test::TempFolder temp;
    ExternalInstrument::Environment environment;
    environment.dataFolder = temp.get();
    environment.scannerExecutable = juce::File();
    environment.pluginSearchPath = juce::FileSearchPath (temp.get().getFullPathName());
    ExternalInstrument host (environment);

    auto make = [] (const char* name, const char* format, bool instrument, int uid)
    {
        juce::PluginDescription d;
        d.name = name;
        d.pluginFormatName = format;
        d.isInstrument = instrument;
        d.uniqueId = uid;
        d.fileOrIdentifier = juce::String ("/p/") + name + juce::String (uid);
        return d;
    };

    auto& list = host.getKnownPlugins();
    // The list puts each new entry first, so they are added last to first.
    list.addType (make ("Bass", "LV2", true, 5));
    list.addType (make ("Keys", "VST3", true, 4));
    list.addType (make ("Bass", "VST3", true, 3));
    list.addType (make ("Delay", "VST3", false, 2));
    list.addType (make ("Keys", "AudioUnit", true, 1));
    ASSERT_EQ (list.getTypes()[0].uniqueId, 1);

    const auto types = host.getInstrumentTypes();
    ASSERT_EQ (types.size(), 2);
    EXPECT_EQ (types[0].name, "Keys");
    EXPECT_EQ (types[0].pluginFormatName, "VST3");
    EXPECT_EQ (types[1].name, "Bass");
    EXPECT_EQ (types[1].uniqueId, 3);
}
