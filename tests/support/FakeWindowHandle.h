#pragma once

#include <JuceHeader.h>

#include <cstddef>

namespace tonefold::test
{
/** A window handle for calls that only hand it on to fakes: it never has to be a real window. */
inline juce::ComponentPeer* fakeWindowHandle()
{
    alignas (std::max_align_t) static char storage[16] {};
    return reinterpret_cast<juce::ComponentPeer*> (&storage);
}
} // namespace tonefold::test
