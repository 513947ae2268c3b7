#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

/** Turns N mono samples into one spectrogram column: a power per frequency row on a logarithmic
    axis from the top frequency (row 0) down to 20 Hz (the last row). Two analyses: the classic
    one gathers the bins of a Hann-windowed FFT into rows; the sharp one is a multitaper
    time-frequency reassignment that moves each bin's energy to the frequency where it really lies
    and weights it by how near the frame centre it lies in time. Message thread; owned by the
    spectrogram widget.

    Tables and transform buffers are built in buildTables; the column calls allocate nothing
    unless the row count changed since the last column. */
class SpectrogramColumns final
{
public:
    static constexpr int minOrder = 10;
    static constexpr int maxOrder = 14;
    static constexpr int numTapers = 4;
    static constexpr double lowestFrequency = 20.0;

    SpectrogramColumns() = default;

    /** Builds every table for N = 2^order (order clamped to 10..14); the order already built
        changes nothing. Allocates. */
    void buildTables (int order);

    bool isBuilt() const noexcept               { return fft != nullptr; }
    int getSize() const noexcept                { return builtOrder < 0 ? 0 : 1 << builtOrder; }

    /** Fill columnPower with rows values from the newest N samples of mid (oldest first; a shorter
        array is zero-padded at the end). Nothing is added before the tables are built, for a
        non-positive rate or for fewer than one row. */
    void classicColumn (const std::vector<float>& mid, double sampleRate, int rows);
    void reassignedColumn (const std::vector<float>& mid, double sampleRate, int rows);

    /** The top row's frequency: half the rate, at most 20 kHz, at least 40 Hz. */
    static double topFrequency (double sampleRate) noexcept;

    /** The frequency of a (fractional) row position; row 0 is the top, row max (rows - 1, 1) 20 Hz. */
    static double rowFrequency (double position, double top, int rows) noexcept;

    /** The sharp column's time spread in samples: 1/60 s, or 5 % of the window when longer. */
    static double timeSpreadSamples (int fftSize, double sampleRate) noexcept;

    /** The least bin power the sharp column counts: a level of -78 dB. */
    static float powerThreshold (int fftSize) noexcept;

    int builtOrder = -1;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> hannWindow;
    std::array<std::vector<float>, numTapers> tapers;             // sine tapers 1..4
    std::array<std::vector<float>, numTapers> derivativeTapers;   // d taper / d sample index
    std::array<std::vector<float>, numTapers> timeRampedTapers;   // taper * (index - window centre)
    std::vector<float> spectrum, derivativeSpectrum, timeRampedSpectrum;   // 2N: bin k at 2k, 2k + 1
    std::vector<float> columnPower;   // rows
    std::vector<float> binPower;      // N/2, classic column

private:
    /** Clears columnPower to rows zeros; false when there is nothing to analyse. */
    bool startColumn (double sampleRate, int rows);
    void windowedTransform (const std::vector<float>& mid, const std::vector<float>& windowToUse,
                            std::vector<float>& buffer) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrogramColumns)
};
