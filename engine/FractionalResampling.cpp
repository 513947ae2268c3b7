#include "engine/FractionalResampling.h"

#include <juce_core/juce_core.h>

namespace resampling
{

void LagrangeState::reset() noexcept
{
    for (auto& sample : history)
        sample = 0.0f;

    position = 1.0;
    historyIndex = 0;
}

namespace
{
    // Value at x = offset of the polynomial through the five history samples, which sit (oldest
    // first) at x = -2, -1, 0, 1, 2. Evaluated in single precision, term by term, in the same
    // order as the framework's interpolator so that both give identical output.
    float lagrangeAt (const float* history, int oldest, float offset) noexcept
    {
        float result = 0.0f;

        for (int k = 0; k < LagrangeState::historySize; ++k)
        {
            auto term = history[(oldest + k) % LagrangeState::historySize];

            for (int j = 0; j < LagrangeState::historySize; ++j)
                if (j != k)
                    term *= ((float) (j - 2) - offset) * (1.0f / (float) (j - k));

            result += term;
        }

        return result;
    }
}

int resampleFractional (LagrangeState& state, double ratio, float* output, int count,
                        const float* input, int numInput) noexcept
{
    int consumed = 0;
    auto position = state.position;

    for (int i = 0; i < count; ++i)
    {
        while (position >= 1.0)
        {
            jassert (consumed < numInput);   // the caller sized the input too short
            const auto sample = consumed < numInput ? input[consumed] : 0.0f;
            consumed = juce::jmin (consumed + 1, numInput);

            state.history[state.historyIndex] = sample;
            state.historyIndex = (state.historyIndex + 1) % LagrangeState::historySize;
            position -= 1.0;
        }

        output[i] = lagrangeAt (state.history, state.historyIndex, (float) position);
        position += ratio;
    }

    state.position = position;
    return consumed;
}

} // namespace resampling
