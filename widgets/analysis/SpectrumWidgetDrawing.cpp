/*
 * Draws a live spectrum from the analyser's smoothed and peak levels. Painting blends a cached
 * backdrop, places the bins along the frequency axis, thins them to roughly one point per pixel
 * column, then layers bars, curve, peak line and note text in that order. The steps share member
 * storage, so order matters: bin positions and slope gains must exist before points are gathered,
 * and column colours before mapped bars or fills are drawn. Bars, curve and fill read the same
 * points and highlight values, which are gathered anew for a frame, while positions, colours and
 * the backdrop are kept until their inputs change.
 */
#include "widgets/analysis/SpectrumWidget.h"

#include "analysis/MeterHelpers.h"
#include "engine/AnalysisTap.h"
#include "ui/ColourMaps.h"
#include "ui/glow/GlowHalo.h"
#include "ui/render/PixelAnchor.h"
#include "ui/ThemePalette.h"

#include <cmath>
#include <cstring>

namespace
{
    // The margin around the plot. Paint's 6.0f is this margin on both sides, and the literal 3 in
    // the column arithmetic is the same margin again, so they have to change together.
    constexpr float plotInset = 3.0f;

    // Maps 0 Hz to 0 and 1000 Hz to about 1000 mel.
    double melOf (double hz)
    {
        return 2595.0 * std::log10 (1.0 + hz / 700.0);
    }

    // Puts -90 dB at bottom and 0 dB a full plotHeight above it, holding levels outside that range
    // at the edges. With plotHeight 200 and bottom 203, -45 dB is halfway up, at y 103.
    float levelToY (float decibels, float plotHeight, float bottom)
    {
        return bottom - plotHeight * juce::jlimit (0.0f, 1.0f, (decibels + 90.0f) / 90.0f);
    }

    bool differsFloat (double a, double b)
    {
        return ! juce::approximatelyEqual (a, b);
    }

    // Turns a highlight value into a brightness factor. The neutral 0.5 gives 1 whatever the
    // amount; at amount 1, a value of 1 gives 2, while a value of 0 would give 0 and is raised to
    // 0.15 so that quiet bins stay visible.
    float highlightGain (float amount, float value)
    {
        return juce::jmax (1.0f + amount * (2.0f * value - 1.0f), 0.15f);
    }
}

//==============================================================================
float SpectrumWidget::frequencyToX (double frequency, double sampleRate, float plotWidth) const noexcept
{
    // The lower bound of 21 keeps the top above 20 Hz, so none of the divisions below can be by
    // zero, even at a sample rate of 0.
    const auto top = juce::jmax (juce::jmin (sampleRate / 2.0, 20000.0), 21.0);
    const auto f = juce::jlimit (20.0, top, frequency);
    double t;

    // Each branch takes 20 Hz to 0 and the top to 1. At 48 kHz, 1 kHz lands at about 0.57 on the
    // log scale, 0.26 on mel and 0.05 on linear.
    if (scale == 1)
        t = (melOf (f) - melOf (20.0)) / (melOf (top) - melOf (20.0));
    else if (scale == 2)
        t = (f - 20.0) / (top - 20.0);
    else
        t = (std::log (f) - std::log (20.0)) / (std::log (top) - std::log (20.0));

    return (float) juce::jlimit (0.0, 1.0, t) * plotWidth;
}

float SpectrumWidget::slopeGain (double frequency) const noexcept
{
    if (std::abs (slope) < 0.0001f)
        return 0.0f;

    // Frequencies below 1 Hz are raised to 1 so that bin 0 does not give a logarithm of zero. A
    // slope of 3 adds 6 dB at 4 kHz and takes 3 dB off at 500 Hz.
    return slope * (float) std::log2 (juce::jmax (frequency, 1.0) / 1000.0);
}

void SpectrumWidget::buildSmoothPath (const std::vector<juce::Point<float>>& points, juce::Path& path)
{
    path.clear();

    if (points.empty())
        return;

    const auto n = points.size();
    path.startNewSubPath (points[0]);

    // Inner points are control points, so the curve bends towards them without passing through
    // them. For points A, B and C it runs from A, pulled by B, to the midpoint of B and C, and the
    // closing line below finishes at C.
    for (size_t j = 1; j + 1 < n; ++j)
        path.quadraticTo (points[j], (points[j] + points[j + 1]) * 0.5f);

    if (n > 1)
        path.lineTo (points[n - 1]);
}

void SpectrumWidget::updateBarColours (int columnCount)
{
    if (columnCount == cachedColourCount && colorMap == cachedColourMap
        && (int) barColours.size() == columnCount)
        return;

    cachedColourCount = columnCount;
    cachedColourMap = colorMap;
    barColours.resize ((size_t) columnCount);

    // Uses the map from 0.28 upwards, leaving out its lowest part: column 50 of 100 takes position
    // 0.64. The curve's gradient covers the same range, so line and columns agree in colour.
    for (int c = 0; c < columnCount; ++c)
        barColours[(size_t) c] = colourMapColour (colorMap, (float) c / (float) columnCount * 0.72f + 0.28f);
}

//==============================================================================
void SpectrumWidget::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    // Without a tap, 48 kHz stands in so that the axis and its guides can still be laid out.
    const auto sampleRate = tap != nullptr ? tap->getSampleRate() : 48000.0;

    const auto plotWidth = juce::jmax (width - 6.0f, 0.0f);
    const auto plotHeight = juce::jmax (height - 6.0f, 0.0f);
    const auto bottom = plotHeight + plotInset;

    // Comes before the checks on the spectrum, so the plate and guides show even when there is
    // nothing to plot.
    paintBackdrop (g, plotWidth, bottom, sampleRate);

    const auto n = analyser.fftSize;
    const auto count = n / 2;

    if (count < 2 || (int) analyser.smoothedDb.size() < count)
        return;

    const auto highlightActive = isHighlightActive();
    placeBins (count, sampleRate, plotWidth);
    gatherPoints (count, sampleRate, plotWidth, plotHeight, bottom, highlightActive);

    // Two points are the least that make a curve, and updateFillColours relies on this check when
    // it reads the point after the current one.
    if (curvePoints.size() < 2)
        return;

    // Stretches the plot to its left edge. With a 1024-point FFT at 48 kHz, the first bin is near
    // 47 Hz, which would otherwise start the log curve about 12% of the way in.
    curvePoints.front().x = plotInset;
    peakPoints.front().x = plotInset;

    // One column per plot pixel: a widget 306 wide has a plot 300 wide and 300 columns. The
    // minimum of 1 keeps the fill image from having zero width.
    const auto columnCount = juce::jmax (juce::roundToInt (plotWidth + plotInset) - 3, 1);

    if (colorMap != 0)
        updateBarColours (columnCount);

    if (shape != 1)
        paintBars (g, plotWidth, plotHeight, bottom, columnCount);

    if (shape != 0)
        paintCurve (g, plotWidth, bottom, columnCount);

    if (peakHold)
    {
        buildSmoothPath (peakPoints, peakPath);
        g.setColour (ThemePalette::textSecondary.withAlpha ((juce::uint8) 178));
        g.strokePath (peakPath, juce::PathStrokeType (1.0f));
    }

    if (showNote)
        paintNote (g, plotWidth, plotHeight, sampleRate);
}

void SpectrumWidget::placeBins (int count, double sampleRate, float plotWidth)
{
    // The count stands for the FFT size here, since paint passes half of it. A new input to
    // frequencyToX or slopeGain has to join this test, or old positions would go on being used.
    if (count == cachedBinCount && ! differsFloat (sampleRate, cachedSampleRate) && ! differsFloat (plotWidth, cachedWidth)
        && scale == cachedScale && ! differsFloat (slope, cachedSlope) && (int) xPositions.size() == count)
        return;

    cachedBinCount = count;
    cachedSampleRate = sampleRate;
    cachedWidth = plotWidth;
    cachedScale = scale;
    cachedSlope = slope;
    xPositions.resize ((size_t) count);
    slopeGains.resize ((size_t) count);
    const auto n = analyser.fftSize;

    for (int i = 0; i < count; ++i)
    {
        const auto f = (float) ((double) i * sampleRate / (double) n);
        xPositions[(size_t) i] = frequencyToX (f, sampleRate, plotWidth);
        slopeGains[(size_t) i] = slopeGain (f);
    }
}

void SpectrumWidget::gatherPoints (int count, double sampleRate, float plotWidth, float plotHeight, float bottom, bool highlightActive)
{
    const auto n = analyser.fftSize;
    // Kept points are at least a pixel apart, so there can be no more than about plotWidth + 1 of
    // them. Clearing the vectors keeps their capacity for the next frame.
    const auto reserve = (size_t) juce::jmax (0, (int) plotWidth + 8);
    curvePoints.clear();
    peakPoints.clear();
    pointHighlights.clear();
    curvePoints.reserve (reserve);
    peakPoints.reserve (reserve);

    if (highlightActive)
        pointHighlights.reserve (reserve);

    // One point per plot column: the bins that fall within a column of the last point raise it
    // to the highest of them.
    for (int i = 1; i < count; ++i)
    {
        const auto f = (float) ((double) i * sampleRate / (double) n);

        // Bins below 20 Hz would all be clamped onto the left edge and pile up in the first point.
        // At the other end, bins above 20 kHz are clamped to the right edge and merge there.
        if (f < 20.0f)
            continue;

        if ((double) f > sampleRate / 2.0)
            break;

        const auto x = plotInset + xPositions[(size_t) i];
        const auto smoothed = analyser.smoothedDb[(size_t) i];
        const auto peak = analyser.peakDb[(size_t) i];
        // Bins on the -90 dB floor get no slope gain; otherwise a slope of 3 would lift silence at
        // 8 kHz by 9 dB, off the baseline.
        const auto y = levelToY (smoothed <= -90.0f ? -90.0f : smoothed + slopeGains[(size_t) i], plotHeight, bottom);
        const auto py = levelToY (peak <= -90.0f ? -90.0f : peak + slopeGains[(size_t) i], plotHeight, bottom);
        const auto h = highlightActive && i < (int) highlightValues.size() ? highlightValues[(size_t) i] : 0.5f;

        // A merged point keeps the x of its first bin. Bins at x 10.0, 10.4 and 10.9 become one
        // point at 10.0, and a bin at 11.2 starts the next.
        if (! curvePoints.empty() && x - curvePoints.back().x < 1.0f)
        {
            auto& previous = curvePoints.back();

            // A smaller y is a higher level. The highlight follows the loudest bin of the column,
            // so this comparison must come before previous.y is lowered.
            if (highlightActive && y < previous.y)
                pointHighlights.back() = h;

            previous.y = juce::jmin (previous.y, y);
            peakPoints.back().y = juce::jmin (peakPoints.back().y, py);
        }
        else
        {
            // The curve and peak vectors grow together, and so does the highlight vector when
            // active, so one index means the same column in each.
            curvePoints.push_back ({ x, y });
            peakPoints.push_back ({ x, py });

            if (highlightActive)
                pointHighlights.push_back (h);
        }
    }
}

bool SpectrumWidget::BackdropKey::operator== (const BackdropKey& other) const noexcept
{
    // The plot's width and bottom need no entry of their own, as paint derives both from the
    // widget's size.
    return width == other.width && height == other.height && scaleAndPhase == other.scaleAndPhase
        && ! differsFloat (sampleRate, other.sampleRate) && axisScale == other.axisScale
        && background == other.background && guides == other.guides && colours == other.colours && font == other.font;
}

void SpectrumWidget::paintBackdrop (juce::Graphics& g, float plotWidth, float bottom, double sampleRate)
{
    if (! showBg && ! showGuides)
        return;

    // The plate, the guides and their labels change only with the size, the settings and the
    // look, so they are drawn once into a picture in the display's physical pixels where the
    // widget falls among them; blending it costs a fraction of filling the plate each frame.
    const PixelAnchor anchor (g, {});
    const BackdropKey key { getWidth(), getHeight(), anchor.keyBits(), sampleRate, scale, showBg, showGuides,
                            { ThemePalette::controlBackground.getARGB(), ThemePalette::outline.getARGB(),
                              ThemePalette::scrollbarThumb.getARGB() },
                            getFont (10.0f, 400) };

    if (! (backdrop.isValid() && key == backdropKey))
    {
        backdropKey = key;
        backdrop = anchor.makePicture ({ (float) getWidth(), (float) getHeight() });
        juce::Graphics picture (backdrop);
        // Lets the plate and guides be drawn in widget coordinates although the picture is in
        // physical pixels.
        picture.addTransform (anchor.logicalToPicture());

        if (showBg)
        {
            picture.setColour (ThemePalette::controlBackground.withAlpha (0.35f));
            picture.fillRoundedRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight(), 4.0f);
        }

        if (showGuides)
            paintGuides (picture, plotWidth, bottom, sampleRate);
    }

    anchor.draw (g, backdrop, backdrop.getBounds());
}

void SpectrumWidget::paintGuides (juce::Graphics& g, float plotWidth, float bottom, double sampleRate)
{
    g.setFont (getFont (10.0f, 400));

    for (const auto f : { 100.0, 1000.0, 10000.0 })
    {
        // Leaves out lines at or above half the sample rate: at 16 kHz the 10k line is not drawn.
        if (! (f < sampleRate / 2.0))
            continue;

        const auto x = plotInset + frequencyToX (f, sampleRate, plotWidth);
        g.setColour (ThemePalette::outline);
        g.drawVerticalLine ((int) x, plotInset, bottom);

        const auto label = f >= 1000.0 ? juce::String ((int) (f / 1000.0)) + "k" : juce::String ((int) f);
        g.setColour (ThemePalette::scrollbarThumb);
        g.drawText (label, juce::Rectangle<float> (x + 2.0f, bottom - 12.0f, 32.0f, 12.0f),
                    juce::Justification::bottomLeft, true);
    }

    if (plotWidth > 0.0f)
    {
        g.setColour (ThemePalette::outline.withAlpha (0.5f));
        const auto plotHeight = bottom - plotInset;

        // Rows are cut to whole pixels so that each line fills one pixel row. With plotHeight 200
        // and bottom 203, -20 dB comes to 47.4 and is drawn at 47.
        for (const auto level : { -20.0f, -40.0f, -60.0f, -80.0f })
            g.fillRect (juce::Rectangle<float> (plotInset, (float) (int) levelToY (level, plotHeight, bottom), plotWidth, 1.0f));
    }
}

void SpectrumWidget::paintBars (juce::Graphics& g, float, float plotHeight, float bottom, int columnCount)
{
    const auto n = curvePoints.size();
    const auto highlightActive = isHighlightActive();
    const auto amount = highlight.amount;
    const auto bottomPixel = (int) std::ceil (bottom);

    for (size_t j = 0; j < n; ++j)
    {
        const auto xj = curvePoints[j].x;
        const auto yj = curvePoints[j].y;
        const auto x0 = juce::roundToInt (xj);
        // A bar reaches to the next point, so the sparse low frequencies of a log axis get wide
        // bars and no gaps. The last bar has no neighbour and takes one pixel.
        const auto x1 = j + 1 < n ? juce::roundToInt (curvePoints[j + 1].x) : juce::roundToInt (xj + 1.0f);
        const auto barWidth = juce::jmax (x1 - x0, 1);

        if (yj >= bottom)
            continue;

        const auto top = (int) std::floor (yj);
        // Subtracting 3 removes the plot margin and gives the column index; the clamp covers
        // rounding at both ends.
        const auto colour = colorMap == 0 ? ThemePalette::accent
                                          : barColours[(size_t) juce::jlimit (0, columnCount - 1, x0 - 3)];
        const auto level = juce::jlimit (0.0f, 1.0f, (bottom - yj) / juce::jmax (plotHeight, 1.0f));
        const auto k = highlightActive && j < pointHighlights.size() ? highlightGain (amount, pointHighlights[j]) : 1.0f;
        // Taller bars are slightly brighter: 0.85 at the floor, 0.925 at half height and 1 at the
        // top, before the highlight's factor.
        const auto gain = k * (0.85f + 0.15f * level);
        const auto barHeight = bottomPixel - top;

        g.setColour (brightenColour (colour, gain, 1.0f));
        g.fillRect (x0, top, barWidth, barHeight);

        // The bright cap is 2 pixels high without a highlight and 5 when the highlight doubles the
        // brightness, but never higher than its bar.
        const auto cap = juce::jmax (juce::jmin (barHeight, juce::roundToInt (3.0f * juce::jmax (k - 1.0f, 0.0f) + 2.0f)), 1);
        g.setColour (brightenColour (colour, gain * 1.45f, 1.0f));
        g.fillRect (x0, top, barWidth, cap);
    }
}

void SpectrumWidget::paintCurve (juce::Graphics& g, float plotWidth, float bottom, int columnCount)
{
    const auto highlightActive = isHighlightActive();
    const auto amount = highlight.amount;
    const auto accent = ThemePalette::accent;
    const auto fillAlpha = colorMap == 0 ? 0.55f : 0.85f;
    const auto mapped = colorMap >= 1 && colorMap <= 5;

    buildSmoothPath (curvePoints, curvePath);

    auto glowStrength = 1.0f;

    if (highlightActive)
    {
        auto highest = 0.0f;

        for (auto h : pointHighlights)
            highest = juce::jmax (highest, h);

        // The whole glow follows the brightest point: at amount 1 a highest value of 1 doubles it,
        // and low values weaken it no further than 0.25.
        glowStrength = juce::jmax (1.0f + amount * (2.0f * highest - 1.0f), 0.25f);
    }

    juce::ColourGradient gradient;

    if (mapped)
    {
        gradient = juce::ColourGradient (colourMapColour (colorMap, 0.28f), plotInset, 0.0f,
                                         colourMapColour (colorMap, 1.0f), plotWidth + plotInset, 0.0f, false);

        // The stops at every eighth make the gradient follow the map's inner colours; with the two
        // ends alone it would blend straight from one to the other. Stop 4 sits at 0.5 and takes
        // map position 0.64.
        for (int j = 1; j <= 7; ++j)
        {
            const auto p = 0.125f * (float) j;
            gradient.addColour (p, colourMapColour (colorMap, 0.28f + 0.72f * p));
        }
    }

    if (mapped)
        curveHalo.drawGradient (g, curvePath, gradient, 1.5f, glowStrength);
    else
        curveHalo.draw (g, curvePath, accent, 1.5f, glowStrength);

    // With shape 2 the bars already fill the area under the curve.
    if (shape != 2)
    {
        updateFillColours (columnCount, fillAlpha);

        if (! fillLayer.paint (g, curvePath, fillImage, { plotInset, plotInset }, bottom, columnCount))
        {
            // Scaled, the row is resampled across its wrap-around as the repeated fill does it.
            buildSmoothPath (curvePoints, fillPath);
            // The outline is closed along the bottom in a separate path, because curvePath must
            // stay open for the stroke at the end.
            fillPath.lineTo (curvePoints.back().x, bottom);
            fillPath.lineTo (curvePoints.front().x, bottom);
            fillPath.closeSubPath();

            g.setTiledImageFill (fillImage, (int) plotInset, (int) plotInset, 1.0f);
            g.fillPath (fillPath);
        }
    }

    if (mapped)
        g.setGradientFill (gradient);
    else
        g.setColour (accent);

    g.strokePath (curvePath, juce::PathStrokeType (1.5f));
}

void SpectrumWidget::updateFillColours (int columnCount, float fillAlpha)
{
    if (! fillImage.isValid() || fillImage.getWidth() != columnCount)
        fillImage = juce::Image (juce::Image::ARGB, columnCount, 1, true);

    // Each plot column's colour, brightened by the highlight between the points around it.
    const auto n = curvePoints.size();
    const auto highlightActive = isHighlightActive();
    juce::Image::BitmapData pixels (fillImage, juce::Image::BitmapData::writeOnly);
    size_t j = 0;

    for (int c = 0; c < columnCount; ++c)
    {
        const auto x = (float) c + plotInset;

        // Points and columns both run left to right, so j never has to go back. It stops at the
        // second-last point, which keeps j + 1 valid.
        while (j + 2 < n && curvePoints[j + 1].x < x)
            ++j;

        const auto x0 = curvePoints[j].x;
        const auto x1 = curvePoints[j + 1].x;
        // Columns before the first point or past the last hold the end value. Between points at x
        // 10 and 14, x 11 gives 0.25; highlights of 0.5 and 1 then blend to 0.625, a gain of 1.25
        // at amount 1.
        const auto t = juce::jlimit (0.0f, 1.0f, (x - x0) / juce::jmax (x1 - x0, 0.0001f));
        auto k = 1.0f;

        if (highlightActive && j + 1 < pointHighlights.size())
            k = highlightGain (highlight.amount, pointHighlights[j] + t * (pointHighlights[j + 1] - pointHighlights[j]));

        const auto base = colorMap == 0 ? ThemePalette::accent : barColours[(size_t) c];
        auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (c, 0));
        *pixel = brightenColour (base, k, k * fillAlpha).getPixelARGB();
    }
}

void SpectrumWidget::paintNote (juce::Graphics& g, float plotWidth, float plotHeight, double sampleRate)
{
    const auto count = analyser.fftSize / 2;
    auto best = -1000.0f;
    auto bestBin = -1;

    for (int i = 1; i < count; ++i)
    {
        // Compares levels without the slope gain, so tilting the display does not change the note.
        // On a tie the lower bin stays.
        if (analyser.smoothedDb[(size_t) i] > best)
        {
            best = analyser.smoothedDb[(size_t) i];
            bestBin = i;
        }
    }

    if (bestBin < 0 || ! (best > -82.0f))
        return;

    // The reading is the bin's own frequency, so it moves in steps of rate / FFT size: at 48 kHz
    // and 4096 points, bin 38 shows as 445 Hz.
    const auto f = (float) ((double) bestBin * sampleRate / (double) analyser.fftSize);
    const auto text = MeterHelpers::frequencyToNoteName (f) + "  " + juce::String ((juce::int64) f) + " Hz";

    g.setColour (ThemePalette::textPrimary);
    g.setFont (getFont (13.0f, 600));
    g.drawText (text,
                juce::Rectangle<float> (9.0f, 9.0f, juce::jmax (plotWidth - 12.0f, 0.0f),
                                        juce::jmin (juce::jmax (plotHeight - 12.0f, 0.0f), 16.0f)),
                juce::Justification::topRight, true);
}
