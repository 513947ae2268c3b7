#pragma once

#include <JuceHeader.h>

#include <array>
#include <vector>

class PixelAnchor;

/** The area under the spectrum's curve, drawn in the display's physical pixels and kept from
    frame to frame. Each physical column takes the colours of the two plot columns around its
    centre, blended (wrapping round at the ends) as the framework resamples a repeated one-row
    fill; the pixels below the curve take that colour whole, the pixels the curve crosses take
    it in proportion to their part below it (measured at sixteen points across the column), as
    the framework's fill of the path would. Rows a column kept whole in the same colour last
    frame are not written again. Message thread only. */
class SpectrumFillLayer final
{
public:
    SpectrumFillLayer() = default;

    /** Draws the fill under the curve (logical pixels) down to bottom, the plot's corner at
        corner, its columns coloured by the one-row picture of columnCount pixels; false, having
        drawn nothing, when there is no curve to fill. */
    bool paint (juce::Graphics& g, const juce::Path& curve, const juce::Image& columnColours, juce::Point<float> corner,
                float bottom, int columnCount);

private:
    static constexpr int samples = 16;      // points measured across a column

    /** Where the curve crosses one physical column at each sample point. */
    struct ColumnHeights
    {
        std::array<float, samples> heights {};
        float top = 0.0f, lowest = 0.0f;
        int inside = 0;         // sample points over the curve's extent
    };

    void resize (int width, int height);
    bool traceCurve (const juce::Path& curve, const PixelAnchor& anchor);
    ColumnHeights measureColumn (int column, size_t& segment) const;
    juce::PixelARGB colourOfColumn (int column, const PixelAnchor& anchor, const juce::Image::BitmapData& colours, int columnCount,
                                    float plotLeft) const;
    int writeColumn (juce::Image::BitmapData& layer, int column, const ColumnHeights& measured, juce::PixelARGB colour);

    juce::Image layer;
    std::vector<int> tops;                  // per column, the first row written
    std::vector<int> solidFrom;             // per column, the first row of its whole colour on
    std::vector<juce::uint32> solidColours; // per column, that colour
    std::vector<juce::Point<float>> outline;    // the flattened curve in the layer's pixels

    JUCE_DECLARE_NON_COPYABLE (SpectrumFillLayer)
};
