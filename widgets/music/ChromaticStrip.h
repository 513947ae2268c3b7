#pragma once

#include "ui/glow/GlowPainter.h"

#include <JuceHeader.h>

#include <array>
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

    /** A cell's plate and outline drawn straight into g; paint copies a picture of it. */
    static void drawCell (juce::Graphics&, juce::Rectangle<float> cell, juce::Colour fill, juce::Colour outline);

private:
    /** An unlit cell's plate and outline, drawn once into an image and copied while what it is
        drawn from stays the same: its place and size, its colours, and the display's scale and
        the cell's place among its pixels. */
    struct CellPicture
    {
        juce::Rectangle<float> cell;
        juce::uint32 fill = 0, outline = 0;
        juce::uint64 scaleAndPhase = 0;
        juce::Image image;
    };

    /** Draws a cell from its picture, made again when anything it is drawn from changed. */
    static void paintCell (juce::Graphics&, CellPicture& picture, juce::Rectangle<float> cell, juce::Colour fill, juce::Colour outline);

    int root = -1;
    std::vector<int> pitchClasses;
    juce::String fontName;
    int namingStyle = 0;
    int keyIndex = 0;
    GlowPainter glow { 3 };

    // Per cell, unlit.
    std::array<CellPicture, 12> cellPictures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChromaticStrip)
};
