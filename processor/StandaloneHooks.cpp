/*
 * Holds the hook pointers and counts the device reopens under way; while that count is above zero
 * the manager look-up answers null without calling its hook.
 */
#include "processor/StandaloneHooks.h"

#include <atomic>

juce::AudioDeviceManager* (*standaloneDeviceManagerHook)() = nullptr;
bool (*hideOptionsButtonHook) (juce::Component*) = nullptr;
void (*saveStandaloneStateHook)() = nullptr;

namespace
{
// A count, not a flag: with two overlapping scopes the state ends only when both are gone.
std::atomic<int> reopensUnderWay { 0 };
} // namespace

juce::AudioDeviceManager* standaloneDeviceManager()
{
    if (isStandaloneDeviceReopening() || standaloneDeviceManagerHook == nullptr)
        return nullptr;

    return standaloneDeviceManagerHook();
}

bool isStandaloneDeviceReopening() noexcept
{
    return reopensUnderWay.load() > 0;
}

ScopedStandaloneDeviceReopen::ScopedStandaloneDeviceReopen() noexcept
{
    ++reopensUnderWay;
}

ScopedStandaloneDeviceReopen::~ScopedStandaloneDeviceReopen() noexcept
{
    --reopensUnderWay;
}
