/*
 * Checks how a block of samples becomes one column of power values on a logarithmic frequency
 * axis, from the top frequency in row 0 down to 20 Hz in the last row. Tables must be built for an
 * FFT order first; then classicColumn or reassignedColumn fills columnPower, which both share and
 * overwrite. The classic column reads rows from FFT bins, while the reassigned one moves energy to
 * its estimated frequency and splits it between neighbouring rows. The tests read the object's
 * tables and buffers directly, and their helpers convert between frequency, row, power and
 * decibels.
 */
#include "analysis/SpectrogramColumns.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
    constexpr double rate = 48000.0;

    // The 0.0 start value makes the accumulation run in double, so long float tables don't lose
    // precision in the sum.
    double sumOf (const std::vector<float>& values)
    {
        return std::accumulate (values.begin(), values.end(), 0.0);
    }

    // The fractional row at which a frequency sits.
    double rowOf (double frequency, double top, int rows)
    {
        // Inverts the logarithmic row spacing: top gives row 0 and 20 Hz gives rows - 1. In
        // between, equal frequency ratios cover equal numbers of rows.
        return std::log (top / frequency) * (rows - 1) / std::log (top / 20.0);
    }

    // The share of a column's power within `radius` rows of a fractional row position.
    double shareNear (const std::vector<float>& column, double row, double radius)
    {
        // The column must hold some energy: an all-zero one would divide zero by zero, and the
        // resulting NaN fails the comparisons made with it.
        double near = 0.0;

        for (size_t i = 0; i < column.size(); ++i)
            if (std::abs ((double) i - row) <= radius)
                near += column[i];

        return near / sumOf (column);
    }

    double decibelsOf (float power, int fftSize)
    {
        // Power is a squared FFT magnitude. A sine of amplitude A has magnitude A * N / 2 on its
        // bin before windowing, so 2 / N brings it back to A, and 0 dB means amplitude 1.
        return 20.0 * std::log10 (std::sqrt ((double) power) * 2.0 / fftSize);
    }
}

TEST (SpectrogramColumnsTest, NothingIsBuiltUntilAskedAndOrdersAreClamped)
{
    SpectrogramColumns columns;
    EXPECT_EQ (columns.builtOrder, -1);
    EXPECT_FALSE (columns.isBuilt());

    struct Case { int asked; int order; };
    // One object runs through the rows in order, so 0 after 9 and 15 after 14 also ask for an
    // order that clamps to the one already built.
    const Case cases[] = { { 9, 10 }, { 0, 10 }, { 12, 12 }, { 14, 14 }, { 15, 14 } };

    for (const auto& c : cases)
    {
        columns.buildTables (c.asked);
        EXPECT_EQ (columns.builtOrder, c.order) << c.asked;
        // Sizes follow N = 2^order. For order 12, a taper has 4096 values, the spectrum buffer
        // 8192 and the bin powers 2048.
        EXPECT_EQ (columns.fft->getSize(), 1 << c.order);
        EXPECT_EQ (columns.tapers[3].size(), (size_t) 1 << c.order);
        EXPECT_EQ (columns.spectrum.size(), (size_t) 2 << c.order);
        EXPECT_EQ (columns.binPower.size(), (size_t) 1 << (c.order - 1));
    }
}

TEST (SpectrogramColumnsTest, BuildingTheCurrentOrderAgainChangesNothing)
{
    SpectrogramColumns columns;
    columns.buildTables (11);
    const auto* fft = columns.fft.get();
    const auto* taper = columns.tapers[0].data();
    // A marker value in the work buffer: it survives only if the second call neither clears nor
    // replaces the buffer, which the pointer comparisons alone wouldn't show.
    columns.spectrum[5] = 42.0f;

    columns.buildTables (11);
    EXPECT_EQ (columns.fft.get(), fft);
    EXPECT_EQ (columns.tapers[0].data(), taper);
    EXPECT_EQ (columns.spectrum[5], 42.0f);

    columns.buildTables (12);   // an effective change replaces and zeroes everything
    EXPECT_NE (columns.fft.get(), fft);
    EXPECT_EQ (columns.spectrum[5], 0.0f);
}

TEST (SpectrogramColumnsTest, WindowsAndTapersHaveTheirShapes)
{
    SpectrogramColumns columns;
    columns.buildTables (12);
    const auto n = 4096;

    // The periodic Hann: zero at the first sample, mean 0.5, not rescaled.
    EXPECT_EQ (columns.hannWindow[0], 0.0f);
    // The mean of 0.5 is what makes a full-scale sine read about -6 dB in the classic column, as a
    // later test expects.
    EXPECT_NEAR (sumOf (columns.hannWindow) / n, 0.5, 1.0e-6);
    EXPECT_FLOAT_EQ (columns.hannWindow[n / 2], 1.0f);

    for (size_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE (k);
        const auto& taper = columns.tapers[k];
        const auto energy = std::inner_product (taper.begin(), taper.end(), taper.begin(), 0.0);
        // The squares of a Hann window average 3/8, which gives 1536 for N = 4096. Equal energy in
        // the four tapers keeps any one of them from outweighing the others.
        EXPECT_NEAR (energy, 0.375 * n, 0.375 * n * 1.0e-5);   // as much as a Hann window of N points

        // The derivative taper is the slope of the taper per sample.
        for (size_t j : { (size_t) 100, (size_t) 1000, (size_t) 3000 })
            EXPECT_NEAR (columns.derivativeTapers[k][j], (taper[j + 1] - taper[j - 1]) / 2.0f, 1.0e-5f);

        // The time ramp is the taper weighted by the distance from the centre (N - 1) / 2.
        EXPECT_NEAR (columns.timeRampedTapers[k][0], -2047.5f * taper[0], 1.0e-3f);
        // The centre lies between two samples, at 4095 / 2 = 2047.5, so the first and last samples
        // get weights of equal size and opposite sign.
        EXPECT_NEAR (columns.timeRampedTapers[k][4095], 2047.5f * taper[4095], 1.0e-3f);
    }
}

TEST (SpectrogramColumnsTest, RowFrequenciesRunFromTheTopDownTo20Hz)
{
    // The top is half the sample rate, held between 40 Hz and 20 kHz. The lower limit keeps top /
    // 20 above 1, so the logarithm that spaces the rows can't become zero or negative.
    EXPECT_EQ (SpectrogramColumns::topFrequency (48000.0), 20000.0);
    EXPECT_EQ (SpectrogramColumns::topFrequency (32000.0), 16000.0);
    EXPECT_EQ (SpectrogramColumns::topFrequency (50.0), 40.0);

    // Two rows: the top and 20 Hz. One row: R is still 1.
    EXPECT_DOUBLE_EQ (SpectrogramColumns::rowFrequency (0, 20000.0, 2), 20000.0);
    EXPECT_DOUBLE_EQ (SpectrogramColumns::rowFrequency (1, 20000.0, 2), 20.0);
    EXPECT_DOUBLE_EQ (SpectrogramColumns::rowFrequency (0, 20000.0, 1), 20000.0);
    EXPECT_DOUBLE_EQ (SpectrogramColumns::rowFrequency (1, 20000.0, 1), 20.0);
    // Half-row positions beyond either end are clamped to the end frequencies instead of running
    // past them.
    EXPECT_DOUBLE_EQ (SpectrogramColumns::rowFrequency (-0.5, 20000.0, 100), 20000.0);
    EXPECT_DOUBLE_EQ (SpectrogramColumns::rowFrequency (99.5, 20000.0, 100), 20.0);
    // The middle row of 101 sits at the geometric mean, about 632 Hz, because rows are spaced by
    // ratio.
    EXPECT_NEAR (SpectrogramColumns::rowFrequency (50, 20000.0, 101), std::sqrt (20000.0 * 20.0), 1.0e-9);
}

TEST (SpectrogramColumnsTest, TheTimeSpreadIsASixtiethOfASecondOrFivePercentOfTheWindow)
{
    // The larger of the two wins: 48000 / 60 = 800 beats 5% of 4096, which is 204.8. At 8 kHz a
    // sixtieth of a second is only 133 samples, so 5% of 16384 = 819.2 applies.
    EXPECT_DOUBLE_EQ (SpectrogramColumns::timeSpreadSamples (4096, 48000.0), 800.0);
    EXPECT_DOUBLE_EQ (SpectrogramColumns::timeSpreadSamples (16384, 8000.0), 819.2);
}

TEST (SpectrogramColumnsTest, TheThresholdIsAMinus78DbBin)
{
    const auto threshold = SpectrogramColumns::powerThreshold (4096);
    // Runs decibelsOf backwards: -78 dB is an amplitude of 10^-3.9, times N / 2 = 2048 for the
    // magnitude, then squared to give power.
    EXPECT_FLOAT_EQ (threshold, (float) std::pow (std::pow (10.0, -3.9) * 2048.0, 2.0));
    EXPECT_NEAR (decibelsOf (threshold, 4096), -78.0, 1.0e-4);
}

TEST (SpectrogramColumnsTest, SilenceLeavesEveryRowAtZero)
{
    SpectrogramColumns columns;
    columns.buildTables (12);
    const std::vector<float> silence (4096, 0.0f);

    columns.classicColumn (silence, rate, 300);
    EXPECT_EQ (columns.columnPower, std::vector<float> (300, 0.0f));

    columns.reassignedColumn (silence, rate, 300);
    EXPECT_EQ (columns.columnPower, std::vector<float> (300, 0.0f));
}

TEST (SpectrogramColumnsTest, ColumnsNeedTablesARateAndRows)
{
    SpectrogramColumns columns;
    const auto sine = tonefold::test::sineWave (1000.0, rate, 4096);

    // A call that can't compute anything still sizes the column to the requested rows and fills it
    // with zeros, so a caller can read it regardless.
    columns.classicColumn (sine, rate, 10);   // no tables yet
    EXPECT_EQ (columns.columnPower, std::vector<float> (10, 0.0f));

    columns.buildTables (12);
    columns.reassignedColumn (sine, 0.0, 10);
    EXPECT_EQ (columns.columnPower, std::vector<float> (10, 0.0f));

    columns.classicColumn (sine, rate, 0);
    EXPECT_TRUE (columns.columnPower.empty());
}

TEST (SpectrogramColumnsTest, AFullScaleSineReadsMinus6DbInTheClassicColumn)
{
    SpectrogramColumns columns;
    columns.buildTables (12);
    columns.classicColumn (tonefold::test::sineWave (85.0 * rate / 4096.0, rate, 4096), rate, 300);   // on bin 85

    const auto loudest = *std::max_element (columns.columnPower.begin(), columns.columnPower.end());
    EXPECT_NEAR (decibelsOf (loudest, 4096), -6.02, 0.2);
}

TEST (SpectrogramColumnsTest, ASineBetweenBinsSpreadsInTheClassicColumnAndConcentratesInTheSharpOne)
{
    SpectrogramColumns columns;
    columns.buildTables (12);
    const auto rows = 400;
    const auto binHz = rate / 4096.0;
    const auto frequency = 17.5 * binHz;   // about 205 Hz, where a bin spans several rows
    const auto sine = tonefold::test::sineWave (frequency, rate, 4096, 0.5);
    const auto trueRow = rowOf (frequency, 20000.0, rows);

    columns.classicColumn (sine, rate, rows);
    // Kept as a copy, because the reassigned call below overwrites columnPower.
    const auto classic = columns.columnPower;
    const auto classicPeak = *std::max_element (classic.begin(), classic.end());

    // Both neighbouring bins light their rows about equally; the energy is smeared over many rows.
    for (auto bin : { 17.0, 18.0 })
        EXPECT_GT (classic[(size_t) std::round (rowOf (bin * binHz, 20000.0, rows))], 0.7f * classicPeak) << bin;

    EXPECT_LT (shareNear (classic, trueRow, 1.0), 0.3);

    columns.reassignedColumn (sine, rate, rows);
    const auto sharp = columns.columnPower;
    EXPECT_GT (shareNear (sharp, trueRow, 1.0), 0.9);

    // The two rows around the true position take their linear shares of the bulk.
    const auto below = (size_t) std::floor (trueRow);
    const auto fraction = trueRow - (double) below;
    // The true row is about 264.55 here, so row 264 should take about 0.45 of the pair and row 265
    // the rest.
    EXPECT_NEAR (sharp[below] / (sharp[below] + sharp[below + 1]), 1.0 - fraction, 0.1);
}

TEST (SpectrogramColumnsTest, TheSharpColumnDropsEnergyOutside20HzToTheTop)
{
    SpectrogramColumns columns;
    columns.buildTables (12);

    columns.reassignedColumn (tonefold::test::sineWave (1000.0, rate, 4096, 0.5), rate, 300);
    // Shows that the same set-up does yield energy for a tone inside the range, so the zeros below
    // come from the range limit.
    const auto reference = sumOf (columns.columnPower);
    ASSERT_GT (reference, 0.0);

    for (auto frequency : { 8.0, 15.0, 21000.0, 22000.0 })
    {
        columns.reassignedColumn (tonefold::test::sineWave (frequency, rate, 4096, 0.5), rate, 300);
        // Exactly zero means that energy out of range is discarded, not collected in the first or
        // last row.
        EXPECT_EQ (sumOf (columns.columnPower), 0.0) << frequency << " Hz";
    }

    // At 44.1 kHz the top is still 20 kHz, below the highest frequency the rate carries.
    columns.reassignedColumn (tonefold::test::sineWave (18000.0, 44100.0, 4096, 0.5), 44100.0, 300);
    EXPECT_GT (sumOf (columns.columnPower), 0.0);
    columns.reassignedColumn (tonefold::test::sineWave (21000.0, 44100.0, 4096, 0.5), 44100.0, 300);
    EXPECT_EQ (sumOf (columns.columnPower), 0.0);
}

TEST (SpectrogramColumnsTest, TheSharpColumnIgnoresBinsBelowMinus78Db)
{
    SpectrogramColumns columns;
    columns.buildTables (12);
    const auto frequency = 100.0 * rate / 4096.0;

    // On its bin, the first taper reads a sine of amplitude A at about 0.55 A: the level edge
    // lies near an amplitude of 10^-3.9 / 0.55.
    const auto edge = std::pow (10.0, -3.9) / 0.55;

    // Half the edge amplitude is 6 dB under the limit and 1.5 times is 3.5 dB over it, which
    // leaves room for the 0.55 being approximate.
    columns.reassignedColumn (tonefold::test::sineWave (frequency, rate, 4096, edge * 0.5), rate, 300);
    EXPECT_EQ (sumOf (columns.columnPower), 0.0);

    columns.reassignedColumn (tonefold::test::sineWave (frequency, rate, 4096, edge * 1.5), rate, 300);
    EXPECT_GT (sumOf (columns.columnPower), 0.0);
}

TEST (SpectrogramColumnsTest, ClassicRowsBelowTheFirstBinReadTheEdgeBin)
{
    SpectrogramColumns columns;
    columns.buildTables (10);   // bins of 46.9 Hz: the lowest rows lie below bin 1
    const auto rows = 600;
    columns.classicColumn (tonefold::test::sineWave (70.0, rate, 1024, 0.5), rate, rows);

    // The last row is at 20 Hz and the one before it at about 20.2 Hz, both under bin 1. They copy
    // bin 1 exactly and don't blend in the DC bin.
    EXPECT_EQ (columns.columnPower[rows - 1], columns.binPower[1]);
    EXPECT_EQ (columns.columnPower[rows - 2], columns.binPower[1]);

    for (auto power : columns.columnPower)
        ASSERT_GE (power, 0.0f);
}

TEST (SpectrogramColumnsTest, AWideRowTakesTheLoudestOfItsBins)
{
    SpectrogramColumns columns;
    columns.buildTables (12);
    const auto rows = 20;   // each row spans many bins
    columns.classicColumn (tonefold::test::sineWave (5000.0, rate, 4096), rate, rows);

    // 5 kHz falls at row 3.8 and rounds to row 4. Half a row either side of that covers about 3.9
    // to 5.6 kHz, some 146 bins.
    const auto row = (size_t) std::round (rowOf (5000.0, 20000.0, rows));
    const auto loudestBin = *std::max_element (columns.binPower.begin(), columns.binPower.end());
    // Exact equality rules out averaging or interpolation, either of which would lower a narrow
    // peak in a wide row.
    EXPECT_EQ (columns.columnPower[row], loudestBin);
}
