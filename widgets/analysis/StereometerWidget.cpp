/*
 * Plots how the left and right channels relate, as a cloud of dots or lines or as a correlation
 * number, with an optional correlation bar. Each tick copies the newest sample pairs from the tap,
 * smooths a level and a correlation from them, colours the pairs if asked and requests a repaint.
 * Painting reads those stored results, scales the pairs by a fixed or level-driven gain and draws
 * them over a cached picture of the guides. One scratch path is reused by guides, lines and bar,
 * so a shape has to be drawn before the next one is built.
 */
#include "widgets/analysis/StereometerWidget.h"

#include "analysis/MeterHelpers.h"
#include "canvas/SettingsStack.h"
#include "engine/AnalysisTap.h"
#include "processor/SettingValueForms.h"
#include "ui/ColourMaps.h"
#include "ui/glow/GlowArea.h"
#include "ui/render/PixelAnchor.h"
#include "ui/render/SoftwareBlend.h"
#include "ui/ThemePalette.h"

#include <array>
#include <bit>
#include <cmath>

namespace
{
    // The page's items in order and the values they stand for.
    constexpr std::array<int, 4> modeItems { 3, 2, 0, 1 };
    // Maps menu positions to dotMode codes: 0 is the plain accent, 1 colours by frequency band, 2
    // to 6 use colour maps 1 to 5, and 7 colours by left/right balance. Settings store the code,
    // so the menu can be reordered without changing what saved layouts mean.
    constexpr std::array<int, 8> dotModeItems { 0, 7, 1, 2, 3, 4, 5, 6 };
    constexpr std::array<float, 4> gainTable { 1.0f, 2.0f, 4.0f, 8.0f };
    constexpr float invSqrt2 = 0.70710677f;

    // A value missing from the table gives 0, so an unknown saved code shows as the menu's first
    // item.
    template <size_t N>
    int positionIn (const std::array<int, N>& table, int value)
    {
        for (size_t i = 0; i < N; ++i)
            if (table[i] == value)
                return (int) i;

        return 0;
    }
}

// The tap is held as a bare pointer and not freed here. It may be null, and then tick gathers
// nothing.
StereometerWidget::StereometerWidget (AnalysisTap* tapToRead) : tap (tapToRead) {}

StereometerWidget::~StereometerWidget() = default;

int StereometerWidget::pairsPerRead (double sampleRate) noexcept
{
    // Takes 50 ms of audio, 2400 pairs at 48 kHz, held between 64 pairs and what the tap can
    // store.
    return juce::jlimit (64, AnalysisTap::capacity, juce::roundToInt (sampleRate * 0.05));
}

//==============================================================================
void StereometerWidget::tick()
{
    if (tap == nullptr)
        return;

    const auto rate = tap->getSampleRate();
    const auto n = pairsPerRead (rate);
    // The size depends only on the sample rate, so after the first tick these calls normally
    // change nothing.
    left.resize ((size_t) n);
    right.resize ((size_t) n);
    tap->readLatest (left.data(), right.data(), n);

    double sumLL = 0.0, sumRR = 0.0, sumLR = 0.0;
    auto peak = 0.0f;

    for (size_t i = 0; i < (size_t) n; ++i)
    {
        const auto l = left[i], r = right[i];
        sumLL += (double) l * l;
        sumRR += (double) r * r;
        sumLR += (double) l * r;
        // The factor makes a pair with both channels at full scale count as 1 rather than 1.41.
        peak = juce::jmax (peak, std::sqrt (l * l + r * r) * invSqrt2);
    }

    // Rises quickly and falls slowly: half the gap per tick upwards, 1.5% downwards. From 0 with a
    // steady peak of 0.8 it goes to 0.4, then 0.6. The automatic gain reads this, so the picture
    // does not pump between beats.
    level += (peak - level) * (peak > level ? 0.5f : 0.015f);

    const auto power = (sumLL + sumRR) / (2.0 * juce::jmax (n, 1));
    const auto norm = std::sqrt (sumLL * sumRR);
    // Identical channels give 1 and inverted ones -1. If either channel is silent the product is
    // zero, and the test gives 0 instead of dividing by it.
    const auto c = norm > 1.0e-9 ? (float) (sumLR / norm) : 0.0f;

    // Below a mean power of about -70 dB the reading halves each tick towards 0, rather than
    // following the correlation of faint noise.
    if (power < 1.0e-7)
        correlation *= 0.5f;
    else
        correlation += (c - correlation) * 0.2f;

    if (dotMode != 0)
    {
        pointColours.resize ((size_t) n);

        // The band splitter is prepared again only when the sample rate has moved, not on each
        // tick.
        if (dotMode == 1 && MeterHelpers::sampleRateMoved (rate, splitRate))
        {
            split.prepare (rate);
            splitRate = rate;
        }

        for (size_t i = 0; i < (size_t) n; ++i)
        {
            const auto l = left[i], r = right[i];

            if (dotMode == 1)
            {
                const auto bands = split.split ((l + r) * 0.5f);
                // Dividing by the sum leaves each band's share, so the hue does not depend on
                // loudness. The tiny extra term avoids dividing by zero in silence.
                const auto sum = bands.low + bands.mid + bands.high + 1.0e-9f;
                pointColours[i] = MeterHelpers::bandMixColour (bands.low / sum, bands.mid / sum, bands.high / sum);
            }
            else if (dotMode == 7)
            {
                const auto total = std::abs (r) + std::abs (l);
                // The balance runs from -1 for left only to 1 for right only, shown as red through
                // green to blue. A pair of 0.6 and 0.2 gives -0.5: red 0.5, green 0.425 and no
                // blue.
                const auto p = total > 1.0e-9f ? (std::abs (r) - std::abs (l)) / total : 0.0f;
                pointColours[i] = juce::Colour::fromFloatRGBA (juce::jmax (-p, 0.0f), (1.0f - std::abs (p)) * 0.85f,
                                                               juce::jmax (p, 0.0f), 1.0f);
            }
            else
            {
                // Codes 2 to 6 select maps 1 to 5. Louder pairs move up the map from 0.32,
                // reaching its end at a magnitude of about 0.45.
                pointColours[i] = colourMapColour (dotMode - 1,
                                                   juce::jlimit (0.0f, 1.0f, std::sqrt (l * l + r * r) * 2.2f) * 0.68f + 0.32f);
            }
        }
    }

    repaint();
}

void StereometerWidget::setColourMap (int index)
{
    // Maps 1 to 5 become codes 2 to 6, stepping over 1, which colours by band. The colours stored
    // for the pairs are worked out anew at the next tick.
    dotMode = index <= 0 ? 0 : index + 1;
    repaint();
}

float StereometerWidget::displayGain() const noexcept
{
    // Mode 3 ignores the manual gain and uses the automatic one below.
    if (gain != 0 && mode != 3)
        return gainTable[(size_t) juce::jlimit (1, 4, gain) - 1];

    // Aims the smoothed level at 92% of the radius: a level of 0.1 gets a gain of 9.2. The 0.02
    // floor keeps the division finite in silence, where the result is then capped at 24.
    return juce::jlimit (1.0f, 24.0f, 0.92f / juce::jmax (level, 0.02f));
}

StereometerWidget::Geometry StereometerWidget::geometry (float pw, float ph) const noexcept
{
    Geometry geo;
    geo.cx = pw / 2.0f + 6.0f;

    // Folded upwards, the polar plot is a half disc, so it can use the full height, and its centre
    // moves down to keep the half disc in the middle. An area of 200 by 100 gives radius 94 and
    // centre y 103, so it spans y 9 to 103.
    if (isPolar() && unipolar)
    {
        const auto r0 = juce::jmin (ph, pw / 2.0f);
        geo.cy = ph / 2.0f + 6.0f + 0.47f * r0;
        geo.radius = 0.94f * r0;
    }
    else
    {
        geo.cy = ph / 2.0f + 6.0f;
        geo.radius = 0.94f * juce::jmin (ph, pw) / 2.0f;
    }

    return geo;
}

juce::Point<float> StereometerWidget::pointOf (float l, float r, float cx, float cy, float rad, float g) const noexcept
{
    float x, y;

    if (isPolar())
    {
        const auto total = std::abs (l) + std::abs (r);
        const auto p = total > 1.0e-9f ? (std::abs (r) - std::abs (l)) / total : 0.0f;
        // Balance sets the direction: equal levels point straight up or down, right alone points
        // right and left alone points left.
        const auto angle = p * juce::MathConstants<float>::halfPi;
        // Capping at 1 keeps loud pairs on the rim of the circle, however high the gain.
        const auto m = juce::jmin (std::sqrt (l * l + r * r) * invSqrt2 * g, 1.0f);
        // Pairs with a negative sum go to the lower half; a sum of exactly zero counts as upper.
        const auto sign = l + r >= 0.0f ? 1.0f : -1.0f;
        x = cx + std::sin (angle) * rad * m;
        y = cy - std::cos (angle) * sign * rad * m;
    }
    else
    {
        // Scaled so that, at gain 1, full scale in both channels reaches the top corner of the
        // diamond, and full scale in one channel alone lands on the middle of an edge. Nothing is
        // capped here, so higher gains can leave the diamond.
        const auto k = g * rad / std::sqrt (2.0f);
        x = cx + (l - r) * invSqrt2 * k;
        y = cy - (l + r) * invSqrt2 * k;
    }

    // Mirrors the lower half upwards, in the polar and the diamond plots alike.
    if (unipolar)
        y = cy - std::abs (cy - y);

    return { x, y };
}

//==============================================================================
void StereometerWidget::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (showBg)
    {
        g.setColour (withAlpha (ThemePalette::controlBackground, 0x59));
        SoftwareBlend::fillRoundedRectangle (g, getLocalBounds(), 4);
    }

    // Leaves a 6-pixel margin on each side, the same 6 that geometry adds to its centre.
    const auto pw = juce::jmax (w - 12.0f, 0.0f);
    auto ph = juce::jmax (h - 12.0f, 0.0f);
    juce::Rectangle<float> bar;

    if (corrBar)
    {
        const auto barHeight = juce::jmin (ph, 14.0f);
        bar = { 6.0f, ph + 6.0f - barHeight, pw, barHeight };
        // The bar is cut from the bottom together with a gap of up to 4 pixels. A widget 112 high
        // has ph 100, the bar at y 92 to 106 and 82 left for the plot; in very low widgets the gap
        // shrinks first, so ph never goes below zero.
        ph = ph - barHeight - juce::jmin (ph - barHeight, 4.0f);
    }

    if (mode == 0 || isPolar())
    {
        const auto geo = geometry (pw, ph);

        if (showGuides)
            paintGuides (g, geo);

        paintPoints (g, geo);
    }
    else
    {
        g.setColour (ThemePalette::textSecondary);
        g.setFont (getFont (14.0f, 600));
        g.drawText ("Correlation " + juce::String (correlation, 2), juce::Rectangle<float> (6.0f, 6.0f, pw, ph),
                    juce::Justification::centred, true);
    }

    if (corrBar)
        paintCorrelationBar (g, bar);
}

bool StereometerWidget::GuidesKey::operator== (const GuidesKey& other) const noexcept
{
    // Compares the bits, so the slightest change in geometry redraws the guides, while a value
    // that is not a number still matches itself and does not force a redraw each frame.
    const auto same = [] (float a, float b) { return std::bit_cast<juce::uint32> (a) == std::bit_cast<juce::uint32> (b); };

    return area == other.area && scaleAndPhase == other.scaleAndPhase && same (cx, other.cx) && same (cy, other.cy)
        && same (radius, other.radius) && polar == other.polar && unipolar == other.unipolar && colour == other.colour;
}

void StereometerWidget::paintGuides (juce::Graphics& g, const Geometry& geo)
{
    // The guides change only with the size, the mode and the look, so they are drawn once into a
    // picture in the display's physical pixels where they fall among them; blending it costs a
    // fraction of stroking them every frame. Only where two guides cross does a pixel differ,
    // by a level or two, from stroking them over what lies below.
    const auto reach = geo.radius + 2.0f;
    // The extra 2 pixels leave room for the outer stroke, which reaches 0.7 past the radius, and
    // its soft edge.
    const auto area = juce::Rectangle<float> (geo.cx - reach, geo.cy - reach, 2.0f * reach, 2.0f * reach).getSmallestIntegerContainer();
    const PixelAnchor anchor (g, area.getPosition().toFloat());
    const GuidesKey key { area, anchor.keyBits(), geo.cx, geo.cy, geo.radius, isPolar(), unipolar, ThemePalette::outline.getARGB() };

    if (! (guidesPicture.isValid() && key == guidesKey))
    {
        guidesKey = key;
        guidesPicture = anchor.makePicture ({ (float) area.getWidth(), (float) area.getHeight() });
        juce::Graphics picture (guidesPicture);
        // Lets drawGuides keep using the widget's coordinates inside the picture.
        picture.addTransform (anchor.logicalToPicture());
        drawGuides (picture, geo);
    }

    anchor.draw (g, guidesPicture, guidesPicture.getBounds());
}

void StereometerWidget::drawGuides (juce::Graphics& g, const Geometry& geo)
{
    // Fills and returns the shared scratch path, so that no guide shape is copied.
    const auto shapeAt = [&] (float scale) -> const juce::Path&
    {
        const auto a = scale * geo.radius;
        scratchPath.clear();

        if (isPolar())
        {
            // Arc angles count clockwise from the top, so minus to plus a quarter turn is the
            // upper half. The second arc adds the lower half and is left out when the plot is
            // folded upwards.
            scratchPath.addCentredArc (geo.cx, geo.cy, a, a, 0.0f, -juce::MathConstants<float>::halfPi,
                                       juce::MathConstants<float>::halfPi, true);

            if (! unipolar)
                scratchPath.addCentredArc (geo.cx, geo.cy, a, a, 0.0f, juce::MathConstants<float>::halfPi,
                                           juce::MathConstants<float>::halfPi * 3.0f, true);
        }
        else
        {
            // The diamond's corners lie where in-phase and opposite-phase pairs at full scale land
            // in pointOf at gain 1.
            scratchPath.startNewSubPath (geo.cx, geo.cy - a);
            scratchPath.lineTo (geo.cx + a, geo.cy);
            scratchPath.lineTo (geo.cx, geo.cy + a);
            scratchPath.lineTo (geo.cx - a, geo.cy);
            scratchPath.closeSubPath();
        }

        return scratchPath;
    };

    g.setColour (ThemePalette::outline);
    // The returned path is overwritten by the next shapeAt call, so each shape is stroked straight
    // away.
    g.strokePath (shapeAt (1.0f), juce::PathStrokeType (1.4f));
    g.setColour (withAlpha (ThemePalette::outline, 0x80));

    for (const auto scale : { 0.66f, 0.33f })
        g.strokePath (shapeAt (scale), juce::PathStrokeType (1.0f));

    g.setColour (ThemePalette::outline);
    g.drawLine (geo.cx, geo.cy - geo.radius, geo.cx, geo.cy + geo.radius);
    g.drawLine (geo.cx - geo.radius, geo.cy, geo.cx + geo.radius, geo.cy);
}

void StereometerWidget::paintPoints (juce::Graphics& g, const Geometry& geo)
{
    const auto n = (int) juce::jmin (left.size(), right.size());

    if (n < 1)
        return;

    const auto d = 2.0f * geo.radius * 0.0024f;
    const auto halfDot = juce::jlimit (0.8f, 1.4f, d);
    const auto thickness = d < 1.0f ? 1.0f : juce::jmin (d, 1.8f);
    const auto displayed = displayGain();
    // Rounds up so that no more than 900 pairs are drawn: 2400 pairs give a step of 3 and 800
    // points.
    const auto step = juce::jmax (1, (n + 899) / 900);
    // Colours count only when there is one for each pair. Until a tick has filled them after a
    // change of mode, the points are drawn in the accent colour.
    const auto coloured = dotMode != 0 && (int) pointColours.size() == n;
    const auto at = [&] (int k) { return pointOf (left[(size_t) k], right[(size_t) k], geo.cx, geo.cy, geo.radius, displayed); };

    if (style == 1 && n >= 2)
    {
        if (coloured)
        {
            // Each segment has its own colour and must be drawn by itself. The plain version below
            // strokes one joined path, so its transparency does not build up where the line
            // crosses itself.
            for (int k = step; k < n; k += step)
            {
                g.setColour (withAlpha (pointColours[(size_t) k], 0x9E));
                g.drawLine (juce::Line<float> (at (k - step), at (k)), thickness);
            }
        }
        else
        {
            scratchPath.clear();
            scratchPath.startNewSubPath (at (0));

            for (int k = step; k < n; k += step)
                scratchPath.lineTo (at (k));

            g.setColour (withAlpha (ThemePalette::accent, 0x66));
            g.strokePath (scratchPath, juce::PathStrokeType (thickness));
        }

        return;
    }

    if (! coloured)
        g.setColour (withAlpha (ThemePalette::accent, 0x80));

    for (int k = 0; k < n; k += step)
    {
        if (coloured)
            g.setColour (withAlpha (pointColours[(size_t) k], 0xCC));

        const auto p = at (k);
        g.fillRect (juce::Rectangle<float> (p.x - halfDot, p.y - halfDot, 2.0f * halfDot, 2.0f * halfDot));
    }
}

void StereometerWidget::paintCorrelationBar (juce::Graphics& g, juce::Rectangle<float> bar)
{
    const auto bx = bar.getX(), by = bar.getY(), bw = bar.getWidth(), barHeight = bar.getHeight();

    g.setColour (ThemePalette::scrollbarThumb);
    g.setFont (getFont (9.0f, 400));
    const auto labelLeft = juce::jmin (bw, 16.0f);
    // The labels share what width there is: the left one takes up to 16 pixels and the right one
    // what remains, up to 16.
    const auto labelRight = juce::jmin (bw - labelLeft, 16.0f);
    g.drawText ("-1", juce::Rectangle<float> (bx, by, labelLeft, barHeight), juce::Justification::centred, true);
    g.drawText ("+1", juce::Rectangle<float> (bx + bw - labelRight, by, labelRight, barHeight), juce::Justification::centred, true);

    // The track lies between the labels with 2 pixels to spare on each side. A bar 200 wide and 14
    // high gives a track of 164 by 8.
    const auto track = juce::Rectangle<float> (bx + labelLeft + 2.0f, by + 3.0f,
                                               juce::jmax (bw - labelLeft - labelRight - 4.0f, 0.0f),
                                               juce::jmax (barHeight - 6.0f, 0.0f));

    if (showBg)
    {
        g.setColour (ThemePalette::wellBackground);
        g.fillRoundedRectangle (track, 2.0f);
    }

    const auto centreX = track.getX() + track.getWidth() / 2.0f;
    const auto valueX = centreX + track.getWidth() / 2.0f * juce::jlimit (-1.0f, 1.0f, correlation);
    // The filled part grows from the centre towards either side, and taking the smaller edge with
    // the absolute distance keeps its width from going negative. On a track 164 wide, 0.5 fills 41
    // pixels to the right.
    const auto span = juce::Rectangle<float> (juce::jmin (centreX, valueX), track.getY(), std::abs (valueX - centreX),
                                              track.getHeight());

    // The glow's image covers the track and as far round it as the glow reaches, not the whole
    // widget: the same picture, with a much smaller image to clear, fade and composite.
    const auto fade = juce::jmax (0, juce::roundToInt (0.35f * track.getHeight()));
    // The area is set afresh on each paint because the track moves with the widget's size. A track
    // 8 high gives a fade of 3 pixels.
    glow.setArea (glowAreaAround (track, glow.getStyle(), track.getHeight(), fade, getLocalBounds()), fade);
    glow.setShapeSource ({}, 0);

    if (track.getHeight() > 0.0f && span.getWidth() > 0.0f)
    {
        scratchPath.clear();
        scratchPath.addRoundedRectangle (span, 2.0f);
        glow.glowPathUnit (g, scratchPath, ThemePalette::accent, track.getHeight());

        g.setColour (ThemePalette::accent);
        g.fillPath (scratchPath);
    }

    // The centre mark comes last so that it stays visible over the fill, and it also shows when
    // the correlation is 0 and there is no fill.
    if (track.getHeight() > 0.0f)
    {
        g.setColour (ThemePalette::textSecondary);
        g.fillRect (juce::Rectangle<float> ((float) (int) centreX, track.getY(), 1.0f, track.getHeight()));
    }
}

//==============================================================================
void StereometerWidget::saveSettings (juce::XmlElement& e) const
{
    using namespace settingforms;

    // Stores the internal codes rather than menu positions. The smoothed level and correlation are
    // not saved, as the next ticks build them up again.
    e.setAttribute ("mode", mode);
    e.setAttribute ("style", style);
    e.setAttribute ("dotMode", dotMode);
    e.setAttribute ("stereoUnipolar", flagText (unipolar));
    e.setAttribute ("stereoGain", gain);
    e.setAttribute ("stereoCorrBar", flagText (corrBar));
    writeBackgroundAndGuides (e, showFlags);
}

void StereometerWidget::loadSettings (const juce::XmlElement& e)
{
    using namespace settingforms;

    // The present value is passed as the fallback for a missing key. Numbers are stored as read,
    // so displayGain limits the gain when using it, and the settings page shows an unknown mode as
    // its first item.
    mode = readInt (e, "mode", mode);
    style = readInt (e, "style", style);
    dotMode = readInt (e, "dotMode", dotMode);
    unipolar = readFlag (e, "stereoUnipolar", unipolar);
    gain = readInt (e, "stereoGain", gain);
    corrBar = readFlag (e, "stereoCorrBar", corrBar);
    readBackgroundAndGuides (e, showFlags);

    // Layouts from before the guides switch had its own key.
    if (! e.hasAttribute ("showGuides"))
        showGuides = readFlag (e, "stereoLimits", true);

    repaint();
}

std::unique_ptr<juce::Component> StereometerWidget::createSettingsPanel (std::function<void()> onChanged)
{
    auto page = SettingsStack::create();

    auto changed = [onChanged]
    {
        if (onChanged != nullptr)
            onChanged();
    };

    page->addSection ("Display");
    page->addChoice ("Mode", { "Scaled", "Linear", "Lissajous", "Correlation" }, positionIn (modeItems, mode),
                     [this, changed] (int index)
                     {
                         // The first item, Scaled, sets mode 3, and Lissajous sets mode 0. An
                         // index outside the table leaves the mode as it was.
                         if (index >= 0 && index < (int) modeItems.size())
                             mode = modeItems[(size_t) index];

                         repaint();
                         changed();
                     });
    page->addChoice ("Polarity", { "Unipolar", "Bipolar" }, unipolar ? 0 : 1,
                     [this, changed] (int index)
                     {
                         unipolar = index == 0;
                         repaint();
                         changed();
                     });
    // Here the menu index itself is the stored value: 0 is automatic, and 1 to 4 pick from
    // gainTable, so "4x" is stored as 3.
    page->addChoice ("Gain", { "Auto", "1x", "2x", "4x", "8x" }, juce::jlimit (0, 4, gain),
                     [this, changed] (int index)
                     {
                         gain = index;
                         repaint();
                         changed();
                     });
    page->addChoice ("Style", { "Dots", "Lines" }, style,
                     [this, changed] (int index) { style = index; changed(); });
    page->addSection ("Look");
    page->addChoice ("Gradient", { "Static", "RGB", "Multiband", "Magma", "Viridis", "Ice", "Mono", "Neon" },
                     positionIn (dotModeItems, dotMode),
                     [this, changed] (int index)
                     {
                         // Magma, at index 3, becomes code 2. The pairs get their new colours at
                         // the next tick.
                         if (index >= 0 && index < (int) dotModeItems.size())
                             dotMode = dotModeItems[(size_t) index];

                         changed();
                     });
    page->addToggle ("Correlation bar", corrBar,
                     [this, changed] (bool on)
                     {
                         corrBar = on;
                         repaint();
                         changed();
                     });
    page->addBackgroundAndGuides (showFlags, this, changed, true);
    return page;
}

std::unique_ptr<VizWidget> makeStereometerWidget (AnalysisTap* tap)
{
    return std::make_unique<StereometerWidget> (tap);
}
