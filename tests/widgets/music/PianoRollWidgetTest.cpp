/*
 * Checks the piano roll without a visible window: its saved settings, the live trail, the falling
 * view of a MIDI file, the lanes and the link to a keyboard widget. Time and player state are set
 * by hand, so each distance can be worked out exactly. In live mode chord snapshots feed the trail
 * and collectTrail() turns ages into pixel distances; in falling mode collectFalling() reads the
 * player's spans around a smoothed playhead. tick() prunes, notices changes and asks for repaints,
 * which a counter records. Attached tests use a real canvas, since the roll has to find the
 * keyboard there.
 */
#include "widgets/music/PianoRollWidget.h"

#include "canvas/WidgetCanvas.h"
#include "canvas/WidgetFrame.h"
#include "processor/TonefoldProcessor.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "widgets/WidgetFactory.h"
#include "widgets/music/KeyboardWidget.h"

#include "support/ProcessorHarness.h"
#include "support/RepaintCounter.h"
#include "PianoRollFixtures.h"

#include <gtest/gtest.h>

using tonefold::test::Emitted;
using tonefold::test::PianoRollRig;
using tonefold::test::RepaintCounter;
using tonefold::test::span;

namespace
{
    // Gathers what the roll would draw in falling mode, in the order in which it is emitted. Near
    // and far are pixel distances from the playhead edge, and active marks a note that is sounding
    // now.
    std::vector<Emitted> falling (PianoRollWidget& roll)
    {
        std::vector<Emitted> out;
        roll.collectFalling ([&out] (int note, float n, float f, bool a) { out.push_back ({ note, n, f, a }); });
        return out;
    }

    // Reduces the result to note numbers, so a test can compare which notes passed and in what
    // order, leaving the distances aside.
    std::vector<int> notesOf (const std::vector<Emitted>& emitted)
    {
        std::vector<int> notes;

        for (const auto& e : emitted)
            notes.push_back (e.note);

        return notes;
    }
}

//==============================================================================
TEST (PianoRollWidgetTest, DefaultsAndTheAttributesInOrder)
{
    PianoRollRig rig;
    juce::XmlElement e ("Widget");
    rig.roll.saveSettings (e);

    // Names and values are matched by index, and the position of each attribute is checked too. A
    // new setting has to be added to both lists at the place where saveSettings() writes it.
    const juce::StringArray names { "rollAnchor", "rollLow", "rollHigh", "rollDir", "rollMode", "rollFallDir", "rollSpeed",
                                    "rollFade", "rollColor", "rollBlackDark", "rollBorder", "rollCorner", "showBg", "showGuides" };
    const juce::StringArray values { "", "36", "96", "0", "0", "0", "3.0", "0", "-1", "1", "1", "0.35", "1", "1" };

    // Stops the test on a different count, so the loop below does not run past the attributes.
    ASSERT_EQ (e.getNumAttributes(), names.size());

    for (auto i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ (e.getAttributeName (i), names[i]);
        EXPECT_EQ (e.getAttributeValue (i), values[i]) << names[i];
    }

    EXPECT_TRUE (rig.roll.acceptsMidiInput());
    EXPECT_FALSE (rig.roll.wantsHeldChord());
    EXPECT_TRUE (rig.roll.supportsGlow());
    EXPECT_FALSE (rig.roll.supportsNoteNames());
}

TEST (PianoRollWidgetTest, AttributesRoundTripIntoAFreshWidget)
{
    PianoRollRig rig;
    // Each setter gets a value other than the default; otherwise an attribute that is not saved or
    // not loaded would go unnoticed after the round trip.
    rig.roll.setAnchor ("kb-7");
    rig.roll.setRange (48, 72);
    rig.roll.setTrailDirection (1);
    rig.roll.setRollMode (1);
    rig.roll.setFallDirection (1);
    rig.roll.setRollSpeed (4.5f);
    rig.roll.setFade (true);
    rig.roll.setColourMode (5);
    rig.roll.setBlackDarker (false);
    rig.roll.setBorder (false);
    rig.roll.setCorner (0.8f);
    rig.roll.setShowBackground (false);
    rig.roll.setShowGuides (false);

    juce::XmlElement saved ("Widget");
    rig.roll.saveSettings (saved);

    PianoRollRig fresh;
    fresh.roll.loadSettings (saved);
    juce::XmlElement again ("Widget");
    fresh.roll.saveSettings (again);
    // The false argument makes the order of the attributes count as well as their values.
    EXPECT_TRUE (saved.isEquivalentTo (&again, false)) << again.toString().toStdString();
    EXPECT_FALSE (fresh.roll.acceptsMidiInput());
    EXPECT_EQ (fresh.roll.getAnchorId(), "kb-7");

    // Saving as the type's default drops only the attachment.
    fresh.roll.stripInstanceSettings (again);
    EXPECT_FALSE (again.hasAttribute ("rollAnchor"));
    EXPECT_EQ (again.getNumAttributes(), saved.getNumAttributes() - 1);
}

TEST (PianoRollWidgetTest, LoadingClampsAndKeepsWhatIsAbsentOrNotANumber)
{
    struct Case
    {
        // The fields after the XML are the state expected after loading. Attributes missing from
        // the XML are expected to keep the default.
        const char* xml;
        int low, high, dir, mode, colour;
        float speed, corner;
    };

    // Low is limited to 126 and high is then raised to at least low + 1, so 100 with 90 becomes
    // 100..101, and 127 with the default high of 96 becomes 126..127. Colour is clamped to -1..7,
    // speed to at least 0.25 and corner to at most 1. Text counts as 0, so a high of "x" ends at
    // 36 + 1 = 37, whereas "nan" and "inf" leave the value alone.
    const Case cases[] {
        { "<Widget rollLow=\"100\" rollHigh=\"90\"/>", 100, 101, 0, 0, -1, 3.0f, 0.35f },
        { "<Widget rollLow=\"127\"/>", 126, 127, 0, 0, -1, 3.0f, 0.35f },
        { "<Widget rollLow=\"-5\" rollHigh=\"300\"/>", 0, 127, 0, 0, -1, 3.0f, 0.35f },
        { "<Widget rollDir=\"7\" rollMode=\"-3\" rollColor=\"12\"/>", 36, 96, 1, 0, 7, 3.0f, 0.35f },
        { "<Widget rollSpeed=\"0.1\" rollCorner=\"4\" rollColor=\"-9\"/>", 36, 96, 0, 0, -1, 0.25f, 1.0f },
        { "<Widget rollSpeed=\"nan\" rollCorner=\"inf\"/>", 36, 96, 0, 0, -1, 3.0f, 0.35f },
        { "<Widget rollSpeed=\"abc\" rollHigh=\"x\"/>", 36, 37, 0, 0, -1, 0.25f, 0.35f },   // text reads as 0
        { "<Widget/>", 36, 96, 0, 0, -1, 3.0f, 0.35f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        PianoRollRig rig;
        rig.roll.loadSettings (*juce::parseXML (juce::String (c.xml)));
        EXPECT_EQ (rig.roll.getLow(), c.low);
        EXPECT_EQ (rig.roll.getHigh(), c.high);
        EXPECT_EQ (rig.roll.getTrailDirection(), c.dir);
        EXPECT_EQ (rig.roll.getRollMode(), c.mode);
        EXPECT_EQ (rig.roll.getColourMode(), c.colour);
        EXPECT_FLOAT_EQ (rig.roll.getRollSpeed(), c.speed);
        EXPECT_FLOAT_EQ (rig.roll.getCorner(), c.corner);
    }
}

TEST (PianoRollWidgetTest, SpeedAndCornerThatAreNotFiniteKeepTheirValues)
{
    PianoRollRig rig;

    // Less-than and greater-than tests on NaN are false, so a plain clamp cannot be relied on to
    // stop it. The setters have to reject it and the infinities and keep the value they had.
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() })
    {
        rig.roll.setRollSpeed (bad);
        rig.roll.setCorner (bad);
        EXPECT_FLOAT_EQ (rig.roll.getRollSpeed(), 3.0f);
        EXPECT_FLOAT_EQ (rig.roll.getCorner(), 0.35f);
    }
}

//==============================================================================
TEST (PianoRollWidgetTest, TrailHoldsReleasesAndStrikesAgainAsANewEntry)
{
    PianoRollRig rig;
    // Each call passes the full set of sounding notes at the current clock, which starts at 100. A
    // note absent from the next call counts as released at that time.
    rig.sound ({ 60, 64 });
    rig.seconds = 101.0;
    rig.sound ({ 60 });
    rig.seconds = 101.5;
    rig.sound ({ 60, 64 });

    const auto& trail = rig.roll.getTrail();
    // Two strikes at 100.0 and one at 101.5 give three entries. The held 60 is in all three
    // snapshots but gets no second entry.
    ASSERT_EQ (trail.size(), 3u);

    EXPECT_EQ (trail[0].note, 60);
    EXPECT_TRUE (trail[0].held);
    EXPECT_DOUBLE_EQ (trail[0].startTime, 100.0);

    // The released 64 keeps scrolling; the new strike starts its own bar.
    EXPECT_EQ (trail[1].note, 64);
    EXPECT_FALSE (trail[1].held);
    EXPECT_DOUBLE_EQ (trail[1].endTime, 101.0);
    EXPECT_EQ (trail[2].note, 64);
    EXPECT_TRUE (trail[2].held);
    EXPECT_DOUBLE_EQ (trail[2].startTime, 101.5);

    // What the trail hands to the bar emitter at 300 px over 3 s: 100 px per second.
    rig.seconds = 102.0;
    std::vector<Emitted> out;
    // Near is the time since release and far the time since the strike, each times 100. At 102 the
    // first 64 was struck 2 s ago and released 1 s ago, giving 100..200; the second is 0.5 s old
    // and still held, giving 0..50.
    rig.roll.collectTrail ([&out] (int note, float n, float f, bool a) { out.push_back ({ note, n, f, a }); });
    ASSERT_EQ (out.size(), 3u);
    EXPECT_FLOAT_EQ (out[0].nearDistance, 0.0f);
    EXPECT_FLOAT_EQ (out[0].farDistance, 200.0f);
    EXPECT_FLOAT_EQ (out[1].nearDistance, 100.0f);
    EXPECT_FLOAT_EQ (out[1].farDistance, 200.0f);
    EXPECT_FALSE (out[1].active);
    EXPECT_FLOAT_EQ (out[2].farDistance, 50.0f);

    // Held for ten seconds: the bar is clamped 4 pixels beyond the far edge.
    rig.seconds = 110.0;
    // The callback appends, so the earlier bars have to go before out[0] can mean the new one.
    out.clear();
    rig.roll.collectTrail ([&out] (int note, float n, float f, bool a) { out.push_back ({ note, n, f, a }); });
    // Ten seconds would be 1000 px, but the limit is the height of 300 plus 4.
    EXPECT_FLOAT_EQ (out[0].farDistance, 304.0f);
}

TEST (PianoRollWidgetTest, APlayerJumpClearsTheTrailAndFallingModeKeepsNone)
{
    PianoRollRig rig;
    rig.sound ({ 48, 52, 55 });
    // Releasing 52 and 55 does not remove them; they stay as entries that scroll away.
    rig.sound ({ 48 });
    EXPECT_EQ (rig.roll.getTrail().size(), 3u);

    // The second argument is the player's jump counter. Its change from 0 to 1 drops the three old
    // entries before the new note is added.
    rig.sound ({ 60 }, 1);
    ASSERT_EQ (rig.roll.getTrail().size(), 1u);
    EXPECT_EQ (rig.roll.getTrail()[0].note, 60);

    // The same counter again changes nothing.
    rig.sound ({ 60, 62 }, 1);
    EXPECT_EQ (rig.roll.getTrail().size(), 2u);

    rig.roll.setRollMode (1);
    EXPECT_TRUE (rig.roll.getTrail().empty());
    rig.sound ({ 60 }, 1);
    EXPECT_TRUE (rig.roll.getTrail().empty());
}

TEST (PianoRollWidgetTest, ReleasedNotesArePrunedOnceTheyLeaveTheWindowAndRepaintsStop)
{
    PianoRollRig rig;
    auto& repaints = RepaintCounter::installOn (rig.roll);

    rig.sound ({ 60, 64, 67 });
    rig.seconds = 110.0;  // held for ten seconds
    rig.sound ({});
    // Reading the counter also resets it, so this discards the repaints caused by the chords and
    // the checks below start from zero.
    repaints.take();

    // Age counts from the release at 110, not from the strike at 100. At 113.0 the notes are
    // exactly as old as the 3 s window and are still kept.
    for (const auto t : { 111.0, 112.0, 113.0 })
    {
        rig.seconds = t;
        rig.roll.tick();
        EXPECT_EQ (rig.roll.getTrail().size(), 3u);
        EXPECT_GT (repaints.take(), 0) << t;
    }

    // Three seconds after the release the bars have left; one last repaint clears them.
    rig.seconds = 113.01;
    rig.roll.tick();
    EXPECT_TRUE (rig.roll.getTrail().empty());
    EXPECT_GT (repaints.take(), 0);

    // With an empty trail nothing moves, so idle ticks must not cost any drawing.
    for (auto i = 0; i < 3; ++i)
    {
        rig.seconds += 0.016;
        rig.roll.tick();
    }

    EXPECT_EQ (repaints.take(), 0);
}

TEST (PianoRollWidgetTest, TheTrailKeepsTheNewest512Notes)
{
    PianoRollRig rig;

    // Each call releases the previous note and strikes another, giving 600 entries within 0.6 s.
    // That is far less than the 3 s window, so it is the limit on the count that removes notes
    // here, not their age.
    for (auto i = 0; i < 600; ++i)
    {
        rig.seconds += 0.001;
        rig.sound ({ 20 + i % 100 });
    }

    rig.sound ({});
    const auto& trail = rig.roll.getTrail();
    ASSERT_EQ (trail.size(), (size_t) PianoRollWidget::maxTrailNotes);
    EXPECT_EQ (trail.back().note, 20 + 599 % 100);
    // 600 - 512 = 88 entries were dropped from the front, so the oldest one left is the strike
    // with index 88.
    EXPECT_EQ (trail.front().note, 20 + 88 % 100);
}

//==============================================================================
TEST (PianoRollWidgetTest, ThePlayheadExtrapolatesAtMostFiftyMillisecondsAhead)
{
    struct Step
    {
        // clock is the roll's own time, reported is the position the player last published, and
        // expected is the smoothed result, with positions in seconds of the file.
        double clock, reported, expected;
    };

    // The second pass at double tempo shows that elapsed clock time is scaled before it is added
    // to the position.
    for (const auto scale : { 1.0, 2.0 })
    {
        SCOPED_TRACE (scale);
        PianoRollRig rig;
        rig.player.tempoScale.store (scale);
        rig.player.playing.store (true);

        // The roll adds the clock time since the position last changed, at most 0.05 s, times the
        // tempo. At scale 2 the second step gives 10 + 0.02 * 2 = 10.04, and the third gives 10.1
        // even though 0.2 s have passed.
        const Step steps[] {
            { 100.0, 10.0, 10.0 },
            { 100.02, 10.0, 10.0 + 0.02 * scale },
            { 100.2, 10.0, 10.0 + 0.05 * scale },       // capped
            { 100.21, 10.1, 10.1 },                      // a new block re-anchors
            { 100.23, 10.1, 10.1 + 0.02 * scale },
        };

        for (const auto& s : steps)
        {
            rig.seconds = s.clock;
            rig.setPosition (s.reported);
            // The calls build on each other, because the roll remembers the last reported position
            // and when it saw it. The steps cannot be reordered.
            EXPECT_NEAR (rig.roll.smoothedPlayerPosition(), s.expected, 1.0e-9) << s.clock;
        }

        // Stopped, the reported position is shown as it is.
        rig.player.playing.store (false);
        rig.seconds = 101.0;
        EXPECT_DOUBLE_EQ (rig.roll.smoothedPlayerPosition(), 10.1);
    }
}

TEST (PianoRollWidgetTest, SmallBackwardStepsAreSuppressedAndAJumpIsTakenAtOnce)
{
    PianoRollRig rig;
    rig.player.playing.store (true);

    rig.setPosition (10.0);
    EXPECT_DOUBLE_EQ (rig.roll.smoothedPlayerPosition(), 10.0);
    // 40 ms after the anchor is still below the 50 ms cap, so the full 0.04 is added.
    rig.seconds = 100.04;
    EXPECT_NEAR (rig.roll.smoothedPlayerPosition(), 10.04, 1.0e-9);

    // The next block reports less than was already shown: the drawing holds still.
    rig.seconds = 100.045;
    rig.setPosition (10.03);
    // Without the hold, falling notes would jerk back by 0.01 s whenever a block reports slightly
    // less than the extrapolated position.
    EXPECT_NEAR (rig.roll.smoothedPlayerPosition(), 10.04, 1.0e-9);

    // A seek back counts as a jump and shows at once, however small.
    rig.seconds = 100.05;
    rig.setPosition (10.0);
    rig.jump();
    EXPECT_DOUBLE_EQ (rig.roll.smoothedPlayerPosition(), 10.0);

    // A large step back without a jump is not held either.
    rig.seconds = 100.06;
    rig.setPosition (5.0);
    EXPECT_DOUBLE_EQ (rig.roll.smoothedPlayerPosition(), 5.0);
}

//==============================================================================
TEST (PianoRollWidgetTest, FallingNotesCoverTheWindowAheadOfThePlayhead)
{
    PianoRollRig rig;  // 300 px high, 3 s: 100 px per second
    rig.roll.setRollMode (1);
    // The window is 10..13. 40 and 61 have ended and 63 and 64 start too late, which leaves 60 and
    // 62. 60 is sounding with 1 s to go, so it spans 0..100 px; 62 starts 2.5 s ahead at 250 px,
    // and its end at 400 px is cut to 304.
    rig.setSpans ({ span (0.0f, 1.0f, 40), span (9.0f, 11.0f, 60), span (9.5f, 9.9f, 61), span (12.5f, 14.0f, 62),
                    span (13.1f, 14.0f, 63), span (15.0f, 16.0f, 64) }, 20.0);
    rig.setPosition (10.0);

    auto out = falling (rig.roll);
    ASSERT_EQ (notesOf (out), (std::vector<int> { 60, 62 }));
    EXPECT_TRUE (out[0].active);
    EXPECT_FLOAT_EQ (out[0].nearDistance, 0.0f);
    EXPECT_NEAR (out[0].farDistance, 100.0f, 1.0e-3f);
    EXPECT_FALSE (out[1].active);
    EXPECT_NEAR (out[1].nearDistance, 250.0f, 1.0e-3f);
    EXPECT_NEAR (out[1].farDistance, 304.0f, 1.0e-3f);

    // At twice the tempo the window covers six seconds of the file, still crossed in three.
    rig.player.tempoScale.store (2.0);
    rig.jump();
    out = falling (rig.roll);
    ASSERT_EQ (notesOf (out), (std::vector<int> { 60, 62, 63, 64 }));
    EXPECT_NEAR (out[3].nearDistance, 250.0f, 1.0e-3f);

    // Without a file nothing is drawn.
    rig.player.loaded.store (false);
    EXPECT_TRUE (falling (rig.roll).empty());
}

TEST (PianoRollWidgetTest, NotesThatBeganMoreThanTwentySecondsAgoAreNotLookedAt)
{
    PianoRollRig rig;
    rig.roll.setRollMode (1);
    // With the playhead at 25 the look-back ends at 5. Note 50 is still sounding but began at 0,
    // so it is skipped, while 52 began at 5.5 and is found.
    rig.setSpans ({ span (0.0f, 40.0f, 50), span (5.5f, 40.0f, 52), span (24.0f, 26.0f, 54) }, 40.0);
    rig.setPosition (25.0);

    EXPECT_EQ (notesOf (falling (rig.roll)), (std::vector<int> { 52, 54 }));
}

TEST (PianoRollWidgetTest, DrumsSoloAndMuteFilterTheSpans)
{
    struct Case
    {
        // Each mask has one bit per track, bit 0 for track 0. A solo mask of 0 means that no track
        // is soloed and none is held back for that reason.
        juce::uint32 solo, mute;
        bool muteDrums;
        std::vector<int> expected;
    };

    // Notes 60.. are tracks 0, 1, 2, 31 and 40 (stored as 31); note 70 is on channel 10, track 5.
    const Case cases[] {
        { 0, 0, true, { 60, 61, 62, 63, 64 } },
        { 0, 0, false, { 60, 61, 62, 63, 64, 70 } },
        { 0b100, 0, false, { 62 } },
        { 0, 0b1, false, { 61, 62, 63, 64, 70 } },
        { 0b100, 0b100, false, { 62 } },                  // solo wins over mute
        { 0x80000000u, 0, false, { 63, 64 } },             // tracks from 31 up share bit 31
        { 0, 0x80000000u, true, { 60, 61, 62 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "solo " << c.solo << " mute " << c.mute << " drums " << c.muteDrums);
        PianoRollRig rig;
        rig.roll.setRollMode (1);
        // The last two arguments are channel and track. Channels count from 0, so 9 is channel 10.
        // All spans share the same times, so the filters alone decide which notes come out.
        rig.setSpans ({ span (1.0f, 2.0f, 60, 0, 0), span (1.0f, 2.0f, 61, 1, 1), span (1.0f, 2.0f, 62, 2, 2),
                        span (1.0f, 2.0f, 63, 3, 31), span (1.0f, 2.0f, 64, 4, 40), span (1.0f, 2.0f, 70, 9, 5) }, 5.0);
        rig.player.trackSoloMask.store (c.solo);
        rig.player.trackMuteMask.store (c.mute);
        rig.player.muteChannel10.store (c.muteDrums);
        // Expected notes are in the order of the spans, as filtering does not reorder them.
        EXPECT_EQ (notesOf (falling (rig.roll)), c.expected);
    }
}

TEST (PianoRollWidgetTest, WithLoopOnTheStartOfTheFileFollowsItsEnd)
{
    PianoRollRig rig;
    rig.roll.setRollMode (1);
    // With loop on, the window 9..12 runs 2 s past the end at 10 and shows the start of the file
    // there. Note 60 at 0.5 is then 1 + 0.5 = 1.5 s ahead, while 62 at 2.5 would be 3.5 s ahead
    // and stays out.
    rig.setSpans ({ span (0.5f, 1.0f, 60), span (2.5f, 3.0f, 62), span (8.5f, 9.5f, 64) }, 10.0);
    rig.setPosition (9.0);

    EXPECT_EQ (notesOf (falling (rig.roll)), (std::vector<int> { 64 }));

    rig.player.loop.store (true);
    const auto out = falling (rig.roll);
    // The notes before the end come first and the wrapped ones follow.
    ASSERT_EQ (notesOf (out), (std::vector<int> { 64, 60 }));
    EXPECT_NEAR (out[1].nearDistance, 150.0f, 1.0e-3f);  // 1.5 s ahead
    EXPECT_NEAR (out[1].farDistance, 200.0f, 1.0e-3f);
    EXPECT_FALSE (out[1].active);
}

TEST (PianoRollWidgetTest, FallingModeRepaintsWhilePlayingAndOnceAfterASeek)
{
    PianoRollRig rig;
    rig.roll.setRollMode (1);
    rig.setSpans ({ span (0.5f, 1.0f, 60) }, 10.0);
    auto& repaints = RepaintCounter::installOn (rig.roll);

    // Stands in for one frame. tick() decides on a repaint by comparing the player with what was
    // last drawn, so the read has to come first.
    const auto drawAndTick = [&rig]
    {
        rig.roll.collectBars();  // a paint reads the player
        rig.roll.tick();
    };

    // The first frame lets the roll take in the new file, and its repaints are dropped. The second
    // shows that a stopped player then causes none.
    drawAndTick();
    repaints.take();
    drawAndTick();
    EXPECT_EQ (repaints.take(), 0);

    rig.player.playing.store (true);
    drawAndTick();
    EXPECT_GT (repaints.take(), 0);
    rig.player.playing.store (false);

    rig.setPosition (4.0);
    rig.jump();
    // Ticks without drawing first, because a draw would already have read the new position and
    // there would be no difference left to notice.
    rig.roll.tick();
    EXPECT_GT (repaints.take(), 0);
    // Once the new position has been drawn the roll must settle again, or a stopped player would
    // keep it repainting.
    drawAndTick();
    repaints.take();
    drawAndTick();
    EXPECT_EQ (repaints.take(), 0);
}

//==============================================================================
TEST (PianoRollWidgetTest, OwnLanesFollowTheWhiteKeysOfTheRange)
{
    struct Case
    {
        // x0 and x1 are the left and right edges of the lane in the roll's own pixels. Both are 0
        // when the note has no lane.
        int low, high, width, note;
        float x0, x1;
    };

    const Case cases[] {
        { 36, 96, 610, 37, 12.0f, 24.0f },    // 36 white keys of 16.94
        { 36, 96, 610, 36, 0.0f, 17.0f },
        { 36, 96, 610, 96, 593.0f, 610.0f },
        { 36, 96, 610, 35, 0.0f, 0.0f },      // below the range
        { 36, 96, 610, 97, 0.0f, 0.0f },
        { 48, 72, 300, 49, 14.0f, 28.0f },    // 15 white keys of 20
        { 48, 72, 300, 72, 280.0f, 300.0f },
        { 48, 72, 300, 66, 214.0f, 228.0f },
        { 61, 70, 100, 61, 0.0f, 14.0f },     // starts on a black key: 5 white keys of 20
        { 61, 70, 100, 62, 6.0f, 26.0f },
        { 48, 72, 0, 60, 0.0f, 0.0f },        // no width
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.low << ".." << c.high << " w " << c.width << " note " << c.note);
        PianoRollRig rig (c.width, 100);
        rig.roll.setRange (c.low, c.high);
        // Passing no keyboard asks for the lanes of the roll's own range.
        const auto lane = rig.roll.laneSpan (c.note, nullptr);
        EXPECT_FLOAT_EQ (lane.first, c.x0);
        EXPECT_FLOAT_EQ (lane.second, c.x1);
    }
}

namespace
{
    /** A canvas of 1200 x 800 px (cells of 100 px) with a keyboard and a roll attached to it. */
    struct AttachedRig
    {
        AttachedRig()
        {
            loadEmbeddedFonts();
            // The factory captures this, and the widgets it makes use the rig's state, player and
            // clock. The rig therefore has to stay at its address for as long as the canvas lives.
            canvas = std::make_unique<WidgetCanvas> ([this] (const juce::String& type) -> std::unique_ptr<VizWidget>
            {
                if (type == "keyboard")
                    return std::make_unique<KeyboardWidget> (state, [] (bool) {}, [] { return false; });

                if (type == "pianoRoll")
                    return std::make_unique<PianoRollWidget> (&player, [this] { return seconds; });

                return {};
            });
            canvas->setBounds (0, 0, 1200, 800);
            // Position and size are in cells: the keyboard covers columns 1 to 9 below a roll of
            // the full width, so its keys are offset from the roll's left edge.
            keyboard = dynamic_cast<KeyboardWidget*> (canvas->addWidget ("keyboard", 1.0f, 4.0f, 9.0f, 2.0f, {}));
            roll = dynamic_cast<PianoRollWidget*> (canvas->addWidget ("pianoRoll", 0.0f, 0.0f, 12.0f, 4.0f, {}));
            // 36..84 is narrower than the roll's default of 36..96, which lets a test tell whose
            // range is in use.
            keyboard->setRange (36, 84);
            roll->setAnchor (keyboard->uid);
            canvas->layoutChanged();
        }

        juce::MidiKeyboardState state;
        MidiFilePlayer player;
        double seconds = 0.0;
        // Declared after the state, player and clock, so the widgets that refer to them are
        // destroyed first.
        std::unique_ptr<WidgetCanvas> canvas;
        // Both pointers are plain views of widgets owned by the canvas.
        KeyboardWidget* keyboard = nullptr;
        PianoRollWidget* roll = nullptr;
    };
}

TEST (PianoRollWidgetTest, AttachedLanesAreTheKeyboardsKeys)
{
    AttachedRig rig;
    ASSERT_NE (rig.keyboard, nullptr);
    ASSERT_NE (rig.roll, nullptr);
    ASSERT_EQ (rig.roll->findAnchorKeyboard(), rig.keyboard);

    // Covers both ends of the range and two black keys, 37 and 61.
    for (const auto note : { 36, 37, 59, 60, 61, 83, 84 })
    {
        SCOPED_TRACE (note);
        // The key bounds are relative to the keyboard, so they are converted to the roll's
        // coordinates before comparing.
        const auto expected = rig.roll->getLocalArea (rig.keyboard, rig.keyboard->keyBoundsInWidget (note));
        const auto lane = rig.roll->laneSpan (note, rig.keyboard);
        EXPECT_NEAR (lane.first, expected.getX(), 1.0e-3f);
        EXPECT_NEAR (lane.second, expected.getRight(), 1.0e-3f);
        EXPECT_GT (lane.second, lane.first);
    }

    // Outside the keyboard's range there is no lane, even inside the roll's own range.
    EXPECT_EQ (rig.roll->laneSpan (35, rig.keyboard), std::make_pair (0.0f, 0.0f));
    EXPECT_EQ (rig.roll->laneSpan (90, rig.keyboard), std::make_pair (0.0f, 0.0f));

    // The bars are drawn over the keyboard's range.
    rig.seconds = 1.0;
    // Of the three notes only 40 lies within 36..84. 90 would fit the roll's own range, so a
    // second bar would mean that the wrong range was used.
    rig.roll->chordChanged (buildChordSnapshot ({ 30, 40, 90 }, { 30, 40, 90 }, 0));
    // One second later the held note has some length to draw.
    rig.seconds = 2.0;
    const auto& bars = rig.roll->collectBars();
    ASSERT_EQ (bars.size(), 1u);
    EXPECT_NEAR (bars[0].x, rig.roll->laneSpan (40, rig.keyboard).first, 1.0e-3f);
}

TEST (PianoRollWidgetTest, AnUnknownUidOrAPoppedOutKeyboardFallsBackToTheOwnLanes)
{
    AttachedRig rig;
    ASSERT_NE (rig.roll->findAnchorKeyboard(), nullptr);

    rig.roll->setAnchor ("no-such-widget");
    EXPECT_EQ (rig.roll->findAnchorKeyboard(), nullptr);
    rig.roll->setAnchor (rig.roll->uid);
    EXPECT_EQ (rig.roll->findAnchorKeyboard(), nullptr);   // not a keyboard
    rig.roll->setAnchor ({});
    EXPECT_EQ (rig.roll->findAnchorKeyboard(), nullptr);

    rig.roll->setAnchor (rig.keyboard->uid);
    ASSERT_NE (rig.roll->findAnchorKeyboard(), nullptr);

    // In another window the keyboard stops steering the lanes until it comes back.
    WidgetFrame* keyboardFrame = nullptr;

    // Popping out works on frames, so the frame that holds the keyboard has to be found first.
    for (auto i = 0; i < rig.canvas->getNumFrames(); ++i)
        if (rig.canvas->getFrame (i)->getWidget() == rig.keyboard)
            keyboardFrame = rig.canvas->getFrame (i);

    ASSERT_NE (keyboardFrame, nullptr);
    rig.canvas->popOut (keyboardFrame);
    ASSERT_TRUE (rig.canvas->hasPopOuts());
    EXPECT_EQ (rig.roll->findAnchorKeyboard(), nullptr);
    // The id is kept while the keyboard is away, which is what lets popBack() restore the link
    // below without another setAnchor().
    EXPECT_EQ (rig.roll->getAnchorId(), rig.keyboard->uid);

    // Without a keyboard the roll's own range and lanes are used.
    const auto ownWidth = rig.roll->getWidth();
    // A roll without width also reports a lane of 0..0, which would make the check below pass for
    // the wrong reason.
    ASSERT_GT (ownWidth, 0);
    const auto lane = rig.roll->laneSpan (36, nullptr);
    EXPECT_FLOAT_EQ (lane.first, 0.0f);

    rig.canvas->popBack (keyboardFrame);
    EXPECT_EQ (rig.roll->findAnchorKeyboard(), rig.keyboard);
}

TEST (PianoRollWidgetTest, TheFingerprintMovesOnlyWithTheKeyboardsGeometry)
{
    AttachedRig rig;
    auto& repaints = RepaintCounter::installOn (*rig.roll);

    // The first tick records the geometry of the keyboard. Its repaints are dropped so that the
    // unchanged ticks can be counted alone.
    rig.roll->tick();
    const auto first = rig.roll->getAnchorFingerprint();
    EXPECT_NE (first, 0u);
    repaints.take();

    for (auto i = 0; i < 3; ++i)
        rig.roll->tick();

    EXPECT_EQ (rig.roll->getAnchorFingerprint(), first);
    EXPECT_EQ (repaints.take(), 0);

    // A new range moves it, and the roll repaints once.
    rig.keyboard->setRange (48, 72);
    // The roll learns about the new range by polling in tick(), so nothing is expected to change
    // before this call.
    rig.roll->tick();
    const auto second = rig.roll->getAnchorFingerprint();
    EXPECT_NE (second, first);
    EXPECT_GT (repaints.take(), 0);
    rig.roll->tick();
    EXPECT_EQ (repaints.take(), 0);

    // So does a keyboard that moves sideways under the roll.
    rig.keyboard->setTopLeftPosition (rig.keyboard->getX() + 7, rig.keyboard->getY());
    rig.roll->tick();
    EXPECT_NE (rig.roll->getAnchorFingerprint(), second);

    // Detached, the fingerprint is 0.
    rig.roll->setAnchor ({});
    rig.roll->tick();
    // 0 is kept for having no keyboard, which is why the first fingerprint above must differ from
    // it.
    EXPECT_EQ (rig.roll->getAnchorFingerprint(), 0u);
}

TEST (PianoRollWidgetTest, TheFactoryBuildsARollOnTheProcessorsPlayer)
{
    // Declared before the widget, so the processor and its player outlive the roll that points to
    // them.
    tonefold::test::ProcessorHarness harness;
    auto made = makeWidget (harness.processor, [] {}, "pianoRoll");
    auto* roll = dynamic_cast<PianoRollWidget*> (made.get());
    ASSERT_NE (roll, nullptr);
    // Compares addresses: the roll must read the very player the processor runs, since another
    // instance would never show the loaded file.
    EXPECT_EQ (roll->getPlayer(), &harness.processor.player);
}
