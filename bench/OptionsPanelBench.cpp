/*
 * Times a full repaint of the options panel on its chord definitions page while it listens for a
 * new chord. Six definitions fill the page, the add button's callback is called directly instead
 * of through a click, and a hand-driven clock moves on before each paint.
 */
#include "options/OptionsPanel.h"
#include "theory/ChordNamer.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/TonefoldLookAndFeel.h"

#include <benchmark/benchmark.h>

namespace
{
// The options window's default size; the editor repaints the whole panel every 16 ms tick while
// chord capture is armed, to animate the listening dots.
constexpr int panelWidth = 820, panelHeight = 640;

ChordDefinition definitionOf (const juce::String& id, const std::vector<int>& notes, bool session)
{
    auto definition = ChordDefinition::fromReading (ChordNamer::recognise (notes), notes);
    definition.id = id;
    definition.session = session;
    return definition;
}

void paintChordDefinitionsPageWhileListening (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    applyTheme (0, AccentPaint());
    loadEmbeddedFonts();

    TonefoldLookAndFeel lookAndFeel;
    OptionsPanel panel;
    panel.setLookAndFeel (&lookAndFeel);
    panel.setSize (panelWidth, panelHeight);
    panel.selectPage (OptionsPageId::chordDefinitions);
    // Definitions 2 and 5 are marked as session ones, so the page holds both kinds.
    panel.setChordDefinitions ({ definitionOf ("1", { 60, 64, 67, 71, 74 }, false), definitionOf ("2", { 52, 55, 60 }, true),
                                 definitionOf ("3", { 62, 65, 69, 72 }, false), definitionOf ("4", { 60, 63, 66, 69 }, false),
                                 definitionOf ("5", { 57, 64, 67, 72 }, true), definitionOf ("6", { 55, 59, 62, 65 }, false) });
    panel.addDefinitionButton.onClick();

    double now = 0.0;
    panel.captureClock = [&now] { return now; };

    // One image serves all iterations and is not cleared between them, so each paint goes over the
    // one before.
    juce::Image target (juce::Image::ARGB, panelWidth, panelHeight, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        // The clock moves by one 16 ms tick per paint however long the paint takes, so the
        // sequence of clock values is the same on a fast or a slow machine.
        now += 0.016;
        juce::Graphics g (target);
        panel.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (target.getPixelAt (0, 0));
    }

    panel.setLookAndFeel (nullptr);
}
} // namespace

BENCHMARK (paintChordDefinitionsPageWhileListening)->Unit (benchmark::kMillisecond);
