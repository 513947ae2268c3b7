/*
 * Checks how a request for a family, weight and size turns into a font: from an embedded typeface
 * slot, from a name chosen as override, or from a fallback name. The slots and the two overrides
 * are shared by the whole process and read when a font is requested, so changing them takes effect
 * on the next call. The fixture therefore loads the fonts before each test and puts slots and
 * overrides back afterwards. Tests that clear slots or set overrides do so step by step, and each
 * step builds on the one before.
 */
#include "ui/EmbeddedFonts.h"

#include <gtest/gtest.h>

namespace
{
    // Asks the resolved typeface for its name, so it tells which face really draws.
    // Font::getTypefaceName() returns the requested name instead, which is why the tests for
    // system and fallback families use that one and pass even where the family is not installed.
    juce::String familyOf (const juce::Font& font)   { return font.getTypefacePtr()->getName(); }
    juce::String styleOf (const juce::Font& font)    { return font.getTypefacePtr()->getStyle(); }

    /** Loads the fonts and restores the slots and overrides a test changed. */
    class EmbeddedFontsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            loadEmbeddedFonts();
            // The copy has to come after loading, or TearDown could put back empty slots.
            saved = EmbeddedFonts::get().typefaces;
        }

        void TearDown() override
        {
            EmbeddedFonts::get().typefaces = saved;
            // The overrides are cleared, not restored to earlier values, so later tests here start
            // without one.
            setUiFontOverride ({});
            setWidgetFontOverride ({});
        }

        // Makes typefaces look missing. Cleared slots stay empty until TearDown, so several calls
        // in one test add up.
        void clearSlots (std::initializer_list<EmbeddedFonts::Slot> slots)
        {
            for (auto slot : slots)
                EmbeddedFonts::get().typefaces[(size_t) slot] = nullptr;
        }

        // Holds a counted reference to each typeface, so a face survives while its slot is
        // cleared.
        std::array<juce::Typeface::Ptr, EmbeddedFonts::numSlots> saved;
    };

    // Skips the IBM Plex families, so a match on the result cannot come from an embedded text
    // font. Returns an empty string when nothing else is installed, which callers must check
    // before using it as an override.
    juce::String anyInstalledFamily()
    {
        for (const auto& name : juce::Font::findAllTypefaceNames())
            if (! name.startsWith ("IBM Plex"))
                return name;
        return {};
    }
}

TEST_F (EmbeddedFontsTest, AllNineTypefacesLoadFromTheCompiledData)
{
    struct Case { EmbeddedFonts::Slot slot; const char* family; const char* style; };
    const Case cases[] {
        { EmbeddedFonts::sansRegular, "IBM Plex Sans", "Regular" },
        { EmbeddedFonts::sansMedium, "IBM Plex Sans", "Medium" },
        { EmbeddedFonts::sansSemiBold, "IBM Plex Sans", "SemiBold" },
        { EmbeddedFonts::sansBold, "IBM Plex Sans", "Bold" },
        { EmbeddedFonts::monoRegular, "IBM Plex Mono", "Regular" },
        { EmbeddedFonts::monoMedium, "IBM Plex Mono", "Medium" },
        { EmbeddedFonts::monoSemiBold, "IBM Plex Mono", "SemiBold" },
        { EmbeddedFonts::bravura, "Bravura", "Regular" },
        { EmbeddedFonts::petaluma, "Petaluma", "Regular" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.family + juce::String (" ") + c.style);
        const auto& typeface = EmbeddedFonts::get().typefaces[(size_t) c.slot];
        // Stops the test here, as the next lines dereference the pointer.
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), c.family);
        EXPECT_EQ (typeface->getStyle(), c.style);
    }

    EXPECT_EQ (sansFamilyName(), "IBM Plex Sans");
    EXPECT_EQ (monoFamilyName(), "IBM Plex Mono");
}

TEST_F (EmbeddedFontsTest, EveryRoleAndWeightResolvesToTheEmbeddedFamily)
{
    struct Case { int weight; const char* sansStyle; const char* monoStyle; };
    // A weight between two faces takes the lighter one: 450 gives Regular and 650 gives SemiBold.
    // Below 400 there is nothing lighter, so 300 gives Regular. The mono family has no bold slot,
    // so 700 and 900 end at SemiBold.
    const Case cases[] {
        { 300, "Regular", "Regular" },
        { 400, "Regular", "Regular" },
        { 450, "Regular", "Regular" },
        { 500, "Medium", "Medium" },
        { 600, "SemiBold", "SemiBold" },
        { 650, "SemiBold", "SemiBold" },
        { 700, "Bold", "SemiBold" },
        { 900, "Bold", "SemiBold" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.weight);
        // An empty family name means the embedded sans family, so all four calls must agree.
        for (const auto& font : { uiFont (14.0f, c.weight), widgetFont (14.0f, c.weight), fontForFamily ({}, 14.0f, c.weight),
                                  fontForFamily ("IBM Plex Sans", 14.0f, c.weight) })
        {
            EXPECT_EQ (familyOf (font), "IBM Plex Sans");
            EXPECT_EQ (styleOf (font), c.sansStyle);
            EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
        }

        for (const auto& font : { uiMonoFont (11.5f, c.weight), widgetMonoFont (11.5f, c.weight),
                                  fontForFamily ("IBM Plex Mono", 11.5f, c.weight) })
        {
            EXPECT_EQ (familyOf (font), "IBM Plex Mono");
            EXPECT_EQ (styleOf (font), c.monoStyle);
        }
    }

    EXPECT_EQ (styleOf (uiSemiboldFont (12.0f)), "SemiBold");
}

TEST_F (EmbeddedFontsTest, MissingWeightsFallBackToTheNextLighterFace)
{
    // A request for 700 now passes the empty Bold and SemiBold slots and stops at Medium. Mono has
    // lost only SemiBold and reaches Medium too.
    clearSlots ({ EmbeddedFonts::sansBold, EmbeddedFonts::sansSemiBold, EmbeddedFonts::monoSemiBold });
    EXPECT_EQ (styleOf (uiFont (14.0f, 700)), "Medium");
    EXPECT_EQ (styleOf (uiSemiboldFont (14.0f)), "Medium");
    EXPECT_EQ (styleOf (uiMonoFont (14.0f, 700)), "Medium");

    // Together with the slots cleared above, only the Regular faces are left.
    clearSlots ({ EmbeddedFonts::sansMedium, EmbeddedFonts::monoMedium });
    EXPECT_EQ (styleOf (uiFont (14.0f, 700)), "Regular");
    EXPECT_EQ (styleOf (uiMonoFont (14.0f, 500)), "Regular");

    // With no face left in either family, both fall back to the same named font; mono text gets no
    // separate mono fallback. The requested height is kept.
    clearSlots ({ EmbeddedFonts::sansRegular, EmbeddedFonts::monoRegular });
    const auto fallback = uiFont (14.0f, 500);
    EXPECT_EQ (fallback.getTypefaceName(), "Avenir Next");
    EXPECT_FLOAT_EQ (fallback.getHeight(), 14.0f);
    EXPECT_EQ (uiMonoFont (12.0f, 400).getTypefaceName(), "Avenir Next");
    EXPECT_EQ (sansFamilyName(), "Avenir Next");
    // Unlike the sans name, the mono name does not follow its slots, so it still heads the family
    // list in second place.
    EXPECT_EQ (monoFamilyName(), "IBM Plex Mono");

    const auto families = availableFontFamilies();
    ASSERT_GE (families.size(), 2);
    EXPECT_EQ (families[0], "Avenir Next");
    EXPECT_EQ (families[1], "IBM Plex Mono");
}

TEST_F (EmbeddedFontsTest, OverridesSelectTheChosenFamily)
{
    // Naming an embedded family as override still goes through its weight slots, so 600 finds the
    // SemiBold face. Widget fonts have their own override and are unaffected.
    setUiFontOverride ("IBM Plex Mono");
    EXPECT_EQ (familyOf (uiFont (14.0f, 600)), "IBM Plex Mono");
    EXPECT_EQ (styleOf (uiFont (14.0f, 600)), "SemiBold");
    EXPECT_EQ (familyOf (widgetFont (14.0f, 600)), "IBM Plex Sans");

    const auto system = anyInstalledFamily();
    ASSERT_TRUE (system.isNotEmpty());
    setUiFontOverride (system);
    EXPECT_EQ (getUiFontOverride(), system);
    EXPECT_EQ (uiFont (14.0f, 600).getTypefaceName(), system);
    // A system family has no weight slots here, only the bold flag: 600 sets it and 500 does not.
    EXPECT_TRUE (uiFont (14.0f, 600).isBold());
    EXPECT_FALSE (uiFont (14.0f, 500).isBold());

    // A chosen interface font replaces the mono font too.
    EXPECT_EQ (uiMonoFont (11.0f, 400).getTypefaceName(), system);

    setWidgetFontOverride (system);
    EXPECT_EQ (widgetMonoFont (11.0f, 400).getTypefaceName(), system);
    EXPECT_EQ (getWidgetFontOverride(), system);

    // Names compare exactly.
    EXPECT_EQ (fontForFamily ("ibm plex sans", 14.0f, 400).getTypefaceName(), "ibm plex sans");
}

// The order is the family passed in, then the widget override, then the embedded sans family. The
// first calls run without an override, the last two with one.
TEST_F (EmbeddedFontsTest, AWidgetsOwnFamilyWinsOverTheWidgetOverride)
{
    EXPECT_EQ (familyOf (widgetFontFor ({}, 14.0f, 500)), "IBM Plex Sans");
    EXPECT_EQ (styleOf (widgetFontFor ({}, 14.0f, 500)), "Medium");
    EXPECT_EQ (styleOf (widgetFontFor ("IBM Plex Mono", 14.0f, 600)), "SemiBold");
    EXPECT_EQ (familyOf (widgetFontFor ("IBM Plex Mono", 14.0f, 600)), "IBM Plex Mono");

    const auto system = anyInstalledFamily();
    ASSERT_TRUE (system.isNotEmpty());
    setWidgetFontOverride (system);
    EXPECT_EQ (widgetFontFor ({}, 14.0f, 400).getTypefaceName(), system);
    EXPECT_EQ (familyOf (widgetFontFor ("IBM Plex Mono", 14.0f, 400)), "IBM Plex Mono");
}

TEST_F (EmbeddedFontsTest, MusicFontPicksPetalumaOnlyByItsExactName)
{
    EXPECT_EQ (familyOf (musicFont (24.0f, "Petaluma")), "Petaluma");
    // Any name but the exact "Petaluma" gives Bravura, including an empty or misspelt one.
    EXPECT_EQ (familyOf (musicFont (24.0f, "petaluma")), "Bravura");
    EXPECT_EQ (familyOf (musicFont (24.0f, "Bravura")), "Bravura");
    EXPECT_EQ (familyOf (musicFont (24.0f, {})), "Bravura");
    EXPECT_EQ (musicFontNames(), juce::StringArray ({ "Bravura", "Petaluma" }));

    // Once the Bravura slot is empty, the fallback takes the requested size directly as its
    // height.
    clearSlots ({ EmbeddedFonts::bravura });
    EXPECT_EQ (musicFont (20.0f, "Bravura").getTypefaceName(), "Avenir Next");
    EXPECT_FLOAT_EQ (musicFont (20.0f, "Bravura").getHeight(), 20.0f);
}

TEST_F (EmbeddedFontsTest, MusicFontSizesAreEmSizes)
{
    // A staff space is a quarter of the em: at a 12 px staff space (em 48) a whole notehead is
    // about 1.7 staff spaces wide in either font, and a treble clef spans about seven.
    struct Case { const char* name; juce::juce_wchar glyph; float minSpaces, maxSpaces; bool wide; };
    const Case cases[] {
        { "Bravura", 0xE0A2, 1.6f, 1.8f, true },    // whole notehead, 1.688 spaces
        { "Petaluma", 0xE0A2, 1.4f, 2.2f, true },
        { "Bravura", 0xE050, 6.5f, 7.5f, false },   // G clef, 7.02 spaces tall
        { "Petaluma", 0xE050, 6.0f, 8.5f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " " + juce::String::toHexString ((int) c.glyph));
        juce::GlyphArrangement glyphs;
        // The drawn outline is measured, not the advance width, so space around the glyph does not
        // count. The baseline at 0 has no effect on width or height.
        glyphs.addLineOfText (musicFont (48.0f, c.name), juce::String::charToString (c.glyph), 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        const auto box = outline.getBounds();
        // An em of 48 makes a staff space 12 px, so a notehead outline about 20.3 px wide gives
        // 1.688 spaces.
        const auto spaces = (c.wide ? box.getWidth() : box.getHeight()) / 12.0f;
        EXPECT_GE (spaces, c.minSpaces);
        EXPECT_LE (spaces, c.maxSpaces);
    }
}

// JUCE measures font height as ascent plus descent, while music sizes are given in ems, so this
// ratio links the two. For Bravura, an em of 48 corresponds to a height of about 193 (48 x 4.024).
TEST_F (EmbeddedFontsTest, HeightPerEmIsReadFromTheFontsOwnTables)
{
    // Bravura's hhea spans 2012 up and down on a 1000-unit em; Petaluma's 1000 each way.
    const auto& fonts = EmbeddedFonts::get();
    EXPECT_NEAR (fonts.heightPerEm[EmbeddedFonts::bravura], 4.024f, 1.0e-4f);
    EXPECT_NEAR (fonts.heightPerEm[EmbeddedFonts::petaluma], 2.0f, 1.0e-4f);

    // The WOFF faces and anything that is not a font have no such tables to read.
    EXPECT_EQ (fonts.heightPerEm[EmbeddedFonts::sansRegular], 0.0f);
    // The tag looks like an OpenType font, and the two bytes after it read as a count of 127
    // tables. Their 16-byte records would need 2032 bytes, far more than the buffer holds, so the
    // reader must check the size before following them.
    const char junk[] = "OTTO\0\x7f junk that claims many tables";
    EXPECT_EQ (fontHeightPerEm (junk, sizeof (junk)), 0.0f);
    // Three bytes cannot even hold the tag, and a null pointer must give 0 whatever length comes
    // with it.
    EXPECT_EQ (fontHeightPerEm (junk, 3), 0.0f);
    EXPECT_EQ (fontHeightPerEm (nullptr, 100), 0.0f);
}

TEST_F (EmbeddedFontsTest, AvailableFamiliesStartWithTheEmbeddedOnesAndNeverRepeat)
{
    const auto families = availableFontFamilies();
    ASSERT_GE (families.size(), 2);
    EXPECT_EQ (families[0], "IBM Plex Sans");
    EXPECT_EQ (families[1], "IBM Plex Mono");

    for (const auto& name : families)
        EXPECT_EQ (families.indexOf (name), families.strings.indexOf (name)) << name;

    juce::StringArray unique (families);
    // Case counts here, as it does when families are looked up, so names that differ only in case
    // are not duplicates.
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), families.size());
}

TEST_F (EmbeddedFontsTest, TextWidth)
{
    const auto font = uiFont (14.0f, 500);
    EXPECT_EQ (textWidth (font, {}), 0);
    EXPECT_GT (textWidth (font, "Record"), 0);
    // Only order and sign are compared, so the test does not depend on exact glyph metrics.
    EXPECT_GT (textWidth (font, "Record Record"), textWidth (font, "Record"));
}
