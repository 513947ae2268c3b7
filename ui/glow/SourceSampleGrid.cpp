#include "ui/glow/SourceSampleGrid.h"

void SourceSampleGrid::prepare (juce::Point<float> areaOrigin, float newScale, int newColumns, int newRows)
{
    newColumns = juce::jmax (0, newColumns);
    newRows = juce::jmax (0, newRows);

    // Compared exactly: a point of the grid is worked out from these alone, so equal values
    // give the same point and the same colour.
    if (areaOrigin == origin && newScale == scale && newColumns == columns && newRows == rows)
        return;

    origin = areaOrigin;
    scale = newScale;
    columns = newColumns;
    rows = newRows;
    colours.assign ((size_t) columns * (size_t) rows, 0);
}
