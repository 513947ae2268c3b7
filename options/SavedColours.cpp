/*
 * Keeps a list of saved colours free of duplicates and within its cap. The functions change the
 * caller's vector in place, and the first two report whether they did, so the caller can tell when
 * there is something to store or redraw.
 */
#include "options/SavedColours.h"

#include <algorithm>

std::vector<juce::uint32> defaultAccentPresets()
{
    return { 0xFFFF5B5Bu, 0xFFFF8A3Du, 0xFFEAB308u, 0xFF3DDC8Au, 0xFF5FD0BDu,
             0xFF5B8CFFu, 0xFFB45BFFu, 0xFFFF5BA8u, 0xFFFFFFFFu };
}

bool rememberSavedColour (std::vector<juce::uint32>& savedColours, juce::uint32 colour,
                          const std::vector<juce::uint32>& presets)
{
    const auto holds = [colour] (const std::vector<juce::uint32>& list)
    { return std::find (list.begin(), list.end(), colour) != list.end(); };

    // A colour already saved keeps its place; it is not moved to the front.
    if (holds (presets) || holds (savedColours))
        return false;

    savedColours.insert (savedColours.begin(), colour);
    capSavedColours (savedColours);
    return true;
}

bool removeSavedColourAt (std::vector<juce::uint32>& savedColours, int index)
{
    // The negative test comes first because a negative index cast to size_t would turn into a huge
    // number.
    if (index < 0 || (size_t) index >= savedColours.size())
        return false;

    savedColours.erase (savedColours.begin() + index);
    return true;
}

void capSavedColours (std::vector<juce::uint32>& savedColours)
{
    // Without this test resize() would pad a shorter list with zero colours.
    if (savedColours.size() > maxSavedColours)
        savedColours.resize (maxSavedColours);
}
