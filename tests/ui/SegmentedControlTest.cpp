/*
 * Exercises a segmented control through its index setter, its mouse release handler and its
 * painted pixels. A recorder hooked to onChange collects the reported indices, so a test can
 * compare the selection and the exact list of reports. The release tests size the control first,
 * because the segment follows from the release position.
 */
#include "ui/SegmentedControl.h"
#include "ui/ThemePalette.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
    struct Recorder
    {
        std::vector<int> calls;
        // The callback keeps the recorder's address, so the recorder must stay in place while the
        // control can still report.
        void attach (SegmentedControl& c)   { c.onChange = [this] (int i) { calls.push_back (i); }; }
    };

    void addItems (SegmentedControl& control, int count)
    {
        for (int i = 0; i < count; ++i)
            control.addItem ("Item " + juce::String (i));
    }
}

TEST (SegmentedControlTest, SetSelectedIndexClampsAndReportsOnlyChanges)
{
    SegmentedControl control;
    addItems (control, 3);
    Recorder recorder;
    recorder.attach (control);

    // With three items, 7 clamps to 2 and is reported; 2 again is no change. -4 clamps to 0
    // silently because it passes false, and 1 is reported, leaving { 2, 1 }.
    control.setSelectedIndex (7, true);
    EXPECT_EQ (control.getSelectedIndex(), 2);
    control.setSelectedIndex (2, true);
    control.setSelectedIndex (-4, false);
    EXPECT_EQ (control.getSelectedIndex(), 0);
    control.setSelectedIndex (1, true);

    EXPECT_EQ (recorder.calls, (std::vector<int> { 2, 1 }));
}

TEST (SegmentedControlTest, WithoutItemsTheSelectionStaysAtZero)
{
    SegmentedControl control;
    Recorder recorder;
    recorder.attach (control);
    control.setSelectedIndex (3, true);
    EXPECT_EQ (control.getSelectedIndex(), 0);

    control.setSize (100, 24);
    control.mouseUp (mouseEventAt (control, 50.0f, 10.0f));
    EXPECT_TRUE (recorder.calls.empty());
}

TEST (SegmentedControlTest, ReleasePositionPicksTheSegment)
{
    struct Case { float x; int expected; };
    // Four items across 200 pixels make segments 50 wide, so 49 still falls in segment 0 and 50
    // already in segment 1.
    const Case cases[] {
        { 199.0f, 3 },    // right-most pixel column
        { 260.0f, 3 },    // released to the right of the control
        { -30.0f, 0 },    // released to the left
        { 50.0f, 1 },
        { 49.0f, 0 },
        { 100.0f, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        SegmentedControl control;
        addItems (control, 4);
        control.setSize (200, 24);
        // Start away from the expected segment, or the release would change nothing and report
        // nothing.
        control.setSelectedIndex (c.expected == 0 ? 2 : 0, false);
        Recorder recorder;
        recorder.attach (control);

        control.mouseUp (mouseEventAt (control, c.x, 12.0f));
        EXPECT_EQ (control.getSelectedIndex(), c.expected);
        EXPECT_EQ (recorder.calls, (std::vector<int> { c.expected }));

        // Releasing on the selected segment changes nothing.
        control.mouseUp (mouseEventAt (control, c.x, 12.0f));
        EXPECT_EQ (recorder.calls.size(), 1u);
    }
}

TEST (SegmentedControlTest, SelectedSegmentFillByLook)
{
    applyTheme (0, AccentPaint());

    enum Look { well, field, fieldJoined, fieldJoinedAccent };
    struct Case { Look look; const char* name; juce::uint32 selected, other; };
    const Case cases[] {
        { well, "well", 0xFF1D1D21, 0xFF0A0A0C },                 // controlBackground on wellBackground
        { field, "field", 0xFF26262C, 0xFF000000 },               // controlSelected on fieldBackground
        { fieldJoined, "joined", 0xFF26262C, 0xFF000000 },
        { fieldJoinedAccent, "joined accent", 0xFFFF5B5B, 0xFF000000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SegmentedControl control;
        control.setSize (200, 30);
        control.addItem ({});
        control.addItem ({});
        control.addItem ({});
        control.addItem ({});
        control.setSelectedIndex (1, false);

        // The looks build on each other in enum order: the accent look takes all three calls, so
        // reordering the enum changes which calls a look gets.
        if (c.look != well)              control.setFieldStyle (false);
        if (c.look >= fieldJoined)       control.setJoined();
        if (c.look == fieldJoinedAccent) control.setAccentSelection();

        const auto image = control.createComponentSnapshot (control.getLocalBounds(), true, 1.0f);
        // Segments are 50 wide, so x 75 is the middle of selected segment 1, and 25 and 125 are
        // the middles of its neighbours.
        EXPECT_EQ (image.getPixelAt (75, 15).getARGB(), c.selected);
        EXPECT_EQ (image.getPixelAt (25, 15).getARGB(), c.other);
        EXPECT_EQ (image.getPixelAt (125, 15).getARGB(), c.other);
    }
}
