#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** Maps levels in dB into 0..1, either against a fixed window below a falling top level (mode 1)
    or against a slowly moving per-bin average (mode 2); the spectrum's highlight. Message thread.

    Per frame the owner calls setBinCount, pushTop with the frame's highest level, then mapBin for
    each bin in ascending order. After an invalidation or a gap of more than 500 ms the next frame
    restarts the top and the averages at the frame's levels. */
class LevelRange final
{
public:
    /** The 32-bit millisecond counter; juce::Time::getMillisecondCounter unless a test steps it. */
    using Clock = std::function<juce::uint32()>;

    explicit LevelRange (Clock clockToUse = {});

    /** Clamped to 0..2; a change invalidates. */
    void setMode (int newMode);

    /** Resizes the averages (new ones 0) and invalidates when the count changes; allocates only then. */
    void setBinCount (int count);

    void invalidate() noexcept          { valid = false; }

    /** Takes the frame's length from the clock and sets the smoothing coefficient for it. */
    void advance();

    /** Mode 0 does nothing. Otherwise advances the clock; the top follows rises at once and falls
        at most 20 dB per second, or restarts at the level after an invalidation or a gap. */
    void pushTop (float level);

    /** Mode 1: 1 at the top, 0 one range below it. Otherwise 0.5 at the centre, 0 and 1 one spread
        below and above it. Clamped to 0..1. */
    float map (float level, float centre) const noexcept;

    /** Mode 0 gives 0.5, mode 1 map; mode 2 moves the bin's average towards the level and maps
        against it (0.5 for a bin beyond the averages). */
    float mapBin (int bin, float level) noexcept;

    int mode = 0;                   // 0 off, 1 fixed window below the top, 2 relative to the averages
    float amount = 0.7f;            // the owner skips the whole step unless mode != 0 and amount > 1e-4
    float range = 45.0f;            // dB, mode 1
    float spread = 10.0f;           // half-width in dB, mode 2
    float speed = 0.003f;           // per second the rate is speed * 60
    float coefficient = 0.003f;     // one-pole coefficient of the current frame
    float dt = 1.0f / 60.0f;        // seconds, length of the current frame
    float top = 0.0f;               // dB
    std::vector<float> averages;    // dB, one per bin
    bool valid = false;
    bool hasPrevious = false;       // the previous frame was continuous with this one
    juce::uint32 lastTime = 0;      // clock value of the last frame

private:
    Clock clock;

    JUCE_LEAK_DETECTOR (LevelRange)
};
