/*
 * Saves the keyboard widget's settings as XML attributes, restores them through the public
 * setters, and lists the start notes that suit the current number of keys. Because loading uses
 * the setters, stored values get the same clamping as values chosen by hand, and the keyboard is
 * updated along the way.
 */
#include "widgets/music/KeyboardWidget.h"

#include "processor/SettingValueForms.h"
#include "processor/ProcessStatics.h"

#include <algorithm>

void KeyboardWidget::saveSettings (juce::XmlElement& e) const
{
    e.setAttribute ("kbLow", kbLow);
    e.setAttribute ("kbHigh", kbHigh);
    e.setAttribute ("kbStyle", kbStyle);
    e.setAttribute ("kbKeyColor", kbKeyColor);
    e.setAttribute ("kbShowSustain", settingforms::flagText (kbShowSustain));
    e.setAttribute ("kbShowNoteNames", settingforms::flagText (kbShowNoteNames));
    e.setAttribute ("kbNoteLabelMode", kbNoteLabelMode);
    e.setAttribute ("kbLabelPlacement", kbLabelPlacement);
    e.setAttribute ("kbShowOctaves", settingforms::flagText (kbShowOctaves));
    e.setAttribute ("kbKeyEdge", settingforms::numberText ((double) kbKeyEdge));
    e.setAttribute ("kbSustainFade", settingforms::flagText (kbSustainFade));
    e.setAttribute ("kbBendGlide", settingforms::flagText (kbBendGlide));
    e.setAttribute ("kbBendRange", kbBendRange);
    e.setAttribute ("kbBendMode", kbBendMode);
    e.setAttribute ("kbWheelStrips", settingforms::flagText (kbWheelStrips));
}

void KeyboardWidget::loadSettings (const juce::XmlElement& e)
{
    using namespace settingforms;

    // Both ends are read before either is applied, since setRange() checks them as a pair. The
    // current value serves as the fallback, here and for most settings below.
    const auto high = readInt (e, "kbHigh", kbHigh);
    const auto low = readInt (e, "kbLow", kbLow);
    setRange (low, high);

    // Checked first so that a layout without this attribute keeps the current style.
    if (e.hasAttribute ("kbStyle"))
        setStyleByName (e.getStringAttribute ("kbStyle"));

    setKeyColour (readInt (e, "kbKeyColor", kbKeyColor));

    // Layouts from before the switch could be hidden always showed it.
    setShowSustain (readFlag (e, "kbShowSustain", true));

    setShowNoteNames (readFlag (e, "kbShowNoteNames", kbShowNoteNames));
    setLabelMode (readInt (e, "kbNoteLabelMode", kbNoteLabelMode));
    setLabelPlacement (readInt (e, "kbLabelPlacement", kbLabelPlacement));
    setShowOctaves (readFlag (e, "kbShowOctaves", kbShowOctaves));
    setKeyEdge ((float) readNumber (e, "kbKeyEdge", (double) kbKeyEdge));
    setSustainFade (readFlag (e, "kbSustainFade", kbSustainFade));
    setBendGlide (readFlag (e, "kbBendGlide", kbBendGlide));
    setBendRange (readInt (e, "kbBendRange", kbBendRange));
    setBendMode (readInt (e, "kbBendMode", kbBendMode));
    setWheelStrips (readFlag (e, "kbWheelStrips", kbWheelStrips));
}

std::vector<int> KeyboardWidget::startNotesFor (const KeyboardWidget& widget)
{
    const auto count = widget.kbHigh - widget.kbLow + 1;
    std::vector<int> notes;

    // Presets starting on a C are left to the loop below, which would otherwise list them twice.
    for (const auto& preset : keyboardSizePresets)
        if (preset.numKeys == count && preset.lowestNote % 12 != 0)
            notes.push_back (preset.lowestNote);

    // Each C from 24 whose range still ends by 108: 61 keys give 24, 36 and 48, while 88 keys give
    // none.
    for (auto c = 24; c + count - 1 <= 108; c += 12)
        notes.push_back (c);

    // The current lowest key is listed even if it fits no rule, so the present choice can be found
    // in the list.
    if (std::find (notes.begin(), notes.end(), widget.kbLow) == notes.end())
        notes.push_back (widget.kbLow);

    std::sort (notes.begin(), notes.end());
    return notes;
}
