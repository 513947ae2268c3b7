/*
 * Tests the lookup that turns a widget type id into a widget, and the small callbacks that connect
 * widgets to the processor's sustain switch and velocity table. The fixture owns one processor
 * harness and a repaint counter, and its make() passes both to makeWidget. The builder table
 * belongs to no object here, so a builder swapped through replaceWidgetBuilder would stay in place
 * for later tests; each successful swap is therefore undone within its own test. MIDI and pad
 * presses take effect in the processor only when harness.runBlock() processes a block, so the
 * tests run one before they read notes or velocities.
 */
#include "widgets/WidgetFactory.h"

#include "canvas/WidgetCatalogue.h"
#include "processor/TonefoldProcessor.h"
#include "widgets/music/ChordNameWidget.h"
#include "widgets/music/ChromaticStripWidget.h"
#include "widgets/music/CircleOfFifthsWidget.h"
#include "widgets/music/KeyBadgeWidget.h"
#include "widgets/music/MusicStaffWidget.h"
#include "widgets/music/NotePillsWidget.h"
#include "widgets/music/PadGridWidget.h"

#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"
#include "support/TestWidgets.h"

#include <gtest/gtest.h>

#include <limits>

using tonefold::test::midiOf;
using tonefold::test::ProcessorHarness;
using tonefold::test::RecordingTestWidget;

namespace
{
    /** Gives one of the factory's ids a builder of test widgets for the test's lifetime, and
        records what each build was handed. */
    class ScopedTestBuilder final
    {
    public:
        // The installed builder captures this, so the object has to stay at one address while it
        // is installed. The builder that was there before is kept and goes back in the destructor,
        // even when a failed ASSERT leaves the test early.
        explicit ScopedTestBuilder (const juce::String& id) : typeId (id)
        {
            previous = replaceWidgetBuilder (typeId, [this] (TonefoldProcessor& processor,
                                                             const std::function<void()>& repaint)
            {
                processors.push_back (&processor);
                // Calls the hook exactly once per build, so the fixture's repaint counter shows
                // whether makeWidget passed on the caller's callback.
                repaint();
                return std::make_unique<RecordingTestWidget> (typeId);
            });
        }

        ~ScopedTestBuilder()   { replaceWidgetBuilder (typeId, std::move (previous)); }

        const juce::String typeId;
        // One entry per build, in call order. The pointers are not owned.
        std::vector<TonefoldProcessor*> processors;

    private:
        WidgetBuilder previous;
    };

    class WidgetFactoryTest : public ::testing::Test
    {
    protected:
        // Goes through the real makeWidget with a hook that counts into this fixture. The hook
        // holds this, so a widget must be gone before the fixture is; widgets held in a test
        // body's locals are.
        std::unique_ptr<VizWidget> make (const juce::String& id)
        {
            return makeWidget (harness.processor, [this] { ++repaints; }, id);
        }

        ProcessorHarness harness;
        int repaints = 0;
    };
}

TEST_F (WidgetFactoryTest, KnowsEveryCatalogueTypeInItsOwnOrder)
{
    const juce::StringArray expected { "keyboard", "pianoRoll", "chordName", "circleOfFifths", "notePills",
                                       "chromaticStrip", "keyBadge", "musicStaff", "padGrid", "metronome", "beatBar",
                                       "oscilloscope", "spectrum", "spectrogram", "waveform", "vuMeter", "loudness",
                                       "stereometer", "camera" };
    // StringArray compares element by element, so a changed order fails here as well as a missing
    // id.
    EXPECT_EQ (widgetFactoryTypeIds(), expected);

    juce::StringArray catalogueIds;
    for (const auto& entry : widgetCatalogue())
        catalogueIds.add (entry.typeId);

    // The catalogue may list its entries in another order, so both lists are sorted, with case
    // respected, before they are compared. An id listed twice on one side only still fails,
    // because the lengths differ.
    auto sortedFactory = widgetFactoryTypeIds();
    sortedFactory.sort (false);
    catalogueIds.sort (false);
    EXPECT_EQ (sortedFactory, catalogueIds);
}

TEST_F (WidgetFactoryTest, OnlyExactIdsBuildAndEveryCallBuildsANewWidget)
{
    ScopedTestBuilder builder ("keyboard");

    // Near misses of a real id: other case, a space at either end, a bare prefix and the empty
    // string. Any trimming or case folding in the lookup would build a widget here.
    for (auto* id : { "Keyboard", "keyboard ", " keyboard", "KEYBOARD", "", "nope", "key" })
    {
        SCOPED_TRACE (juce::String ("\"") + id + "\"");
        EXPECT_EQ (make (id), nullptr);
    }

    // A null result alone would not show that the builder was left alone; the empty record does.
    EXPECT_TRUE (builder.processors.empty());

    auto first = make ("keyboard");
    auto second = make ("keyboard");
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    // Both widgets are alive at this point, so different addresses mean different objects.
    EXPECT_NE (first.get(), second.get());
    EXPECT_EQ (dynamic_cast<RecordingTestWidget*> (first.get())->typeId, "keyboard");

    // Each build was handed this processor and this canvas's repaint hook.
    EXPECT_EQ (builder.processors, (std::vector<TonefoldProcessor*> { &harness.processor, &harness.processor }));
    // One repaint for each of the two builds, and none from the seven rejected ids.
    EXPECT_EQ (repaints, 2);
}

TEST_F (WidgetFactoryTest, AnIdWithoutABuilderGivesNothing)
{
    // Every id in turn without a builder (each widget brings its own later).
    for (const auto& id : widgetFactoryTypeIds())
    {
        SCOPED_TRACE (id);
        // An empty builder keeps the id in the table but leaves nothing to call. The check below
        // is an EXPECT because an ASSERT would return before the old builder is put back.
        auto previous = replaceWidgetBuilder (id, {});
        EXPECT_EQ (make (id), nullptr);
        replaceWidgetBuilder (id, std::move (previous));
    }

    // An id outside the table cannot be given one.
    EXPECT_EQ (replaceWidgetBuilder ("nope", [] (auto&, auto&) { return std::make_unique<VizWidget>(); }), nullptr);
    EXPECT_EQ (make ("nope"), nullptr);
}

TEST_F (WidgetFactoryTest, TheChordAndKeyWidgetsNeedNothingFromTheProcessor)
{
    struct Case
    {
        const char* id;
        std::function<bool (VizWidget*)> isRightType;
    };

    const Case cases[] {
        { "chordName", [] (VizWidget* w) { return dynamic_cast<ChordNameWidget*> (w) != nullptr; } },
        { "circleOfFifths", [] (VizWidget* w) { return dynamic_cast<CircleOfFifthsWidget*> (w) != nullptr; } },
        { "notePills", [] (VizWidget* w) { return dynamic_cast<NotePillsWidget*> (w) != nullptr; } },
        { "chromaticStrip", [] (VizWidget* w) { return dynamic_cast<ChromaticStripWidget*> (w) != nullptr; } },
        { "keyBadge", [] (VizWidget* w) { return dynamic_cast<KeyBadgeWidget*> (w) != nullptr; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto first = make (c.id);
        auto second = make (c.id);
        ASSERT_NE (first, nullptr);
        EXPECT_TRUE (c.isRightType (first.get()));
        EXPECT_NE (first.get(), second.get());
    }

    // Building asks for no repaint; the hook is only handed over.
    EXPECT_EQ (repaints, 0);
}

TEST_F (WidgetFactoryTest, TheSustainCallbacksReadAndWriteTheSwitch)
{
    auto& processor = harness.processor;
    // Made before the switch is first set, and used after every change below, so it has to read
    // the processor on each call and not keep a value from its creation.
    const auto isSustainOn = makeIsSustainOn (processor);

    int hookCalls = 0;
    const auto setSustain = makeSetSustain (processor, [&] { ++hookCalls; });

    processor.sustainEnabled = false;
    EXPECT_FALSE (isSustainOn());

    setSustain (true);
    EXPECT_TRUE (processor.sustainEnabled);
    EXPECT_TRUE (isSustainOn());
    EXPECT_EQ (hookCalls, 1);

    setSustain (true); // the same value still stores and repaints
    EXPECT_EQ (hookCalls, 2);

    setSustain (false);
    EXPECT_FALSE (processor.sustainEnabled);
    EXPECT_FALSE (isSustainOn());
    EXPECT_EQ (hookCalls, 3);

    // Without a canvas to repaint, the switch is still stored.
    makeSetSustain (processor, {}) (true);
    EXPECT_TRUE (isSustainOn());
}

TEST_F (WidgetFactoryTest, VelocityForANoteComesFromTheProcessorsTable)
{
    const auto velocityForNote = makeVelocityForNote (harness.processor);

    // The uint8 cast picks the overload that takes a velocity byte; a float would select the one
    // that takes 0 to 1. Notes 0 and 127 are the two ends of the table.
    juce::MidiBuffer midi = midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 87),
                                      juce::MidiMessage::noteOn (1, 127, (juce::uint8) 5),
                                      juce::MidiMessage::noteOn (1, 0, (juce::uint8) 127) });
    harness.runBlock (midi);

    struct Case
    {
        int note, expected;
    };

    // Notes 0 to 127 give their stored velocity, 0 if not yet played, and anything outside gives
    // 100. The neighbours of the range would expose an index masked to seven bits: 128 would land
    // on note 0 and give 127, and -1 would land on note 127 and give 5.
    const Case cases[] {
        { 60, 87 },
        { 127, 5 },
        { 0, 127 },
        { 61, 0 },     // never played
        { -1, 100 },
        { 128, 100 },
        { 1000, 100 },
        { std::numeric_limits<int>::min(), 100 },
        { std::numeric_limits<int>::max(), 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        EXPECT_EQ (velocityForNote (c.note), c.expected);
    }

    // A note-off leaves the latest velocity in place.
    midi = midiOf ({ juce::MidiMessage::noteOff (1, 60) });
    harness.runBlock (midi);
    EXPECT_EQ (velocityForNote (60), 87);
}

TEST_F (WidgetFactoryTest, TheStaffAndThePadGridAreBuiltAndPadsPlayIntoTheProcessor)
{
    auto staff = make ("musicStaff");
    EXPECT_NE (dynamic_cast<MusicStaffWidget*> (staff.get()), nullptr);

    auto widget = make ("padGrid");
    // Borrowed from widget, so it must not be used after widget.reset() below.
    auto* pads = dynamic_cast<PadGridWidget*> (widget.get());
    ASSERT_NE (pads, nullptr);
    EXPECT_EQ (repaints, 0);

    // A pressed pad reaches the audio thread through the shared keyboard state.
    pads->setBounds (0, 0, 400, 400);
    pads->handlePointer (0, pads->computeGeometry().padBounds (0).getCentre());
    harness.runBlock();
    // Pad 0 plays note 36, at velocity 100.
    EXPECT_EQ (harness.processor.getPressedNotes(), std::vector<int> { 36 });
    EXPECT_EQ (harness.processor.getNoteVelocity (36), 100);

    // The pads light by the processor's velocities.
    juce::MidiBuffer midi = midiOf ({ juce::MidiMessage::noteOn (1, 40, (juce::uint8) 63) });
    // Note 40 arrives as MIDI while pad 0 is still held, so the two notes have different sources
    // when the widget is removed.
    harness.runBlock (midi);
    ChordSnapshot snapshot;
    snapshot.soundingNotes = { 36, 40 };
    pads->chordChanged (snapshot);
    // The level is the velocity divided by 127, here 63 / 127, about 0.5.
    EXPECT_FLOAT_EQ (pads->padLevel (40), 63.0f / 127.0f);

    // Removing the widget releases its pad in the processor.
    widget.reset();
    harness.runBlock();
    // Only the widget's own note 36 ends. Note 40 came from MIDI and has had no note-off, so it
    // stays pressed.
    EXPECT_EQ (harness.processor.getPressedNotes(), std::vector<int> { 40 });
}

TEST_F (WidgetFactoryTest, NoWidgetAllocatesInItsTickOnceSized)
{
    if (! tonefold::test::AllocationCounter::isAvailable())
        GTEST_SKIP();

    // Sound in the analysis tap and a chord on the widgets, so every tick has work to do.
    auto midi = midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100),
                          juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90),
                          juce::MidiMessage::noteOn (1, 67, (juce::uint8) 80) });
    harness.runBlock (midi);
    ChordSnapshot snapshot;
    snapshot.soundingNotes = { 60, 64, 67 };

    // Under a sanitizer the framework's transform takes its scratch space from the heap; the
    // spectrum and the spectrogram run one transform a tick here (one block of audio between
    // ticks), and those allocations are allowed. Without a sanitizer there are none.
    size_t perTransform = 0;
    {
        // Order 12 means 4096 points, and the transform needs a buffer of twice that. Both are
        // created before the counter, so their own allocations are not counted.
        juce::dsp::FFT transform (12);
        std::vector<float> buffer (2 * 4096, 0.1f);
        tonefold::test::AllocationCounter counter;
        transform.performFrequencyOnlyForwardTransform (buffer.data(), true);
        perTransform = counter.getAllocationCount();
    }

    for (const auto& id : widgetFactoryTypeIds())
    {
        auto widget = make (id);

        if (widget == nullptr)
            continue;

        widget->setSize (400, 300);
        widget->chordChanged (snapshot);

        // Three uncounted ticks let a widget size its buffers and fill its caches first.
        for (int i = 0; i < 3; ++i)
        {
            harness.runBlock();
            widget->tick();
        }

        constexpr int ticks = 5;
        // If one transform allocates twice, the two spectral widgets may make 5 * 2 = 10
        // allocations over the five ticks; every other id is held to zero.
        const auto allowed = (id == "spectrum" || id == "spectrogram") ? ticks * perTransform : 0;
        size_t allocations = 0;

        for (int i = 0; i < ticks; ++i)
        {
            harness.runBlock();
            // Created after runBlock, so what the processor allocates for the block is not charged
            // to the widget.
            tonefold::test::AllocationCounter counter;
            widget->tick();
            allocations += counter.getAllocationCount();
        }

        EXPECT_LE (allocations, allowed) << id;
    }
}
