#pragma once

#include <JuceHeader.h>

#include <array>

/** The nine typefaces the program carries, loaded once from the data compiled into it. It lives
    until the framework shuts down (the end of the process, or the unload of the last plug-in
    instance), after which nothing draws any more. */
class EmbeddedFonts final : private juce::DeletedAtShutdown
{
public:
    enum Slot
    {
        sansRegular, sansMedium, sansSemiBold, sansBold,
        monoRegular, monoMedium, monoSemiBold,
        bravura, petaluma,
        numSlots
    };

    static EmbeddedFonts& get();

    /** Makes the nine typefaces on the first call; later calls (and a failed load) do nothing. */
    void load();

    /** The sans for a weight (400, 500, 600, 700), falling back to the next lighter loaded face;
        empty when none is loaded. */
    juce::Typeface::Ptr sansForWeight (int weight) const;

    /** As sansForWeight for the mono faces; there is no bold mono. */
    juce::Typeface::Ptr monoForWeight (int weight) const;

    /** One typeface per slot; an empty pointer when its data could not be read or nothing is
        loaded yet. */
    std::array<juce::Typeface::Ptr, numSlots> typefaces;

    /** Per slot, the font height that gives an em of one pixel (0 when the data does not say): the
        framework sizes a font by its ascent plus descent, notation is drawn to the em. */
    std::array<float, numSlots> heightPerEm {};
    bool loaded = false;

private:
    EmbeddedFonts() = default;
    ~EmbeddedFonts() override;

    static EmbeddedFonts* instance;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedFonts)
};

void loadEmbeddedFonts();

juce::Typeface::Ptr typefaceFromData (const void* data, size_t sizeInBytes);

/** For the data of an OpenType or TrueType font: (ascender - descender) / units per em, as
    FreeType reads them (the hhea values, else OS/2's typographic ones, else its Windows ones);
    0 for data that is not such a font, WOFF included. */
float fontHeightPerEm (const void* data, size_t sizeInBytes);

/** A font of the typeface at the height, or "Avenir Next" at the height without one. */
juce::Font fontFromTypeface (juce::Typeface::Ptr typeface, float height);

/** The embedded sans or mono for their family names (or an empty name), any other family from
    the system, bold from weight 600. Names compare exactly. */
juce::Font fontForFamily (const juce::String& family, float height, int weight);

juce::Font uiFont (float height, int weight);
juce::Font widgetFont (float height, int weight);

/** The family as fontForFamily makes it when one is named, else widgetFont: for the parts of a
    widget that carry the widget's own font choice. */
juce::Font widgetFontFor (const juce::String& family, float height, int weight);

juce::Font uiMonoFont (float height, int weight);
juce::Font widgetMonoFont (float height, int weight);
juce::Font uiSemiboldFont (float height);

/** Petaluma when the name is exactly "Petaluma", else Bravura; size is the em size in pixels, as
    notation glyphs expect (a staff space is a quarter of it). */
juce::Font musicFont (float size, const juce::String& name);
juce::StringArray musicFontNames();

/** The embedded sans and mono family names, then every installed family not already listed. */
juce::StringArray availableFontFamilies();

juce::String sansFamilyName();
juce::String monoFamilyName();

/** The user's chosen interface and widget font families ("" = the embedded sans). The setters
    swap the whole text atomically, so a reader sees either the old or the new name. */
void setUiFontOverride (const juce::String& family);
void setWidgetFontOverride (const juce::String& family);
juce::String getUiFontOverride();
juce::String getWidgetFontOverride();

/** Width of the text on one line in the font: the union of its glyph boxes, rounded. */
int textWidth (const juce::Font& font, const juce::String& text);

/** The same width unrounded, for layouts that round only their final result. */
float exactTextWidth (const juce::Font& font, const juce::String& text);
