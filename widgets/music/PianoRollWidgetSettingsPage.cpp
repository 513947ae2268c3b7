/*
 * Builds the roll's settings page and wires each control to the roll. Callbacks change the roll
 * first, then update dependent rows, and finally report through the caller's callback. Row numbers
 * and the keyboard list live in a shared record, because callbacks need them after the building
 * function has returned. Attachment decides whether the range rows show, and the scroll mode
 * decides which direction row shows and how the speed slider is labelled.
 */
#include "widgets/music/PianoRollWidget.h"

#include "canvas/CanvasHost.h"
#include "canvas/SettingsStack.h"
#include "ui/ApproxEqual.h"
#include "ui/ColourMaps.h"
#include "processor/ProcessStatics.h"

#include <algorithm>

namespace
{
    /** The rows the page's callbacks refer to, filled in as the rows are created. */
    struct PageRows
    {
        // Row numbers stay -1 until the row has been added, so the update helpers must run only
        // after the page is built.
        int rangeHeader = -1, keys = -1, start = -1;
        int direction = -1, falls = -1, speed = -1;
        std::vector<juce::String> keyboardUids;   // in the order the list shows them
    };

    // Expects ascending candidates: with 24, 36, 48 and a low of 30 it returns 1. If all are lower
    // it returns the last index, which is -1 for an empty list.
    int indexOfFirstNotBelow (const std::vector<int>& candidates, int low)
    {
        for (size_t i = 0; i < candidates.size(); ++i)
            if (candidates[i] >= low)
                return (int) i;

        return (int) candidates.size() - 1;
    }

    // An attached roll takes its range from the keyboard, so its own range controls are hidden.
    void updateRangeRows (SettingsStack& stack, const PageRows& rows, bool attached)
    {
        for (auto row : { rows.rangeHeader, rows.keys, rows.start })
            stack.setRowVisible (row, ! attached);

        stack.contentChanged();
    }

    // One slider serves both modes, so only its label changes, while the two direction rows swap
    // places.
    void updateModeRows (SettingsStack& stack, const PageRows& rows, int mode)
    {
        stack.setRowVisible (rows.direction, mode == 0);
        stack.setRowVisible (rows.falls, mode == 1);

        if (const auto* row = stack.getRow (rows.speed); row != nullptr && row->label != nullptr)
            row->label->setText (mode == 0 ? "Window" : "Fall time", juce::dontSendNotification);

        stack.contentChanged();
    }
}

// The page owns the stack, and the callbacks hold a plain pointer to it along with this, so the
// roll must outlive the page. The rows are shared by pointer, so callbacks created early also see
// row numbers filled in later.
std::unique_ptr<juce::Component> PianoRollWidget::createSettingsPanel (std::function<void()> onChanged)
{
    auto page = std::make_unique<SettingsStack>();
    auto* stack = page.get();
    auto rows = std::make_shared<PageRows>();

    // Lets every callback report a change without checking whether the caller passed an empty
    // function.
    const auto changed = [onChanged]
    {
        if (onChanged != nullptr)
            onChanged();
    };

    //==============================================================================
    stack->addSection ("Source");

    if (host != nullptr)
    {
        auto frames = host->listFramesOfType ("keyboard");

        // Reading order: top to bottom, then left to right.
        std::stable_sort (frames.begin(), frames.end(), [] (const CanvasHost::FrameRecord& a, const CanvasHost::FrameRecord& b)
        {
            if (! approxEqual (a.gy, b.gy))
                return a.gy < b.gy;

            return a.gx < b.gx;
        });

        for (const auto& f : frames)
            rows->keyboardUids.push_back (f.uid);
    }

    // "Off" takes item 0, so the keyboard at position i in the list is item i + 1.
    juce::StringArray keyboardItems { "Off" };
    auto selectedKeyboard = 0;

    for (size_t i = 0; i < rows->keyboardUids.size(); ++i)
    {
        keyboardItems.add ("Keyboard " + juce::String ((int) i + 1));

        if (rollAnchor.isNotEmpty() && rows->keyboardUids[i] == rollAnchor)
            selectedKeyboard = (int) i + 1;
    }

    // An anchor that matches no listed keyboard gets its own item, so the page doesn't show "Off"
    // while an anchor is still set. With two keyboards that item is 3, past the end of the uid
    // list, which is why choosing it detaches.
    if (rollAnchor.isNotEmpty() && selectedKeyboard == 0)
    {
        keyboardItems.add ("(missing keyboard)");
        selectedKeyboard = keyboardItems.size() - 1;
    }

    stack->addChoice ("Attach to keyboard", keyboardItems, selectedKeyboard, [this, stack, rows, changed] (int index)
    {
        // "Off" and "(missing keyboard)" both detach.
        const auto chosen = index >= 1 && index <= (int) rows->keyboardUids.size() ? rows->keyboardUids[(size_t) index - 1]
                                                                                : juce::String();
        rollAnchor = chosen;

        if (host != nullptr)
            host->layoutChanged();

        updateRangeRows (*stack, *rows, rollAnchor.isNotEmpty());
        repaint();
        changed();
    });

    //==============================================================================
    rows->rangeHeader = stack->addSection ("Range");

    juce::StringArray keyItems;
    // Stays on the first preset when no preset has the roll's number of keys.
    auto selectedPreset = 0;

    for (size_t i = 0; i < keyboardSizePresets.size(); ++i)
    {
        keyItems.add (juce::String (keyboardSizePresets[i].numKeys) + " keys");

        if (keyboardSizePresets[i].numKeys == rollHigh - rollLow + 1)
            selectedPreset = (int) i;
    }

    rows->keys = stack->addChoice ("Keys", keyItems, selectedPreset, [this, stack, rows, changed] (int index)
    {
        if (index < 0 || index >= (int) keyboardSizePresets.size())
            return;

        const auto& preset = keyboardSizePresets[(size_t) index];
        auto start = rollLow;

        // Keeps the current start if it is a C and the new size still fits within 21 to 108. From
        // 36, 61 keys end at 96 and the start stays; 88 keys would end at 123, so the preset's own
        // start is used.
        if (rollLow % 12 != 0 || rollLow < 21 || rollLow + preset.numKeys - 1 > 108)
            start = preset.lowestNote;

        setRange (start, start + preset.numKeys - 1);

        // A new size changes which starts fit, so the list is rebuilt after setRange. The lookup
        // succeeds because startCandidates includes rollLow.
        const auto candidates = startCandidates();
        const auto at = std::find (candidates.begin(), candidates.end(), rollLow);
        stack->setChoiceItems (rows->start, startNames (candidates), (int) std::distance (candidates.begin(), at));
        changed();
    });

    const auto candidates = startCandidates();
    rows->start = stack->addChoice ("Start", startNames (candidates), indexOfFirstNotBelow (candidates, rollLow),
                                    [this, changed] (int index)
    {
        // Computed again rather than captured, since the Keys row may have replaced the items
        // after this callback was made.
        const auto fresh = startCandidates();

        if (index < 0 || index >= (int) fresh.size())
            return;

        const auto start = fresh[(size_t) index];
        // Moves both ends by the same amount to keep the size: 36 to 96 with a new start of 48
        // becomes 48 to 108.
        setRange (start, rollHigh + start - rollLow);
        changed();
    });

    //==============================================================================
    stack->addSection ("Scroll");

    stack->addChoice ("Mode", { "Live trail", "Falling (MIDI file)" }, rollMode, [this, stack, rows, changed] (int index)
    {
        setRollMode (index);
        // Uses the mode the roll now holds rather than the index, so the rows match whatever
        // setRollMode kept.
        updateModeRows (*stack, *rows, rollMode);
        repaint();
        changed();
    });

    rows->direction = stack->addChoice ("Direction", { "Down", "Up" }, rollDir, [this, changed] (int index)
    {
        setTrailDirection (index);
        changed();
    });

    rows->falls = stack->addChoice ("Falls", { "Down (keyboard below)", "Up (keyboard above)" }, rollFallDir,
                                    [this, changed] (int index)
    {
        setFallDirection (index);
        changed();
    });

    // The lower end, 0.25, matches the floor that painting applies to rollSpeed before dividing by
    // it.
    rows->speed = stack->addSlider (rollMode == 0 ? "Window" : "Fall time", 0.25, 10.0, 0.1, (double) rollSpeed,
                                    [this] (double value) { setRollSpeed ((float) value); },
                                    changed,
                                    [] (double value) { return juce::String (value, 1) + " s"; });

    stack->addToggle ("Fade out", rollFade, [this, changed] (bool on)
    {
        setFade (on);
        changed();
    });

    //==============================================================================
    stack->addSection ("Look");

    juce::StringArray colourItems { "Auto", "Rainbow (fifths)", "Accent" };
    colourItems.addArray (colourMapNames());

    // The list begins with mode -1, hence the shift by one: Auto is -1, Rainbow 0, Accent 1, and
    // the colour maps follow from 2, as noteColour expects.
    stack->addChoice ("Note colours", colourItems, rollColor + 1, [this, changed] (int index)
    {
        setColourMode (index - 1);
        changed();
    });

    stack->addToggle ("Black keys darker", rollBlackDark, [this, changed] (bool on)
    {
        setBlackDarker (on);
        changed();
    });

    stack->addToggle ("Border", rollBorder, [this, changed] (bool on)
    {
        setBorder (on);
        changed();
    });

    // Stored as a fraction and shown as a percentage: 0.35 reads "35%".
    stack->addSlider ("Corners", 0.0, 1.0, 0.05, (double) rollCorner,
                      [this] (double value) { setCorner ((float) value); },
                      changed,
                      [] (double value) { return juce::String (juce::roundToInt (value * 100.0)) + "%"; });

    //==============================================================================
    stack->addSection ("Backdrop");
    stack->addBackgroundAndGuides (showFlags, this, changed, true);

    // These come last because they need the row numbers set above; they give the page its first
    // visibility and label before any control is touched.
    updateRangeRows (*stack, *rows, rollAnchor.isNotEmpty());
    updateModeRows (*stack, *rows, rollMode);
    return page;
}
