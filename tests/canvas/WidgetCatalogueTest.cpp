/*
 * Pins the widget catalogue as a fixed table: its order, names, default and minimum sizes, and the
 * lookup by type id. The lookup must return a pointer into the very table that the accessor
 * returns, so both are compared by address as well as by value.
 */
#include "canvas/WidgetCatalogue.h"

#include <gtest/gtest.h>

TEST (WidgetCatalogueTest, NineteenTypesInTheirOrderWithTheirSizes)
{
    struct Row
    {
        const char* typeId;
        const char* displayName;
        int w, h, minW, minH;
    };

    // Rows are compared by position, so a new or moved catalogue entry needs the same change here.
    const Row expected[] {
        { "keyboard", "Keyboard", 12, 1, 4, 1 },
        { "pianoRoll", "Piano Roll", 12, 3, 4, 1 },
        { "chordName", "Chord Name", 4, 2, 2, 1 },
        { "circleOfFifths", "Circle of Fifths", 4, 4, 2, 2 },
        { "notePills", "Now Playing", 6, 1, 2, 1 },
        { "chromaticStrip", "Chromatic Strip", 4, 1, 2, 1 },
        { "keyBadge", "Key Badge", 2, 1, 1, 1 },
        { "musicStaff", "Staff", 6, 4, 2, 1 },
        { "padGrid", "Pad Grid", 4, 4, 2, 2 },
        { "metronome", "Metronome", 5, 1, 1, 1 },
        { "beatBar", "Beat Bar", 5, 1, 1, 1 },
        { "spectrum", "Spectrum", 6, 3, 3, 2 },
        { "spectrogram", "Spectrogram", 8, 4, 4, 2 },
        { "oscilloscope", "Oscilloscope", 6, 3, 3, 2 },
        { "waveform", "Waveform", 8, 2, 4, 1 },
        { "vuMeter", "VU Meter", 2, 4, 1, 2 },
        { "loudness", "Loudness", 3, 3, 2, 2 },
        { "stereometer", "Stereometer", 4, 4, 2, 2 },
        { "camera", "Camera", 4, 3, 2, 2 },
    };

    const auto& catalogue = widgetCatalogue();
    // This has to stop the test on a mismatch, because the loop below uses one index for both
    // tables.
    ASSERT_EQ (catalogue.size(), std::size (expected));

    for (size_t i = 0; i < catalogue.size(); ++i)
    {
        SCOPED_TRACE (expected[i].typeId);
        const auto& e = catalogue[i];
        EXPECT_EQ (e.typeId, expected[i].typeId);
        EXPECT_EQ (e.displayName, expected[i].displayName);
        EXPECT_EQ (e.defaultWidth, expected[i].w);
        EXPECT_EQ (e.defaultHeight, expected[i].h);
        EXPECT_EQ (e.minWidth, expected[i].minW);
        EXPECT_EQ (e.minHeight, expected[i].minH);
        EXPECT_EQ (findWidgetCatalogueEntry (expected[i].typeId), &e);

        // Only the vertical meter is taller than wide by default.
        EXPECT_EQ (e.defaultHeight > e.defaultWidth, e.typeId == "vuMeter");
    }

    // Repeated calls give the same object, so pointers to its entries can be compared across
    // calls.
    EXPECT_EQ (&widgetCatalogue(), &catalogue);
}

TEST (WidgetCatalogueTest, LookUpIsExact)
{
    // Near misses: wrong case, stray spaces, an empty id and a display name in lower case. None is
    // trimmed or folded into a match.
    for (const auto* noType : { "Keyboard", "keyboard ", " keyboard", "", "KEYBOARD", "piano roll", "unknown" })
        EXPECT_EQ (findWidgetCatalogueEntry (noType), nullptr) << "'" << noType << "'";

    // Stops the test on null, since the next line dereferences the result.
    ASSERT_NE (findWidgetCatalogueEntry ("keyBadge"), nullptr);
    EXPECT_EQ (findWidgetCatalogueEntry ("keyBadge")->minWidth, 1);
    EXPECT_EQ (findWidgetCatalogueEntry ("circleOfFifths")->minHeight, 2);
}
