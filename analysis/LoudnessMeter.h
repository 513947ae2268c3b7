#pragma once

#include "analysis/LowPassBiquad.h"

#include <juce_core/juce_core.h>

#include <array>

/** Loudness of a stereo signal in LUFS: both channels go through the standard K-weighting (a high
    shelf, then a high-pass), the signal is cut into 100 ms blocks, and the last 30 block energies
    are kept, K-weighted and plain. Momentary loudness is the mean of 4 blocks (400 ms), short-term
    of 30 (3 s); the RMS modes average plain blocks. Message thread; process allocates nothing. */
class LoudnessMeter final
{
public:
    /** One filter stage. The stages run in the same transposed direct form as the low-pass
        sections; only their coefficients differ. */
    using Stage = LowPassBiquad;

    /** The display modes, in the order the loudness widget offers them. */
    enum Mode
    {
        lufsMomentary = 0,
        lufsShortTerm = 1,
        rmsFast = 2,
        rmsSlow = 3
    };

    static constexpr int ringBlocks = 30;
    static constexpr double noValue = -120.0;   // what every figure reads without signal

    LoudnessMeter() = default;

    /** Recomputes the filters for the rate (48000 when not above 0) and clears every block, the
        running sums and the peak. */
    void prepare (double sampleRate);

    /** Feeds count sample pairs; either pointer null reads as silence on that side. */
    void process (const float* left, const float* right, int count) noexcept;

    /** The mean of the newest min (count, filled) block energies; 0 when that is 0 or less. */
    double meanWeighted (int count) const noexcept;
    double meanPlain (int count) const noexcept;

    /** The figure a mode shows: LUFS for modes 0 and 1 (and any unknown mode, read as 0), dB RMS
        for modes 2 and 3; noValue while the mean is 1e-12 or less. */
    double valueForMode (int mode) const noexcept;

    /** "LUFS-M", "LUFS-S" or "RMS". */
    static juce::String captionForMode (int mode);

    /** The held sample peak in dB, floored at -100; noValue before any non-zero sample. */
    double peakDb() const noexcept;

    double getSampleRate() const noexcept       { return rate; }
    int getBlockLength() const noexcept         { return blockLength; }
    int getFilledBlocks() const noexcept        { return filled; }
    float getSamplePeak() const noexcept        { return samplePeak; }
    const Stage& getShelf() const noexcept      { return shelfL; }
    const Stage& getHighPass() const noexcept   { return highPassL; }

private:
    double rate = 48000.0;
    Stage shelfL, shelfR;           // stage 1: high shelf
    Stage highPassL, highPassR;     // stage 2: high-pass
    int blockLength = 4800;
    int blockFill = 0;
    double weightedSum = 0.0;       // squared K-weighted samples of both channels in this block
    double plainSum = 0.0;          // squared raw samples of both channels in this block
    std::array<double, ringBlocks> weightedBlocks {};
    std::array<double, ringBlocks> plainBlocks {};
    int newest = 0;
    int filled = 0;
    float samplePeak = 0.0f;

    double meanOf (const std::array<double, ringBlocks>& blocks, int count) const noexcept;

    JUCE_LEAK_DETECTOR (LoudnessMeter)
};
