/*
 * Keeps the recent audio as a ring of columns and draws it scrolling from right to left. Each tick
 * turns the elapsed steps into columns, splits the newly read frames among them and advances the
 * write position; painting only reads the ring, through entryAt, for both the glow and the sharp
 * bars. Clearing sizes the ring to the width and has to come before anything is written or drawn.
 * Changes of size, of channel and of loaded settings all go through that clear, while speed and
 * colour changes keep the columns already stored.
 */
#include "widgets/analysis/WaveformWidget.h"

#include "analysis/MeterHelpers.h"
#include "canvas/SettingsStack.h"
#include "processor/SettingValueForms.h"
#include "ui/ColourMaps.h"
#include "ui/render/SoftwareBlend.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include <array>

namespace
{
    // The "History" row's speeds, doubled, in item order ("Off", "Fast", "Slow").
    constexpr std::array<int, 3> doubledSpeeds { 8, 4, 2 };
}

WaveformWidget::WaveformWidget (AnalysisTap* tapToRead) : tap (tapToRead) {}

WaveformWidget::~WaveformWidget() = default;

void WaveformWidget::clearHistory()
{
    // At least one column even at zero width, so the modulo by columns in tick() has a valid
    // divisor.
    columns = juce::jmax (1, getWidth());
    lane1.clear (columns);
    lane2.clear (columns);
    writePos = 0;
    columnsWritten = 0;
    // The step count restarts at 0 here, so the glow needs a new key to tell this history from the
    // one before it.
    ++historyGeneration;
}

void WaveformWidget::resized()
{
    // The ring holds one entry per pixel of width, so the stored columns don't carry over to a new
    // size.
    clearHistory();
}

//==============================================================================
void WaveformWidget::tick()
{
    if (columns < 1)
        clearHistory();

    if (columns < 1 || tap == nullptr)
        return;

    const auto rate = tap->getSampleRate();

    // The filters are prepared only while multi-band colouring is on; splitRate keeps the last
    // prepared rate, so a rate change made in another mode is caught once this mode returns.
    if (colorMode == 1 && MeterHelpers::sampleRateMoved (rate, splitRate))
    {
        lane1.split.prepare (rate);
        lane2.split.prepare (rate);
        splitRate = rate;
    }

    // The fraction left over waits for later ticks: at a speed of 0.5 the carry goes 0.5, 1.0, and
    // every second tick writes a column.
    stepCarry += speed;
    const auto steps = (int) stepCarry;
    stepCarry -= (float) steps;

    if (steps >= 1)
    {
        left.resize ((size_t) AnalysisTap::capacity);
        right.resize ((size_t) AnalysisTap::capacity);
        const auto n = tap->readSince (cursor, left.data(), right.data(), AnalysisTap::capacity).frames;
        // More steps than the ring has columns would only overwrite entries written in this same
        // tick.
        const auto k = juce::jmin (columns, steps);

        for (int i = 0; i < k; ++i)
        {
            // Neighbouring slices share their boundary, so no frame is skipped or used twice: 10
            // frames over 4 columns split at 0, 2, 5, 7 and 10. With fewer frames than columns
            // some slices are empty, which fillColumn accepts. The product is taken in 64 bits so
            // it can't overflow.
            const auto begin = (int) ((juce::int64) n * i / k);
            const auto end = (int) ((juce::int64) n * (i + 1) / k);
            lane1.fillColumn (writePos, left.data(), right.data(), begin, end, source1, colorMode);

            if (source2 != 0)
                lane2.fillColumn (writePos, left.data(), right.data(), begin, end, source2, colorMode);

            // After the step writePos is at the oldest entry, which entryAt shows at the left.
            // With 5 columns and writePos 2, column 0 reads entry 2 and column 4 reads entry 1,
            // the newest.
            writePos = (writePos + 1) % columns;
            ++columnsWritten;
        }
    }

    repaint();
}

void WaveformWidget::setColourMap (int index)
{
    // Mode 1 is multi-band, so map indices skip over it: index 3 becomes mode 4, from which
    // fillColumn takes map 3 again. Stored columns keep the colours they were written with.
    colorMode = index <= 0 ? 0 : index + 1;
    repaint();
}

//==============================================================================
void WaveformWidget::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (showBg)
    {
        g.setColour (withAlpha (ThemePalette::controlBackground, 0x59));
        SoftwareBlend::fillRoundedRectangle (g, getLocalBounds(), 4);
    }

    // Every column is looked up in both lanes' vectors below, so their sizes must match first;
    // before the first clear there are no columns at all.
    if (columns < 1 || (int) lane1.lows.size() != columns || (int) lane2.lows.size() != columns)
        return;

    const auto lanes = source2 != 0 ? 2 : 1;
    // Two lanes in a height of 200 give a half height of 50, centres at 50 and 150, and bars
    // reaching at most 47.5 from their centre.
    const auto half = h / (2.0f * (float) lanes);
    const auto amplitude = 0.95f * half;
    const auto centreOf = [&] (int lane) { return half + (float) lane * h / (float) lanes; };
    const auto yOf = [&] (float centre, float sample) { return centre - juce::jlimit (-1.0f, 1.0f, sample) * amplitude; };
    const WaveformLane* laneList[2] { &lane1, &lane2 };

    if (WidgetPaintStyle::glowEnabled())
    {
        // Mixes the colour mode, ring position, ring length and accent into one value. The casts
        // through 32 bits stop a negative value from spreading its sign over the upper fields. The
        // history key below packs the lane count into its lowest bit: generation 3 gives 6 for one
        // lane and 7 for two.
        const auto hash = ((juce::uint64) (juce::uint32) colorMode << 48) ^ ((juce::uint64) (juce::uint32) writePos << 16)
                          ^ (juce::uint64) (juce::uint32) columns ^ ((juce::uint64) ThemePalette::accent.getARGB() << 20);

        // The lanes' layout changes the envelopes without a clear when the second source is set
        // directly.
        glow.paint (g, getLocalBounds(), columns, columnsWritten, historyGeneration * 2 + lanes - 1,
                    [this] (juce::Path& path, int first, int last) { addEnvelopes (path, first, last); },
                    [this, lanes, h] (juce::Point<float> p)
                    {
                        if (colorMode == 0)
                            return ThemePalette::accent;

                        const auto& lane = lanes == 2 && p.y >= h / 2.0f ? lane2 : lane1;

                        if (lane.colours.empty() || columns < 1)
                            return ThemePalette::accent;

                        // Points left or right of the history take the colour of its nearest end
                        // column.
                        const auto column = juce::jlimit (0, columns - 1, (int) p.x);
                        return lane.colours[(size_t) entryAt (column)];
                    },
                    hash);
    }

    for (int j = 0; j < lanes; ++j)
    {
        const auto& lane = *laneList[j];
        const auto cy = centreOf (j);

        if (showGuides && w > 0.0f)
        {
            g.setColour (ThemePalette::outline);
            g.fillRect (juce::Rectangle<float> (0.0f, (float) (int) cy, w, 1.0f));
        }

        g.setColour (ThemePalette::accent);

        for (int x = 0; x < columns; ++x)
        {
            const auto entry = (size_t) entryAt (x);
            const auto yLow = yOf (cy, lane.lows[entry]);
            const auto yHigh = yOf (cy, lane.highs[entry]);

            if (colorMode != 0)
                g.setColour (lane.colours[entry]);

            const auto top = juce::jmin (yLow, yHigh);
            // The extra pixel of height keeps a silent column visible as a one-pixel dash on the
            // centre.
            g.fillRect (juce::Rectangle<float> ((float) x, top, 1.0f, juce::jmax (yLow, yHigh) + 1.0f - top));
        }
    }
}

// Each outline runs right along the highs and back left along the lows. The lane layout repeats
// the arithmetic in paint(), so the two must change together or the glow parts from its bars.
void WaveformWidget::addEnvelopes (juce::Path& path, int first, int last) const
{
    const auto h = (float) getHeight();
    const auto lanes = source2 != 0 ? 2 : 1;
    const auto half = h / (2.0f * (float) lanes);
    const auto amplitude = 0.95f * half;
    const WaveformLane* laneList[2] { &lane1, &lane2 };

    for (int j = 0; j < lanes; ++j)
    {
        const auto& lane = *laneList[j];
        const auto cy = half + (float) j * h / (float) lanes;
        const auto yOf = [cy, amplitude] (float sample) { return cy - juce::jlimit (-1.0f, 1.0f, sample) * amplitude; };
        path.startNewSubPath ((float) first, cy);

        for (int x = first; x <= last; ++x)
            path.lineTo ((float) x, yOf (lane.highs[(size_t) entryAt (x)]));

        for (int x = last; x >= first; --x)
            path.lineTo ((float) x, yOf (lane.lows[(size_t) entryAt (x)]));

        path.closeSubPath();
    }
}

//==============================================================================
void WaveformWidget::saveSettings (juce::XmlElement& e) const
{
    e.setAttribute ("speed", (double) speed);
    e.setAttribute ("colorMode", colorMode);
    e.setAttribute ("wfSource1", source1);
    e.setAttribute ("wfSource2", source2);
    writeBackgroundAndGuides (e, showFlags);
}

void WaveformWidget::loadSettings (const juce::XmlElement& e)
{
    using namespace settingforms;

    speed = (float) readNumber (e, "speed", speed);
    colorMode = readInt (e, "colorMode", colorMode);
    source1 = readInt (e, "wfSource1", source1);
    source2 = readInt (e, "wfSource2", source2);
    readBackgroundAndGuides (e, showFlags);
    // The columns held so far may come from other channels or another colour mode.
    clearHistory();
    repaint();
}

std::unique_ptr<juce::Component> WaveformWidget::createSettingsPanel (std::function<void()> onChanged)
{
    auto page = SettingsStack::create();

    // The callbacks below hold a plain pointer to this widget, so the page must not be operated
    // after the widget is gone.
    auto changed = [onChanged]
    {
        if (onChanged != nullptr)
            onChanged();
    };

    // The default speed of 1 doubles to 2 and selects the third item; a speed matching no entry
    // shows the first.
    auto shownSpeed = 0;

    for (size_t i = 0; i < doubledSpeeds.size(); ++i)
        if (doubledSpeeds[i] == juce::roundToInt (2.0f * speed))
            shownSpeed = (int) i;

    page->addSection ("Source");
    // The first lane has no "None", so items sit one below the channel numbers: source 1 is item
    // 0. The second list starts with "None" and matches source2 directly.
    page->addChoice ("Channel 1", { "Left", "Right", "Mid", "Side" }, juce::jlimit (0, 3, source1 - 1),
                     [this, changed] (int index)
                     {
                         source1 = index + 1;
                         clearHistory();
                         changed();
                     });
    page->addChoice ("Channel 2", { "None", "Left", "Right", "Mid", "Side" }, juce::jlimit (0, 4, source2),
                     [this, changed] (int index)
                     {
                         source2 = index;
                         clearHistory();
                         changed();
                     });
    page->addSection ("Display");
    page->addChoice ("History", { "Off", "Fast", "Slow" }, shownSpeed,
                     [this, changed] (int index)
                     {
                         // Applies from the next tick without a clear, so older columns keep the
                         // time span they were written with.
                         if (index >= 0 && index < (int) doubledSpeeds.size())
                             speed = (float) doubledSpeeds[(size_t) index] / 2.0f;

                         changed();
                     });
    page->addSection ("Look");
    // The item index is the mode itself here, unlike the index given to setColourMap().
    page->addChoice ("Gradient", { "Accent", "Multi-band", "Magma", "Viridis", "Ice", "Mono", "Neon" }, colorMode,
                     [this, changed] (int index) { colorMode = index; changed(); });
    page->addBackgroundAndGuides (showFlags, this, changed, true);
    return page;
}

std::unique_ptr<VizWidget> makeWaveformWidget (AnalysisTap* tap)
{
    return std::make_unique<WaveformWidget> (tap);
}
