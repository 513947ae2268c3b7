/*
 * Turns the newest stretch of audio into one or two metered bars. Each tick copies frames from the
 * tap, measures RMS and peak and steps the ballistics; paint then draws from the meter state
 * alone, so it can run any number of times between ticks without moving a needle. The channel
 * setting picks the route through both halves: 0 feeds meterA from the left and meterB from the
 * right, while any other value feeds meterA alone. Within a bar the layers go down in a fixed
 * order, since the fill has to cover the glow and the peak line, clip dot and label have to stay
 * on top.
 */
#include "widgets/analysis/VuMeterWidget.h"

#include "canvas/SettingsStack.h"
#include "engine/AnalysisTap.h"
#include "processor/SettingValueForms.h"
#include "ui/ColourMaps.h"
#include "ui/glow/GlowPainter.h"
#include "ui/render/SoftwareBlend.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

namespace
{
    // Maps decibels to a fraction of the meter's height, linear in dB: -60 gives 0, -15 gives 0.75
    // and 0 gives 1. Levels outside the scale stick to its ends.
    float levelPosition (float decibels)
    {
        return juce::jlimit (0.0f, 1.0f, (decibels + 60.0f) / 60.0f);
    }
}

VuMeterWidget::VuMeterWidget (AnalysisTap* tapToRead) : tap (tapToRead) {}

VuMeterWidget::~VuMeterWidget() = default;

// At 48000 Hz this is 2400 frames. A rate of 0 still gives 64, so the buffers in tick are not
// empty, and the upper limit keeps a request within what the tap holds.
int VuMeterWidget::framesPerRead (double sampleRate) noexcept
{
    return juce::jlimit (64, AnalysisTap::capacity, juce::roundToInt (sampleRate * 0.05));
}

// Paint asks for this only when channel is not 0, because the stereo bars carry fixed labels.
juce::String VuMeterWidget::channelLabel (int ch)
{
    switch (ch)
    {
        case 1:  return "L";
        case 2:  return "R";
        case 3:  return "M";
        default: return "S";
    }
}

//==============================================================================
void VuMeterWidget::tick()
{
    if (tap == nullptr)
        return;

    const auto n = framesPerRead (tap->getSampleRate());
    left.resize ((size_t) n);
    right.resize ((size_t) n);
    tap->readLatest (left.data(), right.data(), n);

    if (channel == 0)
    {
        const auto l = VuBallistics::measure (left.data(), n);
        const auto r = VuBallistics::measure (right.data(), n);
        VuBallistics::step (meterA, l.rmsDb, l.peakDb, fast);
        VuBallistics::step (meterB, r.rmsDb, r.peakDb, fast);
    }
    else
    {
        // meterB is not stepped here, so it keeps its last stereo reading and carries on from
        // there when channel returns to 0.
        const auto m = VuBallistics::measure (left.data(), right.data(), n, channel);
        VuBallistics::step (meterA, m.rmsDb, m.peakDb, fast);
    }

    repaint();
}

void VuMeterWidget::setColourMap (int index)
{
    colorMap = index;
    repaint();
}

//==============================================================================
void VuMeterWidget::paint (juce::Graphics& g)
{
    const auto area = juce::Rectangle<float> (3.0f, 3.0f, juce::jmax ((float) getWidth() - 6.0f, 0.0f),
                                              juce::jmax ((float) getHeight() - 6.0f, 0.0f));
    const auto w = area.getWidth();

    if (channel == 0)
    {
        // The two bars share what a 4 px gap leaves: a widget 100 px wide has w = 94, giving bars
        // of 45 px each. The right bar takes the remainder, so the pair ends exactly at the area's
        // edge.
        const auto leftWidth = juce::jmin (w, (w - 4.0f) / 2.0f);
        const auto gap = juce::jmin (w - leftWidth, 4.0f);
        paintBar (g, area.withWidth (leftWidth), meterA, glowA, "L");
        paintBar (g, area.withX (area.getX() + leftWidth + gap).withWidth (w - leftWidth - gap), meterB, glowB, "R");
    }
    else
    {
        paintBar (g, area, meterA, glowA, channelLabel (channel));
    }
}

void VuMeterWidget::paintBar (juce::Graphics& g, juce::Rectangle<float> bar, const VuBallistics& meter,
                              BarGlow& glow, const juce::String& label)
{
    const auto x = bar.getX(), y = bar.getY(), barWidth = bar.getWidth(), barHeight = bar.getHeight();

    if (showBg)
    {
        g.setColour (ThemePalette::wellBackground);

        // A well on whole pixels goes mostly straight into the target.
        if (const auto whole = bar.toNearestInt(); whole.toFloat() == bar)
            SoftwareBlend::fillRoundedRectangle (g, whole, 2);
        else
            g.fillRoundedRectangle (bar, 2.0f);
    }

    // The label strip is served first and the meter gets the rest. A bar 100 px high has an extent
    // of 96, a label of 14 and a meter of 82, so a level of -15 dB fills 61.5 px. At 18 px or less
    // the label takes everything and the meter height is 0.
    const auto extent = juce::jmax (barHeight - 4.0f, 0.0f);
    const auto labelHeight = juce::jmin (extent, 14.0f);
    const auto x0 = x + 2.0f;
    const auto columnWidth = juce::jmax (barWidth - 4.0f, 0.0f);
    const auto labelArea = juce::Rectangle<float> (x0, y + 2.0f + extent - labelHeight, columnWidth, labelHeight);
    const auto top = y + 2.0f;
    const auto meterHeight = extent - labelHeight;
    const auto bottom = top + meterHeight;
    const auto fillTop = bottom - meterHeight * levelPosition (meter.level);
    // In theme mode 1 the lowest 45% of the colour map is left out: height fraction 0 reads the
    // map at 0.45, 0.5 at 0.725 and 1 at 1.
    const auto floorLevel = themeMode == 1 ? 0.45f : 0.0f;
    const auto lit = juce::Rectangle<float> (x0, fillTop, columnWidth, bottom - fillTop);

    // Glow, tinted by the map at each height.
    const auto glowColour = colorMap == 0 ? ThemePalette::accent
                                          : colourMapColour (colorMap, (1.0f - floorLevel) * levelPosition (meter.level) + floorLevel);

    // A level at or below -60 dB has no lit area, and so no glow.
    if (columnWidth > 0.0f && lit.getHeight() > 0.0f)
    {
        const auto fade = juce::jmax (0, juce::roundToInt (0.35f * columnWidth));

        // The bar's fill below hides the glow wherever it is opaque.
        const auto fillIsOpaque = colorMap == 0 ? ThemePalette::accent.isOpaque() : true;
        // An accent that lets light through gets an empty rectangle, because the glow beneath it
        // would show.
        const auto paintedOver = fillIsOpaque ? BarGlow::wholePixelsWithin (lit) : juce::Rectangle<int>();

        if (colorMap != 0)
        {
            const auto map = colorMap;
            const auto span = juce::jmax (meterHeight, 1.0f);
            // Stands for the colour function below, so it has to cover everything the lambda
            // captures: the map, the floor (one bit is enough for its two values) and the bottom
            // and span in eighths of a pixel. A value newly captured there must be mixed in here
            // as well.
            const auto hash = ((juce::uint64) (juce::uint32) map << 40) ^ ((juce::uint64) (floorLevel != 0.0f) << 39)
                              ^ ((juce::uint64) GlowPainter::hashRound (8.0 * bottom) << 20)
                              ^ (juce::uint64) GlowPainter::hashRound (8.0 * span);

            glow.draw (g, lit, paintedOver, getLocalBounds(), fade, glowColour, columnWidth,
                       [map, floorLevel, bottom, span] (float height)
                       {
                           // The same height-to-colour rule as the bar's gradient, so glow and
                           // fill agree at each height.
                           const auto t = juce::jlimit (0.0f, 1.0f, (bottom - height) / span);
                           return colourMapColour (map, (1.0f - floorLevel) * t + floorLevel);
                       },
                       hash);
        }
        else
        {
            glow.draw (g, lit, paintedOver, getLocalBounds(), fade, glowColour, columnWidth);
        }
    }

    if (colorMap == 0)
    {
        g.setColour (ThemePalette::accent);
        g.fillRect (lit);
    }
    else
    {
        // The gradient spans the whole meter, not just the lit part, so a given height keeps its
        // colour while the level moves. Both stereo bars have the same top and bottom and can
        // share gradientRows.
        juce::ColourGradient gradient (colourMapColour (colorMap, floorLevel), 0.0f, bottom,
                                       colourMapColour (colorMap, 1.0f), 0.0f, top, false);

        for (int i = 1; i <= 5; ++i)
            gradient.addColour ((double) i / 6.0, colourMapColour (colorMap, (1.0f - floorLevel) * (float) i / 6.0f + floorLevel));

        SoftwareBlend::fillVerticalGradient (g, lit, gradient, gradientRows);
    }

    g.setColour (ThemePalette::textPrimary);
    // The line is centred on the peak's height; a peak at or below the scale's floor leaves it
    // straddling the bottom edge.
    g.fillRect (juce::Rectangle<float> (x0, bottom - meterHeight * levelPosition (meter.peak) - 1.0f, columnWidth, 2.0f));

    if (meter.clip)
    {
        g.setColour (ThemePalette::alert);
        g.fillEllipse (x0 + columnWidth / 2.0f - 3.0f, top + 2.0f, 6.0f, 6.0f);
    }

    g.setColour (ThemePalette::textSecondary);
    g.setFont (getFont (11.0f, 400));
    g.drawText (label, labelArea, juce::Justification::centred, true);
}

//==============================================================================
void VuMeterWidget::saveSettings (juce::XmlElement& e) const
{
    e.setAttribute ("channel", channel);
    e.setAttribute ("fast", settingforms::flagText (fast));
    e.setAttribute ("colorMap", colorMap);
    writeBackgroundAndGuides (e, showFlags);
}

void VuMeterWidget::loadSettings (const juce::XmlElement& e)
{
    using namespace settingforms;

    // The attribute names must match those in saveSettings. Each reader is handed the field's
    // present value along with the name.
    channel = readInt (e, "channel", channel);
    fast = readFlag (e, "fast", fast);
    colorMap = readInt (e, "colorMap", colorMap);
    readBackgroundAndGuides (e, showFlags);
    repaint();
}

std::unique_ptr<juce::Component> VuMeterWidget::createSettingsPanel (std::function<void()> onChanged)
{
    auto page = SettingsStack::create();

    auto changed = [onChanged]
    {
        if (onChanged != nullptr)
            onChanged();
    };

    page->addSection ("Source");
    // The list index is stored as the channel itself, so this order has to agree with channelLabel
    // and with the 0 that means stereo. The callbacks hold this widget by pointer, so the page
    // must not be used after the widget is gone.
    page->addChoice ("Channel", { "Stereo", "Left", "Right", "Mid", "Side" }, channel,
                     [this, changed] (int index) { channel = index; changed(); });
    page->addSection ("Display");
    // Index 0 means fast, the reverse of the flag's own 0 and 1.
    page->addChoice ("Ballistics", { "Fast", "Slow" }, fast ? 0 : 1,
                     [this, changed] (int index) { fast = index == 0; changed(); });
    page->addSection ("Look");
    page->addChoice ("Gradient", colourMapNames(), colorMap,
                     [this, changed] (int index) { colorMap = index; changed(); });
    page->addBackgroundAndGuides (showFlags, this, changed, false);
    return page;
}

std::unique_ptr<VizWidget> makeVuMeterWidget (AnalysisTap* tap)
{
    return std::make_unique<VuMeterWidget> (tap);
}
