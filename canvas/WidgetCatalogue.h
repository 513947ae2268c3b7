#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One widget type: its type id (also the "type" attribute of layouts), the name the user sees,
    the size in grid cells a widget added from the palette gets, and the smallest size its frame
    accepts. */
struct WidgetCatalogueEntry
{
    juce::String typeId;
    juce::String displayName;
    int defaultWidth = 1, defaultHeight = 1;
    int minWidth = 1, minHeight = 1;
};

/** The 19 widget types in their fixed order (nothing sorts it). Built on first use, safe against
    a concurrent first use, never changed afterwards. */
const std::vector<WidgetCatalogueEntry>& widgetCatalogue();

/** The entry whose type id equals typeId exactly (case and blanks count), or null. The pointer
    stays valid for the life of the process. */
const WidgetCatalogueEntry* findWidgetCatalogueEntry (const juce::String& typeId);
