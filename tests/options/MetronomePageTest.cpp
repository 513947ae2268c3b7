/*
 * Checks the options panel's Metronome page against a real Metronome and a stub that records the
 * panel's callbacks. Values travel two ways: setMetronome copies the metronome's settings into the
 * controls without writing back, and a user's action on a control writes its one field, or for the
 * MIDI file switch calls a callback. Most checks therefore take a Settings snapshot, act, deliver
 * pending messages and compare. Until a metronome is given, the page shows a single note and its
 * controls write nowhere. Layout is checked in pixels relative to the cards.
 */
#include "OptionsPanelHarness.h"
#include "StubEditor.h"

#include "support/MouseEvents.h"

using namespace tonefold::test;

namespace
{
    /** Every setting of a metronome, to see what a control wrote and what it left alone. */
    struct Settings
    {
        // The order of the fields matters, because of() and the tests fill them by position. The
        // first seven are what the page's controls can write; the rest are there to show that
        // nothing else moved.
        int sound = 0, subdivision = 1;
        float volume = 0.0f;
        bool accent = false, audible = false, inCapture = false, hostSync = false;
        double bpm = 0.0;
        int numerator = 0, denominator = 0;
        bool running = false;

        // Loads the atomics one after another into plain values, so the snapshot stays put while
        // the metronome changes.
        static Settings of (const Metronome& m)
        {
            return { m.sound.load(), m.subdivision.load(), m.volume.load(), m.accent.load(), m.audible.load(),
                     m.inCapture.load(), m.hostSync.load(), m.bpm.load(), m.numerator.load(), m.denominator.load(),
                     m.isRunning() };
        }

        // Leaves tempo, time signature and running state alone. Expected values should therefore
        // come from of() after this call and not from the Settings that was applied.
        void applyTo (Metronome& m) const
        {
            m.sound = sound;
            m.subdivision = subdivision;
            m.volume = volume;
            m.accent = accent;
            m.audible = audible;
            m.inCapture = inCapture;
            m.hostSync = hostSync;
        }

        // Compares the volume exactly as well, so a test that allows rounding has to even out that
        // field first.
        bool operator== (const Settings&) const = default;
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // Settings for failures to print readable values.
    void PrintTo (const Settings& s, std::ostream* os)
    {
        *os << "sound " << s.sound << " subdivision " << s.subdivision << " volume " << s.volume << " accent "
            << s.accent << " audible " << s.audible << " inCapture " << s.inCapture << " hostSync " << s.hostSync
            << " bpm " << s.bpm << " " << s.numerator << "/" << s.denominator << " running " << s.running;
    }

    // Includes the host tempo switch, which is shown for a hosted instance only, so callers that
    // expect visible controls must make an exception for it. The preview is not in the list, as it
    // does not exist until a metronome is set.
    std::vector<juce::Component*> pageControls (OptionsPanel& p)
    {
        return { &p.metronomeSoundLabel, &p.metronomeSoundBox, &p.metronomeVolumeLabel, &p.metronomeVolumeSlider,
                 &p.metronomeSubdivisionLabel, &p.metronomeSubdivisionBox, &p.accentDownbeatSwitch,
                 &p.playClickAloudSwitch, &p.includeInCaptureSwitch, &p.followHostTempoSwitch,
                 &p.followMidiFileSwitch };
    }

    juce::StringArray cardTitles (const OptionsPanel& panel)
    {
        juce::StringArray titles;
        for (const auto& card : panel.cards)
            titles.add (card.title);
        return titles;
    }

    /** The titles of the toggle rows inside a card, top to bottom. */
    juce::StringArray toggleTitlesIn (const OptionsPanel& panel, const juce::String& cardTitle)
    {
        juce::StringArray titles;

        // Rows are matched to a card by geometry: the text must lie wholly inside the card's
        // bounds. A title without a card gives an empty list.
        for (const auto& card : panel.cards)
            if (card.title == cardTitle)
                for (const auto& item : panel.textItems)
                    if (item.kind == TextItem::toggleText && card.bounds.contains (item.bounds))
                        titles.add (item.title);

        return titles;
    }

    // Returns the first match. The fallback text tells a missing row from a row with an empty
    // description.
    juce::String descriptionOf (const OptionsPanel& panel, const juce::String& title)
    {
        for (const auto& item : panel.textItems)
            if (item.title == title)
                return item.text;
        return "(no row)";
    }

    // Joins text and id, as in "Wood=3", so one comparison covers wording, order and ids.
    juce::StringArray itemTexts (const juce::ComboBox& box)
    {
        juce::StringArray texts;
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));
        return texts;
    }

    // The switch flips on the release, so no press is sent first.
    void clickSwitch (ToggleSwitch& toggle)
    {
        toggle.mouseUp (mouseEventAt (toggle, 10.0f, 10.0f));
    }

    /** A selection as the combo's menu makes it: the change arrives as a message. */
    void choose (juce::ComboBox& box, int itemId)
    {
        box.setSelectedId (itemId);
        deliverMessages();
    }

    // The slider jumps to the pressed place, and x may lie outside it: -40 ends at the minimum.
    // The release finishes the drag that the press began.
    void clickSlider (juce::Slider& slider, float x)
    {
        slider.mouseDown (mouseEventAt (slider, x, (float) slider.getHeight() / 2.0f));
        slider.mouseUp (mouseEventAt (slider, x, (float) slider.getHeight() / 2.0f));
    }

    /** A panel on the Metronome page with the editor's stub behind it. */
    struct MetronomePage
    {
        explicit MetronomePage (int width = 820, int height = 900)
            : setUp (width, height)
        {
            panel.selectPage (OptionsPageId::metronome);
        }

        // Members are built in this order: the reference needs setUp to exist, and the stub needs
        // the panel it attaches to.
        PanelSetUp<> setUp;
        OptionsPanel& panel = setUp.panel;
        StubEditor stub { panel };
        Metronome metronome;
    };
}

TEST (MetronomePageTest, WaitsForTheMetronomeAndWritesNothingMeanwhile)
{
    MetronomePage page;
    auto& panel = page.panel;

    const auto expectWaiting = [&]
    {
        // An ASSERT leaves only this lambda, not the test that calls it; it guards the reads of
        // textItems[0] below.
        ASSERT_EQ (panel.textItems.size(), 1u);
        EXPECT_EQ (panel.textItems[0].kind, TextItem::note);
        EXPECT_EQ (panel.textItems[0].text, "The metronome is still starting up.");
        EXPECT_EQ (panel.textItems[0].bounds.getPosition(), juce::Point<int> (28, 80));
        EXPECT_TRUE (panel.cards.empty());
        EXPECT_TRUE (panel.toggleRows.empty());

        for (auto* control : pageControls (panel))
            EXPECT_FALSE (control->isVisible());
    };

    expectWaiting();
    EXPECT_EQ (panel.pageTitleText, "Metronome");
    EXPECT_EQ (panel.pageSubtitleText, "Tempo, click sound and where the click is heard.");

    // Controls moved while waiting have no metronome to write to.
    const auto before = Settings::of (page.metronome);
    // The controls are hidden here but can still be moved from code, so their handlers do run
    // without a metronome.
    choose (panel.metronomeSoundBox, 3);
    choose (panel.metronomeSubdivisionBox, 4);
    panel.metronomeVolumeSlider.setValue (0.1, juce::sendNotificationSync);
    for (auto* toggle : { &panel.accentDownbeatSwitch, &panel.playClickAloudSwitch, &panel.includeInCaptureSwitch,
                          &panel.followHostTempoSwitch })
        toggle->setOn (! toggle->isOn(), true);
    EXPECT_EQ (Settings::of (page.metronome), before);

    // A null metronome keeps the page waiting and makes no preview.
    panel.setMetronome (nullptr, true);
    expectWaiting();
    EXPECT_EQ (panel.metronomePreview, nullptr);
    EXPECT_TRUE (page.stub.calls.empty());

    panel.setMetronome (&page.metronome, false);
    EXPECT_EQ (panel.cards.size(), 4u);
    EXPECT_TRUE (panel.metronomeSoundBox.isVisible());
}

TEST (MetronomePageTest, SetMetronomeShowsItsValuesWithoutFiringAnything)
{
    const struct
    {
        // Combo ids start at 1 because JUCE uses 0 for no selection. A sound index is therefore
        // shown as index + 1, so 2 becomes id 3, while a subdivision already counts from 1 and is
        // its own id.
        int sound;
        float volume;
        int subdivision;
        bool accent, audible, inCapture, hostSync, hosted;
        int soundId, subdivisionId;
    } cases[] {
        { 0, 0.7f, 1, true, true, false, true, false, 1, 1 },
        { 2, 0.25f, 3, false, false, true, false, true, 3, 3 },   // "Wood", "Triplets"
        { 3, 1.0f, 4, true, false, true, true, true, 4, 4 },      // "Tick", "Sixteenths"
        { 1, 0.0f, 2, false, true, false, false, false, 2, 2 },   // "Beep", "Eighths"
        { 9, 1.5f, 0, true, true, true, true, true, 4, 1 },       // out of range: the nearest value
        { -3, -0.5f, 7, false, false, false, false, false, 1, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sound) + " " + juce::String (c.subdivision));
        MetronomePage page;
        auto& panel = page.panel;
        // Only the first seven fields are given; the others keep their defaults, which applyTo
        // does not use.
        Settings given { c.sound, c.subdivision, c.volume, c.accent, c.audible, c.inCapture, c.hostSync };
        given.applyTo (page.metronome);
        // Read back from the metronome, so it holds values such as sound 9 and volume 1.5
        // unlimited. Equality at the end then proves that the limited values stayed in the
        // controls.
        const auto before = Settings::of (page.metronome);

        panel.setMetronome (&page.metronome, c.hosted);
        // A combo may report its change by message, so a late write has to be given its chance
        // before the comparison.
        deliverMessages();

        EXPECT_EQ (panel.metronomeSoundBox.getSelectedId(), c.soundId);
        EXPECT_EQ (panel.metronomeSubdivisionBox.getSelectedId(), c.subdivisionId);
        // The slider works in double and the setting is a float, so 0.7f is not exactly 0.7.
        EXPECT_NEAR (panel.metronomeVolumeSlider.getValue(), juce::jlimit (0.0f, 1.0f, c.volume), 1.0e-6);
        EXPECT_EQ (panel.accentDownbeatSwitch.isOn(), c.accent);
        EXPECT_EQ (panel.playClickAloudSwitch.isOn(), c.audible);
        EXPECT_EQ (panel.includeInCaptureSwitch.isOn(), c.inCapture);
        EXPECT_EQ (panel.followHostTempoSwitch.isOn(), c.hostSync);
        EXPECT_EQ (panel.hostedInstance, c.hosted);

        // Shown: every control, "Follow host tempo" only for a hosted instance.
        for (auto* control : pageControls (panel))
            EXPECT_EQ (control->isVisible(), control != &panel.followHostTempoSwitch || c.hosted);

        // Nothing wrote back, not even the values the controls had to bring into range.
        EXPECT_TRUE (page.stub.calls.empty());
        EXPECT_EQ (Settings::of (page.metronome), before);
    }
}

TEST (MetronomePageTest, EachControlWritesItsFieldAndNothingElse)
{
    using Change = std::function<void (Settings&)>;

    // A case drives one control, edits a snapshot into what the metronome should hold afterwards,
    // and lists the callbacks expected. The MIDI file case leaves the snapshot alone, because that
    // switch reports to the editor and is no setting of the metronome.
    const struct
    {
        const char* name;
        std::function<void (OptionsPanel&)> drive;
        Change expected;
        juce::StringArray calls;
    } cases[] {
        { "Sound: Wood", [] (OptionsPanel& p) { choose (p.metronomeSoundBox, 3); }, [] (Settings& s) { s.sound = 2; }, {} },
        { "Sound: Click", [] (OptionsPanel& p) { choose (p.metronomeSoundBox, 1); }, [] (Settings& s) { s.sound = 0; }, {} },
        { "Sound: Tick", [] (OptionsPanel& p) { choose (p.metronomeSoundBox, 4); }, [] (Settings& s) { s.sound = 3; }, {} },
        { "Subdivision: Sixteenths", [] (OptionsPanel& p) { choose (p.metronomeSubdivisionBox, 4); },
          [] (Settings& s) { s.subdivision = 4; }, {} },
        { "Subdivision: Beats", [] (OptionsPanel& p) { choose (p.metronomeSubdivisionBox, 1); },
          [] (Settings& s) { s.subdivision = 1; }, {} },
        { "Volume: beyond the right end",
          [] (OptionsPanel& p) { clickSlider (p.metronomeVolumeSlider, (float) p.metronomeVolumeSlider.getWidth() + 40.0f); },
          [] (Settings& s) { s.volume = 1.0f; }, {} },
        { "Volume: beyond the left end", [] (OptionsPanel& p) { clickSlider (p.metronomeVolumeSlider, -40.0f); },
          [] (Settings& s) { s.volume = 0.0f; }, {} },
        { "Volume: double click",
          [] (OptionsPanel& p)
          { p.metronomeVolumeSlider.mouseDoubleClick (mouseEventAt (p.metronomeVolumeSlider, 5.0f, 5.0f)); },
          [] (Settings& s) { s.volume = 0.7f; }, {} },
        { "Volume: past the top of its range",
          [] (OptionsPanel& p) { p.metronomeVolumeSlider.setValue (3.0, juce::sendNotificationSync); },
          [] (Settings& s) { s.volume = 1.0f; }, {} },
        { "Accent downbeat", [] (OptionsPanel& p) { clickSwitch (p.accentDownbeatSwitch); },
          [] (Settings& s) { s.accent = ! s.accent; }, {} },
        { "Play click out loud", [] (OptionsPanel& p) { clickSwitch (p.playClickAloudSwitch); },
          [] (Settings& s) { s.audible = ! s.audible; }, {} },
        { "Include in recordings & meters", [] (OptionsPanel& p) { clickSwitch (p.includeInCaptureSwitch); },
          [] (Settings& s) { s.inCapture = ! s.inCapture; }, {} },
        { "Follow host tempo", [] (OptionsPanel& p) { clickSwitch (p.followHostTempoSwitch); },
          [] (Settings& s) { s.hostSync = ! s.hostSync; }, {} },
        { "Follow the MIDI file", [] (OptionsPanel& p) { clickSwitch (p.followMidiFileSwitch); }, [] (Settings&) {},
          { "onFollowMidiFileTempoChanged (true)" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MetronomePage page;
        auto& panel = page.panel;
        // Chosen so that each case that should write makes a real change: sound 1 is none of the
        // sounds picked, subdivision 2 is neither 4 nor 1, and volume 0.2 is none of 0, 0.7 and 1.
        Settings start { 1, 2, 0.2f, true, false, true, false };
        start.applyTo (page.metronome);
        // Hosted, so that the host tempo switch is on the page when its case clicks it.
        panel.setMetronome (&page.metronome, true);
        const auto layoutBefore = panel.metronomeVolumeSlider.getBounds();
        auto expected = Settings::of (page.metronome);
        c.expected (expected);

        c.drive (panel);

        auto actual = Settings::of (page.metronome);
        // The volume comes back through the slider's double, so it is compared with a tolerance
        // and then made equal, which lets the exact comparison below judge all the other fields.
        EXPECT_NEAR (actual.volume, expected.volume, 1.0e-6f);
        actual.volume = expected.volume;
        EXPECT_EQ (actual, expected);
        EXPECT_EQ (page.stub.texts(), c.calls);

        // No handler lays the page out again.
        EXPECT_EQ (panel.metronomeVolumeSlider.getBounds(), layoutBefore);
    }
}

TEST (MetronomePageTest, TheToggleRowsTextsFlipTheirSwitches)
{
    MetronomePage page;
    auto& panel = page.panel;
    panel.setMetronome (&page.metronome, true);
    // Set behind the panel's back after setMetronome, so the switch has to be brought in line by
    // hand. The second argument of setOn is false to keep that from being reported.
    page.metronome.audible = true;
    panel.playClickAloudSwitch.setOn (true, false);

    // Aims 4 px in from the row's lower left corner, at the text side and away from the switch.
    // Row bounds are in the content's coordinates, which is why the press goes to the content
    // component. A switch without a row would get no click at all.
    const auto clickRowOf = [&] (ToggleSwitch& toggle)
    {
        for (const auto& row : panel.toggleRows)
            if (row.toggle == &toggle)
                panel.content.mouseDown (mouseEventAt (panel.content, (float) row.bounds.getX() + 4.0f,
                                                       (float) row.bounds.getBottom() - 4.0f));
    };

    clickRowOf (panel.playClickAloudSwitch);
    EXPECT_FALSE (page.metronome.audible.load());
    clickRowOf (panel.followMidiFileSwitch);
    clickRowOf (panel.followMidiFileSwitch);
    // Two clicks give on and then off. The click on the audible row adds no entry, as it writes
    // straight to the metronome.
    EXPECT_EQ (page.stub.texts(), (juce::StringArray { "onFollowMidiFileTempoChanged (true)",
                                                       "onFollowMidiFileTempoChanged (false)" }));
}

TEST (MetronomePageTest, ThePreviewIsMadeOnceAndSitsInTheTransportCard)
{
    MetronomePage page;
    auto& panel = page.panel;

    // Counts the bars that are direct children of the content, so an old preview left behind
    // beside a new one would show up as 2.
    const auto previewsInContent = [&]
    {
        int count = 0;
        for (auto* child : panel.content.getChildren())
            count += dynamic_cast<MetronomeBar*> (child) != nullptr ? 1 : 0;
        return count;
    };

    panel.setMetronome (&page.metronome, false);
    auto* preview = panel.metronomePreview.get();
    ASSERT_NE (preview, nullptr);

    // Neither a new hosted flag nor a spell without a metronome may replace the preview; the
    // pointer kept above proves it is still the same object.
    panel.setMetronome (&page.metronome, true);
    panel.setMetronome (nullptr, false);
    panel.setMetronome (&page.metronome, false);
    EXPECT_EQ (panel.metronomePreview.get(), preview);
    EXPECT_EQ (previewsInContent(), 1);
    EXPECT_EQ (preview->getParentComponent(), &panel.content);

    // 44 px high, centred in a 52 px row under the card's title, as wide as the card's rows.
    ASSERT_EQ (panel.cards[0].title, "Transport");
    const auto card = panel.cards[0].bounds;
    EXPECT_TRUE (preview->isVisible());
    // The row is 52 high and the bar 44, so (52 - 44) / 2 = 4 px remain above it, below the 30 px
    // title. The card keeps 16 px free at either side, hence the width less 32.
    EXPECT_EQ (preview->getBounds(), juce::Rectangle<int> (card.getX() + 16, card.getY() + 30 + 4, card.getWidth() - 32, 44));
    EXPECT_EQ (card.getHeight(), 30 + 52 + 10);
    // Dividers separate rows, and this card has just one.
    EXPECT_TRUE (panel.cards[0].dividerYs.empty());

    // Other pages hide it without destroying it.
    panel.selectPage (OptionsPageId::detection);
    EXPECT_FALSE (preview->isVisible());
    EXPECT_EQ (panel.metronomePreview.get(), preview);

    // A different metronome gets a preview of its own: the bar edits the metronome it was made on.
    Metronome other;
    panel.setMetronome (&other, false);
    EXPECT_NE (panel.metronomePreview, nullptr);
    // The former preview is gone by now, so bars are counted instead of comparing addresses, which
    // a new object could reuse.
    EXPECT_EQ (previewsInContent(), 1);
    EXPECT_TRUE (page.stub.calls.empty());
}

TEST (MetronomePageTest, StandaloneAndHostedLayouts)
{
    for (const bool hosted : { false, true })
    {
        SCOPED_TRACE (hosted ? "hosted" : "standalone");
        MetronomePage page;
        auto& panel = page.panel;
        panel.setMetronome (&page.metronome, hosted);

        EXPECT_EQ (cardTitles (panel), (juce::StringArray { "Transport", "Click", "Output", "MIDI file" }));
        EXPECT_EQ (toggleTitlesIn (panel, "Click"), juce::StringArray { "Accent downbeat" });
        EXPECT_EQ (toggleTitlesIn (panel, "MIDI file"), juce::StringArray { "Follow the MIDI file" });

        juce::StringArray output { "Play click out loud", "Include in recordings & meters" };
        if (hosted)
            output.add ("Follow host tempo");
        // The order counts here: the host tempo row comes last in its card and leaves no gap when
        // it is missing.
        EXPECT_EQ (toggleTitlesIn (panel, "Output"), output);
        EXPECT_EQ (panel.followHostTempoSwitch.isVisible(), hosted);

        EXPECT_EQ (descriptionOf (panel, "Accent downbeat"), "Louder click on beat 1.");
        EXPECT_EQ (descriptionOf (panel, "Play click out loud"), "Through your monitoring output.");
        EXPECT_EQ (descriptionOf (panel, "Include in recordings & meters"),
                   "Off keeps the click out of your bounces and out of the visualizers.");
        EXPECT_EQ (descriptionOf (panel, "Follow host tempo"),
                   hosted ? "Take the tempo from the DAW instead of the tap control above." : "(no row)");
        EXPECT_EQ (descriptionOf (panel, "Follow the MIDI file"),
                   "While a file plays, the click takes its tempo, its bar lines and its time signature from the "
                   "file, including any tempo changes inside it. The BPM above is locked and shows the file's own "
                   "tempo; pause and it is yours again.");

        // Three label rows of 46 px open the Click card: labels 120 px wide, combos 160, the slider 240.
        const auto click = panel.cards[1];
        // The 20 px label sits (46 - 20) / 2 = 13 below the top of its row and the 30 px controls
        // (46 - 30) / 2 = 8. Controls start at 16 + 120 = 136, right after the label.
        EXPECT_EQ (panel.metronomeSoundLabel.getBounds(), juce::Rectangle<int> (click.bounds.getX() + 16, click.bounds.getY() + 30 + 13, 120, 20));
        EXPECT_EQ (panel.metronomeSoundBox.getBounds(), juce::Rectangle<int> (click.bounds.getX() + 136, click.bounds.getY() + 30 + 8, 160, 30));
        EXPECT_EQ (panel.metronomeVolumeSlider.getBounds(), juce::Rectangle<int> (click.bounds.getX() + 136, click.bounds.getY() + 76 + 8, 240, 30));
        EXPECT_EQ (panel.metronomeSubdivisionBox.getBounds(), juce::Rectangle<int> (click.bounds.getX() + 136, click.bounds.getY() + 122 + 8, 160, 30));
        // Each divider marks the top of the next row: 30 + 46 = 76, then 122, then 168, where the
        // accent row follows the three label rows.
        EXPECT_EQ (click.dividerYs, (std::vector<int> { click.bounds.getY() + 76, click.bounds.getY() + 122, click.bounds.getY() + 168 }));
        EXPECT_EQ (panel.metronomeSoundLabel.getText(), "Sound");
        EXPECT_EQ (panel.metronomeVolumeLabel.getText(), "Volume");
        EXPECT_EQ (panel.metronomeSubdivisionLabel.getText(), "Subdivision");

        // The last row of the page is the file row, several lines high.
        const auto& last = panel.toggleRows.back();
        EXPECT_EQ (last.toggle, &panel.followMidiFileSwitch);
        // The long description has to make its row grow: a row of 46 px would not pass, nor one
        // with just 15 px added.
        EXPECT_GT (last.bounds.getHeight(), 46 + 15);
        // The content ends 40 px below the last card, but is never shorter than the viewport, so a
        // short page still fills it.
        EXPECT_EQ (panel.content.getHeight(), juce::jmax (panel.cards.back().bounds.getBottom() + 16 + 24,
                                                          panel.viewport.getHeight()));
    }
}

TEST (MetronomePageTest, ComboItemsAndTheVolumeRange)
{
    // No page is selected and no metronome given, so the items and the range must be in place from
    // the panel's construction.
    PanelSetUp<> setUp;
    auto& panel = setUp.panel;

    EXPECT_EQ (itemTexts (panel.metronomeSoundBox), (juce::StringArray { "Click=1", "Beep=2", "Wood=3", "Tick=4" }));
    EXPECT_EQ (itemTexts (panel.metronomeSubdivisionBox),
               (juce::StringArray { "Beats=1", "Eighths=2", "Triplets=3", "Sixteenths=4" }));

    const auto& volume = panel.metronomeVolumeSlider;
    EXPECT_EQ (volume.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (volume.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (volume.getMinimum(), 0.0);
    EXPECT_EQ (volume.getMaximum(), 1.0);
    EXPECT_EQ (volume.getInterval(), 0.01);
    EXPECT_TRUE (volume.isDoubleClickReturnEnabled());
    // The same value that a double click writes to the metronome in the control cases above.
    EXPECT_EQ (volume.getDoubleClickReturnValue(), 0.7);

    // A wheel over the slider scrolls the page instead.
    EXPECT_FALSE (volume.isScrollWheelEnabled());
    EXPECT_EQ (volume.getParentComponent(), &panel.content);
    // Row labels take the theme's secondary text colour, also after a theme change.
    EXPECT_EQ (panel.metronomeSoundLabel.findColour (juce::Label::textColourId), ThemePalette::textSecondary);
    {
        ThemeScope light (1);
        // The labels hold their own copy of the colour, so the panel has to be told of the new
        // theme before they can follow it.
        panel.sendLookAndFeelChange();

        for (auto* label : { &panel.metronomeSoundLabel, &panel.metronomeVolumeLabel, &panel.metronomeSubdivisionLabel })
        {
            EXPECT_EQ (label->findColour (juce::Label::textColourId), ThemePalette::textSecondary);
            EXPECT_EQ (label->getJustificationType(), juce::Justification::centredLeft);
        }
    }
    // The light theme ended with the block, but the panel was not told, so the label still has the
    // light colour. That the two differ proves the checks inside the block could tell the themes
    // apart.
    EXPECT_NE (ThemePalette::textSecondary, panel.metronomeSoundLabel.findColour (juce::Label::textColourId));
}

TEST (MetronomePageTest, SettersFireNothingAndRepaintASwitchOnlyWhenItChanges)
{
    MetronomePage page;
    auto& panel = page.panel;
    auto& m = page.metronome;
    panel.setMetronome (&m, true);

    SwitchRepaintWatch watch ({ &panel.accentDownbeatSwitch, &panel.playClickAloudSwitch, &panel.includeInCaptureSwitch,
                                &panel.followHostTempoSwitch, &panel.followMidiFileSwitch });
    panel.refresh();

    const auto toggle = [] (std::atomic<bool>& flag) { flag = ! flag.load(); };
    // The inner lambda is called after show has returned, so it copies hosted. The panel and the
    // metronome outlive the table and are captured by reference.
    const auto show = [&] (bool hosted) { return [&, hosted] { panel.setMetronome (&m, hosted); }; };
    // A placeholder that can be called, since an empty std::function would throw in the loop
    // below.
    const auto nothing = [] {};

    // What the editor changed on the metronome, then the setter it calls.
    const struct
    {
        // The entries run in order on one page, so each starts from what the one before left. That
        // is why setting the MIDI file option to true comes twice: the second time nothing
        // changes, and no switch may repaint.
        std::function<void()> change, set;
    } calls[] {
        { nothing, show (true) },
        { [&] { toggle (m.accent); }, show (true) },
        { [&] { toggle (m.audible); toggle (m.inCapture); }, show (true) },
        { [&] { toggle (m.hostSync); }, show (true) },
        { [&] { m.sound = 2; m.subdivision = 3; m.volume = 0.4f; }, show (true) },
        { nothing, show (false) },   // hides "Follow host tempo"
        { nothing, show (true) },    // shows it again
        { nothing, [&] { panel.setFollowMidiFileTempo (true); } },
        { nothing, [&] { panel.setFollowMidiFileTempo (true); } },
        { nothing, [&] { panel.setFollowMidiFileTempo (false); } },
        { nothing, [&] { panel.setMetronome (nullptr, true); } },   // back to waiting: nothing shown
        { nothing, show (true) },
    };

    for (size_t i = 0; i < std::size (calls); ++i)
    {
        SCOPED_TRACE (i);
        calls[i].change();
        // Taken after the change and before the setter, so a difference can only come from the
        // setter or its messages.
        const auto before = Settings::of (m);
        // The watch runs the setter itself, so it must not be called here as well.
        watch.expectRepaintsOnlyOnChange (calls[i].set);
        deliverMessages();
        EXPECT_EQ (Settings::of (m), before);
        EXPECT_TRUE (page.stub.calls.empty());
    }

    // The values set halfway through the table have outlasted the hosted, standalone and waiting
    // states: sound 2 shows as id 3, subdivision 3 as id 3.
    EXPECT_EQ (panel.metronomeSoundBox.getSelectedId(), 3);
    EXPECT_EQ (panel.metronomeSubdivisionBox.getSelectedId(), 3);
    EXPECT_NEAR (panel.metronomeVolumeSlider.getValue(), 0.4, 1.0e-6);
}
