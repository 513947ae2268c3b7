#pragma once

#include "options/PageLayoutKit.h"

/** Hands out the rows of an options page's cards from the top of the remaining page area and
    records each card when it is closed. One builder serves one page layout. */
class CardBuilder final
{
public:
    /** Builds over a page area, appending finished cards to the given list. */
    CardBuilder (juce::Rectangle<int> pageArea, std::vector<SettingsCard>& cardList);

    /** Opens a card at the current y: its first row starts 30 px below the top with a title,
        12 px without one. */
    void beginCard (const juce::String& cardTitle);

    /** A row of height h, with a divider above it unless it is the card's first row. Rows are
        inset 16 px on both sides. */
    juce::Rectangle<int> nextRow (int h);

    /** A row of height h without a divider. */
    juce::Rectangle<int> continueRow (int h);

    /** Closes the card (10 px bottom margin), records it, and leaves a 16 px gap to the next. */
    void endCard();

    /** The rest of the page area; its y is where the next element goes. */
    juce::Rectangle<int> area;
    std::vector<SettingsCard>& cards;
    int cardTop = 0;
    juce::String title;
    std::vector<int> dividerYs;
    bool firstRow = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CardBuilder)
};
