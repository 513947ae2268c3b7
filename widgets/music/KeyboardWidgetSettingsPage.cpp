/*
 * Builds the keyboard widget's settings page as a stack of rows that start from the widget's
 * current values. A row's handler turns the chosen position back into a value and hands it to a
 * setter of the widget, and then the page's owner is told through the changed callback. The two
 * range rows are linked: a new key count changes the range and then refills the list of start
 * notes. The handlers hold the widget and the stack by plain pointer, so both must still be alive
 * when a row fires.
 */
#include "widgets/music/KeyboardWidget.h"

#include "canvas/SettingsStack.h"
#include "theory/NoteNames.h"
#include "ui/ColourMaps.h"
#include "processor/ProcessStatics.h"

#include <algorithm>
#include <array>
#include <memory>

namespace
{
    // The pitch-bend ranges the page offers, in semitones.
    constexpr std::array<int, 8> bendRanges { 1, 2, 3, 5, 7, 12, 24, 48 };

    int indexOf (const std::vector<int>& values, int value)
    {
        const auto it = std::find (values.begin(), values.end(), value);
        // A value that is not in the list gives -1, which the "Start" row receives as no matching
        // item.
        return it == values.end() ? -1 : (int) std::distance (values.begin(), it);
    }
}

juce::StringArray KeyboardWidget::startNoteLabels() const
{
    juce::StringArray labels;

    // Labels follow the order of startNotesFor, because the "Start" handler uses the row's
    // position as an index into that same list.
    for (auto note : startNotesFor (*this))
        labels.add (NoteNames::noteNameWithOctave (note, 4, effectiveNaming(), getKeyIndex()));

    return labels;
}

std::unique_ptr<juce::Component> KeyboardWidget::createSettingsPanel (std::function<void()> onChanged)
{
    auto page = std::make_unique<SettingsStack>();
    // Handlers need the stack after the unique_ptr has been moved out to the caller, so they
    // capture this plain pointer; the object itself does not move.
    auto* stack = page.get();

    // The "Start" row is added after the "Keys" row whose handler refills it.
    auto startRow = std::make_shared<int> (-1);
    // The callback is captured by value because the handlers run long after this function has
    // returned. An empty function is allowed and does nothing.
    const auto changed = [onChanged]
    {
        if (onChanged != nullptr)
            onChanged();
    };

    stack->addSection ("Range");

    juce::StringArray keyItems;
    auto selectedPreset = 0;

    for (size_t i = 0; i < keyboardSizePresets.size(); ++i)
    {
        keyItems.add (juce::String (keyboardSizePresets[i].numKeys) + " keys");

        // Both ends of the range are inclusive, hence the + 1: 36 to 96 is 61 keys. If no preset
        // has the present size, the first one stays selected.
        if (keyboardSizePresets[i].numKeys == kbHigh - kbLow + 1)
            selectedPreset = (int) i;
    }

    stack->addChoice ("Keys", keyItems, selectedPreset, [this, stack, startRow, changed] (int position)
    {
        if (position < 0 || position >= (int) keyboardSizePresets.size())
            return;

        const auto& preset = keyboardSizePresets[(size_t) position];
        // The present lowest note is kept if it is a C and the new size still ends at or below
        // 108. With 61 keys a start of 48 ends at 108 and stays; a start of 60 would end at 120,
        // so the preset's own lowest note is used.
        const auto keeps = kbLow % 12 == 0 && kbLow >= 21 && kbLow + preset.numKeys - 1 <= 108;
        const auto lowest = keeps ? kbLow : preset.lowestNote;
        setRange (lowest, lowest + preset.numKeys - 1);
        // This comes after setRange, so that the labels and the selected entry are worked out from
        // the new range.
        stack->setChoiceItems (*startRow, startNoteLabels(), indexOf (startNotesFor (*this), kbLow));
        changed();
    });

    *startRow = stack->addChoice ("Start", startNoteLabels(), indexOf (startNotesFor (*this), kbLow),
                                  [this, changed] (int position)
    {
        // The list is fetched again on each call, since the "Keys" row may have changed the range
        // after this handler was made.
        const auto notes = startNotesFor (*this);

        if (position < 0 || position >= (int) notes.size())
            return;

        const auto note = notes[(size_t) position];
        // Both ends move by the same distance, so the number of keys stays the same: 36 to 96 with
        // a chosen note of 48 becomes 48 to 108.
        setRange (note, kbHigh + note - kbLow);
        changed();
    });

    stack->addSection ("Look");

    juce::StringArray styleNames;
    auto selectedStyle = 0;

    for (const auto& style : keyboardStyles())
    {
        // The size before the add is the index this style is about to get. An unknown style name
        // leaves the first entry selected.
        if (style.name == kbStyle)
            selectedStyle = styleNames.size();

        styleNames.add (style.name);
    }

    stack->addChoice ("Key style", styleNames, selectedStyle, [this, changed] (int position)
    {
        const auto& styles = keyboardStyles();

        if (position < 0 || position >= (int) styles.size())
            return;

        setStyleByName (styles[(size_t) position].name);
        changed();
    });

    juce::StringArray colourItems { "Auto", "Rainbow (fifths)", "Accent" };
    colourItems.addArray (colourMapNames());

    // The stored colour is one less than the row position: -1 is "Auto", 0 the rainbow, 1 the
    // accent, and the colour maps follow from 2. New fixed entries would shift the numbers of the
    // maps.
    stack->addChoice ("Note colours", colourItems, kbKeyColor + 1, [this, changed] (int position)
    {
        setKeyColour (position < 0 ? -1 : position - 1);
        changed();
    });

    // The value handler only sets the edge; changed goes to the slider as a callback of its own.
    // The text shows 0.35 as "35%".
    stack->addSlider ("Edges", 0.0, 1.0, 0.05, (double) kbKeyEdge,
                      [this] (double value) { setKeyEdge ((float) value); },
                      changed,
                      [] (double value) { return juce::String (juce::roundToInt (100.0 * value)) + "%"; });

    stack->addSection ("Labels");

    const auto namesRow = stack->addToggle ("Show note names", kbShowNoteNames, [this, changed] (bool on)
    {
        setShowNoteNames (on);
        changed();
    });

    // The position is used directly as the stored label mode, so the order of these items must
    // match the mode numbers.
    const auto contentRow = stack->addChoice ("Content", { "Note names", "Degrees (I bIII V)", "Degrees (1 b3 5)" },
                                              kbNoteLabelMode, [this, changed] (int position)
    {
        setLabelMode (position);
        changed();
    });
    stack->setRowParent (contentRow, namesRow);

    const auto positionRow = stack->addChoice ("Position", { "Above the keys", "On the keys" }, kbLabelPlacement,
                                               [this, changed] (int position)
    {
        setLabelPlacement (position);
        changed();
    });
    stack->setRowParent (positionRow, namesRow);

    stack->addToggle ("Show octave labels", kbShowOctaves, [this, changed] (bool on)
    {
        setShowOctaves (on);
        changed();
    });

    stack->addSection ("Behaviour");

    stack->addToggle ("Fade sustained notes", kbSustainFade, [this, changed] (bool on)
    {
        setSustainFade (on);
        changed();
    });

    stack->addToggle ("Show sustain button", kbShowSustain, [this, changed] (bool on)
    {
        setShowSustain (on);
        changed();
    });

    stack->addSection ("Wheels");

    const auto glideRow = stack->addToggle ("Pitch bend glide", kbBendGlide, [this, changed] (bool on)
    {
        setBendGlide (on);
        changed();
    });

    juce::StringArray rangeItems;
    auto selectedRange = 1;   // ±2 semitones when the value is not offered

    for (size_t i = 0; i < bendRanges.size(); ++i)
    {
        // The sign is given as UTF-8 bytes through CharPointer_UTF8, because a juce::String made
        // from a plain char pointer expects ASCII.
        rangeItems.add (juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + juce::String (bendRanges[i])
                        + (bendRanges[i] == 1 ? " semitone" : " semitones"));

        // The row works with positions, not semitones: a stored range of 12 selects index 5.
        if (bendRanges[i] == kbBendRange)
            selectedRange = (int) i;
    }

    const auto rangeRow = stack->addChoice ("Bend range", rangeItems, selectedRange, [this, changed] (int position)
    {
        if (position < 0 || position >= (int) bendRanges.size())
            return;

        setBendRange (bendRanges[(size_t) position]);
        changed();
    });
    stack->setRowParent (rangeRow, glideRow);

    const auto modeRow = stack->addChoice ("Bend shows", { "Glide", "Shift" }, kbBendMode, [this, changed] (int position)
    {
        setBendMode (position);
        changed();
    });
    stack->setRowParent (modeRow, glideRow);

    stack->addToggle ("Wheel meters", kbWheelStrips, [this, changed] (bool on)
    {
        setWheelStrips (on);
        changed();
    });

    return page;
}
