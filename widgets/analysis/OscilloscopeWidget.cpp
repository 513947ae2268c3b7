/*
 * Each tick copies recent samples out of the tap and asks for a repaint; painting then works only
 * from those copies, so it can run at any time between ticks. The window length in samples is
 * fixed by the tick, while the start of the trace is searched for anew in each paint. Multi-band
 * drawing also needs one colour per sample from the tick, and ends the paint early; the other
 * modes build one path that serves both glow and stroke. Settings take effect through the same
 * fields, a new window length with the next tick.
 */
#include "widgets/analysis/OscilloscopeWidget.h"

#include "analysis/MeterHelpers.h"
#include "canvas/SettingsStack.h"
#include "engine/AnalysisTap.h"
#include "processor/SettingValueForms.h"
#include "ui/ColourMaps.h"
#include "ui/render/RasterisedStroke.h"
#include "ui/render/SoftwareBlend.h"
#include "ui/ThemePalette.h"
#include "ui/glow/SourceSampleGrid.h"
#include "ui/WidgetPaintStyle.h"

#include <array>

namespace
{
    // The "Window" row's lengths in ms, in item order.
    constexpr std::array<int, 5> windowLengths { 5, 10, 20, 50, 100 };
}

OscilloscopeWidget::OscilloscopeWidget (AnalysisTap* tapToRead) : tap (tapToRead) {}

OscilloscopeWidget::~OscilloscopeWidget() = default;

int OscilloscopeWidget::windowSamples (float milliseconds, double sampleRate) noexcept
{
    // 20 ms at 48000 Hz gives 960 samples; 5 ms at 8000 Hz gives 40, which is raised to 64.
    const auto samples = std::round ((double) milliseconds * sampleRate / 1000.0);

    // Written as a negated comparison so that a NaN also ends up at 64 instead of reaching the
    // cast to int.
    if (! (samples >= 64.0))
        return 64;

    return samples > 16384.0 ? 16384 : (int) samples;
}

//==============================================================================
void OscilloscopeWidget::tick()
{
    // Without a tap mid stays empty, and paint stops after the background and centre line.
    if (tap == nullptr)
        return;

    const auto rate = tap->getSampleRate();
    window = windowSamples (timeMs, rate);
    // Two windows are requested so that the trigger can search back up to one full window and
    // still have a whole window to draw from where it stops.
    tap->readLatestWithMid (left, right, mid, 2 * window);

    if (colorMode == 1)
    {
        // The filters are prepared again only when the rate moves; otherwise they carry on from
        // tick to tick.
        if (MeterHelpers::sampleRateMoved (rate, splitRate))
        {
            split.prepare (rate);
            splitRate = rate;
        }

        sampleColours.resize (mid.size());

        for (size_t i = 0; i < mid.size(); ++i)
        {
            const auto bands = split.split (mid[i]);
            // The tiny addend keeps silence from dividing zero by zero; all three shares are then
            // 0.
            const auto sum = bands.low + bands.mid + bands.high + 1.0e-9f;
            sampleColours[i] = MeterHelpers::bandMixColour (bands.low / sum, bands.mid / sum, bands.high / sum);
        }
    }

    repaint();
}

void OscilloscopeWidget::setColourMap (int index)
{
    // Index 1 becomes mode 2, since mode 1 is the multi-band colouring, which cannot be chosen
    // from here.
    colorMode = index <= 0 ? 0 : index + 1;
    repaint();
}

int OscilloscopeWidget::traceStart (int windowLength) const noexcept
{
    const auto n = (int) mid.size();
    auto start = n - windowLength;

    if (trigger)
    {
        // The search only goes backwards, so the result plus windowLength never exceeds the sample
        // count. With 1920 samples and a window of 960 it tries 960, 959 and so on down to 1, the
        // lowest index that has a sample before it.
        for (int i = start; i >= 1; --i)
        {
            if (mid[(size_t) i - 1] <= 0.0f && mid[(size_t) i] > 0.0f)
                return i;
        }
    }

    return start;
}

//==============================================================================
void OscilloscopeWidget::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (showBg)
    {
        g.setColour (withAlpha (ThemePalette::controlBackground, 0x59));
        SoftwareBlend::fillRoundedRectangle (g, getLocalBounds(), 4);
    }

    if (showGuides && w > 0.0f)
    {
        g.setColour (ThemePalette::outline);
        g.fillRect (juce::Rectangle<float> (0.0f, (float) (int) (h / 2.0f), w, 1.0f));
    }

    const auto n = (int) mid.size();

    if (n < 2)
        return;

    // At least 2, because xOf divides by length - 1, and at most n, so that traceStart cannot
    // begin below zero.
    const auto length = juce::jlimit (2, n, window);
    const auto start = traceStart (length);
    const auto centre = h / 2.0f;
    const auto amplitude = 0.9f * h / 2.0f;
    const auto xOf = [&] (int k) { return (float) k * w / (float) (length - 1); };
    const auto yOf = [&] (int k) { return centre - juce::jlimit (-1.0f, 1.0f, mid[(size_t) (start + k)]) * amplitude; };
    // Thins the trace to about two points per pixel of width: 960 samples over 200 pixels give 960
    // / 400, a step of 2. The inner limit keeps a zero width from dividing by zero.
    const auto step = juce::jmax (1, length / juce::jmax (1, (int) (2.0f * w)));

    // After a switch to this mode the colours may be missing or of another length until the next
    // tick; the trace is then drawn below in the accent.
    if (colorMode == 1 && sampleColours.size() == mid.size())
    {
        // Coarser than the path's step, about one segment per pixel, as each segment is filled
        // separately in the colour of its end sample.
        const auto segment = juce::jmax (step, length / juce::jmax (1, (int) w));

        for (int k = segment; k < length; k += segment)
        {
            g.setColour (withAlpha (sampleColours[(size_t) (start + k)], 0xF2));
            trace.clear();
            trace.addLineSegment ({ xOf (k - segment), yOf (k - segment), xOf (k), yOf (k) }, 1.5f);
            SoftwareBlend::fillSmallPath (g, trace);
        }

        return;
    }

    trace.clear();
    trace.startNewSubPath (xOf (0), yOf (0));

    for (int k = step; k < length; k += step)
        trace.lineTo (xOf (k), yOf (k));

    // At a very small width step can equal length, which leaves the path with its starting point
    // alone and nothing to stroke.
    const auto hasSegment = length > step;

    // The trace is rasterised once for its glow's mask and its own stroke.
    RasterisedStroke stroke (g, trace, juce::PathStrokeType (1.5f));

    if (hasSegment && WidgetPaintStyle::glowEnabled())
    {
        const auto map = colorMode - 1;
        const auto span = juce::jmax (amplitude, 1.0f);
        const auto accent = ThemePalette::accent;
        // Centre and amplitude enter in eighths of a pixel, so smaller changes may keep the same
        // hash. Accent mode depends on the colour alone, with bit 40 set above its 32 bits.
        const auto hash = colorMode >= 2 ? ((juce::uint64) (juce::uint32) map << 48)
                                               ^ ((juce::uint64) GlowPainter::hashRound (8.0 * centre) << 24)
                                               ^ (juce::uint64) GlowPainter::hashRound (8.0 * amplitude)
                                         : (juce::uint64) accent.getARGB() | (1ull << 40);

        const auto madeFor = std::make_tuple (map, centre, span, accent.getARGB(), WidgetPaintStyle::effectivePaint().hash(),
                                              ThemePalette::wellBackground.getARGB());

        // A new source comes with an empty sample grid, so colours sampled for an earlier map,
        // size or theme are not used again.
        if (glowColours == nullptr || madeFor != glowColoursMadeFor)
        {
            glowColours = SourceSampleGrid::Source { [map, centre, span, accent] (juce::Point<float> p)
                                                     {
                                                         if (map < 1)
                                                             return accent;

                                                         // Distance from the centre line picks the upper half
                                                         // of the map: 0.5 at the centre, 1.0 at full span
                                                         // and beyond, in step with the stroke's gradient
                                                         // below.
                                                         return colourMapColour (map, juce::jlimit (0.0f, 1.0f, std::abs (p.y - centre) / span) * 0.5f + 0.5f);
                                                     },
                                                     std::make_shared<SourceSampleGrid>() };
            glowColoursMadeFor = madeFor;
        }

        // Drawn before the stroke, so that the trace lies on top of its glow.
        glow.paint (g, getLocalBounds(), trace, juce::PathStrokeType (1.5f), 30.0f, glowColours, hash, &stroke);
    }

    if (colorMode < 2)
    {
        g.setColour (ThemePalette::accent);
    }
    else
    {
        juce::ColourGradient gradient (colourMapColour (colorMode - 1, 1.0f), w / 2.0f, 0.0f,
                                       colourMapColour (colorMode - 1, 1.0f), w / 2.0f, h, false);
        gradient.addColour (0.5, colourMapColour (colorMode - 1, 0.5f));
        g.setGradientFill (gradient);
    }

    if (hasSegment && ! g.isClipEmpty())
        stroke.draw();
}

//==============================================================================
void OscilloscopeWidget::saveSettings (juce::XmlElement& e) const
{
    e.setAttribute ("timeMs", (double) timeMs);
    e.setAttribute ("trigger", settingforms::flagText (trigger));
    e.setAttribute ("colorMode", colorMode);
    writeBackgroundAndGuides (e, showFlags);
}

void OscilloscopeWidget::loadSettings (const juce::XmlElement& e)
{
    using namespace settingforms;

    // The present value goes in as the fallback. No range is applied to the length here;
    // windowSamples limits it when the next tick uses it.
    timeMs = (float) readNumber (e, "timeMs", timeMs);
    trigger = readFlag (e, "trigger", trigger);
    colorMode = readInt (e, "colorMode", colorMode);
    readBackgroundAndGuides (e, showFlags);
    repaint();
}

std::unique_ptr<juce::Component> OscilloscopeWidget::createSettingsPanel (std::function<void()> onChanged)
{
    auto page = SettingsStack::create();

    auto changed = [onChanged]
    {
        if (onChanged != nullptr)
            onChanged();
    };

    // A length that matches no item shows the first one, but timeMs keeps its value until the user
    // chooses.
    auto shownWindow = 0;

    for (size_t i = 0; i < windowLengths.size(); ++i)
        if (windowLengths[i] == (int) timeMs)
            shownWindow = (int) i;

    page->addSection ("Display");
    page->addChoice ("Window", { "5 ms", "10 ms", "20 ms", "50 ms", "100 ms" }, shownWindow,
                     [this, changed] (int index)
                     {
                         if (index >= 0 && index < (int) windowLengths.size())
                             timeMs = (float) windowLengths[(size_t) index];

                         changed();
                     });
    page->addToggle ("Trigger", trigger, [this, changed] (bool on) { trigger = on; changed(); });
    page->addSection ("Look");
    // The item index is stored directly as colorMode, which is also what gets saved, so reordering
    // these items would change the meaning of stored settings.
    page->addChoice ("Gradient", { "Accent", "Multi-band", "Magma", "Viridis", "Ice", "Mono", "Neon" }, colorMode,
                     [this, changed] (int index) { colorMode = index; changed(); });
    page->addBackgroundAndGuides (showFlags, this, changed, true);
    return page;
}

std::unique_ptr<VizWidget> makeOscilloscopeWidget (AnalysisTap* tap)
{
    return std::make_unique<OscilloscopeWidget> (tap);
}
