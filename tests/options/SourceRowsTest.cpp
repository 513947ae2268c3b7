/*
 * Tests the audio source rows at three levels: a row component on its own, the list model that
 * makes and reuses such components, and a whole panel with a stub editor recording what it is
 * told. In the panel tests a synthetic press and release goes to a row component, and the
 * resulting report is compared as text, such as "onSourceTracksChanged (2, 7)". The list's own
 * rows follow each reported change, so successive clicks on one fixture build on each other. The
 * last test checks that the names fit at two window widths in both themes.
 */
#include "DevicesPageHarness.h"
#include "StubEditor.h"

#include "support/Gallery.h"
#include "support/MouseEvents.h"

using namespace tonefold::test;

namespace
{
    /** A standalone Devices page showing the sample source rows, with the stub editor behind it. */
    struct SourcesFixture
    {
        // The stub is created last, so nothing the panel does while the devices and rows are being
        // set can end up among its recorded calls.
        explicit SourcesFixture (std::vector<AudioSourceRow> rows = sampleSourceRows())
        {
            std::vector<std::unique_ptr<FakeAudioDeviceType>> types;
            types.push_back (outputType ("ALSA", { "Speakers" }));
            manager = makeDeviceManager (std::move (types));
            setUp.panel.setDeviceManager (manager.get());
            setUp.panel.setAudioSources (std::move (rows));
            stub = std::make_unique<StubEditor> (setUp.panel);
        }

        // Detaches the device manager while both it and the panel are still alive; the panel was
        // only given a plain pointer.
        ~SourcesFixture() { setUp.panel.setDeviceManager (nullptr); }

        // Uses EXPECT because the ASSERT macros return without a value and so can't stand in a
        // function that returns a reference.
        SourceRowComponent& row (int index)
        {
            auto* component = sourceRowComponent (setUp.panel, index);
            EXPECT_NE (component, nullptr);
            return *component;
        }

        /** A press and release at a point of a row, moved in between or not. */
        juce::StringArray click (int index, juce::Point<int> at, bool moved = false)
        {
            // Emptying the record first means the returned texts belong to this click alone.
            stub->clear();
            auto& component = row (index);
            const auto x = (float) at.x, y = (float) at.y;
            component.mouseDown (mouseEventAt (component, x, y));
            component.mouseUp (mouseDragEventAt (component, x, y, x + (moved ? 12.0f : 0.0f), y, moved));
            return stub->texts();
        }

        // Members are destroyed in reverse order: the stub goes before the panel it was built on,
        // and the manager outlives both.
        std::unique_ptr<FakeAudioDeviceManager> manager;
        DevicesPanelSetUp setUp;
        std::unique_ptr<StubEditor> stub;
    };
}

TEST (SourceRowsTest, RowsAreLaidOutFromTheRight)
{
    SourceRowComponent component;
    component.setSize (500, 34);

    // Worked from the right edge: 500 - 6 margin - 130 puts the slider at 364. A 10 px gap ends
    // the last track box at 354, and the four 19 px boxes sit 22 px apart, starting at 269.
    // Another 10 px gap ends the mono box at 259, and one more ends the label at 230.
    EXPECT_EQ (component.gainSlider.getBounds(), juce::Rectangle<int> (364, 8, 130, 18));
    EXPECT_EQ (component.trackBoxAreas[0], juce::Rectangle<int> (269, 7, 19, 19));
    EXPECT_EQ (component.trackBoxAreas[3], juce::Rectangle<int> (335, 7, 19, 19));
    EXPECT_EQ (component.monoBoxArea, juce::Rectangle<int> (240, 7, 19, 19));
    EXPECT_EQ (component.checkBoxArea, juce::Rectangle<int> (6, 7, 20, 20));
    EXPECT_EQ (component.labelArea, juce::Rectangle<int> (34, 2, 196, 30));

    // A narrow row keeps the slider at 60 px; nothing gets a negative size.
    component.setSize (150, 16);
    // The check box shrinks with the row: 16 - 4 = 12 px. The label only gets what the other parts
    // leave, so its width stops at 0 here.
    EXPECT_EQ (component.gainSlider.getWidth(), 60);
    EXPECT_EQ (component.checkBoxArea.getWidth(), 12);
    EXPECT_EQ (component.labelArea.getWidth(), 0);
}

TEST (SourceRowsTest, AClickHitsTrackBoxesThenTheMonoBoxThenTheRow)
{
    struct Case
    {
        const char* name;
        int row;
        // A function rather than a fixed point, because the areas are known only once the row has
        // been laid out in a fixture.
        std::function<juce::Point<int> (SourceRowComponent&)> where;
        juce::StringArray expected;
    };

    // Row 2 starts with track mask 6 (binary 0110), and a click flips one bit: the first box gives
    // 7, the second 4, the fourth 14. Where no box is hit, the click falls through to the row and
    // switches the source, as in the gap between boxes or where row 0 would have its mono box.
    const Case cases[] {
        { "first track box", 2, [] (auto& r) { return r.trackBoxAreas[0].getCentre(); }, { "onSourceTracksChanged (2, 7)" } },
        { "second track box", 2, [] (auto& r) { return r.trackBoxAreas[1].getCentre(); }, { "onSourceTracksChanged (2, 4)" } },
        { "fourth track box's corner", 2, [] (auto& r) { return r.trackBoxAreas[3].getTopLeft(); }, { "onSourceTracksChanged (2, 14)" } },
        { "between two track boxes", 2, [] (auto& r) { return r.trackBoxAreas[0].getTopRight().translated (1, 5); },
          { "onSourceEnabledChanged (2, false)" } },
        { "mono box", 2, [] (auto& r) { return r.monoBoxArea.getCentre(); }, { "onSourceMonoChanged (2, false)" } },
        { "mono box of a row without one", 0, [] (auto& r) { return r.monoBoxArea.getCentre(); },
          { "onSourceEnabledChanged (0, false)" } },
        { "label", 2, [] (auto& r) { return r.labelArea.getCentre(); }, { "onSourceEnabledChanged (2, false)" } },
        { "check box", 0, [] (auto& r) { return r.checkBoxArea.getCentre(); }, { "onSourceEnabledChanged (0, false)" } },
        { "unavailable row", 1, [] (auto& r) { return r.labelArea.getCentre(); }, {} },
        { "unavailable row's track box", 1, [] (auto& r) { return r.trackBoxAreas[0].getCentre(); }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets a new fixture, since a click changes the row and would shift the
        // expectations of the next case.
        SourcesFixture fixture;
        EXPECT_EQ (fixture.click (c.row, c.where (fixture.row (c.row))), c.expected);
    }
}

TEST (SourceRowsTest, TheListFollowsAChangeAndTheNextClickBuildsOnIt)
{
    SourcesFixture fixture;
    auto& panel = fixture.setUp.panel;
    // Kept as a pointer across the clicks to show that a refresh updates this component instead of
    // replacing it.
    auto* component = &fixture.row (2);
    ASSERT_TRUE (component->gainSlider.isVisible());

    // Switched off: the row redraws off and hides its slider; the same component is reused.
    EXPECT_EQ (fixture.click (2, component->labelArea.getCentre()), juce::StringArray { "onSourceEnabledChanged (2, false)" });
    EXPECT_EQ (&fixture.row (2), component);
    EXPECT_FALSE (component->row.enabled);
    EXPECT_FALSE (component->gainSlider.isVisible());

    // The boxes still respond while the source is off. The first click turns mask 6 into 7 and the
    // second turns it back to 6, which only works if each click starts from the state the previous
    // one left.
    EXPECT_EQ (fixture.click (2, component->trackBoxAreas[0].getCentre()), juce::StringArray { "onSourceTracksChanged (2, 7)" });
    EXPECT_EQ (fixture.click (2, component->trackBoxAreas[0].getCentre()), juce::StringArray { "onSourceTracksChanged (2, 6)" });
    EXPECT_EQ (fixture.click (2, component->monoBoxArea.getCentre()), juce::StringArray { "onSourceMonoChanged (2, false)" });
    EXPECT_EQ (fixture.click (2, component->monoBoxArea.getCentre()), juce::StringArray { "onSourceMonoChanged (2, true)" });
    EXPECT_EQ (fixture.click (2, component->labelArea.getCentre()), juce::StringArray { "onSourceEnabledChanged (2, true)" });
    EXPECT_TRUE (component->gainSlider.isVisible());
    EXPECT_EQ (component->row.trackMask, 6);

    // The editor's next rows win over what the list had.
    auto rows = sampleSourceRows();
    // With the new mask 1, the fourth box gives 1 + 8 = 9. Had the list kept its own mask 6, the
    // result would be 14.
    rows[2].trackMask = 1;
    panel.setAudioSources (rows);
    EXPECT_EQ (fixture.click (2, component->trackBoxAreas[3].getCentre()), juce::StringArray { "onSourceTracksChanged (2, 9)" });
}

TEST (SourceRowsTest, LockedTracksAMovedPressAndAnUnavailableRowChangeNothing)
{
    auto rows = sampleSourceRows();
    rows[0].tracksLocked = true;
    rows[2].tracksLocked = true;
    SourcesFixture fixture (rows);

    // A click on a locked track box is swallowed: it changes no track, and it doesn't fall through
    // to switch the source as a click beside the boxes would.
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE (fixture.click (2, fixture.row (2).trackBoxAreas[(size_t) t].getCentre()).isEmpty());

    // Elsewhere on a locked row still switches the source, and the mono box still works.
    EXPECT_EQ (fixture.click (2, fixture.row (2).monoBoxArea.getCentre()), juce::StringArray { "onSourceMonoChanged (2, false)" });
    EXPECT_EQ (fixture.click (0, fixture.row (0).labelArea.getCentre()), juce::StringArray { "onSourceEnabledChanged (0, false)" });

    // A drag that starts and ends on the row toggles nothing.
    EXPECT_TRUE (fixture.click (0, fixture.row (0).labelArea.getCentre(), true).isEmpty());
    EXPECT_TRUE (fixture.click (2, fixture.row (2).monoBoxArea.getCentre(), true).isEmpty());

    // The unavailable row hides its slider and ignores clicks anywhere.
    auto& unavailable = fixture.row (1);
    EXPECT_FALSE (unavailable.gainSlider.isVisible());

    for (const auto& point : { unavailable.checkBoxArea.getCentre(), unavailable.labelArea.getCentre(),
                               unavailable.monoBoxArea.getCentre(), unavailable.trackBoxAreas[2].getCentre() })
        EXPECT_TRUE (fixture.click (1, point).isEmpty());

    // Its toggle refuses even when reached directly.
    fixture.stub->clear();
    // Calling the callback directly skips the mouse handling, so the refusal can't rest on the
    // click test alone.
    unavailable.onToggle();
    EXPECT_TRUE (fixture.stub->calls.empty());
}

TEST (SourceRowsTest, GainChangesAndTheDoubleClickResetAreReportedOnce)
{
    SourcesFixture fixture;
    auto& component = fixture.row (2);
    auto& slider = component.gainSlider;
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.6);
    EXPECT_EQ (slider.getMaximum(), 1.5);
    EXPECT_EQ (slider.getInterval(), 0.01);

    // The synchronous notification makes the report arrive before the next line reads it; an
    // asynchronous one would wait for the message loop.
    slider.setValue (1.2, juce::sendNotificationSync);
    EXPECT_EQ (fixture.stub->texts(), juce::StringArray { "onSourceGainChanged (2, 1.2)" });

    fixture.stub->clear();
    // The reset to 1.0 goes through the same report as a drag, and exactly once.
    slider.mouseDoubleClick (mouseEventAt (slider, 10.0f, 9.0f));
    EXPECT_EQ (fixture.stub->texts(), juce::StringArray { "onSourceGainChanged (2, 1)" });
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.0);

    // The list is not refreshed by a gain change: the slider stays the one being dragged.
    EXPECT_EQ (&fixture.row (2).gainSlider, &slider);
    // The model's row takes the new gain even though the list isn't refreshed, so a later refresh
    // won't bring back the old value.
    EXPECT_FLOAT_EQ (fixture.setUp.panel.audioSourceModel->rows[2].gain, 1.0f);

    // Setting rows never reports.
    fixture.stub->clear();
    // This moves the slider from 1.0 back to 0.6. Reporting that move would send the editor's own
    // value back to it as if the user had changed it.
    fixture.setUp.panel.setAudioSources (sampleSourceRows());
    EXPECT_TRUE (fixture.stub->calls.empty());
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.6);
}

TEST (SourceRowsTest, TheModelMakesReusesAndDropsRowComponents)
{
    auto model = createAudioSourceListModel();
    EXPECT_EQ (model->getNumRows(), 0);
    EXPECT_EQ (model->listBox, nullptr);
    model->rows = sampleSourceRows();

    // The model hands over ownership of what it returns, so the test holds the component in a
    // unique_ptr until it passes it back.
    std::unique_ptr<juce::Component> made (model->refreshComponentForRow (0, false, nullptr));
    auto* row = dynamic_cast<SourceRowComponent*> (made.get());
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->row.label, "App synth");
    EXPECT_TRUE (row->gainSlider.isVisible());

    // The same component serves another row; a foreign one is replaced; beyond the rows it goes.
    EXPECT_EQ (model->refreshComponentForRow (1, false, made.release()), row);
    EXPECT_EQ (row->row.label, "Desktop audio");
    EXPECT_FALSE (row->gainSlider.isVisible());

    // The label is handed over for good: the model has to dispose of a component it can't reuse.
    std::unique_ptr<juce::Component> replaced (model->refreshComponentForRow (2, false, new juce::Label()));
    EXPECT_NE (dynamic_cast<SourceRowComponent*> (replaced.get()), nullptr);
    // There are three rows, so index 3 is past the end. The model takes the component and returns
    // nothing, and the pointer must not be used afterwards.
    EXPECT_EQ (model->refreshComponentForRow (3, false, row), nullptr);

    // A component bound to a row that no longer exists reports nothing.
    juce::StringArray reported;
    model->onEnabledChanged = [&] (int id, bool on) { reported.add (juce::String (id) + (on ? " on" : " off")); };
    auto* kept = dynamic_cast<SourceRowComponent*> (replaced.get());
    kept->onToggle();
    // Leaves row 0 alone while the component is still bound to row 2. Each callback below has to
    // check its index before touching the rows; the single "2 off" comes from the toggle before
    // the resize.
    model->rows.resize (1);
    kept->onToggle();
    kept->onTrackToggled (0);
    kept->onMonoToggled (true);
    kept->onGain (0.5f);
    EXPECT_EQ (reported, juce::StringArray { "2 off" });
}

TEST (SourceRowsTest, AtTheNarrowestWindowEveryNameShowsWholeWithinItsRow)
{
    // The program's own names, one of them unavailable (its mark makes it the longest).
    AudioSourceRow app { "App audio (synth)", 0, true, true, 1.0f, 0b0001, false, false, false };
    AudioSourceRow desktop { "Desktop audio", 1, false, false, 1.0f, 0b0001, false, false, false };
    AudioSourceRow input { "Microphone / audio input", 2, true, true, 0.6f, 0b0110, false, true, true };

    for (const auto mode : { 0, 1 })
    {
        for (const auto width : { 820, 660 })
        {
            SCOPED_TRACE (juce::String (mode == 0 ? "dark " : "light ") + juce::String (width));
            std::vector<std::unique_ptr<FakeAudioDeviceType>> types;
            types.push_back (outputType ("ALSA", { "Speakers" }));
            auto manager = makeDeviceManager (std::move (types));

            // Declared after the manager, so the panel is destroyed before the device manager it
            // points to.
            DevicesPanelSetUp setUp (width, 640, mode);
            setUp.panel.setDeviceManager (manager.get());
            setUp.panel.selectPage (OptionsPageId::devices);
            setUp.panel.setAudioSources ({ app, desktop, input });
            // The content's full height is further than the view can scroll, so the viewport stops
            // at the end and the snapshot shows the bottom of the page.
            setUp.panel.viewport.setViewPosition (0, setUp.panel.content.getHeight());
            saveGallerySnapshot (setUp.panel, juce::String ("options-devices-source-names-") + (mode == 0 ? "dark-" : "light-")
                                                  + juce::String (width) + ".png", 1.0f);

            for (int i = 0; i < 3; ++i)
            {
                auto* row = sourceRowComponent (setUp.panel, i);
                ASSERT_NE (row, nullptr);
                SCOPED_TRACE (row->labelText());

                const auto glyphs = row->labelGlyphs();
                // Half a pixel of tolerance on each side, as glyph bounds are fractional while the
                // label area is in whole pixels.
                const auto area = row->labelArea.toFloat().expanded (0.5f);
                auto shown = 0;

                for (const auto& glyph : glyphs)
                {
                    // Spaces draw nothing, so they are left out here and also removed from the
                    // name that the count is compared with.
                    if (glyph.isWhitespace())
                        continue;

                    ++shown;
                    EXPECT_TRUE (area.contains (glyph.getBounds())) << glyph.getBounds().toString() << " outside "
                                                                   << area.toString();
                }

                // Every character of the name is drawn: nothing is cut off or replaced by dots.
                EXPECT_EQ (shown, row->labelText().removeCharacters (" ").length());
                // Checks all glyphs together, this time with the spaces, against the whole row
                // instead of the label area.
                EXPECT_TRUE (row->getLocalBounds().toFloat().contains (glyphs.getBoundingBox (0, -1, true)));
            }

            // Detaches the manager before this pass's locals are destroyed, as the fixture's
            // destructor does.
            setUp.panel.setDeviceManager (nullptr);
        }
    }
}
