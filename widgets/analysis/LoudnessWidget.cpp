/*
 * Measures the audio frames that reach the tap between ticks and paints the result as a figure, a
 * caption and a bar. tick feeds the meter and asks for a repaint; paint only reads the meter back,
 * so drawing more or less often does not alter the measurement. The mode picks which of the
 * meter's figures is shown, and is saved, loaded and edited together with the look flags.
 */
#include "widgets/analysis/LoudnessWidget.h"

#include "analysis/MeterHelpers.h"
#include "canvas/SettingsStack.h"
#include "processor/SettingValueForms.h"
#include "ui/ThemePalette.h"
#include "ui/render/SoftwareBlend.h"

LoudnessWidget::LoudnessWidget (AnalysisTap* tapToRead) : tap (tapToRead) {}

LoudnessWidget::~LoudnessWidget() = default;

//==============================================================================
void LoudnessWidget::tick()
{
    if (tap == nullptr)
        return;

    const auto rate = tap->getSampleRate();

    // Prepared before the new frames are read and processed, so that they are measured at the rate
    // the tap reports now; preparedRate saves doing it on every tick.
    if (MeterHelpers::sampleRateMoved (rate, preparedRate))
    {
        meter.prepare (rate);
        preparedRate = rate;
    }

    // Sized once to the tap's whole ring; a tick takes whatever arrived since the last one.
    left.resize ((size_t) AnalysisTap::capacity);
    right.resize ((size_t) AnalysisTap::capacity);
    const auto read = tap->readSince (cursor, left.data(), right.data(), AnalysisTap::capacity);
    meter.process (left.data(), right.data(), read.frames);

    repaint();
}

juce::String LoudnessWidget::figureText (double value)
{
    // Given as UTF-8 bytes through CharPointer_UTF8, since String's plain char constructor is for
    // ASCII only.
    if (value <= LoudnessMeter::noValue)
        return juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e"));

    return juce::String (value, 1);
}

juce::String LoudnessWidget::captionLine() const
{
    return LoudnessMeter::captionForMode (mode) + "   peak " + figureText (meter.peakDb());
}

//==============================================================================
void LoudnessWidget::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (showBg)
    {
        g.setColour (withAlpha (ThemePalette::controlBackground, 0x59));
        SoftwareBlend::fillRoundedRectangle (g, getLocalBounds(), 4);
    }

    // At 200 x 116, pw is 184 and ph 100: the number takes 58, the caption 16, and the bar starts
    // at y = 84 with a height of 100 - 58 - 16 - 4 = 22.
    const auto pw = juce::jmax (w - 16.0f, 0.0f);
    const auto ph = juce::jmax (h - 16.0f, 0.0f);
    const auto numberHeight = 0.58f * ph;
    auto rest = ph - numberHeight;
    const auto value = displayedValue();

    g.setColour (ThemePalette::textPrimary);
    g.setFont (getFont (juce::jmin (0.8f * numberHeight, 46.0f), 700));
    g.drawText (figureText (value), juce::Rectangle<float> (8.0f, 8.0f, pw, numberHeight), juce::Justification::centred, true);

    const auto lineHeight = juce::jmin (rest, 16.0f);
    rest -= lineHeight;
    g.setColour (ThemePalette::textSecondary);
    g.setFont (getFont (12.0f, 400));
    g.drawText (captionLine(), juce::Rectangle<float> (8.0f, numberHeight + 8.0f, pw, lineHeight),
                juce::Justification::centred, true);

    const auto bar = juce::Rectangle<float> (10.0f, numberHeight + 8.0f + lineHeight + 2.0f,
                                             juce::jmax (pw - 4.0f, 0.0f), juce::jmax (rest - 4.0f, 0.0f));

    if (showBg)
    {
        g.setColour (ThemePalette::wellBackground);
        g.fillRoundedRectangle (bar, 2.0f);
    }

    // Maps -60..0 linearly onto the bar: -15 gives 45 / 60 = 0.75, so 135 of 180 pixels. Values
    // above 0 fill it whole; -60 or less gives a width of 0, and neither glow nor bar is drawn.
    const auto lit = bar.withWidth (juce::jmax (juce::jlimit (0.0f, 1.0f, (float) (value + 60.0) / 60.0f) * bar.getWidth(), 0.0f));

    // A widget less than 64 pixels high has no bar either: 0.42 of its inner height must exceed
    // the caption's 16 plus 4.
    if (lit.getWidth() > 0.0f && bar.getHeight() > 0.0f)
    {
        // The bar hides the glow wherever it is opaque: all of it but the rounded corners.
        const auto paintedOver = ThemePalette::accent.isOpaque() ? BarGlow::wholePixelsWithin (lit.reduced (0.0f, 2.0f))
                                                                 : juce::Rectangle<int>();
        // The glow has to come before the fill below, which covers the pixels named in
        // paintedOver.
        glow.draw (g, lit, paintedOver, getLocalBounds(), juce::jmax (0, juce::roundToInt (0.35f * bar.getHeight())),
                   ThemePalette::accent, bar.getHeight());

        shape.clear();
        shape.addRoundedRectangle (lit, 2.0f);
        g.setColour (ThemePalette::accent);
        g.fillPath (shape);
    }
}

//==============================================================================
void LoudnessWidget::saveSettings (juce::XmlElement& e) const
{
    e.setAttribute ("mode", mode);
    writeBackgroundAndGuides (e, showFlags);
}

void LoudnessWidget::loadSettings (const juce::XmlElement& e)
{
    using namespace settingforms;

    mode = readInt (e, "mode", mode);
    readBackgroundAndGuides (e, showFlags);
    repaint();
}

std::unique_ptr<juce::Component> LoudnessWidget::createSettingsPanel (std::function<void()> onChanged)
{
    auto page = SettingsStack::create();

    auto changed = [onChanged]
    {
        if (onChanged != nullptr)
            onChanged();
    };

    page->addSection ("Display");
    // The index is stored as the mode itself, so the names must stay in the order of the mode
    // numbers, or saved settings would select another figure. A change leaves the meter and what
    // it has measured untouched.
    page->addChoice ("Mode", { "LUFS Momentary", "LUFS Short-term", "RMS Fast", "RMS Slow" }, mode,
                     [this, changed] (int index) { mode = index; changed(); });
    page->addSection ("Look");
    // showBg and showGuides are references into showFlags, so paint sees what is changed here.
    page->addBackgroundAndGuides (showFlags, this, changed, false);
    return page;
}

std::unique_ptr<VizWidget> makeLoudnessWidget (AnalysisTap* tap)
{
    return std::make_unique<LoudnessWidget> (tap);
}
