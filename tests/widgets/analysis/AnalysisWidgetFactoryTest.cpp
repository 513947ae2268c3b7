/*
 * Checks the seven analysis widgets as the factory builds them on a real processor. The first test
 * confirms each widget's type and that it points at the processor's own analysisTap. The second
 * sends audio through processBlock, which feeds that tap, and ticks the widgets after each block
 * so that they analyse it. It starts with a block of NaN and infinities and goes on with a tone,
 * then looks inside the widgets for values that stayed non-finite or did not recover.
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

#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // Gives null for a widget of another type as well as for one without a tap. The caller
    // compares the result with the address of a real tap, so either case fails there.
    template <typename WidgetType>
    AnalysisTap* tapOf (VizWidget* widget)
    {
        auto* typed = dynamic_cast<WidgetType*> (widget);
        return typed != nullptr ? typed->tap : nullptr;
    }
}

TEST (AnalysisWidgetFactory, EveryAnalysisIdBuildsItsWidgetOnTheProcessorsTap)
{
    tonefold::test::ProcessorHarness harness;
    auto& processor = harness.processor;
    const auto build = [&] (const char* id) { return makeWidget (processor, {}, id); };

    struct Case
    {
        const char* id;
        // A plain function pointer is enough, since each tapOf instantiation already carries its
        // widget type.
        AnalysisTap* (*tapOfWidget) (VizWidget*);
    };

    const Case cases[] { { "spectrum", tapOf<SpectrumWidget> },       { "spectrogram", tapOf<SpectrogramWidget> },
                         { "oscilloscope", tapOf<OscilloscopeWidget> }, { "stereometer", tapOf<StereometerWidget> },
                         { "vuMeter", tapOf<VuMeterWidget> },         { "loudness", tapOf<LoudnessWidget> },
                         { "waveform", tapOf<WaveformWidget> } };

    for (const auto& c : cases)
    {
        auto widget = build (c.id);
        ASSERT_NE (widget, nullptr) << c.id;
        EXPECT_EQ (c.tapOfWidget (widget.get()), &processor.analysisTap) << c.id;

        // Each call builds a new one.
        auto second = build (c.id);
        EXPECT_NE (second.get(), widget.get());
    }
}

namespace
{
    // An empty vector counts as finite.
    bool allFinite (const std::vector<float>& values)
    {
        return std::all_of (values.begin(), values.end(), [] (float v) { return std::isfinite (v); });
    }

    // The reference points into the widget the unique_ptr owns and is valid only as long as that
    // widget.
    template <typename WidgetType>
    WidgetType& as (const std::unique_ptr<VizWidget>& widget)
    {
        auto* typed = dynamic_cast<WidgetType*> (widget.get());
        EXPECT_NE (typed, nullptr);
        return *typed;
    }
}

TEST (AnalysisWidgetFactory, ANonFiniteInputBlockLeavesEveryAnalysisFinite)
{
    tonefold::test::ProcessorHarness harness;
    auto& processor = harness.processor;
    processor.analysisSource = 1;   // the input feeds the analysis

    // The order matters: the checks at the end pick widgets by index, 0 for the spectrum up to 6
    // for the waveform. The oscilloscope, at 2, is ticked with the others but has no value
    // checked.
    const char* const ids[] { "spectrum", "spectrogram", "oscilloscope", "stereometer", "vuMeter", "loudness", "waveform" };
    std::vector<std::unique_ptr<VizWidget>> widgets;

    for (auto* id : ids)
    {
        widgets.push_back (makeWidget (processor, {}, id));
        ASSERT_NE (widgets.back(), nullptr) << id;
        // Sized and ticked once before the broken block, so that block meets widgets that are
        // already running.
        widgets.back()->setSize (300, 200);
        widgets.back()->tick();
    }

    const auto tickAll = [&] { for (auto& w : widgets) w->tick(); };

    // One block of broken input, as a device or a hosted plug-in may deliver it, then a tone.
    const auto runInput = [&] (auto sampleAt)
    {
        // Calls processBlock directly because the test has to supply the input samples itself.
        juce::AudioBuffer<float> buffer (2, harness.blockSize);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < harness.blockSize; ++i)
                buffer.setSample (c, i, sampleAt (c, i));

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    };

    // Frames 0, 3, 6 and so on are NaN on both sides; the rest are plus infinity on the left and
    // minus infinity on the right. Adding those two gives NaN, so a mid signal is broken on every
    // frame.
    runInput ([] (int c, int i) { return (i % 3 == 0) ? std::numeric_limits<float>::quiet_NaN()
                                        : (c == 0 ? std::numeric_limits<float>::infinity()
                                                  : -std::numeric_limits<float>::infinity()); });
    // Ticked before any tone arrives, so the bad samples are analysed and not just overwritten.
    tickAll();

    for (int block = 0; block < 60; ++block)
    {
        // Carries the sample position across blocks, so the sine continues without a jump at each
        // block edge.
        const auto offset = block * harness.blockSize;
        // One cycle takes about 110 samples. A peak of 0.5 is about -6 dB and its RMS about -9 dB,
        // well above the -40 and -20 limits checked below.
        runInput ([offset] (int, int i) { return 0.5f * std::sin ((float) (offset + i) * 0.0573f); });
        tickAll();
    }

    auto& spectrum = as<SpectrumWidget> (widgets[0]);
    EXPECT_TRUE (allFinite (spectrum.analyser.smoothedDb));
    EXPECT_TRUE (allFinite (spectrum.analyser.peakDb));
    // Finite values alone would also pass for an analyser stuck at its floor; the loudest band
    // must show that the tone got through after the broken block.
    EXPECT_GT (*std::max_element (spectrum.analyser.smoothedDb.begin(), spectrum.analyser.smoothedDb.end()), -40.0f);

    auto& spectrogram = as<SpectrogramWidget> (widgets[1]);
    EXPECT_TRUE (allFinite (spectrogram.smoothedColumn));
    EXPECT_GT (*std::max_element (spectrogram.smoothedColumn.begin(), spectrogram.smoothedColumn.end()), -40.0f);

    auto& stereometer = as<StereometerWidget> (widgets[3]);
    EXPECT_TRUE (std::isfinite (stereometer.correlation));
    EXPECT_TRUE (std::isfinite (stereometer.level));

    auto& vu = as<VuMeterWidget> (widgets[4]);

    for (auto* meter : { &vu.meterA, &vu.meterB })
    {
        EXPECT_TRUE (std::isfinite (meter->level));
        EXPECT_TRUE (std::isfinite (meter->peak));
    }

    EXPECT_GT (vu.meterA.level, -20.0f);

    auto& loudness = as<LoudnessWidget> (widgets[5]);

    // Each of the four modes has to recover, because one bad value held in a mode's history could
    // keep just that reading broken.
    for (int mode = 0; mode < 4; ++mode)
    {
        EXPECT_TRUE (std::isfinite (loudness.meter.valueForMode (mode))) << mode;
        EXPECT_GT (loudness.meter.valueForMode (mode), -40.0) << mode;
    }

    auto& waveform = as<WaveformWidget> (widgets[6]);
    EXPECT_TRUE (std::isfinite (waveform.lane1.bandLow));
    EXPECT_TRUE (std::isfinite (waveform.lane1.bandMid));
    EXPECT_TRUE (std::isfinite (waveform.lane1.bandHigh));
    EXPECT_TRUE (allFinite (waveform.lane1.highs));
}
