#include "processor/AudioPluginAudioProcessor.h"
#include "processor/SettingValueForms.h"
#include "ui/AccentPaint.h"
#include "processor/TonefoldPrefs.h"
#include "processor/TonefoldState.h"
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

juce::MemoryBlock mutate (const juce::MemoryBlock& seed, juce::Random& random)
{
    juce::MemoryBlock data (seed);

    for (int edits = 1 + random.nextInt (8); --edits >= 0;)
    {
        auto size = (int) data.getSize();

        switch (random.nextInt (5))
        {
            case 0:  // flip a byte
                if (size > 0)
                    data[random.nextInt (size)] = (char) random.nextInt (256);
                break;
            case 1:  // cut the tail
                if (size > 0)
                    data.setSize ((size_t) random.nextInt (size));
                break;
            case 2:  // insert a few bytes
            {
                juce::MemoryBlock noise ((size_t) (1 + random.nextInt (16)));
                random.fillBitsRandomly (noise.getData(), noise.getSize());
                data.insert (noise.getData(), noise.getSize(), (size_t) random.nextInt (size + 1));
                break;
            }
            case 3:  // replace an attribute value with an awkward number
            {
                auto* bytes = static_cast<const char*> (data.getData());

                if (data.isEmpty() || std::memchr (bytes, 0, data.getSize()) != nullptr
                    || ! juce::CharPointer_UTF8::isValidString (bytes, (int) data.getSize()))
                    break;

                auto text = data.toString();
                const char* awkward[] = { "nan", "-inf", "1e999", "-2147483649", "99999999999999999999", "", " 7x", "-0" };
                auto quote = text.indexOfChar (random.nextInt (juce::jmax (1, text.length())), '"');

                if (quote >= 0)
                {
                    auto end = text.indexOfChar (quote + 1, '"');

                    if (end > quote)
                        text = text.replaceSection (quote + 1, end - quote - 1, awkward[random.nextInt (8)]);
                }

                data.replaceAll (text.toRawUTF8(), text.getNumBytesAsUTF8());
                break;
            }
            default:  // duplicate a slice
                if (size > 0)
                {
                    auto start = random.nextInt (size);
                    auto length = random.nextInt (size - start + 1);
                    juce::MemoryBlock slice (data.begin() + start, (size_t) length);
                    data.append (slice.getData(), slice.getSize());
                }
                break;
        }
    }

    return data;
}

juce::MemoryBlock noise (juce::Random& random)
{
    juce::MemoryBlock data ((size_t) random.nextInt (600));
    random.fillBitsRandomly (data.getData(), data.getSize());
    return data;
}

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

    for (auto& g : p.gradients)
        EXPECT_GE (g.stops.size(), 2u);
}

TonefoldState seedState()
{
    TonefoldState s;
    s.savedAccents = { 1u, 2u, 3u };
    s.recSaveDir = "/tmp/takes";
    s.playerFile = "/tmp/none.mid";
    s.accentPaint = "0.0000:FFFF0000,1.0000:FF0000FF";
    return s;
}

TonefoldPrefs seedPrefs()
{
    TonefoldPrefs p;
    p.savedAccents = { 4u, 5u };
    p.silentMidiInputs.add ({ "Keys", "k" });
    p.disabledMidiInputs.add ({ "Pads", "p" });
    p.setWidgetDefaults ("keyboard", juce::XmlElement ("s"));
    p.gradients.push_back ({ "g", "Two", { { 0.0f, 0xFF000000u }, { 1.0f, 0xFFFFFFFFu } } });

    ChordDefinition definition;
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
    juce::AudioProcessor::copyXmlToBinary (*seedState().toXml (&instrument), seed);

    juce::Random random (0x5eed);

    for (int i = 0; i < iterations; ++i)
    {
        auto data = (i % 4 == 3) ? noise (random) : mutate (seed, random);
        auto element = TonefoldState::parseStateBlock (data.getData(), (int) data.getSize());

        if (! TonefoldState::isStateElement (element.get()))
            continue;

        TonefoldState state;
        TonefoldState::noteSchemaVersion (*element);
        state.readLeadingKeys (*element);
        state.readRemainingKeys (*element);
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
        auto data = (i % 4 == 3) ? noise (random) : mutate (seed, random);
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));

        TonefoldPrefs prefs;
        auto result = prefs.load (file);
        expectPrefsWithinLimits (prefs);

        if (result == TonefoldPrefs::LoadResult::unreadable)
        {
            EXPECT_FALSE (file.exists());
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
    EXPECT_EQ (settingforms::parseXmlSafely (text, sizeof (text) - 1), nullptr);

    const char declared[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TonefoldState metroNum=\"3\"/>";
    auto parsed = settingforms::parseXmlSafely (declared, sizeof (declared) - 1);
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getIntAttribute ("metroNum"), 3);
}

TEST (SettingsFilesFuzz, ArbitraryStateBlocksLeaveTheProcessorWithinItsLimits)
{
    tonefold::test::TempFolder folder;
    AudioPluginAudioProcessor processor (folder.get());
    tonefold::test::LogCapture quiet;

    juce::MemoryBlock seed;
    processor.getStateInformation (seed);
    juce::Random random (0xabcd);

    for (int i = 0; i < 300; ++i)
    {
        auto data = (i % 4 == 3) ? noise (random) : mutate (seed, random);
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
