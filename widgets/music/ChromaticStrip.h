#pragma once

#include "ui/glow/GlowPainter.h"

#include <JuceHeader.h>

#include <vector>

/** Twelve cells C..B: the chord's cells lit in the accent at their place, a glow around them
    (never over them), and each cell named below in the key's spelling. */
class ChromaticStrip final : public juce::Component
{
public:
    ChromaticStrip();
    ~ChromaticStrip() override;

    /** Always repaints. */
    void setChord (int root, const std::vector<int>& pitchClasses);
    void setNamingStyle (int style);
    void setKeyIndex (int index);
    void setFontName (const juce::String& name);

    int getRoot() const noexcept                              { return root; }
    const std::vector<int>& getPitchClasses() const noexcept  { return pitchClasses; }
    int getNamingStyle() const noexcept                       { return namingStyle; }
    int getKeyIndex() const noexcept                          { return keyIndex; }
    const juce::String& getFontName() const noexcept          { return fontName; }
    const GlowPainter& getGlow() const noexcept               { return glow; }

    /** Whether the cell of the pitch class is drawn lit: the root or one of the pitch classes. */
    bool isLit (int pitchClass) const;

    /** The name under the cell of the pitch class, spelled in the key at the index. */
    static juce::String cellName (int pitchClass, int style, int keyIndex);

    void paint (juce::Graphics&) override;

private:
    int root = -1;
    std::vector<int> pitchClasses;
    juce::String fontName;
    int namingStyle = 0;
    int keyIndex = 0;
    GlowPainter glow { 3 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChromaticStrip)
};
