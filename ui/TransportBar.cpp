/*
 * Draws a play button, a time text and a loop toggle for a MidiFilePlayer and turns clicks into
 * changes of its state. computeMetrics derives sizes from the bar's height and fonts, resized
 * turns them into three rectangles, and paint and mouseUp both work from those rectangles, so the
 * buttons respond where they are drawn. An empty rectangle means that its part is neither drawn
 * nor clickable. Since the player can change without telling the bar, a timer compares its state
 * with the last one seen.
 */
#include "ui/TransportBar.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr int pollIntervalMs = 33;

    int roundHalfUp (double value)
    {
        // Halves go up, below zero too: 2.5 gives 3 and -2.5 gives -2.
        return (int) std::floor (value + 0.5);
    }

    /** Perceived brightness, 0..1 (the framework's HSP weights). */
    bool isLightAccent (juce::Colour c)
    {
        return c.getPerceivedBrightness() > 0.72f;
    }

    const juce::String loopCaption = juce::String::fromUTF8 ("\xe2\x86\xba LOOP");
}

TransportBar::TransportBar (MidiFilePlayer& p)
    : player (p)
{
    startTimer (pollIntervalMs);
}

TransportBar::~TransportBar()
{
    stopTimer();
}

void TransportBar::setFontHeight (float newHeight)
{
    if (std::abs (newHeight - fontHeight) <= std::numeric_limits<float>::epsilon())
        return;

    fontHeight = newHeight;
    // The bounds have not changed, so the framework will not call resized by itself; the text
    // widths have, so the areas must be worked out again.
    resized();
}

juce::Font TransportBar::timeFont (float height) const
{
    return uiMonoFont (height, 600);
}

juce::Font TransportBar::loopFont (float height) const
{
    return uiFont (0.85f * height, 500);
}

int TransportBar::stringWidth (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}

TransportBarMetrics TransportBar::computeMetrics (int h) const
{
    TransportBarMetrics m;
    // For a bar 32 px high the margin of 3.84 rounds to 4, the inner height is 24, the derived
    // font height 11.04, the loop inset 7, the gap 5 and the play button 24.
    m.margin = juce::jlimit (2, 10, roundHalfUp (0.12 * h));
    m.innerHeight = h - 2 * m.margin;
    if (m.innerHeight < 9)
        m.innerHeight = 8;

    m.fontHeight = fontHeight > 0.0f ? fontHeight : juce::jlimit (11.0f, 22.0f, 0.46f * (float) m.innerHeight);
    m.loopInset = juce::jlimit (5, 14, roundHalfUp (0.6 * m.fontHeight));
    m.gap = juce::jlimit (4, 12, roundHalfUp (0.16 * h));
    m.playSize = juce::jlimit (22, 40, m.innerHeight);
    // Measured on a fixed sample, so the layout does not shift while the digits run.
    m.timeWidth = stringWidth (timeFont (m.fontHeight), "88:88 / 88:88") + 10;
    // Only the word is measured; the insets and the added 14 px must also hold the symbol that
    // loopCaption puts before it.
    m.loopWidth = stringWidth (loopFont (m.fontHeight), "LOOP") + 2 * m.loopInset + 14;
    return m;
}

int TransportBar::naturalWidth (int height) const
{
    const auto m = computeMetrics (height);
    // This is exactly the narrowest width at which resized still places the loop toggle.
    return 2 * m.margin + 2 * m.gap + m.playSize + m.timeWidth + m.loopWidth;
}

juce::String TransportBar::formatTime (double seconds)
{
    const auto s = std::isfinite (seconds) && seconds > 0.0 ? seconds : 0.0;
    // Far beyond any file; keeps the conversion defined.
    const auto t = (juce::int64) juce::jmin (s, 1.0e15);
    // Fractions are cut, not rounded: 63.9 seconds gives "1:03".
    return juce::String (t / 60) + ":" + juce::String (t % 60).paddedLeft ('0', 2);
}

//==============================================================================
void TransportBar::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto m = computeMetrics (h);

    // Cleared first, so that a bar too small to lay out leaves nothing to draw or click.
    playArea = timeArea = loopArea = {};

    const auto d = w - 2 * m.margin;
    if (d <= 0 || h <= 0)
        return;

    const auto p = juce::jmin (d, m.playSize);
    const auto playHeight = juce::jmin (m.playSize, h);
    // In a narrow bar the button keeps its width and spills evenly on both sides: with 20 px free
    // and a size of 24 it starts 2 px left of the margin.
    playArea = { m.margin + (p - m.playSize) / 2, (h - playHeight) / 2, m.playSize, playHeight };

    const auto g = juce::jmin (d - p, m.gap);
    auto r = d - p - g;
    const auto x = m.margin + p + g;

    // The loop toggle is the first part to go: it is placed, against the right margin, only if a
    // gap and the full time width fit beside it.
    if (r >= m.gap + m.loopWidth + m.timeWidth)
    {
        const auto loopHeight = juce::jmin (h, 24);
        loopArea = { m.margin + d - m.loopWidth, (h - loopHeight) / 2, m.loopWidth, loopHeight };
        r -= m.loopWidth;
        r -= juce::jmin (r, m.gap);
    }

    timeArea = { x, 0, juce::jmax (0, juce::jmin (r, m.timeWidth)), h };
    repaint();
}

void TransportBar::lookAndFeelChanged()
{
    // Another look can bring other fonts, and with them other text widths.
    resized();
}

void TransportBar::paint (juce::Graphics& g)
{
    const auto m = computeMetrics (getHeight());
    const auto loaded = player.loaded.load (std::memory_order_relaxed);
    const auto playing = player.playing.load (std::memory_order_relaxed);
    const auto contentColour = loaded ? ThemePalette::textPrimary : ThemePalette::scrollbarThumb;

    const auto outline = [&g] (juce::Rectangle<int> area)
    {
        const auto r = area.toFloat();
        g.setColour (ThemePalette::controlBorder);
        g.drawRoundedRectangle ({ r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                                  juce::jmax (r.getHeight() - 1.0f, 0.0f) },
                                4.0f, 1.0f);
    };

    if (! playArea.isEmpty())
    {
        g.setColour (ThemePalette::fieldBackground);
        g.fillRoundedRectangle (playArea.toFloat(), 4.0f);
        outline (playArea);

        const auto centre = playArea.toFloat().getCentre();
        const auto cx = centre.x, cy = centre.y;
        const auto s = 0.34f * (float) juce::jmin (playArea.getWidth(), playArea.getHeight());
        g.setColour (contentColour);

        if (playing)
        {
            const auto barWidth = 0.34f * s;
            g.fillRect (cx - 0.42f * s, cy - 0.55f * s, barWidth, 1.1f * s);
            g.fillRect (cx + 0.42f * s - barWidth, cy - 0.55f * s, barWidth, 1.1f * s);
        }
        else
        {
            juce::Path triangle;
            triangle.addTriangle (cx - 0.36f * s, cy - 0.6f * s, cx - 0.36f * s, cy + 0.6f * s, cx + 0.55f * s, cy);
            g.fillPath (triangle);
        }
    }

    if (! timeArea.isEmpty())
    {
        const auto font = timeFont (m.fontHeight);
        const auto position = formatTime (juce::jmax (player.getPosition(), 0.0));
        const auto pw = stringWidth (font, position);
        const auto rest = " / " + formatTime (player.lengthSeconds.load (std::memory_order_relaxed));

        g.setFont (font);
        g.setColour (contentColour);
        g.drawText (position, timeArea.withWidth (juce::jmax (0, juce::jmin (timeArea.getWidth(), pw + 10))),
                    juce::Justification::centredLeft, true);

        // The length is drawn whole or not at all, starting right where the position text ends.
        if (pw + stringWidth (font, rest) < timeArea.getWidth())
        {
            g.setColour (ThemePalette::iconMuted);
            g.drawText (rest, timeArea.withTrimmedLeft (pw), juce::Justification::centredLeft, true);
        }
    }

    if (! loopArea.isEmpty())
    {
        juce::Colour textColour;

        if (player.loop.load (std::memory_order_relaxed))
        {
            g.setColour (ThemePalette::accent);
            g.fillRoundedRectangle (loopArea.toFloat(), 4.0f);
            textColour = isLightAccent (ThemePalette::accent) ? juce::Colour (0xFF16161Au) : juce::Colours::white;
        }
        else
        {
            g.setColour (ThemePalette::fieldBackground);
            g.fillRoundedRectangle (loopArea.toFloat(), 4.0f);
            outline (loopArea);
            textColour = ThemePalette::textPrimary;
        }

        g.setColour (textColour);
        g.setFont (loopFont (m.fontHeight));
        g.drawText (loopCaption, loopArea, juce::Justification::centred, true);
    }
}

//==============================================================================
void TransportBar::mouseUp (const juce::MouseEvent& e)
{
    // Without a file the loop toggle is dead as well, not only the play button.
    if (! player.loaded.load (std::memory_order_relaxed))
        return;

    const auto p = e.getPosition();

    if (playArea.contains (p))
        player.setPlaying (! player.playing.load (std::memory_order_relaxed));
    else if (loopArea.contains (p))
        player.loop.store (! player.loop.load (std::memory_order_relaxed), std::memory_order_relaxed);
    else
        return;

    // Shows the click at once instead of waiting for the next poll. The callback comes last, so it
    // finds the player already changed.
    repaint();

    if (onTransportChanged != nullptr)
        onTransportChanged();
}

void TransportBar::timerCallback()
{
    const auto playing = player.playing.load (std::memory_order_relaxed);
    const auto loop = player.loop.load (std::memory_order_relaxed);
    // The length is part of the text: another file may have come in while the position stayed.
    const auto timeText = formatTime (juce::jmax (player.getPosition(), 0.0)) + " / "
                        + formatTime (player.lengthSeconds.load (std::memory_order_relaxed));

    // Comparing the finished text, not the raw position, keeps normal playback to about one
    // repaint a second despite some 30 polls. lastTimeText starts empty, so the first poll
    // repaints.
    if (playing == lastPlaying && loop == lastLoop && timeText == lastTimeText)
        return;

    lastPlaying = playing;
    lastLoop = loop;
    lastTimeText = timeText;
    repaint();
}
