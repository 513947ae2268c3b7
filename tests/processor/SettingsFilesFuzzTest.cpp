/*
 * Feeds damaged documents to the state reader, the preferences reader and a whole processor, then
 * checks that selected values are finite and inside their ranges. Each loop starts from a valid
 * document written by the program's own code and uses three mutations of it for every block of
 * noise. The state and preferences loops build a new object per round, while the processor test
 * keeps one processor, so the effects of earlier rounds stay in it. A separate test fixes which
 * XML declarations the parser wrapper refuses.
 */
#include "processor/TonefoldProcessor.h"
#include "platform/XmlText.h"
#include "ui/AccentPaint.h"
#include "processor/TonefoldPrefs.h"
#include "processor/TonefoldState.h"
#include "support/DocumentMutation.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstring>

// Arbitrary bytes as a saved processor state and as the preferences file: mutations of valid
// documents (which reach deep into the readers) and plain noise. Nothing may crash or hang, and
// whatever is read must end inside its limits.
namespace
{
constexpr int iterations = 1500;

// The floats in the first check have no range here and so need isfinite. For the others the range
// is enough, because every comparison with NaN is false and fails the check.
void expectStateWithinLimits (const TonefoldState& s)
{
    EXPECT_TRUE (std::isfinite (s.synthVolume) && std::isfinite (s.glowAmount) && std::isfinite (s.srcAppGain));
    EXPECT_TRUE (s.metroBpm >= 20.0 && s.metroBpm <= 400.0);
    EXPECT_TRUE (s.metroNum >= 1 && s.metroNum <= 16 && s.metroDen >= 1 && s.metroDen <= 32);
    EXPECT_TRUE (s.metroSubdiv >= 1 && s.metroSubdiv <= 4 && s.metroSound >= 0 && s.metroSound <= 3);
    EXPECT_TRUE (s.metroVolume >= 0.0f && s.metroVolume <= 1.0f);
    EXPECT_TRUE (s.canvasBgDim >= 0.0f && s.canvasBgDim <= 0.8f && s.canvasBgFit >= 0 && s.canvasBgFit <= 3);
    EXPECT_TRUE (s.recClipSeconds >= 1.0 && s.recClipSeconds <= 300.0);
    EXPECT_TRUE (s.playerTempoScale >= 0.25 && s.playerTempoScale <= 2.0);
    // Only bits 0 to 3 may be set in a track mask: 0x13 & ~0xF leaves 0x10 and fails.
    EXPECT_TRUE ((s.srcAppTracks & ~0xF) == 0 && (s.srcDesktopTracks & ~0xF) == 0 && (s.srcInputTracks & ~0xF) == 0);
    EXPECT_TRUE (s.videoMaxSizeMB >= 0 && s.videoTargetSeconds >= 1);
    EXPECT_TRUE (s.syphonAlphaMode >= 0 && s.syphonAlphaMode <= 2);
    EXPECT_TRUE (s.noteNames >= 0 && s.noteNames <= 2 && s.recordFormat >= 0 && s.recordFormat <= 2);
    EXPECT_TRUE (s.recSaveDir.isEmpty() || juce::File::isAbsolutePath (s.recSaveDir));
    EXPECT_TRUE (s.videoSaveDir.isEmpty() || juce::File::isAbsolutePath (s.videoSaveDir));
}

void expectPrefsWithinLimits (const TonefoldPrefs& p)
{
    EXPECT_TRUE (std::isfinite (p.glowAmount) && p.glowAmount >= 0.0f && p.glowAmount <= 2.0f);
    EXPECT_TRUE (std::isfinite (p.audioOutputRate));
    EXPECT_TRUE (p.editGridPx >= 8 && p.editGridPx <= 48);
    EXPECT_TRUE (p.noteNames >= 0 && p.noteNames <= 2 && p.recordFormat >= 0 && p.recordFormat <= 2);

    // However a mutation cuts a gradient down, one with fewer than two stops must not come out of
    // the read. An empty list of gradients passes.
    for (auto& g : p.gradients)
        EXPECT_GE (g.stops.size(), 2u);
}

// Gives the lists, paths and paint text some content, so that mutations have something to damage
// in them.
TonefoldState seedState()
{
    TonefoldState s;
    s.savedAccents = { 1u, 2u, 3u };
    s.recSaveDir = "/tmp/takes";
    s.playerFile = "/tmp/none.mid";
    s.accentPaint = "0.0000:FFFF0000,1.0000:FF0000FF";
    return s;
}

// Puts entries in the lists because an empty list writes no child element; without them the
// mutations would reach only the readers of attributes.
TonefoldPrefs seedPrefs()
{
    TonefoldPrefs p;
    p.savedAccents = { 4u, 5u };
    p.silentMidiInputs.add ({ "Keys", "k" });
    p.disabledMidiInputs.add ({ "Pads", "p" });
    p.setWidgetDefaults ("keyboard", juce::XmlElement ("s"));
    p.gradients.push_back ({ "g", "Two", { { 0.0f, 0xFF000000u }, { 1.0f, 0xFFFFFFFFu } } });

    ChordDefinition definition;
    // Bits 0, 4 and 7 are set, which matches the three intervals given below.
    definition.mask = 0b10010001;
    definition.quality = ChordQuality::Major;
    definition.intervals = IntervalSet { 0, 4, 7 };
    definition.normalise();
    p.chordDefinitions.push_back (definition);
    return p;
}
} // namespace

TEST (SettingsFilesFuzz, ArbitraryBytesAsAProcessorStateAreReadSafely)
{
    tonefold::test::LogCapture quiet;
    juce::MemoryBlock seed;
    juce::XmlElement instrument ("ExternalInstrument");
    // copyXmlToBinary puts a short binary header before the XML text, so mutations can hit the
    // header and the length in it as well as the text.
    juce::AudioProcessor::copyXmlToBinary (*seedState().toXml (&instrument), seed);

    // The fixed seed gives the same random sequence on every run, so a failing round can be
    // reached again.
    juce::Random random (0x5eed);

    for (int i = 0; i < iterations; ++i)
    {
        // Rounds 3, 7, 11 and so on get noise: 375 of the 1500, against 1125 mutations.
        auto data = (i % 4 == 3) ? tonefold::test::noiseDocument (random) : tonefold::test::mutateDocument (seed, random);
        auto element = TonefoldState::parseStateBlock (data.getData(), (int) data.getSize());

        // Refusing a block is a valid outcome. Only a block that still yields a state element goes
        // on to the readers and the limit checks.
        if (! TonefoldState::isStateElement (element.get()))
            continue;

        TonefoldState state;
        TonefoldState::noteSchemaVersion (*element);
        state.readLeadingKeys (*element);
        state.readRemainingKeys (*element);
        // The loader returns false without opening anything, so a mutated path is tried without
        // any real file behind it.
        TonefoldState::restoreMidiFile (element->getStringAttribute ("playerFile"), [] (const juce::File&, juce::String&) { return false; });
        expectStateWithinLimits (state);
    }
}

TEST (SettingsFilesFuzz, ArbitraryBytesAsThePreferencesFileAreReadSafely)
{
    tonefold::test::LogCapture quiet;
    tonefold::test::TempFolder temp;
    auto file = TonefoldPrefs::prefsFile (temp.get());

    auto seedPrefsValue = seedPrefs();
    ASSERT_TRUE (seedPrefsValue.save (file));
    juce::MemoryBlock seed;
    ASSERT_TRUE (file.loadFileAsData (seed));

    juce::Random random (0xfeed);

    for (int i = 0; i < iterations; ++i)
    {
        auto data = (i % 4 == 3) ? tonefold::test::noiseDocument (random) : tonefold::test::mutateDocument (seed, random);
        // Replaces the whole file, so nothing that the save at the end of the previous round wrote
        // reaches this load.
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));

        TonefoldPrefs prefs;
        auto result = prefs.load (file);
        expectPrefsWithinLimits (prefs);

        if (result == TonefoldPrefs::LoadResult::unreadable)
        {
            EXPECT_FALSE (file.exists());
            // Removing the copy frees its name for the next round that ends as unreadable.
            EXPECT_TRUE (file.getSiblingFile ("prefs.xml.bad").deleteFile());
        }

        // Whatever was read can be written back.
        EXPECT_TRUE (prefs.save (file));
    }
}

TEST (SettingsFilesFuzz, AProcessingInstructionInsideAnElementIsRefusedInsteadOfHanging)
{
    // The framework's parser never returns from text like this.
    const char text[] = "<TonefoldState metroNum=\"3\">State <?xml version=\"1.0\"?>\n\nmore text</TonefoldState>";
    // sizeof counts the terminating zero of the literal, which is not part of the text, hence the
    // minus one.
    EXPECT_EQ (platform::parseXmlText (text, sizeof (text) - 1), nullptr);

    // A declaration at the very start is legal XML and must still be accepted, so the refusal
    // above cannot simply cover every text that contains one.
    const char declared[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TonefoldState metroNum=\"3\"/>";
    auto parsed = platform::parseXmlText (declared, sizeof (declared) - 1);
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getIntAttribute ("metroNum"), 3);
}

TEST (SettingsFilesFuzz, ArbitraryStateBlocksLeaveTheProcessorWithinItsLimits)
{
    tonefold::test::TempFolder folder;
    TonefoldProcessor processor (folder.get());
    tonefold::test::LogCapture quiet;

    juce::MemoryBlock seed;
    processor.getStateInformation (seed);
    juce::Random random (0xabcd);

    for (int i = 0; i < 300; ++i)
    {
        auto data = (i % 4 == 3) ? tonefold::test::noiseDocument (random) : tonefold::test::mutateDocument (seed, random);
        // No reset happens between blocks: the limits must also hold when a block is applied on
        // top of what the earlier ones left behind.
        processor.setStateInformation (data.getData(), (int) data.getSize());

        const auto bpm = processor.metronome.bpm.load();
        EXPECT_TRUE (bpm >= 20.0 && bpm <= 400.0);
        EXPECT_TRUE (std::isfinite (processor.synth.masterGain));
        EXPECT_TRUE (processor.recordTrackCount >= 1 && processor.recordTrackCount <= 4);
        EXPECT_TRUE (processor.recorder.getClipSeconds() >= 1.0 && processor.recorder.getClipSeconds() <= 300.0);
    }

    // Whatever it read, it still writes a state that reads back.
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    EXPECT_TRUE (TonefoldState::isStateElement (TonefoldState::parseStateBlock (block.getData(), (int) block.getSize()).get()));
}
