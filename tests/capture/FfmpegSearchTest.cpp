/*
 * Checks how an ffmpeg program is found and judged. findExecutable picks a file from a configured
 * path, the program's own folder or PATH and fills in a problem text when there is none; locate
 * hands that file to a probe and reads the encoder listing it returns. Most tests build small
 * shell scripts in a temporary folder and answer with ScriptedProbe, so no real ffmpeg is
 * involved. The last two run real programs, and the final one needs ffmpeg installed on the
 * machine.
 */
#include "capture/FfmpegSearch.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using tonefold::test::TempFolder;

namespace
{
// Makes the parent folders too, so nested paths can be given directly. With executable false the
// file exists but has no execute permission, which the search has to notice.
juce::File makeProgram (const juce::File& file, bool executable = true)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("#!/bin/sh\nexit 0\n");
    file.setExecutePermission (executable);
    return file;
}

constexpr auto fullListing = R"(Encoders:
 V..... = Video
 ------
 V....D libx264              libx264 H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10 (codec h264)
 VFS... prores_ks            Apple ProRes (iCodec Pro) (codec prores)
 V..... qtrle                QuickTime Animation (RLE) video
 A..... aac                  AAC (Advanced Audio Coding)
)";

/** A probe that answers with a listing and remembers what it was asked. */
struct ScriptedProbe
{
    bool runs = true;
    juce::String listing = fullListing;
    // Stays an empty File until the probe is called, which is how a test can tell that it never
    // was.
    juce::File askedFor;
    juce::StringArray askedWith;

    FfmpegProbe get()
    {
        // Refers back to this object, so the probe must outlive the function it hands out; changes
        // to runs or listing take effect on the next call.
        return [this] (const juce::File& exe, const juce::StringArray& args, juce::String& out)
        {
            askedFor = exe;
            askedWith = args;
            out = listing;
            return runs;
        };
    }
};

struct SearchTest : ::testing::Test
{
    // Must stay the first member: the three folders below are built from it during initialisation.
    TempFolder temp;
    juce::File module = temp / "app";
    juce::File binA = temp / "binA";
    juce::File binB = temp / "binB";

    SearchTest()
    {
        module.createDirectory();
        binA.createDirectory();
        binB.createDirectory();
    }

    FfmpegSearchPlaces places (const juce::String& configured, const juce::String& path) const
    {
        return { configured, module, path };
    }

    juce::File find (const FfmpegSearchPlaces& p, juce::String& problem) const
    {
        return ffmpegsearch::findExecutable (p, problem);
    }
};
} // namespace

TEST_F (SearchTest, ThePlacesAreTriedInOrder)
{
    const auto path = binA.getFullPathName() + ":" + binB.getFullPathName();
    juce::String problem;

    // Programs are added from the last place to the first and left there, so each new one has to
    // win over those already present.
    makeProgram (binB.getChildFile ("ffmpeg"));
    EXPECT_EQ (find (places ({}, path), problem), binB.getChildFile ("ffmpeg"));

    makeProgram (binA.getChildFile ("ffmpeg"));
    EXPECT_EQ (find (places ({}, path), problem), binA.getChildFile ("ffmpeg"));

    makeProgram (module.getChildFile ("ffmpeg"));
    EXPECT_EQ (find (places ({}, path), problem), module.getChildFile ("ffmpeg"));

    (module.getChildFile ("ffmpeg")).deleteFile();
    // A file and a folder cannot both be called ffmpeg, hence the deletion first. The program
    // inside the folder must still win over the ones on PATH.
    makeProgram (module.getChildFile ("ffmpeg/ffmpeg"));
    EXPECT_EQ (find (places ({}, path), problem), module.getChildFile ("ffmpeg/ffmpeg"));
    EXPECT_TRUE (problem.isEmpty());
}

TEST_F (SearchTest, AFolderNamedFfmpegIsNoProgram)
{
    (module.getChildFile ("ffmpeg")).createDirectory(); // the folder beside the program, but empty
    makeProgram (binA.getChildFile ("ffmpeg"));

    juce::String problem;
    EXPECT_EQ (find (places ({}, binA.getFullPathName()), problem), binA.getChildFile ("ffmpeg"));
}

TEST_F (SearchTest, OnlyAbsoluteExecutableEntriesOfThePathCount)
{
    makeProgram (binA.getChildFile ("ffmpeg"), false); // not executable
    (binB.getChildFile ("ffmpeg")).createDirectory();  // a folder
    const auto relative = temp / "rel";
    makeProgram (relative.getChildFile ("ffmpeg"));

    // The working folder holds a relative entry's program: it must never be found from there.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // From here the entry "rel" would lead to a program that runs, so a search that resolved
    // relative entries would return it and fail the test.
    temp.get().setAsCurrentWorkingDirectory();

    juce::String problem;
    // The path splits into rel, a dot, an empty entry, binA and binB. The first three are not
    // absolute, binA's file is not executable and binB's is a folder, so nothing is left.
    const auto found = find (places ({}, "rel:.::" + binA.getFullPathName() + ":" + binB.getFullPathName()), problem);
    // Put back before the checks, so that later code does not run from this test's temporary
    // folder.
    previous.setAsCurrentWorkingDirectory();

    EXPECT_EQ (found, juce::File());
    EXPECT_EQ (problem, "ffmpeg was not found in the ffmpeg folder beside Tonefold, next to Tonefold, or on PATH.");

    const auto c = temp / "binC";
    makeProgram (c.getChildFile ("ffmpeg"));
    // Unusable entries are passed over and do not end the search: rel, the empty entry and binA
    // fail, then binC is taken.
    EXPECT_EQ (find (places ({}, "rel::" + binA.getFullPathName() + ":" + c.getFullPathName()), problem), c.getChildFile ("ffmpeg"));
}

TEST_F (SearchTest, AConfiguredPathIsTheOnlyPlaceTried)
{
    // Good programs wait in both other places, so falling back from a bad configured path would
    // show up as a found file.
    makeProgram (module.getChildFile ("ffmpeg"));
    makeProgram (binA.getChildFile ("ffmpeg"));
    const auto mine = makeProgram (temp / "tools/my-ffmpeg");

    juce::String problem;
    EXPECT_EQ (find (places (mine.getFullPathName(), binA.getFullPathName()), problem), mine);

    struct Case { juce::String configured; };
    const Case missing[] = {
        { (temp / "tools/none").getFullPathName() },
        { (temp / "tools").getFullPathName() }, // a folder
        { "tools/my-ffmpeg" },                  // relative: never looked up from the working folder
    };

    for (auto& c : missing)
    {
        SCOPED_TRACE (c.configured);
        problem = {};
        EXPECT_EQ (find (places (c.configured, binA.getFullPathName()), problem), juce::File());
        EXPECT_EQ (problem, "ffmpeg was not found at " + c.configured + " (ffmpegPath in the preferences).");
    }
}

TEST_F (SearchTest, TheChoiceIsCanonical)
{
    const auto real = makeProgram (temp / "real/ffmpeg-5");
    // Creates binA/ffmpeg as a link to real/ffmpeg-5; the search must return the target, not the
    // link.
    ASSERT_TRUE (real.createSymbolicLink (binA.getChildFile ("ffmpeg"), true));

    juce::String problem;
    // The detour through the parent folder is still an absolute entry, so it counts, and neither
    // it nor the link may remain in the result.
    EXPECT_EQ (find (places ({}, binA.getFullPathName() + "/../binA"), problem), real);
    EXPECT_EQ (find (places ((binA.getChildFile ("ffmpeg")).getFullPathName(), {}), problem), real);
}

TEST_F (SearchTest, TheProbeDecidesWhatIsUsable)
{
    makeProgram (binA.getChildFile ("ffmpeg"));
    const auto path = binA.getFullPathName();

    ScriptedProbe probe;
    auto info = ffmpegsearch::locate (places ({}, path), probe.get());
    EXPECT_EQ (probe.askedFor, binA.getChildFile ("ffmpeg"));
    EXPECT_EQ (probe.askedWith, juce::StringArray ({ "-hide_banner", "-encoders" }));
    EXPECT_EQ (info.path, binA.getChildFile ("ffmpeg"));
    EXPECT_TRUE (info.hasQtrle && info.hasProres && info.hasLibx264 && info.hasAac);
    EXPECT_TRUE (info.problem.isEmpty());

    struct Case { const char* listing; bool qtrle, prores, x264, aac; const char* problem; };
    // Either qtrle or prores_ks is enough for an empty problem, while libx264 and aac are reported
    // but do not make up for them. Names must match whole: libfdk_aac, even with AAC in its
    // description, does not count as aac.
    const Case cases[] = {
        { " V..... qtrle   QuickTime Animation\n", true, false, false, false, "" },
        { " VFS... prores_ks  Apple ProRes\n A..... libfdk_aac  Fraunhofer AAC\n", false, true, false, false, "" },
        { " V....D libx264  H.264\n A..... aac  AAC (Advanced Audio Coding)\n", false, false, true, true,
          "this ffmpeg has neither the qtrle nor the prores_ks encoder." },
        { "", false, false, false, false, "this ffmpeg has neither the qtrle nor the prores_ks encoder." },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.listing);
        probe.listing = c.listing;
        info = ffmpegsearch::locate (places ({}, path), probe.get());
        EXPECT_EQ (info.hasQtrle, c.qtrle);
        EXPECT_EQ (info.hasProres, c.prores);
        EXPECT_EQ (info.hasLibx264, c.x264);
        EXPECT_EQ (info.hasAac, c.aac);
        EXPECT_EQ (info.problem, c.problem);
    }

    // The listing is still the empty one from the last case, so the message about running has to
    // take precedence over the one about missing encoders. The path found is kept all the same.
    probe.runs = false;
    info = ffmpegsearch::locate (places ({}, path), probe.get());
    EXPECT_EQ (info.path, binA.getChildFile ("ffmpeg"));
    EXPECT_EQ (info.problem, "ffmpeg could not be run.");
    EXPECT_FALSE (info.hasQtrle || info.hasProres);
}

TEST_F (SearchTest, NothingFoundAsksNoProbe)
{
    ScriptedProbe probe;
    const auto info = ffmpegsearch::locate (places ({}, binA.getFullPathName()), probe.get());
    EXPECT_EQ (probe.askedFor, juce::File());
    EXPECT_EQ (info.path, juce::File());
    EXPECT_EQ (info.problem, "ffmpeg was not found in the ffmpeg folder beside Tonefold, next to Tonefold, or on PATH.");
}

TEST (FfmpegSearchTest, RunningAProgramReadsWhatItPrints)
{
    juce::String output;
    // The arguments reach the program as they are: a shell in between would have removed the
    // quotes around three.
    ASSERT_TRUE (ffmpegsearch::runForOutput (juce::File ("/bin/echo"), { "one two", "\"three\"" }, output));
    EXPECT_EQ (output, "one two \"three\"\n");

    EXPECT_FALSE (ffmpegsearch::runForOutput (juce::File ("/nonexistent/ffmpeg"), {}, output));

    // A program that does not end in time counts as not run.
    const auto started = juce::Time::getMillisecondCounter();
    // The limit is 200 ms against a sleep of 30 seconds; the bound of 5 seconds below leaves room
    // for a slow machine yet proves that the sleep was cut short.
    EXPECT_FALSE (ffmpegsearch::runForOutput (juce::File ("/bin/sleep"), { "30" }, output, 200));
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u);
}

TEST (FfmpegSearchTest, TheInstalledFfmpegHasEveryEncoderVideoNeeds)
{
    // An empty configured path lets the search go through the usual places. The lambda fits
    // runForOutput to the probe's three arguments by leaving out the time limit.
    const auto info = ffmpegsearch::locate (ffmpegsearch::placesOfThisProcess ({}),
                                            [] (const juce::File& exe, const juce::StringArray& args, juce::String& out)
                                            { return ffmpegsearch::runForOutput (exe, args, out); });
    EXPECT_TRUE (info.path.existsAsFile());
    EXPECT_TRUE (info.hasQtrle);
    EXPECT_TRUE (info.hasProres);
    EXPECT_TRUE (info.hasLibx264);
    EXPECT_TRUE (info.hasAac);
    EXPECT_TRUE (info.problem.isEmpty());
}
