/*
 * Drives a TonefoldProcessor block by block and checks what it publishes: audio, MIDI output, note
 * lists, counters and the recording buffers. Block tests queue MIDI or set a public field, run one
 * or more blocks and then read the state, because requests such as a panic take effect inside the
 * next block. State carries over from block to block within a test, so looped cases first release
 * what the previous pass left behind. The lifecycle and service tests build a bare processor on a
 * temporary folder, and the capture tests check the delay arithmetic first and then its effect on
 * the sound reaching the analysis tap.
 */
#include "support/AudioAnalysis.h"
#include "support/ProcessorHarness.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace tonefold::test;
using Message = juce::MidiMessage;

namespace
{
// The harness is a base class, so test bodies reach processor, runBlock, render, sampleRate and
// blockSize directly. GoogleTest builds a new fixture for each TEST_F, so no notes or settings
// leak between tests.
class ProcessorBlockTest : public ::testing::Test, protected ProcessorHarness
{
protected:
    // Runs exactly one block and drops both its audio and its MIDI output. Tests that inspect
    // either call runBlock themselves and keep the buffer.
    void play (std::initializer_list<juce::MidiMessage> messages)
    {
        auto midi = midiOf (messages);
        runBlock (midi);
    }

    /** Every message of the block's MIDI output that is a note-off for the note, by channel. */
    static std::vector<int> noteOffChannels (const juce::MidiBuffer& midi, int note)
    {
        // One entry per matching message, with repeats kept, so the size counts messages. JUCE's
        // isNoteOff also accepts a note-on with velocity 0.
        std::vector<int> channels;
        for (const auto m : midi)
            if (m.getMessage().isNoteOff() && m.getMessage().getNoteNumber() == note)
                channels.push_back (m.getMessage().getChannel());
        return channels;
    }
};

// Does not sort: it only turns the list into a vector for EXPECT_EQ. The caller must write the
// notes in rising order, since vectors compare element by element.
std::vector<int> ascending (std::initializer_list<int> notes) { return notes; }
} // namespace

TEST (ProcessorLifecycleTest, FixedAnswers)
{
    // Declared before the processor so that it is destroyed after it; the folder then outlives its
    // user. The other tests that build their own processor keep this order.
    TempFolder folder;
    TonefoldProcessor processor (folder.get());

    EXPECT_EQ (processor.getName(), "Tonefold");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String());
    // Nothing has called prepareToPlay yet; construction alone must not count as prepared.
    EXPECT_FALSE (processor.isPrepared());
    EXPECT_EQ (processor.internalInstrument.get(), "cp80");
    EXPECT_FLOAT_EQ (processor.synth.masterGain, 0.7f);
}

TEST (ProcessorLifecycleTest, PluginHasInputAndOutputBusesStandaloneOnlyOutput)
{
    const auto plugin = TonefoldProcessor::createBusesProperties (juce::AudioProcessor::wrapperType_VST3);
    // ASSERT rather than EXPECT, because the lines below index element 0 of both arrays.
    ASSERT_EQ (plugin.inputLayouts.size(), 1);
    ASSERT_EQ (plugin.outputLayouts.size(), 1);
    EXPECT_EQ (plugin.inputLayouts[0].busName, "Input");
    EXPECT_EQ (plugin.outputLayouts[0].busName, "Output");
    EXPECT_EQ (plugin.outputLayouts[0].defaultLayout, juce::AudioChannelSet::stereo());

    const auto app = TonefoldProcessor::createBusesProperties (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (app.inputLayouts.size(), 0);
    EXPECT_EQ (app.outputLayouts.size(), 1);
}

TEST (ProcessorLifecycleTest, AcceptsMonoOrStereoOutputAndEmptyMonoOrStereoInput)
{
    TempFolder folder;
    TonefoldProcessor processor (folder.get());
    using Set = juce::AudioChannelSet;

    struct Case { Set input; Set output; bool supported; };
    // Input may be disabled but output may not, and anything wider than stereo is refused on
    // either side.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::disabled(), Set::stereo(), true },
        { Set::stereo(), Set::create5point1(), false },
        { Set::create5point1(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input.getDescription() + " -> " + c.output.getDescription());
        juce::AudioProcessor::BusesLayout layout;
        // JUCE compares the number of buses with the processor's own before asking about the
        // channel sets, so a layout needs exactly one input and one output entry, even when the
        // input is disabled.
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported);
    }
}

TEST_F (ProcessorBlockTest, PanicReleasesHeldAndPedalNotesOnAllSixteenChannels)
{
    processor.sustainEnabled = true;
    // Note 64 is played on channel 2 while the pedal (controller 64, unrelated to the note number)
    // goes down on channel 1. The note still sounds after its note-off below, so the pedal holds
    // notes of other channels too.
    play ({ Message::noteOn (1, 60, (juce::uint8) 90), Message::noteOn (2, 64, (juce::uint8) 90),
            Message::controllerEvent (1, 64, 127) });
    play ({ Message::noteOff (2, 64) });
    ASSERT_EQ (processor.getPressedNotes(), ascending ({ 60 }));
    ASSERT_EQ (processor.getSoundingNotes(), ascending ({ 60, 64 }));

    // The counter is cumulative, so only the difference across the panic block is meaningful. It
    // rises by 2, one for held note 60 and one for pedal note 64, although each note gets 16
    // note-offs.
    const auto before = processor.releasedNoteCount.load();
    processor.releaseAllNotesRequest = true;
    juce::MidiBuffer midi;
    // The block replaces the contents of this buffer with its MIDI output, which is what the
    // checks below read.
    runBlock (midi);

    EXPECT_EQ (processor.releasedNoteCount.load() - before, 2);
    EXPECT_EQ (noteOffChannels (midi, 60).size(), 16u);
    EXPECT_EQ (noteOffChannels (midi, 64).size(), 16u);

    int sustainOffs = 0, allNotesOffs = 0;
    for (const auto m : midi)
    {
        // Everything is sent at the very start of the block, so a receiver handles the release
        // before any later event.
        EXPECT_EQ (m.samplePosition, 0);
        const auto msg = m.getMessage();
        sustainOffs += msg.isSustainPedalOff() ? 1 : 0;
        allNotesOffs += msg.isAllNotesOff() ? 1 : 0;
    }
    EXPECT_EQ (sustainOffs, 16);
    EXPECT_EQ (allNotesOffs, 16);
    EXPECT_TRUE (processor.getSoundingNotes().empty());
    EXPECT_TRUE (processor.getPressedNotes().empty());
    // The block consumes the request; if the flag stayed set, each following block would release
    // its notes again.
    EXPECT_FALSE (processor.releaseAllNotesRequest.load());
}

TEST_F (ProcessorBlockTest, PanicBlockKeepsNotesItStartsItself)
{
    play ({ Message::noteOn (1, 60, (juce::uint8) 90) });
    processor.releaseAllNotesRequest = true;
    // The request and the new note meet in one block. The release has to come first: 60 goes and
    // 67 stays, whereas the opposite order would leave nothing sounding.
    auto midi = midiOf ({ Message::noteOn (1, 67, (juce::uint8) 90) });
    runBlock (midi);
    EXPECT_EQ (processor.getSoundingNotes(), ascending ({ 67 }));
}

TEST_F (ProcessorBlockTest, SustainPedalKeepsReleasedNotesSoundingOnlyWhenEnabled)
{
    // With sustain disabled the released 67 stops at once, leaving 60 and 64; with it enabled 67
    // stays until the pedal rises.
    struct Case { bool enabled; std::vector<int> soundingUnderPedal; };

    for (const auto& c : { Case { false, { 60, 64 } }, Case { true, { 60, 64, 67 } } })
    {
        SCOPED_TRACE (c.enabled);
        processor.sustainEnabled = c.enabled;
        // The first pass ends with 60 and 64 still held, so a panic block clears them before the
        // second pass plays the same notes.
        processor.releaseAllNotesRequest = true;
        runBlock();

        play ({ Message::noteOn (1, 60, (juce::uint8) 80), Message::noteOn (1, 64, (juce::uint8) 80),
                Message::noteOn (1, 67, (juce::uint8) 80), Message::controllerEvent (1, 64, 100) });
        play ({ Message::noteOff (1, 67) });

        EXPECT_EQ (processor.getPressedNotes(), ascending ({ 60, 64 }));
        EXPECT_EQ (processor.getSoundingNotes(), c.soundingUnderPedal);
        // The on-screen state is brought up to date by this call, so it must come before each read
        // of keyboardState. The mask 0xffff covers all 16 channels.
        processor.keyboardBridge.syncKeyboardState();
        EXPECT_EQ (processor.keyboardState.isNoteOnForChannels (0xffff, 67), c.enabled);

        // A pedal value below 64 means up, so 10 releases 67 while the keys still held, 60 and 64,
        // go on sounding.
        play ({ Message::controllerEvent (1, 64, 10) });
        EXPECT_EQ (processor.getSoundingNotes(), ascending ({ 60, 64 }));
        processor.keyboardBridge.syncKeyboardState();
        EXPECT_FALSE (processor.keyboardState.isNoteOnForChannels (0xffff, 67));
    }
}

TEST_F (ProcessorBlockTest, NoteReplayedUnderThePedalIsPressedAgain)
{
    processor.sustainEnabled = true;
    play ({ Message::noteOn (1, 62, (juce::uint8) 80), Message::controllerEvent (1, 64, 127) });
    play ({ Message::noteOff (1, 62) });
    EXPECT_TRUE (processor.getPressedNotes().empty());
    // The note was still sounding under the pedal when struck again, so a note-on must restore the
    // pressed state even for a note that never stopped.
    play ({ Message::noteOn (1, 62, (juce::uint8) 80) });
    EXPECT_EQ (processor.getPressedNotes(), ascending ({ 62 }));
}

TEST_F (ProcessorBlockTest, VelocitiesFollowTheLatestNoteOnAndDefaultOutsideTheRange)
{
    // A valid note that has not been played reads 0, while numbers outside 0 to 127 read 100, so
    // callers get a usable value without checking the range.
    EXPECT_EQ (processor.getNoteVelocity (60), 0);
    EXPECT_EQ (processor.getNoteVelocity (-1), 100);
    EXPECT_EQ (processor.getNoteVelocity (128), 100);

    play ({ Message::noteOn (1, 60, (juce::uint8) 33) });
    EXPECT_EQ (processor.getNoteVelocity (60), 33);
    play ({ Message::noteOn (3, 60, (juce::uint8) 120) });
    EXPECT_EQ (processor.getNoteVelocity (60), 120);
    // A release velocity, here 5, must not overwrite the strike velocity of 120.
    play ({ Message::noteOff (3, 60, (juce::uint8) 5) });
    EXPECT_EQ (processor.getNoteVelocity (60), 120);
}

TEST_F (ProcessorBlockTest, NoteCounterCountsIncomingNoteOnsOnly)
{
    const auto before = processor.noteOnCount.load();
    // By MIDI convention a note-on with velocity 0 is a note-off, so only the first of these three
    // messages counts.
    play ({ Message::noteOn (1, 60, (juce::uint8) 90), Message::noteOn (1, 61, (juce::uint8) 0),
            Message::noteOff (1, 60) });
    EXPECT_EQ (processor.noteOnCount.load() - before, 1);
}

TEST_F (ProcessorBlockTest, PitchBendAndModWheelArePublishedAndResetByResetAllControllers)
{
    // The wheel's 14-bit value is published relative to its centre: 16383 - 8192 = 8191, and 0
    // means at rest.
    play ({ Message::pitchWheel (1, 16383), Message::controllerEvent (1, 1, 99) });
    EXPECT_EQ (processor.pitchBend.load(), 8191);
    EXPECT_EQ (processor.modWheel.load(), 99);

    // Controller 121 is Reset All Controllers, which returns both published values to rest.
    play ({ Message::controllerEvent (1, 121, 0) });
    EXPECT_EQ (processor.pitchBend.load(), 0);
    EXPECT_EQ (processor.modWheel.load(), 0);
}

TEST_F (ProcessorBlockTest, NoteNumbersAbove127AreIgnored)
{
    // A malformed note-on whose data byte has the top bit set must not index any note table.
    juce::MidiBuffer midi;
    // A note-on for channel 1 with note byte 0xc8, which is 200, and velocity 100. The raw bytes
    // are added directly because the malformed note is the point of the test.
    const juce::uint8 bad[] = { 0x90, 0xc8, 0x64 };
    midi.addEvent (bad, 3, 0);
    runBlock (midi);
    EXPECT_TRUE (processor.getSoundingNotes().empty());
}

TEST_F (ProcessorBlockTest, KeyboardClicksArePlayedAndShown)
{
    // Stands in for a mouse click on the on-screen keyboard. The next block picks it up and sounds
    // it, hence the non-zero peak in that same block.
    processor.keyboardState.noteOn (1, 65, 0.8f);
    auto out = runBlock();
    EXPECT_EQ (processor.getPressedNotes(), ascending ({ 65 }));
    EXPECT_GT (peakOf (out), 0.0f);

    processor.keyboardState.noteOff (1, 65, 0.0f);
    runBlock();
    EXPECT_TRUE (processor.getPressedNotes().empty());
}

TEST_F (ProcessorBlockTest, IncomingNotesAppearOnTheKeyboard)
{
    // Channel 5 shows that the keyboard keeps the channel of the incoming note instead of folding
    // everything onto channel 1.
    play ({ Message::noteOn (5, 48, (juce::uint8) 90) });
    processor.keyboardBridge.syncKeyboardState();
    EXPECT_TRUE (processor.keyboardState.isNoteOn (5, 48));

    play ({ Message::noteOff (5, 48) });
    processor.keyboardBridge.syncKeyboardState();
    EXPECT_FALSE (processor.keyboardState.isNoteOn (5, 48));
}

TEST_F (ProcessorBlockTest, RenderedChordIsAudibleAtItsNotesPitches)
{
    const auto out = render (midiOf ({ Message::noteOn (1, 60, (juce::uint8) 100), Message::noteOn (1, 64, (juce::uint8) 100),
                                       Message::noteOn (1, 67, (juce::uint8) 100) }),
                             57344);

    // After the modulation envelope has settled, 0.75 s in.
    const auto* window = out.data() + 36000;
    // The window ends at 36000 + 16384 = 52384, inside the 57344 rendered samples. Change the
    // start, length and render size together so that it never reads past the end.
    const int length = 16384;
    float peak = 0.0f;
    for (int i = 0; i < length; ++i)
        peak = juce::jmax (peak, std::abs (window[i]));
    EXPECT_GT (peak, 0.05f);

    for (const auto note : { 60, 64, 67 })
    {
        SCOPED_TRACE (note);
        EXPECT_TRUE (hasToneAt (window, length, midiNoteFrequency (note), sampleRate));
    }
    // Note 62 lies between two chord notes and was not played, so this shows that the tone check
    // can also say no.
    EXPECT_FALSE (hasToneAt (window, length, midiNoteFrequency (62), sampleRate));
}

TEST_F (ProcessorBlockTest, OutputIsSilentWhenTheSourceIsNotTheSynthesiser)
{
    for (const auto source : { 1, 2, 7 })
    {
        SCOPED_TRACE (source);
        processor.soundSource = source;
        // Clears whatever the previous source left sounding, so a leftover tail cannot be mistaken
        // for output of this source.
        processor.releaseAllNotesRequest = true;
        runBlock();

        auto midi = midiOf ({ Message::noteOn (1, 60, (juce::uint8) 100) });
        auto out = runBlock (midi);
        EXPECT_EQ (peakOf (out), 0.0f);
        // Notes are tracked even though no sound is made: the source choice mutes the synthesiser
        // without hiding what is played.
        EXPECT_EQ (processor.getPressedNotes(), ascending ({ 60 }));
        play ({ Message::noteOff (1, 60) });
    }
}

TEST_F (ProcessorBlockTest, InputPassesToOutputOnlyWhenAsked)
{
    // With this source the synthesiser is silent, so the output can only hold the passed input.
    processor.soundSource = 2;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (const auto pass : { false, true })
    {
        SCOPED_TRACE (pass);
        processor.passInputToOutput = pass;
        // The block is processed in place, so the input must be written again for each pass.
        // Opposite signs on the two channels would expose a swap or a mix to mono.
        for (int i = 0; i < blockSize; ++i)
        {
            buffer.setSample (0, i, 0.25f);
            buffer.setSample (1, i, -0.25f);
        }
        processor.processBlock (buffer, midi);
        EXPECT_FLOAT_EQ (buffer.getSample (0, 100), pass ? 0.25f : 0.0f);
        EXPECT_FLOAT_EQ (buffer.getSample (1, 100), pass ? -0.25f : 0.0f);
    }
}

TEST_F (ProcessorBlockTest, PrepareRequestsAPanic)
{
    play ({ Message::noteOn (1, 60, (juce::uint8) 100) });
    processor.prepareToPlay (sampleRate, blockSize);
    // Preparing only raises the flag; the held note is released by the next block, which is why
    // one is run before checking the sounding notes.
    EXPECT_TRUE (processor.releaseAllNotesRequest.load());
    runBlock();
    EXPECT_TRUE (processor.getSoundingNotes().empty());
}

TEST (ProcessorServicesTest, WidgetDefaultsKeepOneChildPerType)
{
    TempFolder folder;
    TonefoldProcessor processor (folder.get());
    EXPECT_EQ (processor.widgetDefaults, nullptr);

    juce::XmlElement first ("Settings");
    first.setAttribute ("colour", "red");
    juce::XmlElement second ("Other");
    second.setAttribute ("colour", "blue");

    // The stored child is named after the type id, not after the tag of the element passed in.
    // Storing keyboard a second time drops the old child and appends the new one, so the order
    // goes from keyboard, chordName to chordName, keyboard.
    processor.setWidgetDefaults ("keyboard", first);
    processor.setWidgetDefaults ("chordName", first);
    processor.setWidgetDefaults ("keyboard", second);

    ASSERT_NE (processor.widgetDefaults, nullptr);
    EXPECT_EQ (processor.widgetDefaults->getTagName(), "WidgetDefaults");
    EXPECT_EQ (processor.widgetDefaults->getNumChildElements(), 2);
    int keyboards = 0;
    for (auto* child : processor.widgetDefaults->getChildWithTagNameIterator ("keyboard"))
    {
        ++keyboards;
        EXPECT_EQ (child->getStringAttribute ("colour"), "blue");
    }
    EXPECT_EQ (keyboards, 1);
    EXPECT_EQ (processor.widgetDefaults->getChildElement (1)->getTagName(), "keyboard");

    // Type ids compare ignoring case.
    processor.setWidgetDefaults ("ChordName", second);
    // The differently cased id replaces the existing child, so the count stays 2. The new child
    // moves to the end and takes the new spelling.
    ASSERT_EQ (processor.widgetDefaults->getNumChildElements(), 2);
    EXPECT_EQ (processor.widgetDefaults->getChildElement (0)->getTagName(), "keyboard");
    EXPECT_EQ (processor.widgetDefaults->getChildElement (1)->getTagName(), "ChordName");
}

TEST (ProcessorServicesTest, InternalInstrumentChoiceIsStored)
{
    TempFolder folder;
    TonefoldProcessor processor (folder.get());
    processor.setInternalInstrument ("synth");
    EXPECT_EQ (processor.internalInstrument.get(), "synth");
}

TEST (ProcessorServicesTest, DestructionClearsTheAliveFlag)
{
    TempFolder folder;
    // A shared owner held outside the inner scope keeps the flag readable after the processor is
    // gone, as a late callback would need.
    std::shared_ptr<std::atomic<bool>> alive;
    {
        TonefoldProcessor processor (folder.get());
        alive = processor.aliveFlag;
        EXPECT_TRUE (alive->load());
    }
    EXPECT_FALSE (alive->load());
}

TEST (ProcessorServicesTest, CreatesAnEditorForItself)
{
    TempFolder folder;
    TonefoldProcessor processor (folder.get());
    // The caller owns the editor. Declared after the processor, it is destroyed first, as JUCE
    // requires.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getAudioProcessor(), &processor);
}

TEST_F (ProcessorBlockTest, NoteStartedInThePanicBlockIsHeard)
{
    play ({ Message::noteOn (1, 60, (juce::uint8) 100) });
    processor.releaseAllNotesRequest = true;
    auto midi = midiOf ({ Message::noteOn (1, 69, (juce::uint8) 100) });
    runBlock (midi);

    const auto out = render ({}, 48000);
    // Listening from sample 31000, about 0.65 s in, gives the released note 60 time to fade. The
    // window ends at 47384, within the 48000 rendered.
    EXPECT_TRUE (hasToneAt (out.data() + 31000, 16384, midiNoteFrequency (69), sampleRate));
    EXPECT_FALSE (hasToneAt (out.data() + 31000, 16384, midiNoteFrequency (60), sampleRate));
}

TEST_F (ProcessorBlockTest, SilencedInputIsSeenButNotPlayed)
{
    // The message waits until the next block, which tracks it like any other note: pressed,
    // sounding, velocity and keyboard all show it, and only the audio leaves it out.
    processor.silentInputs.handleIncomingMidiMessage (nullptr, Message::noteOn (1, 72, (juce::uint8) 110));
    auto out = runBlock();

    EXPECT_EQ (processor.getPressedNotes(), ascending ({ 72 }));
    EXPECT_EQ (processor.getSoundingNotes(), ascending ({ 72 }));
    EXPECT_EQ (processor.getNoteVelocity (72), 110);
    processor.keyboardBridge.syncKeyboardState();
    EXPECT_TRUE (processor.keyboardState.isNoteOn (1, 72));
    EXPECT_EQ (peakOf (out), 0.0f);

    // Further blocks are checked so that a sound starting late would be caught as well.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (peakOf (runBlock()), 0.0f);
}

TEST_F (ProcessorBlockTest, SilencedInputDoesNotMuteTheSameNotePlayedForReal)
{
    processor.silentInputs.handleIncomingMidiMessage (nullptr, Message::noteOn (1, 69, (juce::uint8) 100));
    // The silenced 69 and the audible 64 start in the same block. Only 64 may be heard, so
    // silencing applies to single notes and not to the whole block.
    auto midi = midiOf ({ Message::noteOn (1, 64, (juce::uint8) 100) });
    runBlock (midi);
    const auto out = render ({}, 48000);
    EXPECT_TRUE (hasToneAt (out.data() + 31000, 16384, midiNoteFrequency (64), sampleRate));
    EXPECT_FALSE (hasToneAt (out.data() + 31000, 16384, midiNoteFrequency (69), sampleRate));
}

TEST (ProcessorCaptureDelayTest, DelayIsSyncPlusOneBlockPlusLatencyWithinTheLine)
{
    struct Case { int syncMs; int block; double rate; double extra; int length; int expected; };
    // The result is syncMs * rate / 1000 + block + extra * rate, rounded and then limited; extra
    // is in seconds, length in samples. For 10 ms at 48 kHz that is 480 + 512 = 992. The upper
    // limit for a 32768 line is 32768 - 1 - 512 - 4 = 32251, and where that limit is negative, as
    // with a length of 100, the delay is 0.
    const Case cases[] = {
        { 0, 512, 48000.0, 0.0, 32768, 512 },
        { 10, 512, 48000.0, 0.0, 32768, 992 },
        { 0, 512, 48000.0, 0.02, 32768, 1472 },
        { 0, 256, 44100.0, 0.0105, 32768, 719 },      // 256 + 463.05
        { -50, 512, 48000.0, 0.0, 32768, 0 },          // never below zero
        { 1000, 512, 48000.0, 0.0, 32768, 32251 },     // at most length - 1 - block - 4
        { 0, 512, 0.0, 0.0, 32768, 512 },              // an unknown rate counts as 48 kHz
        { 0, 100, 1000.0, 0.0005, 4096, 100 },          // 100.5 rounds to even
        { 0, 101, 1000.0, 0.0005, 4096, 102 },          // 101.5 rounds to even
        { 0, 512, 48000.0, 0.0, 100, 0 },              // a line too short for a block holds nothing
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.syncMs) + " ms, block " + juce::String (c.block) + ", " + juce::String (c.rate) + " Hz");
        EXPECT_EQ (TonefoldProcessor::computeCaptureDelay (c.syncMs, c.block, c.rate, c.extra, c.length), c.expected);
    }
}

TEST (ProcessorCaptureDelayTest, OwnSoundReachesTheAnalysisTapDelayedOnlyWhileACaptureSourceIsOn)
{
    constexpr auto blockSize = ProcessorHarness::blockSize;

    struct Case { bool captureSource; int syncMs; int expectedDelay; };
    // At 48 kHz a sync of 40 ms adds 40 * 48 = 1920 samples to the one-block delay. Without a
    // capture source there is no delay at all.
    for (const auto& c : { Case { false, 0, 0 }, Case { true, 0, blockSize }, Case { true, 40, blockSize + 1920 } })
    {
        SCOPED_TRACE (juce::String (c.captureSource ? "capture" : "none") + " " + juce::String (c.syncMs));
        // A new harness per case starts with an empty delay line, so no sound from an earlier case
        // can arrive first.
        ProcessorHarness harness;
        auto& processor = harness.processor;
        EXPECT_EQ (processor.getDelayLineLength(), 32768);

        processor.sourceBus.setEnabled (SourceBus::desktopSlot, c.captureSource);
        processor.captureSyncMs = c.syncMs;

        auto midi = midiOf ({ Message::noteOn (1, 69, (juce::uint8) 127) });
        const auto out = harness.runBlock (midi);
        for (int i = 0; i < 7; ++i)
            harness.runBlock();

        // -1 marks that no capture delay was applied, as distinct from a computed delay of 0.
        EXPECT_EQ (processor.getLastCaptureDelay(), c.expectedDelay == 0 ? -1 : c.expectedDelay);

        // The note started at the first sample of the last eight blocks; the synthesiser's first
        // sample is 0 (every phase starts at 0), so sound shows one sample later.
        std::vector<float> left (8 * blockSize), right (8 * blockSize);
        // Eight blocks have run in total, so index 0 is the first sample of the block holding the
        // note-on, and an index is directly the time since then.
        ASSERT_TRUE (processor.analysisTap.readLatest (left.data(), right.data(), 8 * blockSize));

        int firstSound = -1;
        for (int i = 0; i < (int) left.size() && firstSound < 0; ++i)
            if (std::abs (left[(size_t) i]) > 0.0f)
                firstSound = i;

        EXPECT_EQ (firstSound, c.expectedDelay + 1);
        // Sample 10 of the direct output reappears exactly delay samples later at the same level,
        // so the tap gets the same signal and not merely some sound.
        EXPECT_FLOAT_EQ (left[(size_t) c.expectedDelay + 10], out.getSample (0, 10));
    }
}

TEST_F (ProcessorBlockTest, MetronomeIsHeardWhenAudibleAndRecordedOnlyInCapture)
{
    // This source mutes the synthesiser, so any sound measured here comes from the metronome.
    processor.soundSource = 2;
    processor.metronome.setRunning (true);

    struct Case { bool audible; bool inCapture; };
    for (const auto& c : { Case { true, false }, Case { false, true }, Case { false, false } })
    {
        SCOPED_TRACE (juce::String ((int) c.audible) + juce::String ((int) c.inCapture));
        processor.metronome.audible = c.audible;
        processor.metronome.inCapture = c.inCapture;
        // Stopping and starting again begins the metronome afresh in each pass, since only a
        // single block is measured.
        processor.metronome.setRunning (false);
        processor.metronome.setRunning (true);

        const auto out = runBlock();
        std::vector<float> left (blockSize), right (blockSize);
        // No capture source is on, so the tap is not delayed and its latest block is the one just
        // run.
        processor.analysisTap.readLatest (left.data(), right.data(), blockSize);
        float tapPeak = 0.0f;
        for (auto v : left)
            tapPeak = juce::jmax (tapPeak, std::abs (v));

        EXPECT_EQ (peakOf (out) > 0.0f, c.audible);
        EXPECT_EQ (tapPeak > 0.0f, c.inCapture);
    }
}

TEST_F (ProcessorBlockTest, ClipRingHoldsTheRecordTracks)
{
    EXPECT_EQ (processor.clipRing.getNumChannels(), 2);
    // 4194304 is 2 to the power 22, which holds about 87 seconds at 48 kHz.
    EXPECT_EQ (processor.clipRing.getCapacity(), 4194304);
    EXPECT_EQ (processor.videoRing.getNumChannels(), 8);

    auto midi = midiOf ({ Message::noteOn (1, 60, (juce::uint8) 100) });
    const auto out = runBlock (midi);
    std::vector<float> left (blockSize), right (blockSize);
    float* dest[] = { left.data(), right.data() };
    // Returns the number of samples read, so anything short of a full block stops the test before
    // the comparison.
    ASSERT_EQ (processor.clipRing.readLatest (dest, 2, blockSize), blockSize);

    // ASSERT ends the test at the first differing sample instead of reporting a failure for each
    // one.
    for (int i = 0; i < blockSize; ++i)
        ASSERT_FLOAT_EQ (left[(size_t) i], out.getSample (0, i));
}
