/*
 * Computes spectrogram columns from a block of samples. buildTables has to run first: it sets N
 * and makes the FFT, the windows and the transform buffers that both column methods share. Both
 * clear columnPower through startColumn and transform windowed samples, then work in opposite
 * directions: classicColumn finds the bins that a row covers, while reassignedColumn finds the
 * rows that a bin's energy belongs to. Calls overwrite the shared buffers and columnPower, so a
 * column must be read before the next one is computed.
 */
#include "analysis/SpectrogramColumns.h"

#include <cmath>

namespace
{
    constexpr double pi = 3.141592653589793;
}

void SpectrogramColumns::buildTables (int order)
{
    order = juce::jlimit (minOrder, maxOrder, order);

    if (order == builtOrder && fft != nullptr)
        return;

    builtOrder = order;
    const auto n = 1 << order;
    const auto size = (size_t) n;
    fft = std::make_unique<juce::dsp::FFT> (order);

    // The periodic Hann form, not rescaled: its mean is 0.5.
    hannWindow.resize (size);

    for (size_t i = 0; i < size; ++i)
        hannWindow[i] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) n));

    // Sine tapers scaled so that the squares of each sum to 0.375 N, as those of a Hann window do.
    const auto scale = std::sqrt (2.0 / (n + 1.0)) * std::sqrt (0.375 * n);
    // N is even, so the centre falls between two samples: 511.5 for N = 1024.
    const auto centre = (n - 1.0) / 2.0;

    for (int k = 0; k < numTapers; ++k)
    {
        // The phase step puts the taper's zeros just outside the window, at j = -1 and j = N, with
        // k + 1 half-waves between them.
        const auto a = (k + 1.0) * pi / (n + 1.0);
        tapers[(size_t) k].resize (size);
        derivativeTapers[(size_t) k].resize (size);
        timeRampedTapers[(size_t) k].resize (size);

        for (size_t j = 0; j < size; ++j)
        {
            const auto phase = ((double) j + 1.0) * a;
            const auto taper = scale * std::sin (phase);
            tapers[(size_t) k][j] = (float) taper;
            derivativeTapers[(size_t) k][j] = (float) (scale * a * std::cos (phase));
            timeRampedTapers[(size_t) k][j] = (float) (((double) j - centre) * (double) (float) taper);
        }
    }

    // The real-only transform works in place and needs room for 2N floats.
    spectrum.assign (2 * size, 0.0f);
    derivativeSpectrum.assign (2 * size, 0.0f);
    timeRampedSpectrum.assign (2 * size, 0.0f);
    binPower.assign (size / 2, 0.0f);
}

double SpectrogramColumns::topFrequency (double sampleRate) noexcept
{
    // The floor of 40 Hz keeps top above lowestFrequency, so the logarithm of their ratio, used as
    // a divisor later, cannot be 0.
    return juce::jmax (juce::jmin (sampleRate / 2.0, 20000.0), 40.0);
}

double SpectrogramColumns::rowFrequency (double position, double top, int rows) noexcept
{
    const auto lastRow = (double) juce::jmax (rows - 1, 1);
    // Equal row steps are equal frequency ratios: with top 20000 and 101 rows, position 50 gives
    // 20000 * sqrt (0.001), about 632 Hz. Positions half a row beyond either end are clamped to
    // the end frequency.
    return top * std::pow (lowestFrequency / top, juce::jlimit (0.0, 1.0, position / lastRow));
}

double SpectrogramColumns::timeSpreadSamples (int fftSize, double sampleRate) noexcept
{
    // At 48000 Hz the first term is 204.8 for N = 4096, so 800 samples apply; for N = 16384 it is
    // 819.2 and wins.
    return juce::jmax (0.05 * fftSize, sampleRate / 60.0);
}

float SpectrogramColumns::powerThreshold (int fftSize) noexcept
{
    // Squared so that it compares directly with re * re + im * im: N = 2048 gives a magnitude of
    // 0.129 and a threshold of 0.0166.
    const auto magnitude = std::pow (10.0, -3.9) * fftSize / 2.0;
    return (float) (magnitude * magnitude);
}

bool SpectrogramColumns::startColumn (double sampleRate, int rows)
{
    // Cleared before the checks, so a refused column reads as zeros and not as the previous one.
    columnPower.assign ((size_t) juce::jmax (0, rows), 0.0f);
    return fft != nullptr && rows > 0 && sampleRate > 0.0 && std::isfinite (sampleRate);
}

void SpectrogramColumns::windowedTransform (const std::vector<float>& mid, const std::vector<float>& windowToUse,
                                            std::vector<float>& buffer) const noexcept
{
    const auto n = (size_t) getSize();
    const auto available = juce::jmin (n, mid.size());
    // A longer array is read from its tail; a shorter one is read whole and lines up with the
    // start of the window.
    const auto* newest = mid.data() + (mid.size() - available);

    for (size_t j = 0; j < available; ++j)
        buffer[j] = newest[j] * windowToUse[j];

    // The transform reads the first N values only; whatever it left above them may stay.
    std::fill (buffer.begin() + (std::ptrdiff_t) available, buffer.begin() + (std::ptrdiff_t) n, 0.0f);

    // Only bins below N/2 are read, so the transform may leave the negative half out.
    fft->performRealOnlyForwardTransform (buffer.data(), true);
}

void SpectrogramColumns::classicColumn (const std::vector<float>& mid, double sampleRate, int rows)
{
    if (! startColumn (sampleRate, rows))
        return;

    const auto n = getSize();
    const auto half = n / 2;
    windowedTransform (mid, hannWindow, spectrum);

    for (int k = 0; k < half; ++k)
    {
        const auto re = spectrum[(size_t) (2 * k)];
        const auto im = spectrum[(size_t) (2 * k + 1)];
        binPower[(size_t) k] = re * re + im * im;
    }

    const auto top = topFrequency (sampleRate);
    const auto binsPerHz = n / sampleRate;
    const auto edgeBin = [&] (double position)
    {
        const auto bin = std::floor (rowFrequency (position, top, rows) * binsPerHz);
        // Starting at bin 1 leaves out the DC bin; half - 1 is the last entry of binPower.
        return (int) juce::jlimit (1.0, (double) (half - 1), bin);
    };

    for (int i = 0; i < rows; ++i)
    {
        // The row's upper edge gives the higher bin.
        const auto hi = edgeBin (i - 0.5);
        const auto lo = edgeBin (i + 0.5);
        auto& power = columnPower[(size_t) i];

        if (hi > lo)
        {
            // The maximum, not the sum, keeps a lone peak at its own level however many bins the
            // row spans.
            power = *std::max_element (binPower.begin() + lo, binPower.begin() + hi + 1);
        }
        else
        {
            // Narrower than a bin: between the two nearest bins. Rows beyond the usable bins read
            // the edge bin instead of extrapolating past it.
            const auto x = rowFrequency (i, top, rows) * binsPerHz;
            // Stopping at half - 2 keeps k + 1 inside binPower. For N = 2048 at 48000 Hz, a row at
            // 100 Hz has x = 4.27, so it takes 73 % of bin 4 and 27 % of bin 5.
            const auto k = (int) juce::jlimit (1.0, (double) (half - 2), std::trunc (x));
            const auto t = (float) juce::jlimit (0.0, 1.0, x - k);
            power = (1.0f - t) * binPower[(size_t) k] + t * binPower[(size_t) k + 1];
        }
    }
}

void SpectrogramColumns::reassignedColumn (const std::vector<float>& mid, double sampleRate, int rows)
{
    if (! startColumn (sampleRate, rows))
        return;

    const auto n = getSize();
    const auto half = n / 2;
    const auto spread = timeSpreadSamples (n, sampleRate);
    // Gaussian factor 1 / (2 spread^2): energy lying one spread away from the window centre is
    // weighted by exp (-0.5), about 0.61.
    const auto g = 1.0 / (2.0 * spread * spread);
    const auto threshold = powerThreshold (n);
    const auto hzPerRadian = sampleRate / (2.0 * pi);
    const auto hzPerBin = sampleRate / n;
    const auto top = topFrequency (sampleRate);
    const auto logTop = std::log (top);
    // With logTop this inverts rowFrequency, so both column types share one frequency axis.
    const auto rowsPerLogUnit = (double) juce::jmax (rows - 1, 1) / std::log (top / lowestFrequency);

    for (size_t k = 0; k < (size_t) numTapers; ++k)
    {
        windowedTransform (mid, tapers[k], spectrum);
        windowedTransform (mid, derivativeTapers[k], derivativeSpectrum);
        windowedTransform (mid, timeRampedTapers[k], timeRampedSpectrum);

        for (int j = 1; j < half; ++j)
        {
            const auto re = spectrum[(size_t) (2 * j)];
            const auto im = spectrum[(size_t) (2 * j + 1)];
            const auto power = re * re + im * im;

            // The threshold is above 0, so this also keeps zero power out of the divisions below,
            // besides dropping bins too weak for a steady ratio.
            if (power < threshold)
                continue;

            // Im (XD conj X) / |X|^2 is the offset in radians per sample; Re (XT conj X) / |X|^2
            // the offset from the window centre in samples.
            const auto derivativeRe = derivativeSpectrum[(size_t) (2 * j)];
            const auto derivativeIm = derivativeSpectrum[(size_t) (2 * j + 1)];
            // For a steady sine this is the bin's frequency minus the sine's, hence the
            // subtraction below. With N = 2048 at 48000 Hz, bin 43 lies at 1007.8 Hz; a 1000 Hz
            // sine gives about 0.00102 radians, or 7.8 Hz, and the energy moves to 1000 Hz.
            const auto ratio = (re * derivativeIm - im * derivativeRe) / power;
            const auto frequency = j * hzPerBin - (double) ratio * hzPerRadian;

            if (frequency < lowestFrequency || frequency > top)
                continue;

            const auto rampedRe = timeRampedSpectrum[(size_t) (2 * j)];
            const auto rampedIm = timeRampedSpectrum[(size_t) (2 * j + 1)];
            const auto offset = ((double) re * rampedRe + (double) im * rampedIm) / power;
            const auto weight = std::exp (-offset * offset * g);
            const auto energy = (float) weight * power;

            const auto position = (logTop - std::log (frequency)) * rowsPerLogUnit;
            const auto row = (int) std::floor (position);
            // Splitting the energy between two rows avoids jumps as a tone glides: position 12.3
            // puts 70 % into row 12 and 30 % into row 13.
            const auto fraction = (float) (position - row);

            if (row >= 0 && row < rows)
                columnPower[(size_t) row] += (1.0f - fraction) * energy;

            if (row + 1 >= 0 && row + 1 < rows)
                columnPower[(size_t) row + 1] += fraction * energy;
        }
    }

    // The average of the four tapers.
    for (auto& power : columnPower)
        power *= 0.25f;
}
