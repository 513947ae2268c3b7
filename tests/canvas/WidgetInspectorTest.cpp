/*
 * Exercises a WidgetInspector from outside: a test hands it a title, font, settings page and stub
 * widget through setTarget, works its controls, then compares row state, pixel bounds and the
 * callbacks that fired. Those callbacks are written as text into a shared log, so one comparison
 * checks content, order and number of messages together. Theme, saved gradients and the app glow
 * amount are global, so the fixture sets them before a test and resets the last two after it.
 * Pop-ups, button clicks and colour picks arrive through the message loop, so tests that use them
 * must pump messages before reading the log.
 */
#include "canvas/WidgetInspector.h"

#include "canvas/SettingsStack.h"
#include "canvas/VizWidget.h"
#include "ui/AccentPaint.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/ToggleSwitch.h"
#include "ui/TonefoldLookAndFeel.h"
#include "ui/WidgetPaintStyle.h"

#include "support/FakeWidgetMidiSource.h"
#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

using tonefold::test::runMessagesUntil;
using tonefold::test::ScopedFakeWidgetMidiSources;

namespace
{
    /** A widget whose four capabilities the test chooses. */
    class CapableWidget final : public VizWidget
    {
    public:
        // The positional flags run glow, MIDI, note names, accent, so (true, false, false, false)
        // is a widget that supports glow and nothing else.
        CapableWidget (bool glow, bool midi, bool names, bool accent)
            : glowSupported (glow), midiAccepted (midi), namesSupported (names), accentSupported (accent)
        {
        }

        bool supportsGlow() const override        { return glowSupported; }
        bool acceptsMidiInput() const override    { return midiAccepted; }
        bool supportsNoteNames() const override   { return namesSupported; }
        bool supportsAccent() const override      { return accentSupported; }

        bool glowSupported, midiAccepted, namesSupported, accentSupported;
    };

    /** Everything the inspector sends, in order. */
    struct Sent
    {
        // The lambdas keep a pointer to this recorder, so it has to stay alive for as long as the
        // inspector can call back.
        void attach (WidgetInspector& inspector)
        {
            // The quotes make an empty value visible: going back to the app font logs as "font
            // ''".
            inspector.onFontChanged = [this] (const juce::String& f) { log.add ("font '" + f + "'"); };
            inspector.onGlowChanged = [this] (int mode, float amount)
            {
                // Two decimals keep float noise out of the comparison: mode 1 with 0.4f logs as
                // "glow 1 0.40".
                log.add ("glow " + juce::String (mode) + " " + juce::String (amount, 2));
            };
            inspector.onMidiInputChanged = [this] (const juce::String& id, const juce::String& name)
            {
                log.add ("midi '" + id + "' '" + name + "'");
            };
            inspector.onNoteNamesChanged = [this] (int style) { log.add ("names " + juce::String (style)); };
            inspector.onAccentChanged = [this] (const juce::String& text) { log.add ("accent '" + text + "'"); };
            inspector.onClose = [this] { log.add ("close"); };
            inspector.onDuplicate = [this] { log.add ("duplicate"); };
            inspector.onRemove = [this] { log.add ("remove"); };
            inspector.onSaveAsDefault = [this] { log.add ("save as default"); };
            inspector.onLayoutChanged = [this] { log.add ("layout"); };
        }

        // Returns what was logged and leaves the log empty, so the next check covers just what
        // happened since this one.
        juce::StringArray take()   { return std::exchange (log, {}); }

        juce::StringArray log;
    };

    /** The MIDI inputs a test has plugged in. */
    struct FakeMidiInputs
    {
        // The returned function reads the array when it is called, not when it is made, so a
        // device added later shows up at the inspector's next query. It points at this object,
        // which must outlive the inspector.
        WidgetInspector::MidiDeviceLister lister()
        {
            return [this] { return devices; };
        }

        juce::Array<juce::MidiDeviceInfo> devices;
    };

    /** Chooses an item as the drop-down's menu does: the box takes the id, then the item's own
        action (if any) runs. */
    void choose (juce::ComboBox& box, int id)
    {
        // The action is copied before the selection changes, so it can still be called if the
        // notification rebuilds the menu.
        std::function<void()> action;

        for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), true); it.next();)
            if (it.getItem().itemID == id)
                action = it.getItem().action;

        // A ComboBox sends no change when the id is already selected. Choosing the current item
        // again therefore has an effect only through its action, which is how the custom colour
        // item can reopen the picker.
        box.setSelectedId (id, juce::sendNotificationSync);

        if (action)
            action();
    }

    // Gives each item as "text=id", so one comparison covers wording, order and ids, including
    // gaps such as "Keys=2" followed by "Pads=4".
    juce::StringArray itemTexts (juce::ComboBox& box)
    {
        juce::StringArray texts;

        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));

        return texts;
    }

    // Lets literals and juce::String expressions stand side by side in one expected list, as each
    // is converted to juce::String.
    juce::StringArray lines (std::initializer_list<juce::String> texts)
    {
        juce::StringArray result;

        for (const auto& text : texts)
            result.add (text);

        return result;
    }

    juce::MidiDeviceInfo device (const char* name, const char* identifier)
    {
        return juce::MidiDeviceInfo (name, identifier);
    }

    // The non-ASCII characters are written as UTF-8 bytes and decoded by fromUTF8, because
    // juce::String's plain char constructor expects ASCII.
    const juce::String customColourText = juce::String::fromUTF8 ("Custom colour\xe2\x80\xa6");
    const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

    /** A page with a switch that has a child row, as a widget builds it. */
    std::unique_ptr<SettingsStack> makePage (int* switchRow = nullptr)
    {
        // With the switch off the page is 30 + 3 * 40 = 150 high, as the slider row is hidden;
        // switching it on adds 40 for 190. The height checks in the tests build on these numbers.
        auto page = SettingsStack::create();
        page->addSection ("Display");
        page->addChoice ("Layout", { "Compact", "Wide" }, 0, [] (int) {});
        const auto glow = page->addToggle ("Trails", false, [] (bool) {});
        const auto length = page->addSlider ("Length", 0.0, 1.0, 0.0, 0.5, {}, {},
                                             [] (double v) { return juce::String (juce::roundToInt (v * 100.0)) + "%"; });
        // Ties the slider's visibility to the switch, which is what lets a test make a hosted page
        // grow.
        page->setRowParent (length, glow);
        page->addToggle ("Plain", false, [] (bool) {});

        if (switchRow != nullptr)
            *switchRow = glow;

        return page;
    }

    // Null when no picker is open, or when the picker does not sit inside a call-out.
    juce::CallOutBox* callOutOf (WidgetInspector& inspector)
    {
        auto* picker = inspector.getColourPicker();
        return picker != nullptr ? picker->findParentComponentOfClass<juce::CallOutBox>() : nullptr;
    }

    // Dismissing a call-out takes effect through the message loop, so this pumps until the
    // inspector no longer reports a picker. With none open the condition holds from the start; a
    // false result means the wait ran out.
    bool closePicker (WidgetInspector& inspector)
    {
        if (auto* callOut = callOutOf (inspector))
            callOut->dismiss();

        return runMessagesUntil ([&] { return inspector.getColourPicker() == nullptr; }, 5000);
    }

    // Gives each test a fresh inspector, 300 by 700, with its callbacks recorded and its MIDI
    // devices supplied by the test.
    class WidgetInspectorTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The theme is global. Mode 0 is the dark one, which the brightness search in the
            // summary colour test depends on.
            applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
            setSavedGradients ({});
            // Differs from the amounts the tests give their widgets, so a slider at 0.7 must have
            // taken the application's value.
            appGlowAmount = 0.7f;
            inspector = std::make_unique<WidgetInspector> (inputs.lister());
            inspector->setSize (300, 700);
            sent.attach (*inspector);
        }

        void TearDown() override
        {
            // The picker is closed while the inspector still exists to report it gone. The null
            // check is for the test that destroys the inspector itself.
            if (inspector != nullptr)
                closePicker (*inspector);

            // Members are destroyed in reverse order, so the recorder would go before the
            // inspector whose callbacks point at it. Resetting here ends the inspector first.
            inspector.reset();
            setSavedGradients ({});
            appGlowAmount = 1.0f;
        }

        // Declared first, so the fake sources are in place before the inspector is made and
        // outlast it.
        ScopedFakeWidgetMidiSources midiSources;
        // Must stay above the inspector, whose device lister points into it.
        FakeMidiInputs inputs;
        std::unique_ptr<WidgetInspector> inspector;
        Sent sent;
    };
}

//==============================================================================
TEST_F (WidgetInspectorTest, RowsFollowTheWidgetsCapabilities)
{
    struct Case
    {
        // The summary is split at "|" and rejoined with the dot separator, which keeps the table
        // in plain ASCII.
        const char* name;
        bool hasWidget, glow, midi, names, accent;
        const char* summary;
        int rows;
    };

    // The last case passes a null widget: glow is still offered then, while MIDI, note names and
    // accent are not. That is why the glow checks below read "no widget, or glow supported".
    const Case cases[] = {
        { "everything", true, true, true, true, true, "Font|Glow|MIDI|Note names|Accent", 5 },
        { "no glow", true, false, true, true, true, "Font|MIDI|Note names|Accent", 4 },
        { "glow and accent", true, true, false, false, true, "Font|Glow|Accent", 3 },
        { "nothing", true, false, false, false, false, "Font", 1 },
        { "no widget", false, false, false, false, false, "Font|Glow", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CapableWidget widget (c.glow, c.midi, c.names, c.accent);
        inspector->setTarget ("Chord Name", {}, nullptr, c.hasWidget ? &widget : nullptr);

        EXPECT_EQ (inspector->isGlowRowShown(), ! c.hasWidget || c.glow);
        EXPECT_EQ (inspector->isMidiRowShown(), c.midi);
        EXPECT_EQ (inspector->isNamesRowShown(), c.names);
        EXPECT_EQ (inspector->isAccentRowShown(), c.accent);
        // The amount row belongs to a glow that the widget itself has switched on, and none of
        // these widgets overrides anything.
        EXPECT_FALSE (inspector->isAmountRowShown());
        EXPECT_EQ (inspector->getNumSectionRows(), c.rows);
        EXPECT_EQ (inspector->getNumOverriddenRows(), 0);
        // With nothing overridden the summary names all the shown rows, for example "Font", dot,
        // "Glow", then " -- following app settings".
        EXPECT_EQ (inspector->getSummaryText(),
                   juce::StringArray::fromTokens (c.summary, "|", {}).joinIntoString (dot) + " -- following app settings");
        // The pass before this one left the section open, so this also shows that setTarget
        // decides the expansion anew.
        EXPECT_FALSE (inspector->isSectionExpanded());

        // Expanded, exactly the shown rows are on screen, each 32 pixels of the section.
        inspector->getBody().mouseUp (mouseEventAt (inspector->getBody(), 40.0f, (float) inspector->getSectionHeaderBounds().getCentreY()));
        ASSERT_TRUE (inspector->isSectionExpanded());
        // Five rows give 5 * 32 + 70 = 230, a single row gives 102.
        EXPECT_EQ (inspector->inheritedSectionHeight(), c.rows * 32 + 70);
        EXPECT_EQ (inspector->getGlowControl().isVisible(), ! c.hasWidget || c.glow);
        EXPECT_EQ (inspector->getMidiBox().isVisible(), c.midi);
        EXPECT_EQ (inspector->getNamesBox().isVisible(), c.names);
        EXPECT_EQ (inspector->getAccentBox().isVisible(), c.accent);
        EXPECT_TRUE (inspector->getFontBox().isVisible());
        // Throws away the "layout" message caused by the header click.
        sent.take();
    }
}

TEST_F (WidgetInspectorTest, AnOverrideExpandsTheSectionAndListsTheOverriddenRows)
{
    CapableWidget widget (true, true, true, true);
    // Mode 0 is glow forced off, which counts as an override just as forced on does; following the
    // app is -1. The control's index is the mode plus one, hence index 1 below.
    widget.setGlow (0, 0.5f);
    widget.setNoteNames (1);
    widget.setAccentPaint ("FF00FF00");
    inspector->setTarget ("Keyboard", {}, nullptr, &widget);

    EXPECT_TRUE (inspector->isSectionExpanded());
    EXPECT_EQ (inspector->getNumOverriddenRows(), 3);
    // Once something is overridden the summary lists the overridden rows alone; Font and MIDI are
    // shown but left out here.
    EXPECT_EQ (inspector->getSummaryText(), "Glow" + dot + "Note names" + dot + "Accent -- overridden");
    EXPECT_EQ (inspector->getGlowControl().getSelectedIndex(), 1);
    // The item id is the style plus 2, since id 1 stands for the app setting: style 1 gives 3.
    EXPECT_EQ (inspector->getNamesBox().getSelectedId(), 3);
    // The amount is loaded even though its row stays hidden while glow is off.
    EXPECT_DOUBLE_EQ (inspector->getAmountSlider().getValue(), 0.5);

    // A widget that follows the application's glow shows the application's amount.
    CapableWidget follower (true, false, false, false);
    inspector->setTarget ("Keyboard", {}, nullptr, &follower);
    EXPECT_FALSE (inspector->isSectionExpanded());
    EXPECT_EQ (inspector->getGlowControl().getSelectedIndex(), 0);
    // The tolerance is tighter than the error of 0.7f, about 1.2e-8, so this also needs the slider
    // to snap the value to its 0.05 step.
    EXPECT_NEAR (inspector->getAmountSlider().getValue(), 0.7, 1e-9);
    EXPECT_TRUE (sent.take().isEmpty()) << "showing a widget sends nothing";
}

TEST_F (WidgetInspectorTest, TheSummaryIsMutedUnlessSomethingIsOverridden)
{
    // Renders the body into an image and finds the summary's colour in the pixels, as the text is
    // painted and has no component to ask.
    const auto summaryColour = [&]
    {
        // Lays the panel out again, so the header bounds read below are current.
        inspector->resized();
        auto& body = inspector->getBody();
        const auto header = inspector->getSectionHeaderBounds();
        juce::Image image (juce::Image::RGB, body.getWidth(), body.getHeight(), true);
        {
            juce::Graphics g (image);
            // Gives the body the panel's own background to paint on, the same colour the search
            // starts from. If no text were drawn, the background would come back and the
            // comparison would fail.
            g.fillAll (ThemePalette::panelBackground);
            body.paintEntireComponent (g, true);
        }

        // The brightest pixel of the summary line is its text colour.
        juce::Colour brightest = ThemePalette::panelBackground;

        // Searches rows 25 to 38 of the header, leaving out 16 pixels on the left and 76 on the
        // right. A brighter pixel from elsewhere in the header would otherwise win.
        for (int y = header.getY() + 25; y < header.getY() + 39; ++y)
            for (int x = header.getX() + 16; x < header.getRight() - 76; ++x)
                if (image.getPixelAt (x, y).getBrightness() > brightest.getBrightness())
                    brightest = image.getPixelAt (x, y);

        return brightest;
    };

    // Allows a difference of up to 13 per channel, because antialiased glyphs need not reach the
    // full text colour. The channels are promoted to int before subtracting, so a negative
    // difference does not wrap.
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) < 14 && std::abs (a.getGreen() - b.getGreen()) < 14
            && std::abs (a.getBlue() - b.getBlue()) < 14;
    };

    CapableWidget widget (true, false, false, false);
    inspector->setTarget ("Meter", {}, nullptr, &widget);
    EXPECT_TRUE (near (summaryColour(), ThemePalette::iconMuted)) << summaryColour().toDisplayString (false);

    widget.setGlow (1, 1.0f);
    // The widget was changed directly, so it is targeted again to have the panel read its new
    // state.
    inspector->setTarget ("Meter", {}, nullptr, &widget);
    EXPECT_TRUE (near (summaryColour(), ThemePalette::textSecondary)) << summaryColour().toDisplayString (false);
}

//==============================================================================
TEST_F (WidgetInspectorTest, HeightsGrowWithThePageAndTheSection)
{
    inspector->setTarget ("Chord Name", {}, nullptr, nullptr);
    // 24 of body padding, 46 for the collapsed section and 166 for what surrounds the viewport (62
    // above, 104 below) make 236.
    EXPECT_EQ (inspector->naturalHeight(), 236);

    struct Case
    {
        int limit, expected;
    };

    // The limit caps the height, but 236 is a floor that wins over it: limits of 100 and 0 both
    // give 236, and 500 adds nothing beyond the natural height.
    for (const auto& c : { Case { 100, 236 }, Case { 0, 236 }, Case { 236, 236 }, Case { 500, 236 } })
        EXPECT_EQ (inspector->preferredHeight (c.limit), c.expected) << c.limit;

    auto page = makePage();
    // Measured now because ownership of the page moves into the inspector below.
    const auto pageHeight = page->getHeight();
    ASSERT_EQ (pageHeight, 30 + 3 * 40);
    CapableWidget widget (true, true, true, true);
    widget.setGlow (1, 0.6f);
    inspector->setTarget ("Chord Name", {}, std::move (page), &widget);

    // Expanded: five rows plus the amount row.
    ASSERT_TRUE (inspector->isSectionExpanded());
    // 150 + 24 + 192 + 70 + 166 = 602, so a limit of 500 cuts it, 1000 leaves it whole and 100
    // falls back to the floor of 236.
    const auto natural = pageHeight + 24 + 6 * 32 + 70 + 166;
    EXPECT_EQ (inspector->naturalHeight(), natural);
    EXPECT_EQ (inspector->preferredHeight (500), 500);
    EXPECT_EQ (inspector->preferredHeight (1000), natural);
    EXPECT_EQ (inspector->preferredHeight (100), 236);

    inspector->getBody().mouseUp (mouseEventAt (inspector->getBody(), 40.0f, (float) inspector->getSectionHeaderBounds().getCentreY()));
    // The log has not been emptied since the start, so a single entry also shows that the
    // setTarget calls sent nothing.
    EXPECT_EQ (sent.take(), juce::StringArray ("layout"));
    // Collapsed again, the section takes 46: 150 + 24 + 46 + 166 = 386.
    EXPECT_EQ (inspector->naturalHeight(), pageHeight + 24 + 46 + 166);
}

TEST_F (WidgetInspectorTest, LayoutOfHeaderFooterViewportAndBody)
{
    auto page = makePage();
    const auto pageHeight = page->getHeight();
    inspector->setTarget ("Chord Name", {}, std::move (page), nullptr);
    inspector->setSize (300, 600);

    // The right edge is at 286, the same 14-pixel margin the footer buttons keep. The title ends
    // at 273 and so overlaps this box by 5 pixels.
    EXPECT_EQ (inspector->getCloseBox(), juce::Rectangle<int> (268, 15, 18, 18));
    EXPECT_EQ (inspector->getTitleLabel().getBounds(), juce::Rectangle<int> (33, 9, 240, 18));
    EXPECT_EQ (inspector->getSaveAsDefaultButton().getBounds(), juce::Rectangle<int> (14, 509, 272, 34));
    // The two lower buttons share the width of the one above: 132 + 8 + 132 = 272.
    EXPECT_EQ (inspector->getDuplicateButton().getBounds(), juce::Rectangle<int> (14, 551, 132, 34));
    EXPECT_EQ (inspector->getRemoveButton().getBounds(), juce::Rectangle<int> (154, 551, 132, 34));
    // The viewport gets what the header and footer leave: 600 - 62 - 104 = 434.
    EXPECT_EQ (inspector->getViewport().getBounds(), juce::Rectangle<int> (0, 62, 300, 434));

    // Everything fits: no scroll bar, the body fills the viewport.
    auto& body = inspector->getBody();
    // The content needs just 150 + 24 + 46 = 220, so the body is stretched to the viewport's 434.
    EXPECT_EQ (body.getBounds(), juce::Rectangle<int> (0, 0, 300, 434));
    EXPECT_EQ (inspector->getPage()->getBounds(), juce::Rectangle<int> (14, 12, 272, pageHeight));
    EXPECT_EQ (inspector->getSectionHeaderBounds(), juce::Rectangle<int> (14, 12 + pageHeight, 272, 46));

    // Too short: the body keeps its content height and leaves room for the scroll bar.
    inspector->setSize (300, 300);
    // The viewport is now 300 - 166 = 134 high, less than the 220 of content. The scroll bar takes
    // 8 pixels of width, and the page shrinks with the body: 292 - 2 * 14 = 264.
    EXPECT_EQ (body.getWidth(), 292);
    EXPECT_EQ (body.getHeight(), pageHeight + 24 + 46);
    EXPECT_EQ (inspector->getPage()->getWidth(), 264);

    // Expanded rows: caption 84 wide, the control beside it, centred in a 26-pixel row.
    inspector->setSize (300, 700);
    inspector->getBody().mouseUp (mouseEventAt (body, 40.0f, (float) inspector->getSectionHeaderBounds().getCentreY()));
    const auto top = inspector->getSectionHeaderBounds().getBottom();
    // The control starts at 14 + 84 = 98 and takes the remaining 272 - 84 = 188.
    EXPECT_EQ (inspector->getFontBox().getBounds(), juce::Rectangle<int> (98, top, 188, 26));
    // One row further down is 32 pixels; the extra 1 centres a 24-pixel control in a 26-pixel row.
    EXPECT_EQ (inspector->getGlowControl().getBounds(), juce::Rectangle<int> (98, top + 32 + 1, 188, 24));
}

TEST_F (WidgetInspectorTest, AnEmptyTargetHostsNothingAndStartsWithTheSectionHeader)
{
    inspector->setTarget ("Staff", "", nullptr, nullptr);
    EXPECT_EQ (inspector->getPage(), nullptr);
    // Without a page the header moves up to the body's top padding of 12.
    EXPECT_EQ (inspector->getSectionHeaderBounds().getY(), 12);
    EXPECT_EQ (inspector->getTitleLabel().getText(), "Staff");
    // The button text takes the title in lower case: "Staff" becomes "staff".
    EXPECT_EQ (inspector->getSaveAsDefaultButton().getButtonText(), "Save as default for new staff widgets");
}

TEST_F (WidgetInspectorTest, ANewTargetReplacesThePageAndClearingHidesThePanel)
{
    auto first = makePage();
    // A SafePointer turns null when its component is deleted, so it can tell deletion apart from
    // mere removal from the body.
    juce::Component::SafePointer<juce::Component> firstPage (first.get());
    inspector->setTarget ("A", {}, std::move (first), nullptr);
    ASSERT_NE (firstPage.getComponent(), nullptr);
    EXPECT_EQ (firstPage->getParentComponent(), &inspector->getBody());

    auto second = makePage();
    juce::Component::SafePointer<juce::Component> secondPage (second.get());
    inspector->setTarget ("B", {}, std::move (second), nullptr);
    EXPECT_EQ (firstPage.getComponent(), nullptr) << "the previous page is deleted";

    CapableWidget widget (true, true, true, true);
    // Glow forced on brings up the amount row as well, so clearTarget has all the optional rows to
    // hide.
    widget.setGlow (1, 0.5f);
    inspector->setTarget ("B", {}, makePage(), &widget);
    EXPECT_EQ (secondPage.getComponent(), nullptr);

    inspector->setVisible (true);
    inspector->clearTarget();
    EXPECT_EQ (inspector->getPage(), nullptr);
    EXPECT_FALSE (inspector->isVisible());
    EXPECT_FALSE (inspector->isMidiRowShown() || inspector->isNamesRowShown() || inspector->isAccentRowShown()
                  || inspector->isAmountRowShown());
    EXPECT_FALSE (inspector->getMidiBox().isVisible() || inspector->getAmountSlider().isVisible());
    EXPECT_EQ (inspector->naturalHeight(), 24 + inspector->inheritedSectionHeight() + 166);
}

//==============================================================================
TEST_F (WidgetInspectorTest, GlowOnShowsTheAmountRowAndSendsModeAndAmount)
{
    CapableWidget widget (true, false, false, false);
    widget.setGlow (0, 0.4f);
    inspector->setTarget ("Pads", {}, nullptr, &widget);
    ASSERT_TRUE (inspector->isSectionExpanded());
    // Glow is overridden but off, so the section is open without its amount row; the heights below
    // are compared with this one.
    const auto before = inspector->inheritedSectionHeight();

    inspector->getGlowControl().setSelectedIndex (2, true);
    // The new row is laid out before the glow message goes out, and the amount sent is the one
    // loaded from the widget.
    EXPECT_EQ (sent.take(), lines ({ "layout", "glow 1 0.40" }));
    EXPECT_TRUE (inspector->isAmountRowShown());
    EXPECT_TRUE (inspector->getAmountSlider().isVisible());
    EXPECT_EQ (inspector->inheritedSectionHeight(), before + 32);

    inspector->getAmountSlider().setValue (0.8, juce::sendNotificationSync);
    EXPECT_EQ (sent.take(), juce::StringArray ("glow 1 0.80"));

    inspector->getGlowControl().setSelectedIndex (0, true);
    // Following the app again still sends the slider's current amount along with mode -1.
    EXPECT_EQ (sent.take(), lines ({ "layout", "glow -1 0.80" }));
    EXPECT_FALSE (inspector->getAmountSlider().isVisible());
    EXPECT_EQ (inspector->inheritedSectionHeight(), before);
    // The callbacks here just log, so the count follows the choice made in the panel.
    EXPECT_EQ (inspector->getNumOverriddenRows(), 0);

    // The amount slider steps by 0.05 between 0.2 and 1.
    inspector->getAmountSlider().setValue (0.0, juce::dontSendNotification);
    EXPECT_DOUBLE_EQ (inspector->getAmountSlider().getValue(), 0.2);
}

TEST_F (WidgetInspectorTest, FontAndNoteNamesSendTheirChoice)
{
    const auto families = availableFontFamilies();
    // The test indexes the first two families, so it stops here if there are fewer.
    ASSERT_GE (families.size(), 2);

    CapableWidget widget (true, false, true, false);
    inspector->setTarget ("Staff", families[1], nullptr, &widget);
    // Ids are the family's index plus 2, with 1 for the app font: index 1 gives 3.
    EXPECT_EQ (inspector->getFontBox().getSelectedId(), 3);
    EXPECT_EQ (inspector->getSummaryText(), "Font -- overridden");

    // A family that is not installed is shown as the app setting.
    inspector->setTarget ("Staff", "No Such Family", nullptr, &widget);
    EXPECT_EQ (inspector->getFontBox().getSelectedId(), 1);

    // The box stands at 1, so 2 comes first; choosing 1 straight away would be no change and would
    // send nothing.
    choose (inspector->getFontBox(), 2);
    choose (inspector->getFontBox(), 1);
    EXPECT_EQ (sent.take(), lines ({ "font '" + families[0] + "'", "font ''" }));

    // The literal is split before "ais" because the compiler would otherwise read the "a" as
    // another digit of the hex escape.
    EXPECT_EQ (itemTexts (inspector->getNamesBox()),
               lines ({ "Use app setting=1", "English=2", juce::String::fromUTF8 ("Solf\xc3\xa8ge (fran\xc3\xa7" "ais)=3"),
                                    juce::String::fromUTF8 ("Solf\xc3\xa8ge (English)=4") }));

    // Starts from id 1, so each step is a real change. The style sent is the id minus 2: 4 gives
    // 2, 2 gives 0 and 1 gives -1.
    for (int id : { 4, 2, 1 })
        choose (inspector->getNamesBox(), id);

    EXPECT_EQ (sent.take(), lines ({ "names 2", "names 0", "names -1" }));
}

//==============================================================================
TEST_F (WidgetInspectorTest, TheMidiChoiceFindsTheDeviceByIdThenByNameThenShowsItDisconnected)
{
    // Ids follow the position in this array plus 2. The nameless device is not listed but keeps
    // its place, so "Pads" gets 4 and id 3 is unused.
    inputs.devices = { device ("Keys", "id-keys"), device ("", "id-nameless"), device ("Pads", "id-pads") };

    struct Case
    {
        const char* id;
        const char* name;
        int expectedId;
    };

    // An identifier match comes first, so "id-keys" is found despite its other name. With no match
    // by identifier or name, the stored device appears as an extra item with id 900.
    const Case cases[] = {
        { "", "", 1 },
        { "id-pads", "Pads", 4 },
        { "id-pads-old", "Pads", 4 },      // the identifier changed, the name is still there
        { "id-keys", "Renamed", 2 },
        { "id-gone", "Old Synth", 900 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        CapableWidget widget (true, true, false, false);
        widget.setMidiInput (c.id, c.name);
        inspector->setTarget ("Keyboard", {}, nullptr, &widget);
        EXPECT_EQ (inspector->getMidiBox().getSelectedId(), c.expectedId);
    }

    // The box still shows the last case, so the disconnected device is in the list, and it counts
    // as an override in the summary.
    EXPECT_EQ (itemTexts (inspector->getMidiBox()),
               lines ({ "All devices=1", "Keys=2", "Pads=4", "Old Synth (disconnected)=900" }));
    EXPECT_EQ (inspector->getSummaryText(), "MIDI -- overridden");
    EXPECT_TRUE (sent.take().isEmpty());

    // The disconnected item sends nothing, not even when chosen again.
    choose (inspector->getMidiBox(), 2);
    choose (inspector->getMidiBox(), 900);
    choose (inspector->getMidiBox(), 1);
    choose (inspector->getMidiBox(), 4);
    EXPECT_EQ (sent.take(), lines ({ "midi 'id-keys' 'Keys'", "midi '' ''", "midi 'id-pads' 'Pads'" }));
}

TEST_F (WidgetInspectorTest, OpeningTheMidiListShowsADevicePluggedInMeanwhile)
{
    inputs.devices = { device ("Keys", "id-keys") };
    CapableWidget widget (true, true, false, false);
    widget.setMidiInput ("id-keys", "Keys");
    inspector->setTarget ("Keyboard", {}, nullptr, &widget);
    // "All devices" and "Keys".
    EXPECT_EQ (inspector->getMidiBox().getNumItems(), 2);

    inputs.devices.add (device ("New Pads", "id-new"));
    inspector->getMidiBox().showPopup();
    // dismissAllActiveMenus returns true when it had a menu to close, so this also waits for the
    // list to open.
    ASSERT_TRUE (runMessagesUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }, 5000));

    EXPECT_EQ (itemTexts (inspector->getMidiBox()), lines ({ "All devices=1", "Keys=2", "New Pads=3" }));
    // Rebuilding the list keeps the selected device. It also sends nothing, as the log checked
    // below holds just the choice that follows.
    EXPECT_EQ (inspector->getMidiBox().getSelectedId(), 2);

    choose (inspector->getMidiBox(), 3);
    EXPECT_EQ (sent.take(), juce::StringArray ("midi 'id-new' 'New Pads'"));
}

//==============================================================================
TEST_F (WidgetInspectorTest, TheAccentListOffersTheAppAccentTheGradientsAndACustomColour)
{
    // The second gradient has no name and is left out, but its id stays reserved: the five
    // built-in ones take 2 to 6, "Mine" 7 and "Last" 9.
    setSavedGradients ({ { "user-1", "Mine", { { 0.0f, 0xFF112233u }, { 1.0f, 0xFF445566u } } },
                         { "user-2", "", { { 0.0f, 0xFF000000u }, { 1.0f, 0xFFFFFFFFu } } },
                         { "user-3", "Last", { { 0.0f, 0xFF0000FFu }, { 1.0f, 0xFF00FF00u } } } });

    CapableWidget widget (false, false, false, true);
    inspector->setTarget ("Circle", {}, nullptr, &widget);

    auto& box = inspector->getAccentBox();
    EXPECT_EQ (itemTexts (box), lines ({ "App accent=1", "Sunset=2", "Ocean=3", "Violet=4", "Spectrum=5",
                                                     "Mono=6", "Mine=7", "Last=9", customColourText + "=1000" }));
    EXPECT_EQ (box.getSelectedId(), 1);

    choose (box, 3);
    AccentPaint ocean;
    // "Ocean" is the second built-in gradient, index 1 and id 3. Its expected text is built from
    // its stops instead of being spelled out.
    ocean.stops = builtinGradients()[1].stops;
    choose (box, 9);
    choose (box, 1);
    // A gradient is sent as its stops, position and ARGB colour, not as its name or id. Returning
    // to the app accent sends an empty text.
    EXPECT_EQ (sent.take(), lines ({ "accent '" + ocean.toString() + "'",
                                                 "accent '0.0000:FF0000FF,1.0000:FF00FF00'", "accent ''" }));

    // A widget using a gradient finds it in the list.
    widget.setAccentPaint (ocean.toString());
    inspector->setTarget ("Circle", {}, nullptr, &widget);
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (inspector->getSummaryText(), "Accent -- overridden");
}

TEST_F (WidgetInspectorTest, APlainColourSelectsTheCustomItemAndThePickerStartsAtIt)
{
    CapableWidget widget (false, false, false, true);
    widget.setAccentPaint ("FF3366CC");
    inspector->setTarget ("Circle", {}, nullptr, &widget);
    // Gives the panel a window of its own for the call-out to open from; it is removed again at
    // the end.
    inspector->addToDesktop (0);

    auto& box = inspector->getAccentBox();
    EXPECT_EQ (box.getSelectedId(), 1000);
    EXPECT_EQ (inspector->getCustomAccentColour(), 0xFF3366CCu);

    // Choosing the custom item again opens the picker, at the custom colour, and sends nothing.
    choose (box, 1000);
    auto* picker = inspector->getColourPicker();
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->getCurrentColour().getARGB(), 0xFF3366CCu);
    EXPECT_EQ (picker->getWidth(), 260);
    EXPECT_EQ (picker->getHeight(), 280);
    EXPECT_NE (callOutOf (*inspector), nullptr);
    EXPECT_TRUE (sent.take().isEmpty());

    // Every pick sends a plain, opaque colour.
    picker->setCurrentColour (juce::Colour (0x80FF8000u), juce::sendNotificationAsync);
    // Pending change messages are merged into one, so the first pick has to arrive before the
    // second is made.
    ASSERT_TRUE (runMessagesUntil ([&] { return sent.log.size() >= 1; }, 5000));
    picker->setCurrentColour (juce::Colour (0xFF00AA55u), juce::sendNotificationAsync);
    ASSERT_TRUE (runMessagesUntil ([&] { return sent.log.size() >= 2; }, 5000));
    const auto log = sent.take();
    ASSERT_FALSE (log.isEmpty());

    for (const auto& line : log)
    {
        // Takes the text between the quotes, for example FF00AA55 out of "accent 'FF00AA55'".
        const auto text = line.fromFirstOccurrenceOf ("'", false, false).upToLastOccurrenceOf ("'", false, false);
        juce::uint32 colour = 0;
        ASSERT_TRUE (parseHexColour (text, colour)) << line;
        // Eight digits are one plain ARGB colour; a gradient's text would be longer.
        EXPECT_EQ (text.length(), 8);
        EXPECT_EQ (colour >> 24, 0xFFu) << line;
    }

    EXPECT_EQ (log[log.size() - 1], "accent 'FF00AA55'");
    EXPECT_EQ (inspector->getCustomAccentColour(), 0xFF00AA55u);
    ASSERT_TRUE (closePicker (*inspector));

    // Switching to the custom item from another opens the picker once.
    choose (box, 1);
    sent.take();
    // Coming from another item, both the selection change and the item's action run, and still no
    // accent is sent until a colour is picked.
    choose (box, 1000);
    EXPECT_NE (inspector->getColourPicker(), nullptr);
    EXPECT_TRUE (sent.take().isEmpty());
    ASSERT_TRUE (closePicker (*inspector));
    inspector->removeFromDesktop();
}

TEST_F (WidgetInspectorTest, APickerOutlivingItsInspectorReportsToNobody)
{
    CapableWidget widget (false, false, false, true);
    inspector->setTarget ("Circle", {}, nullptr, &widget);
    inspector->addToDesktop (0);
    choose (inspector->getAccentBox(), 1000);

    // The picker lives in the call-out and survives the inspector, so the test tracks it with a
    // pointer that notices its deletion.
    juce::Component::SafePointer<juce::ColourSelector> picker (inspector->getColourPicker());
    ASSERT_NE (picker.getComponent(), nullptr);
    inspector.reset();

    picker->setCurrentColour (juce::Colours::orange, juce::sendNotificationAsync);
    // The condition stays false, so messages are pumped for the whole wait and a pending colour
    // change has time to arrive.
    runMessagesUntil ([] { return false; }, 50);
    EXPECT_TRUE (sent.log.isEmpty());

    // closePicker needs the inspector, which is gone, so the call-out is found from the picker
    // itself.
    if (auto* callOut = picker->findParentComponentOfClass<juce::CallOutBox>())
        callOut->dismiss();

    EXPECT_TRUE (runMessagesUntil ([&] { return picker.getComponent() == nullptr; }, 5000));
}

//==============================================================================
TEST_F (WidgetInspectorTest, AGrowingPageRelayoutsThePanelAndASteadyOneDoesNot)
{
    int switchRow = -1;
    auto owned = makePage (&switchRow);
    // The raw pointer stays usable after the move because the inspector keeps this page until the
    // next target.
    auto* page = owned.get();
    inspector->setTarget ("Spectrum", {}, std::move (owned), nullptr);
    const auto natural = inspector->naturalHeight();
    const auto bodyHeight = inspector->getBody().getHeight();
    sent.take();

    auto& toggle = *dynamic_cast<ToggleSwitch*> (page->getRow (switchRow)->control);
    // Turns the switch on, which reveals the slider row and makes the page 40 higher.
    toggle.mouseUp (mouseEventAt (toggle, 4.0f, 4.0f));
    EXPECT_EQ (sent.take(), juce::StringArray ("layout"));
    EXPECT_EQ (inspector->naturalHeight(), natural + 40);
    EXPECT_EQ (inspector->getPage()->getHeight(), page->getHeight());
    // No growth is required: at a height of 700 the viewport is 534 high and already holds the 260
    // of content.
    EXPECT_GE (inspector->getBody().getHeight(), bodyHeight);
    EXPECT_EQ (inspector->getSectionHeaderBounds().getY(), 12 + page->getHeight());

    // A change that keeps the height (a disabled row, a switch without children) says nothing.
    page->setRowEnabled (1, false);
    page->contentChanged();
    // The last row is the switch without children, so toggling it leaves the height alone.
    auto& plain = *dynamic_cast<ToggleSwitch*> (page->getRow (page->getNumRows() - 1)->control);
    plain.mouseUp (mouseEventAt (plain, 4.0f, 4.0f));
    EXPECT_TRUE (sent.take().isEmpty());
}

TEST_F (WidgetInspectorTest, TheWheelOverASliderScrollsTheBodyInstead)
{
    int switchRow = -1;
    auto owned = makePage (&switchRow);
    auto* page = owned.get();
    page->setRowVisible (0, true);
    auto& trails = *dynamic_cast<ToggleSwitch*> (page->getRow (switchRow)->control);
    // The switch is set without notification, so contentChanged has to be called to bring up the
    // slider row.
    trails.setOn (true, false);
    page->contentChanged();

    inspector->setSize (300, 300);
    inspector->setTarget ("Spectrum", {}, std::move (owned), nullptr);
    // 190 + 24 + 46 = 260 of content in a viewport of 300 - 166 = 134, so there is something to
    // scroll.
    ASSERT_GT (inspector->getBody().getHeight(), inspector->getViewport().getHeight());

    auto* slider = dynamic_cast<juce::Slider*> (page->getRow (switchRow + 1)->control);
    ASSERT_NE (slider, nullptr);
    // A juce::Slider with its wheel disabled passes the event to its parent, which lets it reach
    // the viewport.
    EXPECT_FALSE (slider->isScrollWheelEnabled());
    EXPECT_FALSE (inspector->getAmountSlider().isScrollWheelEnabled());

    const auto valueBefore = slider->getValue();
    juce::MouseWheelDetails wheel {};
    // A negative delta moves the view down, so the view position has to increase.
    wheel.deltaY = -1.0f;
    slider->mouseWheelMove (mouseEventAt (*slider, 10.0f, 10.0f, {}), wheel);

    EXPECT_EQ (slider->getValue(), valueBefore);
    EXPECT_GT (inspector->getViewport().getViewPositionY(), 0);

    // A new target scrolls back to the top.
    inspector->setTarget ("Spectrum", {}, makePage(), nullptr);
    EXPECT_EQ (inspector->getViewport().getViewPositionY(), 0);
}

//==============================================================================
TEST_F (WidgetInspectorTest, TheCloseCrossAndTheFooterButtonsReport)
{
    inspector->setTarget ("Chord Name", {}, nullptr, nullptr);
    inspector->setSize (300, 600);

    inspector->mouseUp (mouseEventAt (*inspector, 100.0f, 20.0f));
    EXPECT_TRUE (sent.take().isEmpty()) << "outside the close box";
    // Inside the close box, which spans 268 to 286 across and 15 to 33 down.
    inspector->mouseUp (mouseEventAt (*inspector, 276.0f, 24.0f));
    EXPECT_EQ (sent.take(), juce::StringArray ("close"));

    // The title's right end overlaps the close box but does not take its clicks.
    inspector->setVisible (true);
    // The point lies in both the label and the close box, so the label must let mouse clicks
    // through to the panel.
    EXPECT_EQ (inspector->getComponentAt (269, 20), inspector.get());

    // triggerClick delivers the click through the message loop, so the log is read after all three
    // have arrived.
    inspector->getSaveAsDefaultButton().triggerClick();
    inspector->getDuplicateButton().triggerClick();
    inspector->getRemoveButton().triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return sent.log.size() >= 3; }, 5000));
    EXPECT_EQ (sent.take(), lines ({ "save as default", "duplicate", "remove" }));

    EXPECT_EQ (inspector->getSaveAsDefaultButton().getStyle(), IconTextButton::field);
    EXPECT_EQ (inspector->getDuplicateButton().getStyle(), IconTextButton::field);
    EXPECT_EQ (inspector->getRemoveButton().getStyle(), IconTextButton::accentOutline);

    // Without callbacks nothing happens.
    WidgetInspector bare ([] { return juce::Array<juce::MidiDeviceInfo>(); });
    bare.setSize (300, 600);
    bare.mouseUp (mouseEventAt (bare, 276.0f, 24.0f));
    bare.getRemoveButton().triggerClick();
    runMessagesUntil ([] { return false; }, 20);
}

//==============================================================================
TEST (WidgetInspectorGalleryTest, CollapsedAndExpandedHostingASettingsPage)
{
    // This test runs outside the fixture, so it needs its own fake MIDI sources.
    ScopedFakeWidgetMidiSources midiSources;

    for (int mode : { 0, 1 })
    {
        applyThemeSolid (mode, juce::Colour (0xFFFF5B5Bu));
        const auto theme = juce::String (mode == 0 ? "dark" : "light");

        for (bool overridden : { false, true })
        {
            // Declared before the inspector so that it is destroyed after it; a look-and-feel must
            // not go away while a component uses it.
            TonefoldLookAndFeel laf;
            WidgetInspector inspector ([] { return juce::Array<juce::MidiDeviceInfo> { device ("Keys", "id-keys") }; });
            inspector.setLookAndFeel (&laf);

            CapableWidget widget (true, true, true, true);

            if (overridden)
            {
                // Three of the five rows are overridden, with glow on, so the picture includes the
                // amount row.
                widget.setGlow (1, 0.6f);
                widget.setMidiInput ("id-keys", "Keys");
                widget.setAccentPaint ("0.0000:FF5B8CFF,0.5000:FF5FD0BD,1.0000:FF3DDC8A");
            }

            int switchRow = -1;
            auto page = makePage (&switchRow);
            dynamic_cast<ToggleSwitch*> (page->getRow (switchRow)->control)->setOn (true, false);
            page->contentChanged();

            inspector.setSize (320, 200);
            inspector.setTarget ("Spectrum", {}, std::move (page), &widget);
            // The height depends on the target, so it is set afterwards: 190 + 24 + 46 + 166 = 426
            // collapsed and 190 + 24 + 192 + 70 + 166 = 642 expanded, both under the limit of 900.
            inspector.setSize (320, inspector.preferredHeight (900));
            EXPECT_EQ (inspector.isSectionExpanded(), overridden);

            // Four pictures result, one per theme and state, such as
            // "inspector-expanded-dark.png".
            tonefold::test::saveGallerySnapshot (inspector, "inspector-" + juce::String (overridden ? "expanded-" : "collapsed-")
                                                                + theme + ".png");
            inspector.setLookAndFeel (nullptr);
        }
    }

    // Puts the global theme back to the dark mode after the light pass.
    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
}

TEST_F (WidgetInspectorTest, TextColoursFollowAThemeChange)
{
    applyThemeSolid (1, juce::Colour (0xFFFF5B5Bu));
    // The label stores its own colour, so a new palette reaches it when the look-and-feel change
    // makes the panel set it again. A colour left over from the dark theme would fail the check
    // below.
    inspector->sendLookAndFeelChange();
    EXPECT_EQ (inspector->getTitleLabel().findColour (juce::Label::textColourId), ThemePalette::textPrimary);

    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
    inspector->sendLookAndFeelChange();
    EXPECT_EQ (inspector->getTitleLabel().findColour (juce::Label::textColourId), ThemePalette::textPrimary);
}
