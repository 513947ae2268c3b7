#pragma once

#include <array>

/** One keyboard size the settings pages offer: a number of keys and its lowest MIDI note. */
struct KeyboardRangePreset
{
    int keys = 0;
    int lowestNote = 0;
};

/** The keyboard sizes in the order the settings pages list them, from 25 to 88 keys. */
inline constexpr std::array<KeyboardRangePreset, 6> keyboardRangePresets {{
    { 25, 48 },
    { 37, 48 },
    { 49, 36 },
    { 61, 36 },
    { 76, 28 },
    { 88, 21 },
}};
