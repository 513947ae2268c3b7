/*
 * Looks up a widget type id in one static table and calls the builder stored beside it, which
 * hands the new widget the processor parts it works with. Building, listing the ids and replacing
 * a builder all go through the same rows, so a builder swapped in is the one the next makeWidget
 * call runs. The callbacks at the end hold the processor by reference and reach into it when
 * called, so it has to outlive the widgets that keep them.
 */
#include "widgets/WidgetFactory.h"

#include "processor/TonefoldProcessor.h"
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

#include <vector>

namespace
{
    struct FactoryRow
    {
        juce::String typeId;
        WidgetBuilder build;   // empty until the widget of the type exists
    };

    std::unique_ptr<VizWidget> buildMetronomeStrip (TonefoldProcessor& processor, const std::function<void()>&)
    {
        return std::make_unique<MetronomeStripWidget> (processor.metronome);
    }

    std::unique_ptr<VizWidget> buildBeatBar (TonefoldProcessor& processor, const std::function<void()>&)
    {
        return makeBeatBarWidget (processor.metronome);
    }

    /** The widget with an idle capture of the processor's camera back-end and the back-end's two
        calls for its reopens and its device list; without a back-end, no capture. */
    std::unique_ptr<VizWidget> buildCamera (TonefoldProcessor& processor, const std::function<void()>&)
    {
        const auto& backends = processor.captureBackends;
        // The creator is tested first because it may be unset; both functions are then passed on
        // as they are, empty or not.
        auto first = backends.createCameraCapture != nullptr ? backends.createCameraCapture() : nullptr;
        return std::make_unique<CameraWidget> (std::move (first), backends.createCameraCapture, backends.listCameraDevices);
    }

    /** The builder of a widget that needs nothing from the processor. */
    template <typename Widget>
    WidgetBuilder plainBuilder()
    {
        // The lambda captures nothing and ignores both arguments, so Widget needs a default
        // constructor and has to derive from VizWidget for the returned pointer to convert.
        return [] (TonefoldProcessor&, const std::function<void()>&) -> std::unique_ptr<VizWidget>
        {
            return std::make_unique<Widget>();
        };
    }

    /** The factory's ids in the order makeWidget compares them; each widget adds its builder. */
    std::vector<FactoryRow>& factoryRows()
    {
        // Built on the first call and shared by reference from then on, so a change to a row lasts
        // for the rest of the run. No function here adds or removes rows afterwards, which keeps
        // the pointers from findRow valid.
        static std::vector<FactoryRow> rows {
            { "keyboard", [] (TonefoldProcessor& processor, const std::function<void()>& repaintCanvas)
                          -> std::unique_ptr<VizWidget>
              {
                  // This row alone uses the repaint hook. makeSetSustain takes a copy of it, so
                  // the keyboard does not depend on the caller's function object staying alive.
                  return std::make_unique<KeyboardWidget> (processor.keyboardState,
                                                           makeSetSustain (processor, repaintCanvas),
                                                           makeIsSustainOn (processor));
              } },
            { "pianoRoll", [] (TonefoldProcessor& processor, const std::function<void()>&)
                           -> std::unique_ptr<VizWidget>
              {
                  return std::make_unique<PianoRollWidget> (&processor.player);
              } },
            { "chordName", plainBuilder<ChordNameWidget>() },
            { "circleOfFifths", plainBuilder<CircleOfFifthsWidget>() },
            { "notePills", plainBuilder<NotePillsWidget>() },
            { "chromaticStrip", plainBuilder<ChromaticStripWidget>() },
            { "keyBadge", plainBuilder<KeyBadgeWidget>() },
            { "musicStaff", plainBuilder<MusicStaffWidget>() },
            { "padGrid", [] (TonefoldProcessor& processor, const std::function<void()>&) -> std::unique_ptr<VizWidget>
                         { return std::make_unique<PadGridWidget> (processor.keyboardState, makeVelocityForNote (processor)); } },
            { "metronome", buildMetronomeStrip },
            { "beatBar", buildBeatBar },
            { "oscilloscope", [] (auto& p, auto&) { return makeOscilloscopeWidget (&p.analysisTap); } },
            { "spectrum", [] (auto& p, auto&) { return makeSpectrumWidget (&p.analysisTap); } },
            { "spectrogram", [] (auto& p, auto&) { return makeSpectrogramWidget (&p.analysisTap); } },
            { "waveform", [] (auto& p, auto&) { return makeWaveformWidget (&p.analysisTap); } },
            { "vuMeter", [] (auto& p, auto&) { return makeVuMeterWidget (&p.analysisTap); } },
            { "loudness", [] (auto& p, auto&) { return makeLoudnessWidget (&p.analysisTap); } },
            { "stereometer", [] (auto& p, auto&) { return makeStereometerWidget (&p.analysisTap); } },
            { "camera", buildCamera },
        };

        return rows;
    }

    // The first match wins, so a second row with the same id would never be reached. The pointer
    // leads into the shared table: writing through it changes what later calls find.
    FactoryRow* findRow (const juce::String& typeId)
    {
        for (auto& row : factoryRows())
            if (row.typeId == typeId)
                return &row;

        return nullptr;
    }
}

std::unique_ptr<VizWidget> makeWidget (TonefoldProcessor& processor,
                                       const std::function<void()>& repaintCanvas,
                                       const juce::String& typeId)
{
    // A known id with an empty builder ends in the same empty result as an unknown one; without
    // the inner test, calling the empty std::function would throw.
    if (auto* row = findRow (typeId))
        if (row->build != nullptr)
            return row->build (processor, repaintCanvas);

    return {};
}

const juce::StringArray& widgetFactoryTypeIds()
{
    // Collected once and kept. The list stays in step with the table because replaceWidgetBuilder
    // leaves the ids and their order alone, even when it empties a builder.
    static const juce::StringArray ids = []
    {
        juce::StringArray all;

        for (const auto& row : factoryRows())
            all.add (row.typeId);

        return all;
    }();

    return ids;
}

WidgetBuilder replaceWidgetBuilder (const juce::String& typeId, WidgetBuilder builder)
{
    // Passing the returned builder back in a second call restores the row: after "chordName" is
    // given a test builder, the call hands back the ChordNameWidget one, ready to be put in again.
    if (auto* row = findRow (typeId))
        return std::exchange (row->build, std::move (builder));

    return {};
}

//==============================================================================
std::function<bool()> makeIsSustainOn (TonefoldProcessor& processor)
{
    // Relaxed order is enough here: makeSetSustain writes no other data that a reader would have
    // to see along with the switch.
    return [&processor] { return processor.sustainEnabled.load (std::memory_order_relaxed); };
}

std::function<void (bool)> makeSetSustain (TonefoldProcessor& processor, std::function<void()> repaintCanvas)
{
    return [&processor, repaint = std::move (repaintCanvas)] (bool on)
    {
        // Stored before the repaint, so that anything the hook draws at once already reads the new
        // state. The hook runs even when the value has not changed.
        processor.sustainEnabled.store (on, std::memory_order_relaxed);

        if (repaint != nullptr)
            repaint();
    };
}

std::function<int (int)> makeVelocityForNote (TonefoldProcessor& processor)
{
    return [&processor] (int note) { return processor.getNoteVelocity (note); };
}
