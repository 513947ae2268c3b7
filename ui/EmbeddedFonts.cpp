/*
 * Loads the typefaces built into the program and hands out fonts for interface, widget and music
 * text. loadEmbeddedFonts fills the numbered slots of one shared EmbeddedFonts object with a
 * typeface and a measured height per em; the font functions read those slots and fall back to a
 * lighter weight or a system family where one is empty. Two overrides, one for the interface and
 * one for widgets, replace the embedded text faces while they are not empty. Music fonts ignore
 * them.
 */
#include "ui/EmbeddedFonts.h"

#include "EmbeddedFontData.h"

#include <atomic>
#include <memory>
#include <optional>

namespace
{
    const juce::String fallbackFamily ("Avenir Next");
    const juce::String plexSansName ("IBM Plex Sans");
    const juce::String plexMonoName ("IBM Plex Mono");

    struct FontData
    {
        const char* data;
        int size;
    };

    // load indexes this table by slot number, so its order must match the slot constants of
    // EmbeddedFonts.
    const FontData slotData[EmbeddedFonts::numSlots] {
        { EmbeddedFontData::IBMPlexSansRegular_woff,  EmbeddedFontData::IBMPlexSansRegular_woffSize },
        { EmbeddedFontData::IBMPlexSansMedium_woff,   EmbeddedFontData::IBMPlexSansMedium_woffSize },
        { EmbeddedFontData::IBMPlexSansSemiBold_woff, EmbeddedFontData::IBMPlexSansSemiBold_woffSize },
        { EmbeddedFontData::IBMPlexSansBold_woff,     EmbeddedFontData::IBMPlexSansBold_woffSize },
        { EmbeddedFontData::IBMPlexMonoRegular_woff,  EmbeddedFontData::IBMPlexMonoRegular_woffSize },
        { EmbeddedFontData::IBMPlexMonoMedium_woff,   EmbeddedFontData::IBMPlexMonoMedium_woffSize },
        { EmbeddedFontData::IBMPlexMonoSemiBold_woff, EmbeddedFontData::IBMPlexMonoSemiBold_woffSize },
        { EmbeddedFontData::bravura_otf,              EmbeddedFontData::bravura_otfSize },
        { EmbeddedFontData::petaluma_otf,             EmbeddedFontData::petaluma_otfSize }
    };

    using SharedName = std::shared_ptr<const juce::String>;

    // Holds a family name that one thread may replace while another reads it. The string itself is
    // never changed; write swaps in a new one, so a reader gets the old name or the new one whole.
    struct FontOverride
    {
        // Starts with an empty string rather than null, so read can dereference without a check.
        std::atomic<SharedName> name { std::make_shared<const juce::String>() };

        juce::String read() const              { return *name.load(); }
        void write (const juce::String& text)  { name.exchange (std::make_shared<const juce::String> (text)); }
    };

    FontOverride& uiOverride()
    {
        // Built on first use, so it is ready even when called while other statics are being
        // initialised.
        static FontOverride value;
        return value;
    }

    FontOverride& widgetOverride()
    {
        static FontOverride value;
        return value;
    }

    // The first slot in the given order that holds a typeface. Null when none does, which
    // fontFromTypeface turns into the fallback family.
    juce::Typeface::Ptr firstLoaded (std::initializer_list<int> slots)
    {
        const auto& fonts = EmbeddedFonts::get();

        for (auto slot : slots)
            if (fonts.typefaces[(size_t) slot] != nullptr)
                return fonts.typefaces[(size_t) slot];

        return {};
    }

    juce::String loadedName (int slot)
    {
        const auto& typeface = EmbeddedFonts::get().typefaces[(size_t) slot];
        return typeface != nullptr ? typeface->getName() : juce::String();
    }
}

//==============================================================================
EmbeddedFonts* EmbeddedFonts::instance = nullptr;

EmbeddedFonts& EmbeddedFonts::get()
{
    static juce::SpinLock creationLock;
    // Covers both the test and the creation, so two threads arriving together cannot build two
    // objects.
    const juce::SpinLock::ScopedLockType lock (creationLock);

    if (instance == nullptr)
        instance = new EmbeddedFonts();

    return *instance;
}

EmbeddedFonts::~EmbeddedFonts()
{
    // Cleared so that a later get() builds a new object instead of returning a dangling pointer.
    instance = nullptr;
}

void EmbeddedFonts::load()
{
    if (loaded)
        return;

    // Set before the loop, so a font that fails to load is not tried again on the next call.
    loaded = true;

    for (int slot = 0; slot < numSlots; ++slot)
    {
        typefaces[(size_t) slot] = typefaceFromData (slotData[slot].data, (size_t) slotData[slot].size);
        // 0 where the height cannot be measured; musicFont allows for that.
        heightPerEm[(size_t) slot] = fontHeightPerEm (slotData[slot].data, (size_t) slotData[slot].size);
    }
}

// Picks the heaviest face not above the weight, then lighter ones while slots are empty: 650 tries
// semibold, medium, regular. It never goes up to a heavier face.
juce::Typeface::Ptr EmbeddedFonts::sansForWeight (int weight) const
{
    if (weight >= 700)  return firstLoaded ({ sansBold, sansSemiBold, sansMedium, sansRegular });
    if (weight >= 600)  return firstLoaded ({ sansSemiBold, sansMedium, sansRegular });
    if (weight >= 500)  return firstLoaded ({ sansMedium, sansRegular });
    return firstLoaded ({ sansRegular });
}

// There is no bold mono slot, so 700 gives semibold.
juce::Typeface::Ptr EmbeddedFonts::monoForWeight (int weight) const
{
    if (weight >= 600)  return firstLoaded ({ monoSemiBold, monoMedium, monoRegular });
    if (weight >= 500)  return firstLoaded ({ monoMedium, monoRegular });
    return firstLoaded ({ monoRegular });
}

void loadEmbeddedFonts()
{
    EmbeddedFonts::get().load();
}

// Null for missing or unreadable data, so an empty slot is the one sign of failure that the
// callers need to test.
juce::Typeface::Ptr typefaceFromData (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes == 0)
        return {};

    auto typeface = juce::Typeface::createSystemTypefaceFor (data, sizeInBytes);

    // FreeType hands back a typeface without a family when it cannot read the file.
    if (typeface == nullptr || typeface->getName().isEmpty())
        return {};

    return typeface;
}

namespace
{
    /** Big-endian reads of an sfnt; every read outside the data gives nothing. */
    struct SfntReader
    {
        const juce::uint8* bytes;
        size_t size;

        std::optional<juce::uint32> u32 (size_t at) const
        {
            // Written as a subtraction because at + 4 could wrap round for a very large offset.
            if (at > size || size - at < 4)
                return {};

            return (juce::uint32) bytes[at] << 24 | (juce::uint32) bytes[at + 1] << 16
                 | (juce::uint32) bytes[at + 2] << 8 | (juce::uint32) bytes[at + 3];
        }

        std::optional<int> u16 (size_t at) const
        {
            if (at > size || size - at < 2)
                return {};

            return (int) bytes[at] << 8 | (int) bytes[at + 1];
        }

        std::optional<int> s16 (size_t at) const
        {
            const auto value = u16 (at);
            // Two's complement by hand: 0xFF38 is 65336, which becomes -200.
            return value.has_value() ? std::optional<int> (*value >= 0x8000 ? *value - 0x10000 : *value) : std::nullopt;
        }

        /** The offset of a table, when its record lies inside the data and the table has at least
            the given length. */
        std::optional<size_t> table (const char* tag, size_t minimumLength) const
        {
            // The table count is at byte 4 and the 16-byte records start at byte 12, each with
            // tag, checksum, offset and length. The third record is therefore at 12 + 32 = 44.
            const auto count = u16 (4);

            if (! count.has_value())
                return {};

            // The inner cast to an unsigned byte keeps a negative char from spreading its sign
            // into the higher bytes.
            const auto wanted = (juce::uint32) (juce::uint8) tag[0] << 24 | (juce::uint32) (juce::uint8) tag[1] << 16
                              | (juce::uint32) (juce::uint8) tag[2] << 8 | (juce::uint32) (juce::uint8) tag[3];

            for (int i = 0; i < *count; ++i)
            {
                const auto record = 12 + 16 * (size_t) i;
                const auto name = u32 (record);
                const auto offset = u32 (record + 8);
                const auto length = u32 (record + 12);

                // A record past the end of the data ends the search, since later ones lie further
                // out still.
                if (! name.has_value() || ! offset.has_value() || ! length.has_value())
                    return {};

                // Only the minimum length is checked against the data, so callers may read no
                // further into the table than the length they asked for.
                if (*name == wanted && *length >= minimumLength && *offset <= size && size - *offset >= minimumLength)
                    return (size_t) *offset;
            }

            return {};
        }
    };
}

// The font's ascent plus descent as a multiple of its em, or 0 when it cannot be read. With 1000
// units per em, ascender 1025 and descender -275 it gives 1300 / 1000 = 1.3. Only a bare sfnt is
// understood; WOFF data has another signature and gives 0.
float fontHeightPerEm (const void* data, size_t sizeInBytes)
{
    if (data == nullptr)
        return 0.0f;

    const SfntReader font { static_cast<const juce::uint8*> (data), sizeInBytes };
    const auto version = font.u32 (0);

    // TrueType outlines, CFF outlines ("OTTO") or Apple's "true".
    if (! version.has_value() || (*version != 0x00010000u && *version != 0x4F54544Fu && *version != 0x74727565u))
        return 0.0f;

    const auto head = font.table ("head", 54);
    const auto unitsPerEm = head.has_value() ? font.u16 (*head + 18) : std::nullopt;

    // Also keeps the division at the end from dividing by zero.
    if (! unitsPerEm.has_value() || *unitsPerEm <= 0)
        return 0.0f;

    int ascender = 0, descender = 0;

    if (const auto hhea = font.table ("hhea", 8))
    {
        ascender = font.s16 (*hhea + 4).value_or (0);
        descender = font.s16 (*hhea + 6).value_or (0);
    }

    // The OS/2 table is consulted only when hhea is absent or holds two zeros: first its
    // typographic values, then its Windows ones.
    if (ascender == 0 && descender == 0)
    {
        if (const auto os2 = font.table ("OS/2", 78))
        {
            ascender = font.s16 (*os2 + 68).value_or (0);
            descender = font.s16 (*os2 + 70).value_or (0);

            if (ascender == 0 && descender == 0)
            {
                ascender = font.u16 (*os2 + 74).value_or (0);
                // The Windows descent is stored as a positive distance below the baseline, so it
                // is negated to match the other two sources.
                descender = -font.u16 (*os2 + 76).value_or (0);
            }
        }
    }

    // The descender is normally negative, so subtracting it adds the part below the baseline.
    const auto span = ascender - descender;
    return span > 0 ? (float) span / (float) *unitsPerEm : 0.0f;
}

//==============================================================================
juce::Font fontFromTypeface (juce::Typeface::Ptr typeface, float height)
{
    if (typeface == nullptr)
        return juce::Font (fallbackFamily, height, juce::Font::plain);

    juce::Font font (typeface);
    font.setHeight (height);
    return font;
}

juce::String sansFamilyName()
{
    const auto name = loadedName (EmbeddedFonts::sansRegular);
    return name.isNotEmpty() ? name : fallbackFamily;
}

juce::String monoFamilyName()
{
    const auto name = loadedName (EmbeddedFonts::monoRegular);
    return name.isNotEmpty() ? name : plexMonoName;
}

// Embedded faces are matched before system ones, by the name they loaded under or by their usual
// name, so they keep all their weights. An empty family means the embedded sans. A system family
// has only two weights here: 500 is plain, 600 is bold.
juce::Font fontForFamily (const juce::String& family, float height, int weight)
{
    auto& fonts = EmbeddedFonts::get();

    if (family.isEmpty() || family == sansFamilyName() || family == plexSansName)
        return fontFromTypeface (fonts.sansForWeight (weight), height);

    const auto monoName = loadedName (EmbeddedFonts::monoRegular);

    if ((monoName.isNotEmpty() && family == monoName) || family == plexMonoName)
        return fontFromTypeface (fonts.monoForWeight (weight), height);

    return juce::Font (family, height, weight >= 600 ? juce::Font::bold : juce::Font::plain);
}

juce::Font uiFont (float height, int weight)
{
    // Read once into a local, so that the test and the use see the same name even if the override
    // changes in between.
    const auto family = getUiFontOverride();
    return family.isNotEmpty() ? fontForFamily (family, height, weight)
                               : fontFromTypeface (EmbeddedFonts::get().sansForWeight (weight), height);
}

juce::Font widgetFont (float height, int weight)
{
    const auto family = getWidgetFontOverride();
    return family.isNotEmpty() ? fontForFamily (family, height, weight)
                               : fontFromTypeface (EmbeddedFonts::get().sansForWeight (weight), height);
}

// A family given by the caller wins over the widget override, which in turn wins over the embedded
// sans.
juce::Font widgetFontFor (const juce::String& family, float height, int weight)
{
    return family.isNotEmpty() ? fontForFamily (family, height, weight) : widgetFont (height, weight);
}

// The override applies to fixed-width text too, so with one set the result is only as evenly
// spaced as the chosen family.
juce::Font uiMonoFont (float height, int weight)
{
    const auto family = getUiFontOverride();
    return family.isNotEmpty() ? fontForFamily (family, height, weight)
                               : fontFromTypeface (EmbeddedFonts::get().monoForWeight (weight), height);
}

juce::Font widgetMonoFont (float height, int weight)
{
    const auto family = getWidgetFontOverride();
    return family.isNotEmpty() ? fontForFamily (family, height, weight)
                               : fontFromTypeface (EmbeddedFonts::get().monoForWeight (weight), height);
}

juce::Font uiSemiboldFont (float height)
{
    const auto family = getUiFontOverride();

    if (family.isNotEmpty())
        return fontForFamily (family, height, 600);

    return fontFromTypeface (firstLoaded ({ EmbeddedFonts::sansSemiBold, EmbeddedFonts::sansMedium,
                                            EmbeddedFonts::sansRegular }),
                             height);
}

juce::Font musicFont (float size, const juce::String& name)
{
    // Any name but "Petaluma" gives Bravura.
    const auto slot = name == "Petaluma" ? EmbeddedFonts::petaluma : EmbeddedFonts::bravura;
    const auto typeface = EmbeddedFonts::get().typefaces[(size_t) slot];

    if (typeface == nullptr)
        return juce::Font (fallbackFamily, size, juce::Font::plain);

    // Not withPointHeight: on Linux the framework takes the point height to be the ascent, which
    // draws Bravura's glyphs at half their size.
    const auto perEm = EmbeddedFonts::get().heightPerEm[(size_t) slot];
    // size is the em size, while a juce::Font height spans ascent and descent. For a font 2 ems
    // high, size 40 needs height 80. An unmeasured font counts as 1 em.
    return fontFromTypeface (typeface, size * (perEm > 0.0f ? perEm : 1.0f));
}

juce::StringArray musicFontNames()
{
    return { "Bravura", "Petaluma" };
}

juce::StringArray availableFontFamilies()
{
    // The embedded families come first, and a system family of the same name is not listed again.
    juce::StringArray names { sansFamilyName(), monoFamilyName() };

    for (const auto& family : juce::Font::findAllTypefaceNames())
        if (! names.contains (family))
            names.add (family);

    return names;
}

// An empty family removes the override. Fonts already handed out keep their face; only later calls
// see the change.
void setUiFontOverride (const juce::String& family)      { uiOverride().write (family); }
void setWidgetFontOverride (const juce::String& family)  { widgetOverride().write (family); }
juce::String getUiFontOverride()                         { return uiOverride().read(); }
juce::String getWidgetFontOverride()                     { return widgetOverride().read(); }

// The width of the box round the laid-out glyphs, not the sum of their advances. Glyphs without
// width or height are left out.
float exactTextWidth (const juce::Font& font, const juce::String& text)
{
    if (text.isEmpty())
        return 0.0f;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);

    juce::Rectangle<float> box;

    for (const auto& glyph : glyphs)
    {
        const auto bounds = glyph.getBounds();

        if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
            box = box.isEmpty() ? bounds : box.getUnion (bounds);
    }

    return box.getWidth();
}

// Rounded to the nearest whole number, not up: 12.4 gives 12, so a caller that must not cut text
// off needs some room to spare.
int textWidth (const juce::Font& font, const juce::String& text)
{
    return juce::roundToInt (exactTextWidth (font, text));
}
