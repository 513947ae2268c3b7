/*
 * Feeds the tap's newest samples to the spectrum analyser once per tick and, when the highlight is
 * on, derives a second set of values from the smoothed levels. The transform length is settled
 * before the samples are read, since it decides how many are needed. The rest keeps the display
 * settings, stores them in XML and reads them back.
 */
#include "widgets/analysis/SpectrumWidget.h"

#include "canvas/SettingsStack.h"
#include "engine/AnalysisTap.h"
#include "processor/SettingValueForms.h"

// Both clocks are handed on to the members that use them. Order 11 is also what the automatic
// choice gives a widget up to 450 pixels wide.
SpectrumWidget::SpectrumWidget (AnalysisTap* tapToRead, SpectrumAnalyser::Clock analyserClock,
                                LevelRange::Clock highlightClock)
    : tap (tapToRead),
      analyser (std::move (analyserClock)),
      highlight (std::move (highlightClock))
{
    analyser.setOrder (11);
}

SpectrumWidget::~SpectrumWidget() = default;

//==============================================================================
void SpectrumWidget::tick()
{
    if (tap == nullptr)
        return;

    // Checked at every tick, so a new width takes effect without a resize handler; setOrder runs
    // only when the choice changes.
    if (autoFft)
    {
        const auto wanted = getWidth() <= 450 ? 11 : 12;

        if (wanted != analyser.order)
            analyser.setOrder (wanted);
    }

    const auto n = analyser.fftSize;
    tap->readLatestWithMid (left, right, mid, n);
    analyser.processFrame (mid.data(), n);

    if (isHighlightActive())
    {
        const auto count = n / 2;

        if ((int) highlight.averages.size() != count)
            highlight.setBinCount (count);

        highlightValues.resize ((size_t) count);

        // The loudest level of the frame, not below -100 dB. Bin 0, the constant part of the
        // signal, is left out so an offset can't set the top.
        auto top = -100.0f;

        for (int i = 1; i < count; ++i)
            top = juce::jmax (top, analyser.smoothedDb[(size_t) i]);

        // The top goes in before any bin is mapped, so the mapping below already takes this frame
        // into account.
        highlight.pushTop (top);

        for (int i = 0; i < count; ++i)
            highlightValues[(size_t) i] = highlight.mapBin (i, analyser.smoothedDb[(size_t) i]);
    }
    else
    {
        // Emptied so that values from an earlier frame don't outlive the highlight.
        highlightValues.clear();
    }

    repaint();
}

void SpectrumWidget::setColourMap (int index)
{
    colorMap = index;
    repaint();
}

//==============================================================================
int SpectrumWidget::fftSizeChoiceIndex() const noexcept
{
    if (autoFft)
        return 0;

    return analyser.order >= SpectrumAnalyser::minOrder && analyser.order <= SpectrumAnalyser::maxOrder
               ? 1 + analyser.order - SpectrumAnalyser::minOrder
               : 1;
}

float SpectrumWidget::smoothingValue() const noexcept
{
    return juce::jlimit (0.0f, 1.0f, (4.0f - analyser.fallRate) / 3.6f);
}

// Keeps the peaks' fall tied to the curve's: 2 dB per frame gives the peaks 0.84. The lower limit
// keeps both rates above zero, so levels always come down. Setting fallRate directly would leave
// the peaks at their old speed.
void SpectrumWidget::setFallRate (float dbPerFrame) noexcept
{
    analyser.fallRate = juce::jmax (dbPerFrame, 0.01f);
    analyser.peakFallRate = analyser.fallRate * 0.42f;
}

//==============================================================================
void SpectrumWidget::saveSettings (juce::XmlElement& e) const
{
    using namespace settingforms;

    e.setAttribute ("autoFFT", flagText (autoFft));
    e.setAttribute ("fftOrder", analyser.order);
    e.setAttribute ("scale", scale);
    e.setAttribute ("spectrumShape", shape);
    e.setAttribute ("showNote", flagText (showNote));
    e.setAttribute ("spectrumPeakHold", flagText (peakHold));
    e.setAttribute ("spectrumSlope", numberText (slope));
    // The peak rate isn't stored, because setFallRate derives it again on loading.
    e.setAttribute ("spectrumFall", numberText (analyser.fallRate));
    e.setAttribute ("colorMap", colorMap);
    e.setAttribute ("highlight", highlight.mode);
    e.setAttribute ("highlightAmount", numberText (highlight.amount));
    writeBackgroundAndGuides (e, showFlags);
}

void SpectrumWidget::loadSettings (const juce::XmlElement& e)
{
    using namespace settingforms;

    autoFft = readFlag (e, "autoFFT", autoFft);
    // Applied in auto mode too, where the next tick replaces it if the width asks for another
    // order.
    analyser.setOrder (readInt (e, "fftOrder", analyser.order));
    scale = readInt (e, "scale", scale);
    shape = readInt (e, "spectrumShape", shape);
    showNote = readFlag (e, "showNote", showNote);
    peakHold = readFlag (e, "spectrumPeakHold", peakHold);
    slope = (float) readNumber (e, "spectrumSlope", slope);

    // Without the attribute neither rate is touched, so the peak rate isn't recomputed either.
    if (e.hasAttribute ("spectrumFall"))
        setFallRate ((float) readNumber (e, "spectrumFall", analyser.fallRate));

    colorMap = readInt (e, "colorMap", colorMap);
    highlight.setMode (readInt (e, "highlight", highlight.mode));
    highlight.amount = juce::jlimit (0.0f, 1.0f, (float) readNumber (e, "highlightAmount", highlight.amount));
    readBackgroundAndGuides (e, showFlags);
    repaint();
}

//==============================================================================
std::unique_ptr<VizWidget> makeSpectrumWidget (AnalysisTap* tap)
{
    return std::make_unique<SpectrumWidget> (tap);
}
