/*
 * Converts both band corners to normalised form for the given rate; preparing also clears the
 * filters' state.
 */
#include "analysis/BandSplitFilters.h"

void BandSplitFilters::prepare (double sampleRate) noexcept
{
    const auto rate = sampleRate > 0.0 ? sampleRate : 48000.0;

    // 2 pi times the corner frequencies.
    lowSection.setupNormalised (1570.7963267948965 / rate);
    midSection.setupNormalised (15707.963267948966 / rate);
}
