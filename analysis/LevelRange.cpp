/*
 * Turns dB levels into positions from 0 to 1, frame by frame. pushTop opens a frame: through
 * advance it fixes the frame's length and smoothing coefficient, then moves the top and records in
 * hasPrevious whether the averages may continue. mapBin depends on those results, so it has to
 * follow pushTop.
 */
#include "analysis/LevelRange.h"

#include <cmath>

namespace
{
    constexpr juce::uint32 longestGapMs = 500;
}

LevelRange::LevelRange (Clock clockToUse)
    : clock (clockToUse ? std::move (clockToUse) : Clock ([] { return juce::Time::getMillisecondCounter(); }))
{
}

void LevelRange::setMode (int newMode)
{
    newMode = juce::jlimit (0, 2, newMode);

    if (newMode != mode)
    {
        mode = newMode;
        valid = false;
    }
}

void LevelRange::setBinCount (int count)
{
    const auto n = (size_t) juce::jmax (0, count);

    if (n != averages.size())
    {
        averages.resize (n, 0.0f);
        valid = false;
    }
}

void LevelRange::advance()
{
    const auto now = clock();
    const auto elapsed = now - lastTime;   // unsigned: survives the counter's wrap

    if (elapsed > longestGapMs)
    {
        dt = 1.0f / 60.0f;
        valid = false;
    }
    else
    {
        dt = juce::jlimit (1.0f / 240.0f, 0.1f, (float) elapsed / 1000.0f);
    }

    // The exponential makes the drift independent of the frame rate: speed 0.003 is 0.18 per
    // second, and a 1/60 s frame gives 1 - exp (-0.003), about 0.003.
    const auto rate = juce::jmax (speed * 60.0f, 1.0e-4f);
    coefficient = 1.0f - std::exp (-dt * rate);
    lastTime = now;
}

void LevelRange::pushTop (float level)
{
    if (mode == 0)
        return;

    advance();
    // Read after advance, which clears valid on a long gap.
    const auto wasValid = valid;

    if (wasValid)
        top = level > top ? level : juce::jmax (top - 20.0f * dt, level);
    else
        top = level;

    hasPrevious = wasValid;
    valid = true;
}

float LevelRange::map (float level, float centre) const noexcept
{
    // With top -10 and range 45, a level of -32.5 dB gives 0.5.
    const auto v = mode == 1 ? 1.0f - (top - level) / juce::jmax (range, 1.0f)
                             : (level - centre) / juce::jmax (2.0f * spread, 1.0f) + 0.5f;
    return juce::jlimit (0.0f, 1.0f, v);
}

float LevelRange::mapBin (int bin, float level) noexcept
{
    if (mode == 0)
        return 0.5f;

    if (mode == 1)
        return map (level, 0.0f);

    if (bin < 0 || (size_t) bin >= averages.size())
        return 0.5f;

    auto& average = averages[(size_t) bin];
    // Updates before mapping, so a second call for the same bin in one frame would move the
    // average twice.
    average = hasPrevious ? average + (level - average) * coefficient : level;
    return map (level, average);
}
