/*
 * Cuts an options page's area into card rows from the top down. Each step takes its height off
 * `area`, so beginCard, the rows and endCard have to run in that order for every card.
 */
#include "options/CardBuilder.h"

namespace
{
constexpr int titledCardTop = 30;
constexpr int untitledCardTop = 12;
constexpr int rowInset = 16;
constexpr int cardBottomMargin = 10;
constexpr int cardGap = 16;
} // namespace

CardBuilder::CardBuilder (juce::Rectangle<int> pageArea, std::vector<SettingsCard>& cardList)
    : area (pageArea)
    , cards (cardList)
{
}

void CardBuilder::beginCard (const juce::String& cardTitle)
{
    cardTop = area.getY();
    title = cardTitle;
    dividerYs.clear();
    firstRow = true;
    area.removeFromTop (title.isNotEmpty() ? titledCardTop : untitledCardTop);
}

juce::Rectangle<int> CardBuilder::nextRow (int h)
{
    if (! firstRow)
        dividerYs.push_back (area.getY());

    return continueRow (h);
}

juce::Rectangle<int> CardBuilder::continueRow (int h)
{
    firstRow = false;
    const auto taken = juce::jmax (0, juce::jmin (h, area.getHeight()));
    // Below 33 px there is no room for both insets and a pixel of content, so the width becomes 0
    // instead of negative.
    const auto width = area.getWidth() >= 2 * rowInset + 1 ? area.getWidth() - 2 * rowInset : 0;
    const juce::Rectangle<int> row (area.getX() + rowInset, area.getY(), width, taken);
    area.removeFromTop (taken);
    return row;
}

void CardBuilder::endCard()
{
    // The margin counts towards the card's height, the gap does not: a title and one 40 px row
    // give 30 + 40 + 10 = 80, and the next card starts at 96.
    area.removeFromTop (cardBottomMargin);
    cards.push_back ({ { area.getX(), cardTop, area.getWidth(), area.getY() - cardTop }, title, dividerYs });
    area.removeFromTop (cardGap);
}
