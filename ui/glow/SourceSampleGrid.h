#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <vector>

/** The colours a glow's shape source gave at the points of a painter's sample grid (every 4
    image pixels from the image's corner, see GlowPainter::colourFromSource), kept so that the
    painters given the same source one after the other over the same area ask it only for the
    points none of them asked for yet. Message thread only. */
class SourceSampleGrid final
{
public:
    /** A shape source that brings its grid along: given as a GlowPainter::ShapeSource, the
        painter's colouring takes the samples the grid keeps and keeps there those it asks for.
        Copies share the grid. */
    struct Source
    {
        std::function<juce::Colour (juce::Point<float>)> colourAt;
        std::shared_ptr<SourceSampleGrid> grid;

        juce::Colour operator() (juce::Point<float> point) const   { return colourAt (point); }
    };

    SourceSampleGrid() = default;

    /** Makes the grid one of columns x rows points whose point (0, 0) lies at the logical point
        areaOrigin, at scale image pixels per logical pixel; what it held is forgotten unless all
        of these are the same as before. */
    void prepare (juce::Point<float> areaOrigin, float scale, int columns, int rows);

    /** The colour kept at the grid's point, red, green and blue in the lower 24 bits and the
        bit knownBit set; 0 for a point asked for nothing yet or outside the grid. */
    juce::uint32 colourAt (int column, int row) const noexcept
    {
        if (! (juce::isPositiveAndBelow (column, columns) && juce::isPositiveAndBelow (row, rows)))
            return 0;

        return colours[(size_t) (row * columns + column)];
    }

    /** The kept colours of one row of the grid, as colourAt gives them, getNumColumns() of
        them; nullptr for a row outside the grid. */
    juce::uint32* getRow (int row) noexcept
    {
        return juce::isPositiveAndBelow (row, rows) ? colours.data() + (size_t) (row * columns) : nullptr;
    }

    int getNumColumns() const noexcept   { return columns; }

    /** Keeps the source's colour at the grid's point (ignored outside the grid). */
    void keep (int column, int row, juce::Colour colour) noexcept
    {
        if (juce::isPositiveAndBelow (column, columns) && juce::isPositiveAndBelow (row, rows))
            colours[(size_t) (row * columns + column)] = packed (colour);
    }

    /** A colour as the grid keeps it: red, green and blue with the bit knownBit set. */
    static juce::uint32 packed (juce::Colour colour) noexcept   { return (colour.getARGB() & 0x00FFFFFFu) | knownBit; }

    static constexpr juce::uint32 knownBit = 0x01000000u;

private:
    juce::Point<float> origin;
    float scale = 0.0f;
    int columns = 0, rows = 0;
    std::vector<juce::uint32> colours;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceSampleGrid)
};
