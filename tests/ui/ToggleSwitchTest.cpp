/*
 * Exercises ToggleSwitch without a window: its state and onChange callback through setOn and
 * hand-made mouse releases, and its drawing through a snapshot. The second argument of setOn
 * decides whether a change is reported; a release inside the bounds flips the switch and reports
 * it.
 */
#include "ui/ToggleSwitch.h"
#include "ui/ThemePalette.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

TEST (ToggleSwitchTest, SetOnReportsOnlyChangesAndOnlyWhenAsked)
{
    ToggleSwitch toggle;
    std::vector<bool> calls;
    toggle.onChange = [&] (bool on) { calls.push_back (on); };

    // From off, the four calls are no change, a silent change, no change and a reported change,
    // which leaves a single false.
    toggle.setOn (false, true);
    toggle.setOn (true, false);
    EXPECT_TRUE (toggle.isOn());
    toggle.setOn (true, true);
    toggle.setOn (false, true);

    EXPECT_EQ (calls, (std::vector<bool> { false }));
}

TEST (ToggleSwitchTest, ReleaseInsideFlipsReleaseOutsideDoesNot)
{
    ToggleSwitch toggle;
    toggle.setSize (38, 21);
    std::vector<bool> calls;
    toggle.onChange = [&] (bool on) { calls.push_back (on); };

    toggle.mouseUp (mouseEventAt (toggle, 10.0f, 10.0f));
    // Bounds are half-open: at 38 wide, x = 38 is already outside, while (37, 20) is the last
    // pixel inside.
    toggle.mouseUp (mouseEventAt (toggle, 38.0f, 10.0f));
    toggle.mouseUp (mouseEventAt (toggle, 5.0f, -1.0f));
    toggle.mouseUp (mouseEventAt (toggle, 37.0f, 20.0f));

    EXPECT_EQ (calls, (std::vector<bool> { true, false }));
    EXPECT_FALSE (toggle.isOn());
}

TEST (ToggleSwitchTest, TrackIsAtMost38WideAtTheLeftEdge)
{
    // There is no fixture here, so the test sets the shared palette itself before painting.
    applyTheme (0, AccentPaint());
    ToggleSwitch toggle;
    toggle.setSize (60, 21);
    toggle.setOn (true, false);

    const auto image = toggle.createComponentSnapshot (toggle.getLocalBounds(), true, 1.0f);
    const auto accent = ThemePalette::accent;
    EXPECT_EQ (image.getPixelAt (19, 0).getARGB(), accent.getARGB());   // track, above the knob
    EXPECT_EQ (image.getPixelAt (5, 10).getARGB(), accent.getARGB());   // track, left of the knob
    EXPECT_EQ (image.getPixelAt (45, 10).getAlpha(), 0);                 // beyond 38 pixels: nothing
    EXPECT_EQ (image.getPixelAt (28, 10).getARGB(), 0xFFFFFFFFu);        // the knob sits at the right when on
}
