/*
 * Paints piano rolls and their settings panels in the dark and the light theme and saves the
 * results as PNG files to be looked at; the assertions only stop a test whose setup failed. Trails
 * come from chord snapshots sent to a roll while a clock variable is moved on by hand between
 * them, so no real time passes. Falling notes come from a small MIDI file written to a temporary
 * folder, loaded into a player whose position is then set directly. The theme is shared by the
 * whole process, so it is applied before anything is built and painted, and each test ends by
 * putting back the dark one.
 */
#include "widgets/music/PianoRollWidget.h"

#include "canvas/SettingsStack.h"
#include "canvas/WidgetCanvas.h"
#include "canvas/WidgetFrame.h"
#include "instruments/LoadedMidiFile.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/TonefoldLookAndFeel.h"
#include "ui/WidgetPaintStyle.h"
#include "widgets/music/KeyboardWidget.h"

#include "support/Gallery.h"
#include "support/TempFolder.h"
#include "PianoRollFixtures.h"

#include <gtest/gtest.h>

using tonefold::test::FakeCanvasHost;

namespace
{
    const char* themeName (int mode)   { return mode == 0 ? "dark" : "light"; }

    juce::Image stack (std::vector<juce::Component*> parts, int width)
    {
        return tonefold::test::stackedComponentsImage (parts, width, ThemePalette::canvasBackground);
    }

    /** A roll in a frame, on its own player and clock. */
    struct FramedRoll
    {
        FramedRoll (int width, int height)
        {
            // The clock captures this, so the object must stay where it was built.
            auto owned = std::make_unique<PianoRollWidget> (&player, [this] { return seconds; });
            // The plain pointer is taken before the move, which leaves owned empty.
            roll = owned.get();
            frame = std::make_unique<WidgetFrame> (std::move (owned), "pianoRoll", "Piano Roll", 12, 3);
            frame->setBounds (0, 0, width, height);
        }

        void sound (std::vector<int> notes)   { roll->chordChanged (buildChordSnapshot (notes, notes, 0)); }

        double seconds = 50.0;
        MidiFilePlayer player;
        // Declared after seconds and player so that it is destroyed before them: the roll handed
        // to it points at both.
        std::unique_ptr<WidgetFrame> frame;
        PianoRollWidget* roll = nullptr;
    };

    /** A short generated piece: a walking bass, chords on the beat and a melody, three tracks,
        eight seconds at 120 BPM. */
    juce::File writeSmallFile (const juce::File& folder)
    {
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);

        const auto note = [] (juce::MidiMessageSequence& track, int channel, int pitch, double beat, double beats)
        {
            // Times are in ticks, 480 to a beat: a note at beat 1 lasting 0.9 runs from 480 to
            // 912, leaving a gap of 48 before beat 2.
            track.addEvent (juce::MidiMessage::noteOn (channel, pitch, (juce::uint8) 100), beat * 480.0);
            track.addEvent (juce::MidiMessage::noteOff (channel, pitch), (beat + beats) * 480.0);
        };

        juce::MidiMessageSequence tempo, bass, chords, melody;
        // 500000 microseconds a beat is half a second, so the last notes, ending at beat 15.9,
        // stop at 7.95 seconds.
        tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);

        const int roots[] { 36, 41, 43, 36 };
        const int melodyNotes[] { 72, 74, 76, 79, 77, 76, 74, 72, 71, 72, 74, 76, 72, 67, 69, 72 };

        for (auto bar = 0; bar < 4; ++bar)
        {
            const auto root = roots[bar];

            // Root and fifth take turns: 36, 43, 36, 43 in the first bar.
            for (auto beat = 0; beat < 4; ++beat)
                note (bass, 1, root + (beat % 2 == 0 ? 0 : 7), bar * 4 + beat, 0.9);

            // A major triad an octave above the bass root: 53, 57 and 60 over 41.
            for (const auto interval : { 12, 16, 19 })
                note (chords, 2, root + interval, bar * 4, 3.8);

            for (auto i = 0; i < 4; ++i)
                note (melody, 3, melodyNotes[bar * 4 + i], bar * 4 + i, i == 3 ? 0.9 : 0.45);
        }

        for (auto* track : { &tempo, &bass, &chords, &melody })
        {
            // Note-ons are linked to their note-offs first, because addTrack stores a copy of the
            // sequence.
            track->updateMatchedPairs();
            file.addTrack (*track);
        }

        const auto target = folder.getChildFile ("small.mid");
        juce::FileOutputStream out (target);
        // An output stream on an existing file starts at its end. The same name is written several
        // times in one folder, so the old content is cut off first.
        out.setPosition (0);
        out.truncate();
        file.writeTo (out);
        return target;
    }
}

TEST (PianoRollWidgetGalleryTest, TrailFallingNotesAndAttachedRoll)
{
    loadEmbeddedFonts();
    tonefold::test::TempFolder folder;
    auto result = MidiFilePlayer::loadFile (writeSmallFile (folder.get()).getFullPathName());
    ASSERT_NE (result.file, nullptr) << result.error;

    for (const auto mode : { 0, 1 })
    {
        applyThemeSolid (mode, juce::Colour (0xFF3FA7FFu));
        appGlowEnabled = true;
        appGlowAmount = 1.0f;

        // A chord held, one note let go, then the chord released and scrolling away.
        FramedRoll held (900, 220);
        held.roll->setColourMode (0);
        // Each call gives the full set of sounding notes, so a note missing from the next one is
        // released. At the picture, 2.4 seconds in, 48 has been held throughout, 64 ended 1.4
        // seconds ago and 71 is 0.8 seconds old.
        held.sound ({ 48, 60, 64, 67 });
        held.seconds += 1.0;
        held.sound ({ 48, 60, 67 });
        held.seconds += 0.6;
        held.sound ({ 48, 60, 67, 71 });
        held.seconds += 0.8;

        FramedRoll released (900, 220);
        released.roll->setRange (48, 84);
        // For a trail, direction 1 puts the now line at the bottom.
        released.roll->setTrailDirection (1);
        released.roll->setFade (true);
        released.roll->setColourMode (-1);
        // An empty set releases everything: at the picture the first chord ended 1.5 seconds ago
        // and the second 0.6.
        released.sound ({ 52, 55, 59, 62 });
        released.seconds += 0.7;
        released.sound ({});
        released.seconds += 0.4;
        released.sound ({ 57, 60, 64 });
        released.seconds += 0.5;
        released.sound ({});
        released.seconds += 0.6;

        // The file mid-play with loop on: its start follows its end.
        FramedRoll fall (900, 260);
        auto file = MidiFilePlayer::loadFile (writeSmallFile (folder.get()).getFullPathName());
        // The player takes the file over, so each roll loads its own. This has to come before the
        // position is set, which is worked out from the player's length.
        fall.player.setFile (std::move (file.file));
        fall.player.loop.store (true);
        fall.player.publishedPosition.store (fall.player.lengthSeconds.load() - 1.5);
        fall.roll->setRollMode (1);
        fall.roll->setColourMode (3);
        fall.roll->setRange (36, 84);

        FramedRoll rising (900, 200);
        rising.player.setFile (MidiFilePlayer::loadFile (writeSmallFile (folder.get()).getFullPathName()).file);
        rising.player.publishedPosition.store (2.2);
        rising.roll->setRollMode (1);
        // For falling notes, direction 1 puts the now line at the top, the reverse of the trail.
        rising.roll->setFallDirection (1);
        rising.roll->setColourMode (1);
        rising.roll->setRange (36, 84);
        rising.roll->setCorner (1.0f);

        FramedRoll noFile (900, 120);
        // With no file in the player, this mode paints its hint.
        noFile.roll->setRollMode (1);

        tonefold::test::saveGalleryPng (stack ({ held.frame.get(), released.frame.get(), fall.frame.get(), rising.frame.get(),
                                                 noFile.frame.get() }, 900),
                                        juce::String ("piano-roll-") + themeName (mode) + ".png");

        // A roll attached to a keyboard widget on one canvas, with fade and glow.
        juce::MidiKeyboardState state;
        // The player, the clock and the keyboard state are declared before the canvas because its
        // widgets refer to them until they are destroyed.
        MidiFilePlayer player;
        auto seconds = 10.0;
        WidgetCanvas canvas ([&] (const juce::String& type) -> std::unique_ptr<VizWidget>
        {
            if (type == "keyboard")
                return std::make_unique<KeyboardWidget> (state, [] (bool) {}, [] { return false; });

            if (type == "pianoRoll")
                return std::make_unique<PianoRollWidget> (&player, [&seconds] { return seconds; });

            return {};
        });
        canvas.setBounds (0, 0, 1000, 560);
        auto* keyboard = dynamic_cast<KeyboardWidget*> (canvas.addWidget ("keyboard", 1.0f, 5.0f, 8.0f, 2.0f, {}));
        auto* roll = dynamic_cast<PianoRollWidget*> (canvas.addWidget ("pianoRoll", 0.0f, 0.0f, 12.0f, 5.0f, {}));
        ASSERT_NE (keyboard, nullptr);
        ASSERT_NE (roll, nullptr);
        keyboard->setRange (48, 84);
        // The roll's colour mode is left alone; attached, it then takes its note colours from the
        // keyboard, so this sets both.
        keyboard->setKeyColour (0);
        keyboard->setShowNoteNames (false);
        roll->setAnchor (keyboard->uid);
        roll->setTrailDirection (1);
        roll->setFade (true);
        canvas.layoutChanged();

        const auto play = [&] (std::vector<int> notes)
        {
            // The keyboard state adds up events while a snapshot is a complete set, so all notes
            // are cleared first. A note in both chords is struck again in the state but simply
            // stays present for the roll.
            for (auto n = 0; n < 128; ++n)
                state.noteOff (1, n, 0.0f);

            for (auto n : notes)
                state.noteOn (1, n, 0.8f);

            const auto snapshot = buildChordSnapshot (notes, notes, 0);
            roll->chordChanged (snapshot);
            keyboard->chordChanged (snapshot);
        };

        play ({ 55, 59, 62 });
        seconds += 0.6;
        play ({});
        seconds += 0.3;
        // From this chord to the next, 57 and 69 end, 60 and 64 carry on, and 67 and 72 begin.
        play ({ 57, 60, 64, 69 });
        seconds += 0.5;
        play ({ 60, 64, 67, 72 });
        seconds += 0.9;
        keyboard->getKeyboard().refreshSnapshot();
        roll->tick();

        tonefold::test::saveGalleryPng (canvas.createComponentSnapshot (canvas.getLocalBounds(), true, 1.5f),
                                        juce::String ("piano-roll-attached-") + themeName (mode) + ".png");
    }

    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
}

TEST (PianoRollWidgetGalleryTest, SettingsPageInBothModes)
{
    loadEmbeddedFonts();

    for (const auto theme : { 0, 1 })
    {
        applyThemeSolid (theme, juce::Colour (0xFF3FA7FFu));
        TonefoldLookAndFeel laf;
        std::vector<std::unique_ptr<juce::Component>> pages;
        std::vector<juce::Component*> parts;
        juce::Component holder;
        holder.setLookAndFeel (&laf);

        FakeCanvasHost host;
        // The keyboards have a uid and a place but no widget: the panel can list them, while
        // looking up "b" gives null.
        host.keyboards = { { nullptr, "a", 0.0f, 0.0f }, { nullptr, "b", 0.0f, 4.0f } };
        tonefold::test::PianoRollRig live, falling;
        live.roll.host = &host;
        falling.roll.host = &host;
        falling.roll.setRollMode (1);
        falling.roll.setAnchor ("b");

        for (auto* roll : { &live.roll, &falling.roll })
        {
            auto page = roll->createSettingsPanel ([] {});
            holder.addAndMakeVisible (*page);
            page->setSize (320, page->getHeight());
            parts.push_back (page.get());
            pages.push_back (std::move (page));
        }

        // Each panel gets 320 pixels and a margin of 10 on either side, at one and a half times
        // the size: 2 * 340 * 3 / 2 = 1020 wide. Multiplying by 3 before halving matters, since 3
        // / 2 alone is 1 in whole numbers.
        juce::Image image (juce::Image::ARGB, 2 * (320 + 20) * 3 / 2,
                           (std::max (parts[0]->getHeight(), parts[1]->getHeight()) + 20) * 3 / 2, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (1.5f));
            g.fillAll (ThemePalette::panelBackground);

            for (size_t i = 0; i < parts.size(); ++i)
            {
                // Origins add up, so each panel's shift is undone before the next; the second
                // starts at 350.
                juce::Graphics::ScopedSaveState saved (g);
                g.setOrigin (10 + (int) i * 340, 10);
                parts[i]->paintEntireComponent (g, false);
            }
        }

        tonefold::test::saveGalleryPng (image, juce::String ("piano-roll-settings-") + themeName (theme) + ".png");

        // The pages belong to the vector, so the holder only detaches them.
        for (auto& page : pages)
            holder.removeChildComponent (page.get());

        holder.setLookAndFeel (nullptr);
        live.roll.host = nullptr;
        falling.roll.host = nullptr;
    }

    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
}
