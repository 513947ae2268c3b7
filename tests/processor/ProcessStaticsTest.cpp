/*
 * Pins the keyboard size presets and the saved colour help texts to literal expected values.
 */
#include "processor/ProcessStatics.h"

#include <gtest/gtest.h>

TEST (ProcessStaticsTest, KeyboardPresetsSpanTheirKeyRanges)
{
    struct Case { int keys; int lowest; int highest; };
    const Case cases[] = { { 25, 48, 72 }, { 37, 48, 84 }, { 49, 36, 84 }, { 61, 36, 96 }, { 76, 28, 103 }, { 88, 21, 108 } };

    // Fatal on a mismatch, because the loop indexes cases with the size of the presets.
    ASSERT_EQ (keyboardSizePresets.size(), std::size (cases));
    for (size_t i = 0; i < keyboardSizePresets.size(); ++i)
    {
        SCOPED_TRACE (cases[i].keys);
        EXPECT_EQ (keyboardSizePresets[i].numKeys, cases[i].keys);
        EXPECT_EQ (keyboardSizePresets[i].lowestNote, cases[i].lowest);
        // The first key counts too: 25 keys from note 48 end at 48 + 25 - 1 = 72.
        EXPECT_EQ (keyboardSizePresets[i].lowestNote + keyboardSizePresets[i].numKeys - 1, cases[i].highest);
    }
}

TEST (ProcessStaticsTest, HelpTextsUseTheMiddleDot)
{
    EXPECT_TRUE (savedColoursHelpText.startsWith ("+ picks a custom colour and saves it "));
    EXPECT_TRUE (savedColoursHelpText.containsChar (0xb7));
    EXPECT_TRUE (savedGradientsHelpText.endsWith ("right-click one of yours to edit or delete it"));
}
