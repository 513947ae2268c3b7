/*
 * Stores the roll's settings as XML attributes, reads them back, and works out which start notes
 * can be offered for the current range. Loading passes the current values as fallbacks and sends
 * most results through the same setters the settings page uses. The start list and its names keep
 * one shared order, so an index into the names also picks the note.
 */
#include "widgets/music/PianoRollWidget.h"

#include "canvas/SettingsStack.h"
#include "processor/SettingValueForms.h"
#include "theory/NoteNames.h"
#include "processor/ProcessStatics.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** A decimal as the layouts write it: whole values keep one decimal ("3.0"). */
    juce::String decimalText (float value)
    {
        // Text with a point or an exponent is left alone, as are infinities and NaN, where an
        // added ".0" would make no number.
        auto text = settingforms::numberText ((double) value);

        if (std::isfinite (value) && ! text.containsAnyOf (".eE"))
            text << ".0";

        return text;
    }
}

void PianoRollWidget::saveSettings (juce::XmlElement& e) const
{
    using namespace settingforms;

    e.setAttribute ("rollAnchor", rollAnchor);
    e.setAttribute ("rollLow", rollLow);
    e.setAttribute ("rollHigh", rollHigh);
    e.setAttribute ("rollDir", rollDir);
    e.setAttribute ("rollMode", rollMode);
    e.setAttribute ("rollFallDir", rollFallDir);
    e.setAttribute ("rollSpeed", decimalText (rollSpeed));
    e.setAttribute ("rollFade", flagText (rollFade));
    e.setAttribute ("rollColor", rollColor);
    e.setAttribute ("rollBlackDark", flagText (rollBlackDark));
    e.setAttribute ("rollBorder", flagText (rollBorder));
    e.setAttribute ("rollCorner", decimalText (rollCorner));
    writeBackgroundAndGuides (e, showFlags);
}

void PianoRollWidget::loadSettings (const juce::XmlElement& e)
{
    using namespace settingforms;

    // Guarded by hasAttribute so that settings without an anchor, such as saved defaults, leave
    // the present attachment alone.
    if (e.hasAttribute ("rollAnchor"))
        setAnchor (e.getStringAttribute ("rollAnchor"));

    // Both ends are read before either is applied, so each fallback is still the old value and the
    // range changes in one call.
    const auto high = readInt (e, "rollHigh", rollHigh);
    const auto low = readInt (e, "rollLow", rollLow);
    setRange (low, high);

    setTrailDirection (readInt (e, "rollDir", rollDir));

    // Loading keeps the trail: only a change made on the page starts the new mode afresh.
    rollMode = juce::jlimit (0, 1, readInt (e, "rollMode", rollMode));

    setFallDirection (readInt (e, "rollFallDir", rollFallDir));
    setRollSpeed ((float) readNumber (e, "rollSpeed", (double) rollSpeed));
    setFade (readFlag (e, "rollFade", rollFade));
    setColourMode (readInt (e, "rollColor", rollColor));
    setBlackDarker (readFlag (e, "rollBlackDark", rollBlackDark));
    setBorder (readFlag (e, "rollBorder", rollBorder));
    setCorner ((float) readNumber (e, "rollCorner", (double) rollCorner));
    setShowBackground (readFlag (e, "showBg", showFlags[0]));
    setShowGuides (readFlag (e, "showGuides", showFlags[1]));
    // Covers rollMode, which was assigned above without its setter.
    repaint();
}

void PianoRollWidget::stripInstanceSettings (juce::XmlElement& e) const
{
    // Defaults saved from a roll never carry its attachment.
    e.removeAttribute ("rollAnchor");
}

//==============================================================================
std::vector<int> PianoRollWidget::startCandidates() const
{
    // Counts both end notes: 36 to 96 is 61 keys.
    const auto span = rollHigh - rollLow + 1;
    std::vector<int> notes;

    // Presets starting on a C are skipped here because the loop below adds the Cs, which would
    // list them twice.
    for (const auto& preset : keyboardSizePresets)
        if (preset.numKeys == span && preset.lowestNote % 12 != 0)
            notes.push_back (preset.lowestNote);

    // Every C from the bottom of an 88-key piano whose range still ends at or below its top.
    for (auto c = 21; c + span - 1 <= 108; ++c)
        if (c % 12 == 0)
            notes.push_back (c);

    // Guarantees that the current start is in the list, which the settings page relies on when it
    // looks up the selected item.
    if (std::find (notes.begin(), notes.end(), rollLow) == notes.end())
        notes.push_back (rollLow);

    std::sort (notes.begin(), notes.end());
    return notes;
}

juce::StringArray PianoRollWidget::startNames (const std::vector<int>& candidates) const
{
    juce::StringArray names;

    for (auto note : candidates)
        names.add (NoteNames::noteNameWithOctave (note, 4, getEffectiveNoteNames(), getKeyIndex()));

    return names;
}
