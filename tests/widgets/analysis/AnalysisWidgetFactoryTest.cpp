#include "widgets/WidgetFactory.h"

#include "processor/AudioPluginAudioProcessor.h"
#include "widgets/analysis/LoudnessWidget.h"
#include "widgets/analysis/OscilloscopeWidget.h"
#include "widgets/analysis/SpectrogramWidget.h"
#include "widgets/analysis/SpectrumWidget.h"
#include "widgets/analysis/StereometerWidget.h"
#include "widgets/analysis/VuMeterWidget.h"
#include "widgets/analysis/WaveformWidget.h"

#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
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
