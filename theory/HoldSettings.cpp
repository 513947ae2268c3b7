/*
 * Keeps each hold setting in its own atomic, so polling needs no mutex, and counts changes to the
 * label and fade settings so that pollers can compare one number.
 */
#include "theory/HoldSettings.h"

#include <atomic>

namespace
{
std::atomic<bool> holdLastChord{false};
std::atomic<bool> holdLabelOnly{false};
std::atomic<bool> holdFadeHeld{false};
std::atomic<bool> keepBassNote{false};
std::atomic<int> generation{0};
} // namespace

bool isHoldLastChord()
{
    return holdLastChord.load();
}
bool isHoldLabelOnly()
{
    return holdLabelOnly.load();
}
bool isHoldFadeHeld()
{
    return holdFadeHeld.load();
}
bool isKeepBassNote()
{
    return keepBassNote.load();
}
int holdSettingsGeneration()
{
    return generation.load();
}

void setHoldLastChord (bool shouldHold)
{
    holdLastChord.store (shouldHold);
}
void setKeepBassNote (bool shouldKeep)
{
    keepBassNote.store (shouldKeep);
}

void setHoldLabelOnly (bool labelOnly)
{
    // The exchange returns the old value, so storing the same value again leaves the counter
    // alone. The value is in place before the bump, so whoever sees the new count can already read
    // it.
    if (holdLabelOnly.exchange (labelOnly) != labelOnly)
        generation.fetch_add (1);
}

void setHoldFadeHeld (bool fadeHeld)
{
    if (holdFadeHeld.exchange (fadeHeld) != fadeHeld)
        generation.fetch_add (1);
}
