#pragma once

#include "ui/glow/GlowPainter.h"

#include <JuceHeader.h>

#include <array>
#include <vector>

/** The twelve pitch classes as discs on a ring in fifths order (C at the top, clockwise), the
    chord as the polygon through its discs, lit and glowing in the accent. */
class CircleOfFifthsChart final : public juce::Component
{
public:
    CircleOfFifthsChart();
    ~CircleOfFifthsChart() override;

    /** Each setter repaints only when the value changed. */
    void setChord (const std::vector<int>& pitchClasses, int root);
    void setHighlightRoot (bool on);
    void setNamingStyle (int style);
    void setUseSharps (bool sharps);
    void setFontName (const juce::String& name);

    const std::vector<int>& getPitchClasses() const noexcept   { return pitchClasses; }
    int getRoot() const noexcept                               { return root; }
    bool getHighlightRoot() const noexcept                     { return highlightRoot; }
    int getNamingStyle() const noexcept                        { return namingStyle; }
    bool getUseSharps() const noexcept                         { return useSharps; }
    const juce::String& getFontName() const noexcept           { return fontName; }

    /** The slot (0 at the top, clockwise) of a pitch class, and the pitch class of a slot: the
        same mapping, 7 × n mod 12. */
    static int slotOf (int pitchClassOrSlot) noexcept            { return (7 * pitchClassOrSlot) % 12; }

    /** The edges drawn between the active slots (ascending): none below two, one for two, a
        closed polygon for more. */
    static std::vector<std::pair<int, int>> edgesBetween (const std::vector<int>& activeSlots);

    /** The active slots of the stored pitch classes, ascending; values outside 0..11 ignored. */
    std::vector<int> activeSlots() const;

    void paint (juce::Graphics&) override;

    static constexpr int minimumSize = 60; // px; smaller charts draw nothing

private:
    /** A disc with its ring and name, drawn once into an image and copied while everything it
        is drawn from stays the same: its place, colours, name and the font the name resolves
        to, and the display's scale and the disc's place among its pixels. */
    struct DiscPicture
    {
        juce::Rectangle<float> box;
        juce::uint32 fill = 0, well = 0, ring = 0, text = 0;
        float ringWidth = 0.0f;
        juce::String name;
        juce::Font font;
        juce::uint64 scaleAndPhase = 0;
        juce::Image image;
    };

    /** Where the discs lie for the chart's size and the root's slot (-1 for none). */
    struct Ring
    {
        float width = 0.0f, height = 0.0f;
        float discRadius = 0.0f, rootRadius = 0.0f, ringRadius = 0.0f;
        int rootSlot = -1;
        bool rootLarger = false;

        juce::Point<float> centreOf (int slot) const;
        float radiusOf (int slot) const noexcept   { return rootLarger && slot == rootSlot ? rootRadius : discRadius; }
    };

    static juce::Colour colourOf (int slot);

    /** The polygon's glow, then the polygon. */
    void paintPolygon (juce::Graphics&, const Ring&, const std::vector<std::pair<int, int>>& edges, juce::Colour glowColour);
    void paintDiscGlow (juce::Graphics&, const Ring&, const std::vector<int>& slots, juce::Colour glowColour);
    void paintDiscs (juce::Graphics&, const Ring&, const std::vector<int>& slots);

    /** Draws a disc from its picture, made again when anything it is drawn from changed. */
    void paintDisc (juce::Graphics&, int slot, int variant, const DiscPicture& wanted);
    static void drawDisc (juce::Graphics&, const DiscPicture&);

    std::vector<int> pitchClasses;
    int root = -1;
    bool highlightRoot = false;
    juce::String fontName;
    int namingStyle = 0;
    bool useSharps = false;
    GlowPainter dotGlow { 1 };
    GlowPainter lineGlow { 1 };

    // Per slot: inactive, active and lit discs, at the ordinary and at the root's size.
    std::array<std::array<DiscPicture, 6>, 12> discPictures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircleOfFifthsChart)
};
