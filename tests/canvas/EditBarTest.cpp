/*
 * Drives an EditBar by calling its buttons, fields and menu handlers directly and compares what it
 * reports. The fixture turns each callback into a line of text in log, and take() hands over those
 * lines and empties it, so an expectation covers what happened since the previous take(). Two
 * directions are kept apart: user actions must report, while the owner's setters must change the
 * display without reporting. Tests about focus or the popup menu put the bar on the desktop and
 * run the message loop, as those results arrive later.
 */
#include "canvas/EditBar.h"

#include "ui/TonefoldLookAndFeel.h"

#include "support/MessagePump.h"
#include "support/OpenMenus.h"

#include <gtest/gtest.h>

using tonefold::test::openMenuWindow;
using tonefold::test::pressKeys;
using tonefold::test::runMessagesUntil;

namespace
{
/** An edit bar 1400 x 44 px with every callback logged. */
class EditBarTest : public ::testing::Test
{
protected:
    EditBarTest()
    {
        bar.setLookAndFeel (&laf);
        bar.setSize (1400, 44);
        bar.onAlign = [this] (int how) { log.add ("align " + juce::String (how)); };
        bar.onDistribute = [this] (int axis) { log.add ("distribute " + juce::String (axis)); };
        bar.onTidyUp = [this] { log.add ("tidy"); };
        bar.onSnapChanged = [this] (bool on) { log.add (on ? "snap on" : "snap off"); };
        bar.onGridChanged = [this] (int px) { log.add ("grid " + juce::String (px)); };
        bar.onAddWidget = [this] { log.add ("add"); };
        bar.onRatioChosen = [this] (double r) { log.add ("ratio " + juce::String (r, 4)); };
        bar.onSizeEntered = [this] (int w, int h) { log.add ("size " + juce::String (w) + "x" + juce::String (h)); };
        // This setter reports nothing, so a test begins with 1280 and 720 in the fields and an
        // empty log.
        bar.setCurrentSize (1280, 720);
    }

    ~EditBarTest() override
    {
        // Takes the bar off the desktop while the members still exist: a field that loses the
        // focus applies its text and adds to log, which is destroyed before bar because it is
        // declared after it.
        if (bar.isOnDesktop())
            bar.removeFromDesktop();

        bar.setLookAndFeel (nullptr);
    }

    /** Puts the bar in a window of its own and gives the field the keyboard focus. */
    bool focus (juce::TextEditor& field)
    {
        if (! bar.isOnDesktop())
        {
            bar.addToDesktop (0);
            bar.setVisible (true);
        }

        field.grabKeyboardFocus();
        return runMessagesUntil ([&] { return field.hasKeyboardFocus (true); }, 5000);
    }

    /** Types text into a field as a user would, replacing what it held. */
    static void type (juce::TextEditor& field, const juce::String& text)
    {
        // insertTextAtCaret() replaces the selection and passes through the field's input filter,
        // which setText() would skip; empty text simply clears the field.
        field.selectAll();
        field.insertTextAtCaret (text);
    }

    juce::StringArray take()   { return std::exchange (log, {}); }

    TonefoldLookAndFeel laf;
    EditBar bar;
    juce::StringArray log;
};

// Calls keyPressed() directly, so no focus or native event is needed, and returns whether the
// field used the key.
bool press (juce::TextEditor& field, int keyCode, juce::ModifierKeys mods = {})
{
    return field.keyPressed (juce::KeyPress (keyCode, mods, 0));
}
} // namespace

//==============================================================================
TEST_F (EditBarTest, ButtonsReportThroughTheirCallbacks)
{
    // Kinds 0 to 2 align and report their own number; kinds 3 and 4 distribute and report the
    // axis, 3 giving 0 and 4 giving 1.
    for (int kind = 0; kind < 5; ++kind)
        bar.getToolButton (kind).onClick();

    bar.getTidyButton().onClick();
    bar.getAddWidgetButton().onClick();
    EXPECT_EQ (take().joinIntoString (","), "align 0,align 1,align 2,distribute 0,distribute 1,tidy,add");

    EXPECT_EQ (bar.getToolButton (3).getTooltip(), "Distribute horizontally");
    EXPECT_EQ (bar.getTidyButton().getTooltip(), "Auto-arrange into a balanced grid");

    // Unassigned callbacks are never called.
    EditBar bare;
    // An empty std::function throws when called, so the bar has to test for one before these
    // clicks; snap still flips from its initial on to off without a listener.
    bare.getToolButton (0).onClick();
    bare.getToolButton (4).onClick();
    bare.getSnapButton().onClick();
    EXPECT_FALSE (bare.isSnapOn());
}

TEST_F (EditBarTest, SnapFlipsOnClickButNotFromTheOwner)
{
    EXPECT_TRUE (bar.isSnapOn());
    EXPECT_EQ (bar.getSnapButton().getStyle(), (int) IconTextButton::accentOutline);

    bar.getSnapButton().onClick();
    EXPECT_FALSE (bar.isSnapOn());
    EXPECT_EQ (bar.getSnapButton().getStyle(), (int) IconTextButton::field);
    bar.getSnapButton().onClick();
    EXPECT_EQ (take().joinIntoString (","), "snap off,snap on");

    bar.setSnap (false);
    EXPECT_FALSE (bar.isSnapOn());
    EXPECT_TRUE (take().isEmpty());
}

TEST_F (EditBarTest, TheGridSliderReportsEveryStepAndTheOwnerSetsItSilently)
{
    EXPECT_EQ (bar.getGridValueLabel().getText(), "24px");
    EXPECT_EQ (bar.getGridSlider().getValue(), 24.0);
    EXPECT_EQ (bar.getGridSlider().getMinimum(), 8.0);
    EXPECT_EQ (bar.getGridSlider().getMaximum(), 48.0);

    // The notification is synchronous, so each value is in the log before the next is set; 47
    // shows that the slider moves in single pixels and 48 that its maximum is reachable.
    for (auto value : { 30.0, 47.0, 48.0 })
        bar.getGridSlider().setValue (value, juce::sendNotificationSync);

    EXPECT_EQ (take().joinIntoString (","), "grid 30,grid 47,grid 48");
    EXPECT_EQ (bar.getGridValueLabel().getText(), "48px");

    bar.setGridPx (16);
    EXPECT_EQ (bar.getGridValueLabel().getText(), "16px");
    EXPECT_EQ (bar.getGridSlider().getValue(), 16.0);
    EXPECT_TRUE (take().isEmpty());
}

TEST_F (EditBarTest, AddWidgetLightsUpWhileThePaletteIsOpen)
{
    EXPECT_EQ (bar.getAddWidgetButton().getStyle(), (int) IconTextButton::field);
    bar.setAddWidgetActive (true);
    EXPECT_EQ (bar.getAddWidgetButton().getStyle(), (int) IconTextButton::accentFill);
    bar.setAddWidgetActive (false);
    EXPECT_EQ (bar.getAddWidgetButton().getStyle(), (int) IconTextButton::field);
}

//==============================================================================
TEST_F (EditBarTest, TheRatioMenuAsDataAndTheCaption)
{
    EXPECT_EQ (bar.getRatioButton().getButtonText(), "Free");
    // The separator takes no id: Free is 1 and the presets from 16:9 to 4:3 are 2 to 6, the
    // numbers used by tickedId below and by handleRatioMenuResult().
    EXPECT_EQ (bar.buildRatioMenu().getTexts().joinIntoString (","), "Free,---,16:9,9:16,1:1,4:5,4:3");

    struct Case
    {
        double ratio;
        const char* caption;
        // 0 stands for no tick, because the loop below starts at id 1; a ratio of 0.0 is Free
        // itself and ticks id 1.
        int tickedId;
    };

    // A ratio that matches no preset (a layout file's 2.0) shows "Free" and ticks nothing.
    for (const auto& c : { Case { 16.0 / 9.0, "16:9", 2 }, Case { 0.5625, "9:16", 3 }, Case { 2.0, "Free", 0 },
                           Case { 4.0 / 3.0, "4:3", 6 }, Case { 0.0, "Free", 1 }, Case { 0.8, "4:5", 5 } })
    {
        SCOPED_TRACE (c.ratio);
        bar.setRatio (c.ratio);
        EXPECT_EQ (bar.getRatioButton().getButtonText(), c.caption);

        const auto menu = bar.buildRatioMenu();

        for (int id = 1; id <= 6; ++id)
        {
            ASSERT_NE (menu.findItem (id), nullptr);
            EXPECT_EQ (menu.findItem (id)->ticked, id == c.tickedId) << id;
        }
    }

    EXPECT_TRUE (take().isEmpty());   // the owner's setter fires nothing
}

TEST_F (EditBarTest, ChoosingARatio)
{
    bar.handleRatioMenuResult (2);
    EXPECT_EQ (bar.getRatioButton().getButtonText(), "16:9");
    EXPECT_EQ (take().joinIntoString (","), "ratio 1.7778");

    bar.handleRatioMenuResult (2);   // already locked
    bar.handleRatioMenuResult (0);   // dismissed
    bar.handleRatioMenuResult (7);
    bar.handleRatioMenuResult (-1);
    EXPECT_TRUE (take().isEmpty());
    EXPECT_DOUBLE_EQ (bar.getRatio(), 16.0 / 9.0);

    bar.handleRatioMenuResult (1);
    EXPECT_EQ (bar.getRatioButton().getButtonText(), "Free");
    EXPECT_EQ (bar.getRatio(), 0.0);
    EXPECT_EQ (take().joinIntoString (","), "ratio 0.0000");
}

TEST_F (EditBarTest, TheShownRatioMenuDeliversItsChoice)
{
    bar.addToDesktop (0);
    bar.setVisible (true);

    bar.getRatioButton().onClick();
    ASSERT_TRUE (runMessagesUntil ([] { return openMenuWindow() != nullptr; }, 5000));

    // Down to "Free", past the separator to "16:9", and choose it.
    pressKeys (*openMenuWindow(), { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey });
    // The choice comes back through the message loop after the key presses, so log is polled
    // rather than read at once.
    ASSERT_TRUE (runMessagesUntil ([&] { return ! log.isEmpty(); }, 5000));
    EXPECT_EQ (take().joinIntoString (","), "ratio 1.7778");
    EXPECT_EQ (bar.getRatioButton().getButtonText(), "16:9");
}

TEST_F (EditBarTest, AMenuOutlivingItsBarReachesNothing)
{
    auto owned = std::make_unique<EditBar>();
    owned->setSize (1400, 44);
    owned->addToDesktop (0);
    owned->setVisible (true);

    owned->showRatioMenu();
    ASSERT_TRUE (runMessagesUntil ([] { return openMenuWindow() != nullptr; }, 5000));

    owned.reset();
    // The bar is gone before its menu closes, so whatever the menu still calls back has to manage
    // without it. The wait below runs the messages in which that happens.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (runMessagesUntil ([] { return openMenuWindow() == nullptr; }, 5000));
}

//==============================================================================
TEST_F (EditBarTest, SizeFieldsFollowTheOwnerExceptTheFocusedOneBeingTypedIn)
{
    EXPECT_EQ (bar.getWidthField().getText(), "1280");
    EXPECT_EQ (bar.getHeightField().getText(), "720");

    bar.setCurrentSize (1280, 720);   // unchanged: nothing rewritten
    // The field is not focused yet, so 99 survives only because setCurrentSize() with the size
    // already held leaves the fields alone.
    type (bar.getWidthField(), "99");
    bar.setCurrentSize (1280, 720);
    EXPECT_EQ (bar.getWidthField().getText(), "99");

    ASSERT_TRUE (focus (bar.getWidthField()));
    bar.setCurrentSize (1300, 740);
    EXPECT_EQ (bar.getWidthField().getText(), "99");    // being typed in
    EXPECT_EQ (bar.getHeightField().getText(), "740");
    EXPECT_TRUE (take().isEmpty());
}

TEST_F (EditBarTest, SizeLimitsAreNormalised)
{
    bar.setSizeLimits (0, -5, 100, 50);
    const auto limits = bar.getSizeLimits();
    EXPECT_EQ (limits.minWidth, 1);
    EXPECT_EQ (limits.minHeight, 1);
    EXPECT_EQ (limits.maxWidth, 100);
    EXPECT_EQ (limits.maxHeight, 50);

    // A maximum below its minimum is raised to the minimum, so 200 and 100 both become 300 and the
    // range is not inverted.
    bar.setSizeLimits (300, 300, 200, 100);
    EXPECT_EQ (bar.getSizeLimits().maxWidth, 300);
    EXPECT_EQ (bar.getSizeLimits().maxHeight, 300);
}

TEST_F (EditBarTest, ApplyingTheFields)
{
    struct Case
    {
        const char* name;
        const char* width;
        const char* height;
        // True makes the width lead under a locked ratio and the height follow; false does the
        // reverse. With a free ratio both fields count.
        bool fromWidth;
        double ratio;
        const char* expected;
    };

    // At 16:9 a width of 1500 gives 1500 / 1.7778 = 843.75, rounded to 844, and the typed 720 is
    // dropped. At 1:1 with the height leading, 900 replaces the typed 1000. The last ratio
    // overflows a double to infinity.
    const Case cases[] = {
        { "1500 at 16:9", "1500", "720", true, 16.0 / 9.0, "size 1500x844" },
        { "an empty width keeps the current one", "", "800", true, 0.0, "size 1280x800" },
        { "0 keeps the current height", "1500", "0", false, 0.0, "size 1500x720" },
        { "50 becomes the minimum", "50", "720", true, 0.0, "size 200x720" },
        { "the height leads", "1000", "900", false, 1.0, "size 900x900" },
        { "a ratio from a damaged file counts as free", "1500", "700", true, 1.0e308 * 10.0, "size 1500x700" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The size comes first because setting it may rewrite the fields, which would wipe out the
        // typed text. It also resets what an empty or zero field falls back to.
        bar.setCurrentSize (1280, 720);
        bar.setRatio (c.ratio);
        type (bar.getWidthField(), c.width);
        type (bar.getHeightField(), c.height);

        bar.applySizeFields (c.fromWidth);

        const auto entered = take();
        ASSERT_EQ (entered.size(), 1);
        EXPECT_EQ (entered[0], c.expected);

        const auto size = bar.getCurrentSize();
        EXPECT_EQ ("size " + bar.getWidthField().getText() + "x" + bar.getHeightField().getText(), c.expected);
        EXPECT_EQ ("size " + juce::String (size.x) + "x" + juce::String (size.y), c.expected);
    }

    // With 200..4096 x 200..2160 and 1:1, 9999 wide gives 2160 x 2160.
    bar.setSizeLimits (200, 200, 4096, 2160);
    bar.setRatio (1.0);
    type (bar.getWidthField(), "9999");
    // Cutting the width to 4096 alone would leave a height of 4096, above its limit, so the
    // height's 2160 decides and the ratio carries it back to the width.
    bar.applySizeFields (true);
    EXPECT_EQ (take().joinIntoString (","), "size 2160x2160");
}

TEST_F (EditBarTest, ReturnAppliesAndDropsTheFocusWhichAppliesAgain)
{
    bar.setRatio (16.0 / 9.0);
    auto& field = bar.getWidthField();
    ASSERT_TRUE (focus (field));

    type (field, "1500");
    EXPECT_TRUE (press (field, juce::KeyPress::returnKey));
    // One line comes from the key and one from the focus loss it causes, so the wait is for two;
    // the second repeats the first because the fields already hold the corrected size.
    ASSERT_TRUE (runMessagesUntil ([&] { return log.size() >= 2; }, 5000));
    EXPECT_EQ (take().joinIntoString (","), "size 1500x844,size 1500x844");
    EXPECT_FALSE (field.hasKeyboardFocus (true));
    EXPECT_EQ (bar.getHeightField().getText(), "844");
}

TEST_F (EditBarTest, EscapeRestoresBothFieldsAndDropsTheFocus)
{
    auto& field = bar.getHeightField();
    ASSERT_TRUE (focus (field));

    type (bar.getWidthField(), "11");
    type (field, "22");
    press (field, juce::KeyPress::escapeKey);
    ASSERT_TRUE (runMessagesUntil ([&] { return ! field.hasKeyboardFocus (true); }, 5000));

    EXPECT_EQ (bar.getWidthField().getText(), "1280");
    EXPECT_EQ (field.getText(), "720");

    // Losing the focus applies the restored values, which change nothing.
    runMessagesUntil ([&] { return log.size() >= 1; }, 1000);
    // No report at all passes too, since the wait above may run out; one that does come must carry
    // the restored size.
    for (const auto& entry : take())
        EXPECT_EQ (entry, "size 1280x720");
}

TEST_F (EditBarTest, UpAndDownStepTheFieldAndApplyAtOnce)
{
    struct Case
    {
        const char* name;
        bool widthField;
        int key;
        bool shift;
        const char* start;
        const char* expected;
    };

    const Case cases[] = {
        { "up", true, juce::KeyPress::upKey, false, "1280", "size 1281x720" },
        { "down", true, juce::KeyPress::downKey, false, "1280", "size 1279x720" },
        { "shift up on the height", false, juce::KeyPress::upKey, true, "720", "size 1280x730" },
        { "shift down", false, juce::KeyPress::downKey, true, "720", "size 1280x710" },
        { "down at 0 stays 0, which keeps the current height", false, juce::KeyPress::downKey, false, "0", "size 1280x720" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        bar.setCurrentSize (1280, 720);
        // setCurrentSize() rewrites nothing when the size is unchanged, as in the first row, so
        // the fields are refreshed explicitly as well.
        bar.updateSizeFields (true);
        auto& field = c.widthField ? bar.getWidthField() : bar.getHeightField();
        type (field, c.start);

        EXPECT_TRUE (press (field, c.key, c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys()));
        // Read without running messages: the step is applied inside the key press. The ratio is
        // free here, so the other side keeps its value.
        EXPECT_EQ (take().joinIntoString (","), c.expected);
    }

    // Without a step callback the keys are the editor's own.
    EditBar::NumberField plain;
    plain.setText ("5");
    press (plain, juce::KeyPress::upKey);
    EXPECT_EQ (plain.getText(), "5");
}

TEST_F (EditBarTest, TheFieldsTakeFiveDigitsOnly)
{
    auto& field = bar.getWidthField();
    type (field, "12a34567");
    // The letter goes before the length is counted; cutting to five characters first would leave
    // 12a34 and thus 1234.
    EXPECT_EQ (field.getText(), "12345");
}

//==============================================================================
TEST_F (EditBarTest, TheWideLayout)
{
    // 44 px high: captions 14 high at y 15, 30 high buttons at 7, tool buttons at 22 - 12 = 10.
    EXPECT_EQ (bar.getArrangeCaption().getBounds(), juce::Rectangle<int> (12, 15, 60, 14));
    EXPECT_EQ (bar.getArrangeBounds(), juce::Rectangle<int> (76, 7, 147, 30));

    // The frame at 76 has 3 px of padding, three buttons of 27 from 79 to 160, a gap of 6, two
    // more from 166 to 220 and 3 px again: 147 in all.
    const int toolLefts[] = { 79, 106, 133, 166, 193 };

    for (int kind = 0; kind < 5; ++kind)
        EXPECT_EQ (bar.getToolButton (kind).getBounds(), juce::Rectangle<int> (toolLefts[kind], 10, 27, 24)) << kind;

    EXPECT_EQ (bar.getTidyButton().getX(), 233);
    EXPECT_EQ (bar.getTidyButton().getWidth(), bar.getTidyButton().getIdealWidth());
    EXPECT_EQ (bar.getSnapButton().getX(), bar.getTidyButton().getRight() + 10);
    EXPECT_GE (bar.getSnapButton().getWidth(), 64);
    EXPECT_EQ (bar.getGridCaption().getBounds(), juce::Rectangle<int> (bar.getSnapButton().getRight() + 10, 15, 34, 14));
    EXPECT_EQ (bar.getGridSlider().getBounds().withX (0), juce::Rectangle<int> (0, 12, 84, 20));
    EXPECT_EQ (bar.getGridValueLabel().getX(), bar.getGridSlider().getRight() + 8);

    auto& add = bar.getAddWidgetButton();
    EXPECT_EQ (add.getRight(), 1400 - 12);
    EXPECT_EQ (add.getWidth(), juce::jmax (add.getIdealWidth(), 120));

    EXPECT_TRUE (bar.getRatioCaption().isVisible());
    EXPECT_EQ (bar.getRatioCaption().getX(), bar.getGridValueLabel().getRight() + 10);
    EXPECT_EQ (bar.getRatioButton().getX(), bar.getRatioCaption().getRight() + 4);
    EXPECT_EQ (bar.getSizeCaption().getX(), bar.getRatioButton().getRight() + 10);
    // Caption 34, field 52 and times sign 14 make 100, which leaves 52 for the height field in the
    // 152 px that the size group needs in the next test.
    EXPECT_EQ (bar.getWidthField().getBounds(), juce::Rectangle<int> (bar.getSizeCaption().getX() + 34, 9, 52, 26));
    EXPECT_EQ (bar.getTimesLabel().getBounds(), juce::Rectangle<int> (bar.getWidthField().getRight(), 15, 14, 14));
    EXPECT_EQ (bar.getHeightField().getX(), bar.getTimesLabel().getRight());
}

TEST_F (EditBarTest, TheRatioAndSizeGroupsGiveWayInOrder)
{
    // Where the ratio group begins and where ADD WIDGET's gap ends, at 1400 px; below that the
    // room left for them shrinks one for one with the bar.
    const auto start = bar.getGridValueLabel().getRight() + 10;
    const auto end = bar.getAddWidgetButton().getX() - 10;
    const auto roomAt1400 = end - start;
    // The button's ideal width with a floor of 72. It is measured at run time, so the tested room
    // values are built around it. Both groups together take 42 + b + 10 + 152 = b + 204.
    const auto b = juce::jmax (bar.getRatioButton().getIdealWidth(), 72);

    for (const auto room : { b + 205, b + 204, b + 203, b + 43, b + 42, b + 41, b, b - 1, 152, 151, 10 })
    {
        SCOPED_TRACE (room);
        bar.setSize (1400 - (roomAt1400 - room), 44);

        const auto captionShown = room >= b + 42;
        const auto buttonShown = room >= b;
        // The size group gets what the ratio group leaves. At b + 203 that is 203 - 42 - 10 = 151,
        // one short, so it goes first; the caption goes below b + 42 and the button below b.
        const auto left = room - (captionShown ? 42 : 0) - (buttonShown ? b + 10 : 0);

        EXPECT_EQ (bar.getRatioCaption().isVisible(), captionShown);
        EXPECT_EQ (bar.getRatioButton().isVisible(), buttonShown);
        EXPECT_EQ (bar.getSizeCaption().isVisible(), left >= 152);
        EXPECT_EQ (bar.getWidthField().isVisible(), left >= 152);
        EXPECT_EQ (bar.getTimesLabel().isVisible(), left >= 152);
        EXPECT_EQ (bar.getHeightField().isVisible(), left >= 152);
    }

    bar.setSize (1400, 44);
    bar.setLayoutOptions (true, true, true, false);
    EXPECT_FALSE (bar.getRatioButton().isVisible());
    EXPECT_FALSE (bar.getWidthField().isVisible());
}

TEST_F (EditBarTest, TheOwnersLayoutOptionsAroundEachWindowWidth)
{
    struct Case
    {
        int windowWidth;
        bool caption, iconOnly, grid;
    };

    // 920 and 919 straddle the limit for the arrange caption and the grid group, 620 and 619 the
    // one for the button captions.
    for (const auto& c : { Case { 1200, true, false, true }, Case { 920, true, false, true }, Case { 919, false, false, false },
                           Case { 620, false, false, false }, Case { 619, false, true, false }, Case { 400, false, true, false } })
    {
        SCOPED_TRACE (c.windowWidth);
        const auto w = c.windowWidth;
        bar.setSize (w, 44);
        bar.setLayoutOptions (w > 919, w >= 620, w > 919, true);

        EXPECT_EQ (bar.getArrangeCaption().isVisible(), c.caption);
        EXPECT_EQ (bar.getGridCaption().isVisible(), c.grid);
        EXPECT_EQ (bar.getGridSlider().isVisible(), c.grid);
        EXPECT_EQ (bar.getGridValueLabel().isVisible(), c.grid);
        // 76 is the margin of 12 plus the caption's 60 and a gap of 4; without the caption the
        // frame moves up to the margin.
        EXPECT_EQ (bar.getArrangeBounds().getX(), c.caption ? 76 : 12);

        // Icon-only buttons are narrower than their captioned selves.
        const auto tidyIconOnlyNarrower = bar.getTidyButton().getWidth() < 60;
        EXPECT_EQ (tidyIconOnlyNarrower, c.iconOnly);
        EXPECT_EQ (bar.getSnapButton().getX(), bar.getTidyButton().getRight() + 10);
    }
}
