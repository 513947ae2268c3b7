/*
 * Checks the record control and the grab button by calling their setters and handing them made-up
 * mouse events. The fixtures put counters and lists behind the callbacks, so a test reads there
 * what a press, drag or release led to. For the control, format, recording, saving and elapsed
 * seconds together decide the caption, the badge and when it repaints. For the button, what counts
 * is the run of events within one press: a drag that goes far enough takes the place of the click.
 */
#include "ui/EmbeddedFonts.h"
#include "ui/GrabClipButton.h"
#include "ui/RecordControl.h"
#include "ui/ThemePalette.h"

#include "support/MouseEvents.h"
#include "support/RepaintCounter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
    class RecordControlTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            loadEmbeddedFonts();
            control.setSize (160, 28);
            control.onRecordClicked = [this] { ++recordClicks; };
            control.onFormatClicked = [this] { ++formatClicks; };
        }

        // Sends only the release, with no press before it: the control decides by where the
        // release falls and whether the pointer moved.
        void releaseAt (float x, float y, bool moved = false)
        {
            control.mouseUp (mouseDragEventAt (control, x, y, x, y, moved));
        }

        RecordControl control;
        int recordClicks = 0, formatClicks = 0;
    };
}

TEST_F (RecordControlTest, BadgeShowsTheFormatOrTheElapsedTime)
{
    struct Case
    {
        bool recording;
        int format, seconds;
        const char* badge;
    };

    // Formats are held to 0..2, so 7 reads as 2 and -3 as 0. While recording, the badge is minutes
    // and seconds: 65 is 1 and 5, "01:05". Minutes run on past 59 instead of turning into hours,
    // so 6000 is "100:00".
    for (const auto& c : { Case { false, 0, 0, "AUDIO" }, Case { false, 1, 0, "VIDEO" }, Case { false, 2, 0, "MIDI" },
                           Case { false, 7, 0, "MIDI" }, Case { false, -3, 0, "AUDIO" }, Case { true, 0, 0, "00:00" },
                           Case { true, 2, 65, "01:05" }, Case { true, 0, 3599, "59:59" }, Case { true, 0, 6000, "100:00" } })
    {
        SCOPED_TRACE (c.badge);
        RecordControl rc;
        rc.setFormat (c.format);
        // Recording goes on before the seconds are given: a control that is not recording drops
        // them.
        rc.setRecording (c.recording);
        rc.setElapsedSeconds (c.seconds);
        EXPECT_EQ (rc.badgeText(), c.badge);
        EXPECT_EQ (rc.captionText(), c.recording ? "Stop" : "Record");
        EXPECT_EQ (rc.getIdealWidth(),
                   textWidth (uiFont (14.5f, 500), rc.captionText()) + textWidth (uiMonoFont (10.5f, 500), c.badge) + 85);
    }
}

TEST_F (RecordControlTest, ElapsedSecondsCountOnlyWhileRecording)
{
    control.setElapsedSeconds (42);
    EXPECT_EQ (control.getElapsedSeconds(), 0);
    control.setRecording (true);
    control.setElapsedSeconds (42);
    EXPECT_EQ (control.getElapsedSeconds(), 42);
}

TEST_F (RecordControlTest, AStoppedTakeBeingSavedSaysSoAndItsTimeStands)
{
    control.setFormat (1);
    control.setRecording (true);
    control.setElapsedSeconds (12);
    // Saving starts with recording still on and wins over it: the caption is no longer "Stop", the
    // badge goes back to the format, and the 14 below is refused.
    control.setSaving (true);
    control.setElapsedSeconds (14);

    EXPECT_EQ (control.captionText(), "Saving");
    EXPECT_EQ (control.badgeText(), "VIDEO");
    EXPECT_EQ (control.getElapsedSeconds(), 12);

    control.setSaving (false);
    control.setRecording (false);
    EXPECT_EQ (control.captionText(), "Record");
}

TEST_F (RecordControlTest, SettersRepaintOnlyOnAChange)
{
    auto& counter = tonefold::test::RepaintCounter::installOn (control);

    control.setFormat (0);
    control.setRecording (false);
    control.setElapsedSeconds (3);
    EXPECT_EQ (counter.take(), 0);

    // A change is judged after the value is held to 0..2: 9 becomes 2, which differs from 0, and
    // the 2 set next is no change.
    control.setFormat (9);
    EXPECT_EQ (control.getFormat(), 2);
    EXPECT_GT (counter.take(), 0);
    control.setFormat (2);
    EXPECT_EQ (counter.take(), 0);

    control.setRecording (true);
    EXPECT_GT (counter.take(), 0);
    control.setElapsedSeconds (1);
    EXPECT_GT (counter.take(), 0);
    control.setElapsedSeconds (1);
    EXPECT_EQ (counter.take(), 0);
}

TEST_F (RecordControlTest, TheRightZoneOpensTheMenuAndTheRestRecords)
{
    // The control is 160 wide and the menu zone is its last 26 pixels: from 134 up to, but not
    // including, 160.
    releaseAt (10.0f, 14.0f);
    EXPECT_EQ (recordClicks, 1);
    releaseAt (133.0f, 14.0f); // the last pixel before the zone
    EXPECT_EQ (recordClicks, 2);

    releaseAt (134.0f, 14.0f);
    releaseAt (159.0f, 27.0f);
    EXPECT_EQ (formatClicks, 2);
    EXPECT_EQ (recordClicks, 2);

    // Releases outside the control, or after the pointer was dragged, do nothing.
    releaseAt (160.0f, 14.0f);
    releaseAt (10.0f, 28.0f);
    releaseAt (-1.0f, 14.0f);
    releaseAt (10.0f, 14.0f, true);
    releaseAt (150.0f, 14.0f, true);
    EXPECT_EQ (recordClicks, 2);
    EXPECT_EQ (formatClicks, 2);
}

//==============================================================================
namespace
{
    class GrabClipButtonTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            loadEmbeddedFonts();
            button.setSize (90, 28);
            clip = folder / "clip.wav";
            stem = folder / "clip-2.wav";
            clip.replaceWithText ("riff");
            stem.replaceWithText ("riff");

            button.getFiles = [this]
            {
                ++asked;
                return files;
            };
            button.startExternalDrag = [this] (const juce::StringArray& paths) { drags.add (paths.joinIntoString ("|")); };
            button.onClick = [this] { ++clicks; };
        }

        void press()                { button.mouseDown (mouseEventAt (button, 10.0f, 10.0f)); }
        void dragTo (float x, float y)  { button.mouseDrag (mouseDragEventAt (button, 10.0f, 10.0f, x, y)); }

        // Ends the press made at (10, 10). The button is put down even after a drag has set it to
        // normal, so a click that fails to come is the drag's doing and not the state's.
        void release (float x, float y)
        {
            // A button that is down and under the pointer clicks on a normal release.
            button.setState (juce::Button::buttonDown);
            button.mouseUp (mouseDragEventAt (button, 10.0f, 10.0f, x, y));
        }

        tonefold::test::TempFolder folder;
        juce::File clip, stem;
        GrabClipButton button;
        juce::Array<juce::File> files;
        juce::StringArray drags;
        int asked = 0, clicks = 0;
    };
}

TEST_F (GrabClipButtonTest, CaptionNamesTheClipLength)
{
    EXPECT_EQ (button.getButtonText(), "Grab");
    button.updateCaption (15);
    EXPECT_EQ (button.getButtonText(), "Grab 15 s");
    button.updateCaption (60);
    EXPECT_EQ (button.getButtonText(), "Grab 60 s");
}

TEST_F (GrabClipButtonTest, ADragAsksForTheFilesOncePerPressAndSwallowsTheRelease)
{
    // The folder exists but is no file, and the missing one is only a name: both must drop out of
    // the drag.
    files = { clip, folder.get(), folder / "missing.wav", stem };

    press();
    dragTo (17.0f, 10.0f); // 7 pixels: still a click
    EXPECT_EQ (asked, 0);
    // 8 pixels from the press, where 7 were too few.
    dragTo (10.0f, 18.0f);
    EXPECT_EQ (asked, 1);
    EXPECT_TRUE (button.isDragging());
    dragTo (40.0f, 30.0f);
    dragTo (80.0f, 5.0f);
    EXPECT_EQ (asked, 1);

    // Only files that exist go to the drag, in order.
    ASSERT_EQ (drags.size(), 1);
    EXPECT_EQ (drags[0], clip.getFullPathName() + "|" + stem.getFullPathName());
    EXPECT_EQ (button.getState(), juce::Button::buttonNormal);

    // (10, 18) lies inside the 90 x 28 button, where a release without a drag would click.
    release (10.0f, 18.0f);
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (button.isDragging());

    // The next press is a click again.
    press();
    release (10.0f, 10.0f);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (asked, 1);
}

TEST_F (GrabClipButtonTest, NoFilesStartNoDrag)
{
    // With both entries dropped there is nothing to drag, yet the gesture still counts as one: the
    // release below makes no click.
    files = { folder / "missing.wav", juce::File() };

    press();
    dragTo (30.0f, 10.0f);
    EXPECT_EQ (asked, 1);
    EXPECT_TRUE (drags.isEmpty());
    release (30.0f, 10.0f);
    EXPECT_EQ (clicks, 0);
}
