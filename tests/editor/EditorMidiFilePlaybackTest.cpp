#include "editor/EditorHarness.h"

#include "support/RepaintCounter.h"
#include "support/SmallMidiFile.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** An editor whose processor runs blocks when the test says, as the device would. */
struct PlaybackRig
{
    PlaybackRig()
    {
        harness.skipFactoryLayouts();
        harness.openEditor();
        processor().prepareToPlay (sampleRate, blockSize);
        processor().player.leadInSeconds = 0.0;
        runBlocks (1);   // the release that follows every start
    }

    ~PlaybackRig()   { processor().releaseResources(); }

    TonefoldProcessor& processor()   { return *harness.processor; }
    TonefoldEditor& editor()         { return *harness.editor; }

    void runBlocks (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            processor().processBlock (buffer, midi);
        }
    }

    /** Blocks until the condition holds, at most the given file seconds' worth. */
    bool runBlocksUntil (const std::function<bool()>& condition, double seconds)
    {
        for (auto left = (int) (seconds * sampleRate / blockSize); left > 0; --left)
        {
            if (condition())
                return true;

            runBlocks (1);
        }

        return condition();
    }

    bool noteShows (int note) const
    {
        const auto word = harness.processor->soundingMask[(size_t) (note >> 6)].load();
        return ((word >> (note & 63)) & 1u) != 0;
    }

    juce::File midiFile (const juce::String& name, int quarterNotes)
    {
        return writeHeldNoteMidiFile (harness.folder.get().getChildFile (name), quarterNotes);
    }

    void pressSpace()   { editor().keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)); }

    EditorHarness harness;
};
} // namespace

TEST (EditorMidiFilePlaybackTest, AnotherFileShowsItsLengthAtOnce)
{
    PlaybackRig rig;
    rig.editor().loadMidiFile (rig.midiFile ("Short.mid", 2));   // 0:01
    auto* bar = rig.editor().statusBar.getTransportBar();
    ASSERT_NE (bar, nullptr);
    bar->setSize (bar->naturalWidth (30), 30);
    auto& counter = RepaintCounter::installOn (*bar);
    bar->timerCallback();
    counter.take();

    // Both files stand at 0:00; the new one is 1:04 long, and the bar says so with its next poll.
    rig.editor().loadMidiFile (rig.midiFile ("Long.mid", 128));
    // 64 s of note, and the quarter second a file is given to ring out after its last event.
    ASSERT_DOUBLE_EQ (rig.processor().player.lengthSeconds.load(), 64.25);
    bar->timerCallback();
    EXPECT_GT (counter.take(), 0);
    bar->timerCallback();
    EXPECT_EQ (counter.take(), 0);
}

TEST (EditorMidiFilePlaybackTest, PlayAtTheEndOfAFilePlaysItAgainFromTheBeginning)
{
    PlaybackRig rig;
    rig.editor().loadMidiFile (rig.midiFile ("Tune.mid", 2));
    auto& player = rig.processor().player;

    rig.pressSpace();
    ASSERT_TRUE (rig.runBlocksUntil ([&] { return ! player.playing.load(); }, 3.0));
    ASSERT_DOUBLE_EQ (player.getPosition(), player.lengthSeconds.load());
    EXPECT_FALSE (rig.noteShows (60));

    // Space again: the file starts over and its first note sounds.
    rig.pressSpace();
    rig.runBlocks (2);
    EXPECT_TRUE (player.playing.load());
    EXPECT_LT (player.getPosition(), 0.1);
    EXPECT_TRUE (rig.noteShows (60));
}

TEST (EditorMidiFilePlaybackTest, APausedFilesNotesGoDarkAndComeBackWithPlay)
{
    PlaybackRig rig;
    rig.editor().loadMidiFile (rig.midiFile ("Tune.mid", 8));   // middle C held for 4 s
    auto& player = rig.processor().player;

    rig.pressSpace();
    ASSERT_TRUE (rig.runBlocksUntil ([&] { return player.getPosition() > 1.0; }, 2.0));
    ASSERT_TRUE (rig.noteShows (60));

    rig.pressSpace();
    rig.runBlocks (2);
    EXPECT_FALSE (player.playing.load());
    EXPECT_FALSE (rig.noteShows (60));

    // It stays dark while paused, and the note sounds again where playing goes on.
    rig.runBlocks (100);
    EXPECT_FALSE (rig.noteShows (60));
    rig.pressSpace();
    rig.runBlocks (2);
    EXPECT_TRUE (rig.noteShows (60));
}
