/*
 * Checks how the options panel handles the accent colour and the list of saved colours. The list
 * helpers are tested alone first; the later tests open the colour selector in its call-out, change
 * or keep the colour, close it, and compare the panel's state with the callbacks that a recorder
 * has collected. Colour changes and the closing of the call-out both arrive through the message
 * queue, so a test has to run messages before it looks at results. The last tests cover deletion
 * of the panel, removal from the list and the drawing of a swatch.
 */
#include "OptionsPanelHarness.h"

#include "options/SavedColours.h"

using namespace tonefold::test;

namespace
{
    using ColourList = std::vector<juce::uint32>;

    /** Twelve distinct non-preset colours, newest first. */
    ColourList fullSavedList()
    {
        ColourList list;
        // The last entry pushed is 0xFF101010 + 11 = 0xFF10101B. In a newest-first list it counts
        // as the oldest, so it is the one a thirteenth colour displaces.
        for (juce::uint32 i = 0; i < 12; ++i)
            list.push_back (0xFF101010u + i);
        return list;
    }

    // Finds the call-out by walking up from the selector. The result is null when no selector is
    // open, so callers have to check it.
    juce::CallOutBox* callOutOf (OptionsPanel& panel)
    {
        return panel.colourSelector != nullptr ? panel.colourSelector->findParentComponentOfClass<juce::CallOutBox>()
                                               : nullptr;
    }

    /** Dismisses the open call-out as a click outside it would, and waits until it is gone. */
    bool closeSelector (OptionsPanel& panel)
    {
        if (auto* callOut = callOutOf (panel))
            callOut->dismiss();

        // JUCE's dismiss() only posts a message, so the selector still exists when it returns. The
        // result is false if the panel has not let go of the selector within the timeout.
        return runMessagesUntil ([&] { return panel.colourSelector == nullptr; }, 5000);
    }

    // Collects what the panel reports, in order of arrival. Both handlers capture this, so a
    // recorder has to stay at its address for as long as the panel may call them, and it replaces
    // handlers assigned earlier.
    struct Recorder
    {
        explicit Recorder (OptionsPanel& panel)
        {
            panel.onAccentColourChanged = [this] (juce::uint32 c) { accents.push_back (c); };
            panel.onSavedColoursChanged = [this] (const ColourList& list) { savedLists.push_back (list); };
        }

        ColourList accents;
        std::vector<ColourList> savedLists;
    };
}

TEST (OptionsColoursTest, RememberingKeepsTwelveNewestFirstAndNeverAPreset)
{
    const auto presets = defaultAccentPresets();
    // The preset cases below rely on 0xFF5B8CFF and 0xFFFFFFFF being in this set.
    ASSERT_EQ (presets.size(), 9u);

    const struct
    {
        const char* name;
        ColourList before;
        juce::uint32 colour;
        bool changed;
        ColourList after;
    } cases[] {
        { "new colour goes to the front", { 0xFF000001u }, 0xFF000002u, true, { 0xFF000002u, 0xFF000001u } },
        { "already saved stays where it is", { 0xFF000001u, 0xFF000002u }, 0xFF000002u, false, { 0xFF000001u, 0xFF000002u } },
        { "a preset is never saved", {}, 0xFF5B8CFFu, false, {} },
        { "white is a preset", {}, 0xFFFFFFFFu, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto list = c.before;
        // The list is edited in place and the result tells whether it changed, so each case works
        // on its own copy.
        EXPECT_EQ (rememberSavedColour (list, c.colour, presets), c.changed);
        EXPECT_EQ (list, c.after);
    }

    // The limit of twelve is kept by dropping from the back: the list becomes 0xFF777777, then
    // 0xFF101010 up to 0xFF10101A.
    auto full = fullSavedList();
    EXPECT_TRUE (rememberSavedColour (full, 0xFF777777u, presets));
    ASSERT_EQ (full.size(), 12u);
    EXPECT_EQ (full.front(), 0xFF777777u);
    EXPECT_EQ (full.back(), 0xFF10101Au);   // the oldest, 0xFF10101B, dropped

    // With three entries the valid indices are 0 to 2, so 3 and -1 are refused and leave the list
    // alone; index 1 then takes out the middle entry.
    ColourList three { 1, 2, 3 };
    EXPECT_FALSE (removeSavedColourAt (three, 3));
    EXPECT_FALSE (removeSavedColourAt (three, -1));
    EXPECT_TRUE (removeSavedColourAt (three, 1));
    EXPECT_EQ (three, (ColourList { 1, 3 }));
}

TEST (OptionsColoursTest, SelectorChangesTheAccentLiveAndOpaqueAndSavesOnceOnClose)
{
    PanelSetUp<> setUp;
    auto& panel = setUp.panel;
    Recorder recorder (panel);
    panel.addSwatchBounds = { 120, 300, 26, 26 };

    panel.openColourSelector();
    ASSERT_NE (panel.colourSelector, nullptr);
    // The selector starts from the panel's accent, which is 0xFFFF5B5B in a fresh panel.
    EXPECT_EQ (panel.colourSelector->getCurrentColour().getARGB(), 0xFFFF5B5Bu);
    EXPECT_EQ (panel.colourSelector->getBounds().getWidth(), 280);
    EXPECT_EQ (panel.colourSelector->getHeight(), 300);
    ASSERT_NE (callOutOf (panel), nullptr);
    // The call-out is a child of the panel's content, not a window of its own on the desktop.
    EXPECT_EQ (callOutOf (panel)->getParentComponent(), &panel.content);

    // The alpha of 0x80 must not reach the accent: 0x8012AB34 is reported and stored as
    // 0xFF12AB34.
    panel.colourSelector->setCurrentColour (juce::Colour (0x8012AB34u), juce::sendNotification);
    ASSERT_TRUE (runMessagesUntil ([&] { return recorder.accents.size() == 1; }, 5000));
    EXPECT_EQ (recorder.accents[0], 0xFF12AB34u);
    EXPECT_EQ (panel.accentColour, 0xFF12AB34u);

    // JUCE merges change messages that are still pending, so the first colour had to be delivered
    // before this one was set; otherwise only one accent might be recorded.
    panel.colourSelector->setCurrentColour (juce::Colour (0xFF2040C0u), juce::sendNotification);
    ASSERT_TRUE (runMessagesUntil ([&] { return recorder.accents.size() == 2; }, 5000));
    EXPECT_EQ (recorder.accents[1], 0xFF2040C0u);

    // Nothing is saved while the selector is open...
    EXPECT_TRUE (recorder.savedLists.empty());
    EXPECT_TRUE (panel.savedColours.empty());

    // ...and the last colour once, at the front, when it closes.
    panel.savedColours = { 0xFF000001u };
    // The list was filled while the selector was open, so this also shows that closing adds to the
    // list as it stands then, not to a copy taken on opening.
    ASSERT_TRUE (closeSelector (panel));
    EXPECT_EQ (panel.savedColours, (ColourList { 0xFF2040C0u, 0xFF000001u }));
    ASSERT_EQ (recorder.savedLists.size(), 1u);
    EXPECT_EQ (recorder.savedLists[0], panel.savedColours);
}

TEST (OptionsColoursTest, ClosingSavesTheCurrentAccentUnlessItIsAPresetOrSaved)
{
    const struct
    {
        const char* name;
        juce::uint32 accent;
        ColourList saved, expected;
        // Expected calls of onSavedColoursChanged: 1 where closing alters the list, 0 where it
        // leaves it as it was.
        size_t notifications;
    } cases[] {
        { "untouched preset accent", 0xFFFF5B5Bu, {}, {}, 0 },
        { "untouched own accent", 0xFF123456u, {}, { 0xFF123456u }, 1 },
        { "already saved", 0xFF123456u, { 0xFF654321u, 0xFF123456u }, { 0xFF654321u, 0xFF123456u }, 0 },
        { "thirteenth pushes the oldest out", 0xFF777777u, fullSavedList(),
          [] { auto l = fullSavedList(); l.insert (l.begin(), 0xFF777777u); l.pop_back(); return l; }(), 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanelSetUp<> setUp;
        auto& panel = setUp.panel;
        Recorder recorder (panel);
        panel.accentColour = c.accent;
        panel.savedColours = c.saved;

        // No colour is touched between opening and closing, so the result depends on the accent
        // and list set above alone.
        panel.openColourSelector();
        ASSERT_TRUE (closeSelector (panel));

        EXPECT_EQ (panel.savedColours, c.expected);
        EXPECT_EQ (recorder.savedLists.size(), c.notifications);
        // Opening the selector on the current accent must not be reported as a change of it.
        EXPECT_TRUE (recorder.accents.empty());
    }
}

TEST (OptionsColoursTest, PickingAPresetChangesTheAccentButNeverSavesIt)
{
    PanelSetUp<> setUp;
    auto& panel = setUp.panel;
    Recorder recorder (panel);

    panel.openColourSelector();
    panel.colourSelector->setCurrentColour (juce::Colour (0xFF3DDC8Au), juce::sendNotification);
    // The change has to be delivered before closing, so that the saving step sees the picked
    // preset.
    ASSERT_TRUE (runMessagesUntil ([&] { return recorder.accents.size() == 1; }, 5000));
    ASSERT_TRUE (closeSelector (panel));

    EXPECT_EQ (panel.accentColour, 0xFF3DDC8Au);
    EXPECT_TRUE (panel.savedColours.empty());
    EXPECT_TRUE (recorder.savedLists.empty());
}

TEST (OptionsColoursTest, DeletingThePanelWithTheSelectorOpenIsSafe)
{
    auto setUp = std::make_unique<PanelSetUp<>> ();
    auto& panel = setUp->panel;
    int calls = 0;
    panel.onSavedColoursChanged = [&] (const ColourList&) { ++calls; };
    // Not a preset and not saved, so an ordinary close would save it and call back once. That
    // makes the zero calls expected below meaningful.
    panel.accentColour = 0xFF123456u;

    panel.openColourSelector();
    juce::Component::SafePointer<juce::ColourSelector> selector (panel.colourSelector);
    selector->setCurrentColour (juce::Colour (0xFF445566u), juce::sendNotification);

    // Destroys the panel while the call-out is open and a colour change is still waiting in the
    // queue.
    setUp.reset();

    // The selector may outlive the panel until messages have run, but it must go in the end, and
    // neither its end nor the waiting change may reach the callback.
    EXPECT_TRUE (runMessagesUntil ([&] { return selector == nullptr; }, 5000));
    EXPECT_EQ (calls, 0);
}

TEST (OptionsColoursTest, RemoveFromSavedIgnoresOtherResultsStaleIndicesAndDeletedPanels)
{
    auto setUp = std::make_unique<PanelSetUp<>> ();
    auto& panel = setUp->panel;
    Recorder recorder (panel);
    panel.savedColours = { 0xFF000001u, 0xFF000002u, 0xFF000003u };
    juce::Component::SafePointer<OptionsPanel> pointer (&panel);

    // The second argument is the menu result and the third the list index. Only result 1 removes,
    // so 0 and 2 do nothing; 3 and -1 lie outside the valid indices 0 to 2.
    OptionsPanel::removeSavedColour (pointer, 0, 1);
    OptionsPanel::removeSavedColour (pointer, 2, 1);
    OptionsPanel::removeSavedColour (pointer, 1, 3);
    OptionsPanel::removeSavedColour (pointer, 1, -1);
    EXPECT_EQ (panel.savedColours.size(), 3u);
    EXPECT_TRUE (recorder.savedLists.empty());

    OptionsPanel::removeSavedColour (pointer, 1, 1);
    EXPECT_EQ (panel.savedColours, (ColourList { 0xFF000001u, 0xFF000003u }));
    ASSERT_EQ (recorder.savedLists.size(), 1u);
    EXPECT_EQ (recorder.savedLists[0], panel.savedColours);

    // The menu's action outlives the panel.
    setUp.reset();
    // The pointer is null by now, so the static function has to check it before it touches the
    // list or the callback.
    OptionsPanel::removeSavedColour (pointer, 1, 0);
    EXPECT_EQ (recorder.savedLists.size(), 1u);
}

TEST (OptionsColoursTest, SwatchesAreFilledOutlinedAndRinged)
{
    // Sets the palette that both the drawing and the expected pixels read, so it has to come
    // first.
    applyTheme (0, AccentPaint());
    juce::Image image (juce::Image::ARGB, 60, 60, true);
    const juce::Colour swatch (0xFF3DDC8Au);

    {
        juce::Graphics g (image);
        g.fillAll (ThemePalette::canvasBackground);
        // The swatch spans 17 to 43 on both axes, so (30, 30) is its centre. The ring is sampled
        // at half height, away from the rounded corners: 17 - 3 = 14 is the outer ring.
        OptionsPanel::drawSwatch (g, { 17.0f, 17.0f, 26.0f, 26.0f }, swatch.getARGB(), true, true, 8.0f);
    }

    EXPECT_EQ (image.getPixelAt (30, 30), swatch);
    // The outer ring in the swatch colour, 3 px out; the inner one in the well colour inside it.
    EXPECT_EQ (image.getPixelAt (14, 30), swatch);
    EXPECT_EQ (image.getPixelAt (15, 30), ThemePalette::wellBackground);
    EXPECT_EQ (image.getPixelAt (5, 30), ThemePalette::canvasBackground);

    juce::Image plain (juce::Image::ARGB, 60, 60, true);
    {
        juce::Graphics g (plain);
        g.fillAll (ThemePalette::canvasBackground);
        OptionsPanel::drawSwatch (g, { 17.0f, 17.0f, 26.0f, 26.0f }, swatch.getARGB(), false, false, 8.0f);
    }

    // With both flags off the background shows where the ring was, while the fill stays the same.
    EXPECT_EQ (plain.getPixelAt (14, 30), ThemePalette::canvasBackground);
    EXPECT_EQ (plain.getPixelAt (30, 30), swatch);
}
