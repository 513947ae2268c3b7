#pragma once

#include "canvas/CanvasHost.h"
#include "instruments/MidiFilePlayer.h"
#include "theory/ChordSnapshot.h"
#include "widgets/music/PianoRollWidget.h"

#include <memory>
#include <vector>

namespace tonefold::test
{
/** A piano roll on a real (idle) MIDI file player and a clock the test moves by hand. */
struct PianoRollRig
{
    PianoRollRig (int width = 610, int height = 300)
    {
        roll.setBounds (0, 0, width, height);
    }

    /** The player as the audio thread would leave it after a file of these notes was set. */
    void setSpans (std::vector<MidiFilePlayer::NoteSpan> spans, double lengthSeconds)
    {
        player.noteSpans = std::make_shared<const std::vector<MidiFilePlayer::NoteSpan>> (std::move (spans));
        player.loaded.store (true);
        player.lengthSeconds.store (lengthSeconds);
    }

    void setPosition (double position) { player.publishedPosition.store (position); }
    void jump()                         { player.jumpCount.fetch_add (1); }

    /** A chord snapshot of these sounding notes (ascending) with the given jump counter. */
    void sound (std::vector<int> notes, int jumpCount = 0)
    {
        roll.chordChanged (buildChordSnapshot (notes, notes, jumpCount));
    }

    double seconds = 100.0;
    MidiFilePlayer player;
    PianoRollWidget roll { &player, [this] { return seconds; } };
};

/** One emitted bar of the falling notes or the trail. */
struct Emitted
{
    int note = 0;
    float nearDistance = 0.0f, farDistance = 0.0f;
    bool active = false;
};

inline MidiFilePlayer::NoteSpan span (float start, float end, int note, int channel = 0, int track = 0)
{
    MidiFilePlayer::NoteSpan s;
    s.start = start;
    s.end = end;
    s.note = (juce::uint8) note;
    s.channel = (juce::uint8) channel;
    s.track = (juce::uint8) track;
    s.velocity = 100;
    return s;
}

/** A canvas as the roll sees it: a list of keyboard frames and a count of layout changes. */
class FakeCanvasHost final : public CanvasHost
{
public:
    std::vector<FrameRecord> listFramesOfType (const juce::String& typeId) override
    {
        return typeId == "keyboard" ? keyboards : std::vector<FrameRecord> {};
    }

    VizWidget* findWidgetByUid (const juce::String& uid) override
    {
        for (const auto& f : keyboards)
            if (uid.isNotEmpty() && f.uid == uid)
                return f.widget;

        return nullptr;
    }

    void layoutChanged() override   { ++layoutChanges; }

    std::vector<FrameRecord> keyboards;
    int layoutChanges = 0;
};
} // namespace tonefold::test
