#pragma once

#include "canvas/VizWidget.h"
#include "widgets/music/KeyBadge.h"

/** The root of the chord being played (or its first pitch class) as a badge, spelled in the key.
    No settings of its own. */
class KeyBadgeWidget final : public VizWidget
{
public:
    KeyBadgeWidget();
    ~KeyBadgeWidget() override;

    void chordChanged (const ChordSnapshot& snapshot) override;
    void namingChanged() override;
    void fontChanged() override;

    bool acceptsMidiInput() const override    { return true; }
    bool wantsHeldChord() const override      { return true; }
    bool alwaysHoldsChord() const override    { return false; }
    bool supportsGlow() const override        { return true; }
    bool supportsNoteNames() const override   { return true; }
    bool supportsAccent() const override      { return true; }

    void resized() override;

    /** Spells the shown pitch class into the badge: "--" for none, "?" beyond 11. */
    void refreshText();

    int getShownPitchClass() const noexcept   { return shownPitchClass; }
    const KeyBadge& getBadge() const noexcept { return badge; }

private:
    KeyBadge badge;
    int shownPitchClass = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyBadgeWidget)
};
