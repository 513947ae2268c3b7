/*
 * Builds canvas widgets through the factory the editor supplies and checks that they are wired to
 * the processor. The fixture opens an editor and takes its factory; the tests then ask that
 * factory, or the editor's own canvas, for widgets by id. Presses on a pad or on the sustain strip
 * must show up in the processor's keyboard state and sustain switch, and values set in the
 * processor must reach what the widgets draw or report.
 */
#include "editor/EditorHarness.h"

#include "canvas/WidgetCatalogue.h"
#include "widgets/analysis/LoudnessWidget.h"
#include "widgets/analysis/OscilloscopeWidget.h"
#include "widgets/analysis/SpectrogramWidget.h"
#include "widgets/analysis/SpectrumWidget.h"
#include "widgets/analysis/StereometerWidget.h"
#include "widgets/analysis/VuMeterWidget.h"
#include "widgets/analysis/WaveformWidget.h"
#include "widgets/music/BeatBarWidget.h"
#include "widgets/music/CameraWidget.h"
#include "widgets/music/ChordNameWidget.h"
#include "widgets/music/ChromaticStripWidget.h"
#include "widgets/music/CircleOfFifthsWidget.h"
#include "widgets/music/KeyBadgeWidget.h"
#include "widgets/music/KeyboardWidget.h"
#include "widgets/music/MetronomeStripWidget.h"
#include "widgets/music/MusicStaffWidget.h"
#include "widgets/music/NotePillsWidget.h"
#include "widgets/music/PadGridWidget.h"
#include "widgets/music/PianoRollWidget.h"

#include "support/MouseEvents.h"
#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

#include <typeindex>

using namespace tonefold::test;

namespace
{
class EditorWidgetFactoryTest : public ::testing::Test
{
protected:
    // The factory comes from the open editor, so the editor has to be opened first. It stays open
    // for the whole test.
    EditorWidgetFactoryTest()
    {
        harness.skipFactoryLayouts();
        harness.openEditor();
        factory = harness.editor->makeWidgetFactory();
    }

    // Members are destroyed in reverse order, so the factory goes before the harness whose editor
    // made it.
    EditorHarness harness;
    WidgetCanvas::WidgetFactory factory;
};
} // namespace

TEST_F (EditorWidgetFactoryTest, EveryCatalogueIdBuildsItsClassAndNoOtherIdBuildsAnything)
{
    // The map holds runtime types rather than names, so an id wired to the wrong class fails even
    // if that class is a widget too.
    const std::map<juce::String, std::type_index> expected {
        { "keyboard", typeid (KeyboardWidget) },           { "pianoRoll", typeid (PianoRollWidget) },
        { "chordName", typeid (ChordNameWidget) },         { "circleOfFifths", typeid (CircleOfFifthsWidget) },
        { "notePills", typeid (NotePillsWidget) },         { "chromaticStrip", typeid (ChromaticStripWidget) },
        { "keyBadge", typeid (KeyBadgeWidget) },           { "musicStaff", typeid (MusicStaffWidget) },
        { "padGrid", typeid (PadGridWidget) },             { "metronome", typeid (MetronomeStripWidget) },
        { "beatBar", typeid (BeatBarWidget) },             { "oscilloscope", typeid (OscilloscopeWidget) },
        { "spectrum", typeid (SpectrumWidget) },           { "spectrogram", typeid (SpectrogramWidget) },
        { "waveform", typeid (WaveformWidget) },           { "vuMeter", typeid (VuMeterWidget) },
        { "loudness", typeid (LoudnessWidget) },           { "stereometer", typeid (StereometerWidget) },
        { "camera", typeid (CameraWidget) },
    };

    // With equal sizes here and a lookup of each catalogue entry below, a new widget cannot join
    // the catalogue without a line in the map.
    ASSERT_EQ (widgetCatalogue().size(), expected.size());

    for (const auto& entry : widgetCatalogue())
    {
        SCOPED_TRACE (entry.typeId);
        auto widget = factory (entry.typeId);
        ASSERT_NE (widget, nullptr);
        // Dereferencing gives the type of the object itself, not of the pointer's base class. An
        // id missing from the map makes at() throw, which fails the test.
        EXPECT_EQ (std::type_index (typeid (*widget)), expected.at (entry.typeId));

        // Every call builds a new widget.
        auto second = factory (entry.typeId);
        EXPECT_NE (second.get(), widget.get());
    }

    for (const auto* id : { "", "Keyboard", "keyboard ", "PADGRID", "futureWidget" })
        EXPECT_EQ (factory (id), nullptr) << id;
}

TEST_F (EditorWidgetFactoryTest, KeyboardsAndPadGridsShareTheProcessorsKeyboardState)
{
    auto keyboardWidget = factory ("keyboard");
    auto padWidget = factory ("padGrid");
    auto* keyboard = dynamic_cast<KeyboardWidget*> (keyboardWidget.get());
    auto* pads = dynamic_cast<PadGridWidget*> (padWidget.get());
    ASSERT_NE (keyboard, nullptr);
    ASSERT_NE (pads, nullptr);

    auto& state = harness.processor->keyboardState;
    // The pad geometry is computed from the widget's bounds, so they are set before the centre of
    // pad 0 is asked for.
    pads->setBounds (0, 0, 400, 400);
    pads->handlePointer (0, pads->computeGeometry().padBounds (0).getCentre());
    // The mask 0xffff has one bit for each of the 16 MIDI channels, so the check holds whichever
    // channel the pad plays on. Pad 0 plays note 36.
    EXPECT_TRUE (state.isNoteOnForChannels (0xffff, 36));

    // The keyboard widget draws the pad's note from the same state: releasing it changes the picture.
    keyboard->setBounds (0, 0, 1200, 160);
    const auto held = keyboard->createComponentSnapshot (keyboard->getLocalBounds());
    // Channel 0 means all channels to the JUCE keyboard state. The snapshots before and after
    // differ in this one call.
    state.allNotesOff (0);
    const auto released = keyboard->createComponentSnapshot (keyboard->getLocalBounds());

    auto differs = false;

    // Every second pixel in both directions is enough to find a changed key, and both loops stop
    // at the first difference.
    for (int y = 0; y < held.getHeight() && ! differs; y += 2)
        for (int x = 0; x < held.getWidth() && ! differs; x += 2)
            differs = held.getPixelAt (x, y) != released.getPixelAt (x, y);

    EXPECT_TRUE (differs);
}

TEST_F (EditorWidgetFactoryTest, TheSustainStripFlipsTheSwitchAndRepaintsTheCanvas)
{
    auto& editor = *harness.editor;
    auto* widget = dynamic_cast<KeyboardWidget*> (editor.canvas->addWidget ("keyboard", 0, 0, 12, 3, {}));
    ASSERT_NE (widget, nullptr);
    editor.resized();
    widget->setShowSustain (true);
    widget->createComponentSnapshot (widget->getLocalBounds());   // paint places the switch
    // The counter goes in after the snapshot, so the setup's own drawing is not what it counts.
    auto& repaints = RepaintCounter::installOn (*editor.canvas);

    const auto area = widget->getSustainButtonArea();
    ASSERT_FALSE (area.isEmpty());
    // A known starting value makes the first click turn the switch on and the second turn it off.
    harness.processor->sustainEnabled = false;

    widget->mouseDown (mouseEventAt (*widget, (float) area.getCentreX(), (float) area.getCentreY()));
    EXPECT_TRUE (harness.processor->sustainEnabled.load());
    EXPECT_GT (repaints.take(), 0);   // every keyboard draws the state

    // The same point is clicked again: the strip toggles, it does not only switch on.
    widget->mouseDown (mouseEventAt (*widget, (float) area.getCentreX(), (float) area.getCentreY()));
    EXPECT_FALSE (harness.processor->sustainEnabled.load());
}

TEST_F (EditorWidgetFactoryTest, PadsReadTheProcessorsVelocities)
{
    auto padWidget = factory ("padGrid");
    auto* pads = dynamic_cast<PadGridWidget*> (padWidget.get());
    ASSERT_NE (pads, nullptr);

    // Note 60 gets the highest MIDI velocity, 127, and is the one in the snapshot, so its pad
    // level comes out as the full 1.0. Note 64 has velocity 0 and is not among the sounding notes.
    harness.processor->noteVelocity[60] = 127;
    harness.processor->noteVelocity[64] = 0;
    ChordSnapshot snapshot;
    snapshot.soundingNotes = { 60 };
    pads->chordChanged (snapshot);
    EXPECT_FLOAT_EQ (pads->padLevel (60), 1.0f);
}
