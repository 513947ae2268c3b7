#pragma once

#include "canvas/VizWidget.h"
#include "widgets/music/ChromaticStrip.h"

/** The twelve pitch classes as a strip of cells with the chord's cells lit. No settings of its own. */
class ChromaticStripWidget final : public VizWidget
{
public:
    ChromaticStripWidget();
    ~ChromaticStripWidget() override;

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

    const ChromaticStrip& getStrip() const noexcept   { return strip; }

private:
    ChromaticStrip strip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChromaticStripWidget)
};
