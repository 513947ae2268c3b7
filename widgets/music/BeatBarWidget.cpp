/*
 * Draws a metronome's current beat as a lit block or dot in a row, with optional ticks and text.
 * tick compares the running flag and the beat count with those it saw last and asks for repaints;
 * paint then reads the metronome's atomics afresh and takes its rectangles from currentLayout. The
 * atomics are loaded one by one with relaxed order, so the values in one paint may belong to
 * slightly different moments, and paint has to tolerate that.
 */
#include "widgets/music/BeatBarWidget.h"

#include "canvas/SettingsStack.h"
#include "processor/SettingValueForms.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include <cmath>

namespace
{
    const juce::Colour otherBeatGreen { 0xFF3DDC8Au };

    // The lit block loses up to this share of its brightness over one beat.
    constexpr float dimOverBeat = 0.35f;
}

BeatBarWidget::BeatBarWidget (Metronome& m) : metronome (m) {}

BeatBarWidget::~BeatBarWidget() = default;

std::unique_ptr<VizWidget> makeBeatBarWidget (Metronome& metronome)
{
    return std::make_unique<BeatBarWidget> (metronome);
}

//==============================================================================
void BeatBarWidget::tick()
{
    const auto running = metronome.isRunning();
    const auto beatCount = metronome.beatCounter.load (std::memory_order_relaxed);

    // The test of the running flag matters on stopping: it gives one last repaint, which puts the
    // lit block out. The seen values must be updated after this test, or it would find no change.
    if (running || beatCount != seenBeatCount || running != seenRunning)
        repaint();

    seenBeatCount = beatCount;
    seenRunning = running;
}

//==============================================================================
void BeatBarWidget::setStyle (int style)
{
    // Values outside the enum go to the nearest style, so 7 becomes dots.
    const auto s = juce::jlimit ((int) blocks, (int) dots, style);

    if (s != beatBarStyle)
    {
        beatBarStyle = s;
        repaint();
    }
}

void BeatBarWidget::setShowBpm (bool show)
{
    if (show != beatBarShowBpm)
    {
        beatBarShowBpm = show;
        repaint();
    }
}

void BeatBarWidget::setShowBar (bool show)
{
    if (show != beatBarShowBar)
    {
        beatBarShowBar = show;
        repaint();
    }
}

void BeatBarWidget::saveSettings (juce::XmlElement& e) const
{
    e.setAttribute ("beatBarStyle", beatBarStyle);
    e.setAttribute ("beatBarShowBpm", settingforms::flagText (beatBarShowBpm));
    e.setAttribute ("beatBarShowBar", settingforms::flagText (beatBarShowBar));
}

void BeatBarWidget::loadSettings (const juce::XmlElement& e)
{
    // Loaded values get the same clamp as in setStyle, and the current value is handed over as the
    // fallback.
    beatBarStyle = juce::jlimit ((int) blocks, (int) dots, settingforms::readInt (e, "beatBarStyle", beatBarStyle));
    beatBarShowBpm = settingforms::readFlag (e, "beatBarShowBpm", beatBarShowBpm);
    beatBarShowBar = settingforms::readFlag (e, "beatBarShowBar", beatBarShowBar);
    repaint();
}

std::unique_ptr<juce::Component> BeatBarWidget::createSettingsPanel (std::function<void()> onChanged)
{
    auto page = SettingsStack::create();
    // The rows below share one callback through this pointer, and report does nothing when it is
    // empty. The rows also capture this as a plain pointer, so they must not fire after the widget
    // is gone.
    auto changed = std::make_shared<std::function<void()>> (std::move (onChanged));
    const auto report = [changed] { if (*changed != nullptr) (*changed)(); };

    page->addSection ("Look");
    page->addChoice ("Style", { "Blocks", "Dots" }, beatBarStyle, [this, report] (int index)
    {
        beatBarStyle = juce::jlimit ((int) blocks, (int) dots, index);
        repaint();
        report();
    });
    page->addToggle ("Show BPM", beatBarShowBpm, [this, report] (bool on)
    {
        beatBarShowBpm = on;
        repaint();
        report();
    });
    page->addToggle ("Show bar", beatBarShowBar, [this, report] (bool on)
    {
        beatBarShowBar = on;
        repaint();
        report();
    });

    return page;
}

//==============================================================================
BeatBarLayout BeatBarWidget::currentLayout() const
{
    return computeBeatBarLayout (getWidth(), getHeight(),
                                 metronome.effectiveNumerator.load (std::memory_order_relaxed),
                                 metronome.subdivision.load (std::memory_order_relaxed),
                                 beatBarShowBpm || beatBarShowBar);
}

juce::Colour BeatBarWidget::litColour (juce::Colour base, float phase)
{
    // At the start of the beat the colour itself, free of the rounding of a trip through HSB.
    if (phase <= 0.0f)
        return base;

    // The factor is 0.825 at phase 0.5 and 0.65 at phase 1, so a brightness of 0.8 falls to 0.66
    // halfway through the beat and to 0.52 at its end.
    const auto brightness = juce::jmin (1.0f, base.getBrightness() * (1.0f - dimOverBeat * phase));
    return juce::Colour (base.getHue(), base.getSaturation(), brightness, base.getAlpha());
}

juce::Colour BeatBarWidget::baseColour (int index)
{
    return index == 0 ? ThemePalette::beatHighlight : otherBeatGreen;
}

juce::Font BeatBarWidget::textFont (float height) const
{
    constexpr int weight = 500;

    if (getFontName().isNotEmpty())
        return fontForFamily (getFontName(), height, weight);

    return widgetMonoFont (height, weight);
}

void BeatBarWidget::paint (juce::Graphics& g)
{
    const auto running = metronome.isRunning();
    const auto l = currentLayout();
    const auto n = l.numBeats;
    // A stopped metronome is shown at beat 0 of bar 0, printed as 1.1, whatever its indices still
    // hold.
    const auto beat = running ? metronome.beatIndex.load (std::memory_order_relaxed) : 0;
    const auto bar = running ? metronome.barIndex.load (std::memory_order_relaxed) : 0;
    auto phase = metronome.beatPhase.load (std::memory_order_relaxed);
    // The finite test is needed because a NaN fails both comparisons inside jlimit and would pass
    // through to the lit colour.
    phase = std::isfinite (phase) ? juce::jlimit (0.0f, 1.0f, phase) : 0.0f;

    if (l.hasTextLine)
    {
        g.setFont (textFont (l.textFontHeight));

        if (beatBarShowBar)
        {
            g.setColour (ThemePalette::textSecondary);
            g.drawText (juce::String (bar + 1) + "." + juce::String (beat + 1), l.textLine, juce::Justification::centredLeft, false);
        }

        if (beatBarShowBpm)
        {
            g.setColour (ThemePalette::scrollbarThumb);
            const auto bpm = juce::roundToInt (metronome.effectiveBpm.load (std::memory_order_relaxed));
            g.drawText (juce::String (bpm) + " BPM", l.textLine, juce::Justification::centredRight, false);
        }
    }

    if (l.hasTicks)
    {
        for (int i = 0; i < n * l.subdivisions; ++i)
        {
            // The first tick of each beat gets its own colour: with 3 subdivisions those are ticks
            // 0, 3, 6 and so on.
            g.setColour (i % l.subdivisions == 0 ? ThemePalette::scrollbarThumb : ThemePalette::outline);
            g.fillRoundedRectangle (l.tickBounds (i), 1.0f);
        }
    }

    // The beat index and the numerator are separate loads, and the layout caps the row at 16
    // beats, so the index can lie outside the row. In that case no block is lit.
    const auto lit = running && beat >= 0 && beat < n ? beat : -1;
    const auto glowOn = WidgetPaintStyle::glowEnabled();
    const auto shortSide = juce::jmin ((float) l.blockHeight, l.blockWidth);

    if (lit >= 0 && glowOn)
    {
        // The glow goes down before the row, so the fills drawn later cover whatever part of it
        // lies inside the shape.
        juce::Path path;

        if (beatBarStyle == dots)
            path.addEllipse (l.dotBounds (lit));
        else
            path.addRoundedRectangle (l.blockBounds (lit), 4.0f);

        const auto fade = juce::roundToInt (0.35f * shortSide);
        glow.setArea (getLocalBounds(), fade < 1 ? 0 : fade);
        glow.glowPathUnit (g, path, litColour (baseColour (lit), phase), shortSide);
    }

    for (int i = 0; i < n; ++i)
    {
        const auto isLit = i == lit;
        const auto base = baseColour (i);
        const auto fill = isLit ? litColour (base, phase) : ThemePalette::controlBackground;

        if (beatBarStyle == dots)
        {
            const auto dot = l.dotBounds (i);
            const auto d = dot.getWidth();

            if (isLit && ! glowOn)
            {
                // Without the glow a faint disc stands in for it: 0.18 of the diameter is added on
                // each side, hence 1.36 across. It must precede the dot's own fill, which covers
                // its centre.
                g.setColour (withAlpha (base, 0x40));
                g.fillEllipse (dot.getX() - 0.18f * d, dot.getY() - 0.18f * d, 1.36f * d, 1.36f * d);
            }

            g.setColour (fill);
            g.fillEllipse (dot);
            continue;
        }

        const auto block = l.blockBounds (i);

        if (isLit && ! glowOn)
        {
            g.setColour (withAlpha (base, 0x38));
            // The block's top is the margin, so this halo reaches 2 pixels past the block on all
            // four sides.
            g.fillRoundedRectangle (block.getX() - 2.0f, (float) l.margin - 2.0f, juce::jmax (block.getWidth() + 4.0f, 0.0f),
                                    juce::jmax (block.getHeight() + 4.0f, 0.0f), 5.0f);
        }

        g.setColour (fill);
        g.fillRoundedRectangle (block, 4.0f);

        g.setColour (isLit ? ThemePalette::outline : ThemePalette::controlBorder);
        // The half-pixel inset keeps the 1-pixel outline inside the block, since a stroke is
        // centred on its path. The width and height are held at zero or more for blocks that have
        // shrunk to nothing.
        g.drawRoundedRectangle (block.getX() + 0.5f, block.getY() + 0.5f, juce::jmax (block.getWidth() - 1.0f, 0.0f),
                                juce::jmax (block.getHeight() - 1.0f, 0.0f), 4.0f, 1.0f);
    }
}
