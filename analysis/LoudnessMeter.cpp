/*
 * Measures loudness by filtering, squaring and averaging. process takes the peak from the raw
 * samples, runs both channels through the shelf and the high-pass, and adds the squares to two
 * running sums; a full block turns these into means in two rings that share newest and filled.
 * valueForMode picks a ring and a window length and converts the mean to dB. prepare has to come
 * before process, because default stages pass the signal on unweighted.
 */
#include "analysis/LoudnessMeter.h"

#include <cmath>

void LoudnessMeter::prepare (double sampleRate)
{
    rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 48000.0;
    // 44100 Hz gives 4410 samples. The lower limit of 1 keeps the divisions by blockLength valid
    // at tiny rates.
    blockLength = (int) juce::jlimit (1.0, 1.0e9, std::round (0.1 * rate));
    blockFill = 0;
    weightedSum = 0.0;
    plainSum = 0.0;
    newest = 0;
    filled = 0;
    samplePeak = 0.0f;
    weightedBlocks.fill (0.0);
    plainBlocks.fill (0.0);

    // High shelf of +4 dB above about 1.7 kHz: pi times 1681.974450955533 Hz, a gain of
    // 3.999843853973347 dB.
    {
        // The tangent pre-warps the corner for the bilinear transform, so it lands on the intended
        // frequency at any usual rate.
        const auto k = std::tan (5284.078578647628 / rate);
        const auto vh = std::pow (10.0, 0.19999219269866736);
        const auto vb = std::pow (vh, 0.4996667741545416);
        const auto q = 0.7071752369554196;
        const auto a0 = 1.0 + k / q + k * k;

        Stage shelf;
        shelf.b0 = (vh + vb * k / q + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / q + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / q + k * k) / a0;
        // Copying a fresh stage also zeroes the state words, so no tail of the earlier signal
        // survives.
        shelfL = shelfR = shelf;
    }

    // High-pass at pi times 38.13547087602444 Hz; its numerator stays 1, -2, 1.
    {
        const auto k = std::tan (119.8061151453059 / rate);
        const auto q = 0.5003270373238773;
        const auto a0 = 1.0 + k / q + k * k;

        Stage highPass;
        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass.a2 = (1.0 - k / q + k * k) / a0;
        highPassL = highPassR = highPass;
    }
}

void LoudnessMeter::process (const float* left, const float* right, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto l = left != nullptr ? left[i] : 0.0f;
        const auto r = right != nullptr ? right[i] : 0.0f;
        samplePeak = juce::jmax (samplePeak, std::abs (l), std::abs (r));

        // Double inside each stage, single precision between them.
        const auto weightedL = (float) highPassL.process ((float) shelfL.process (l));
        const auto weightedR = (float) highPassR.process ((float) shelfR.process (r));

        ++blockFill;
        plainSum += (double) l * l + (double) r * r;
        weightedSum += (double) weightedL * weightedL + (double) weightedR * weightedR;

        if (blockFill >= blockLength)
        {
            // newest moves before the write, so it points at the last complete block; once 30 are
            // stored, the oldest is overwritten.
            newest = (newest + 1) % ringBlocks;
            weightedBlocks[(size_t) newest] = weightedSum / blockLength;
            // The weighted energy adds the two channels, whereas the plain one averages them,
            // hence the 2: both channels at a constant 0.5 store 0.25 here, which is -6.02 dB.
            plainBlocks[(size_t) newest] = plainSum / (2.0 * blockLength);
            filled = juce::jmin (filled + 1, ringBlocks);
            blockFill = 0;
            weightedSum = 0.0;
            plainSum = 0.0;
        }
    }
}

double LoudnessMeter::meanOf (const std::array<double, ringBlocks>& blocks, int count) const noexcept
{
    const auto n = juce::jmin (count, filled);

    if (n <= 0)
        return 0.0;

    double sum = 0.0;

    // Walks back from the newest block. As n is at most 30, adding ringBlocks keeps the index from
    // going negative: newest 1 and k 3 give 28.
    for (int k = 0; k < n; ++k)
        sum += blocks[(size_t) ((newest - k + ringBlocks) % ringBlocks)];

    return sum / n;
}

double LoudnessMeter::meanWeighted (int count) const noexcept
{
    return meanOf (weightedBlocks, count);
}

double LoudnessMeter::meanPlain (int count) const noexcept
{
    return meanOf (plainBlocks, count);
}

double LoudnessMeter::valueForMode (int mode) const noexcept
{
    const auto decibels = [] (double mean, double offset)
    {
        return mean > 1.0e-12 ? 10.0 * std::log10 (mean) + offset : noValue;
    };

    // -0.691 dB cancels the K-weighting's gain at 997 Hz: a sine there on one channel reads its
    // own RMS level.
    switch (mode)
    {
        case lufsShortTerm: return decibels (meanWeighted (30), -0.691);
        case rmsFast:       return decibels (meanPlain (3), 0.0);
        case rmsSlow:       return decibels (meanPlain (10), 0.0);
        default:            return decibels (meanWeighted (4), -0.691);
    }
}

juce::String LoudnessMeter::captionForMode (int mode)
{
    switch (mode)
    {
        case lufsShortTerm:     return "LUFS-S";
        case rmsFast:
        case rmsSlow:           return "RMS";
        default:                return "LUFS-M";
    }
}

double LoudnessMeter::peakDb() const noexcept
{
    // The peak is an amplitude, hence 20 log10: 0.5 reads -6.02 dB. The floor of -100 keeps a tiny
    // peak distinct from noValue.
    return samplePeak > 0.0f ? juce::jmax (20.0 * std::log10 ((double) samplePeak), -100.0) : noValue;
}
