#pragma once

#include <JuceHeader.h>

/** Height of the footer strip of a panel h pixels high. */
int optionsFooterHeight (int panelHeight);

/** The sidebar of a panel: its left 208 px above the footer. */
juce::Rectangle<int> optionsSidebarArea (int panelWidth, int panelHeight);

/** Where the footer's buttons go in a panel of the given size. */
struct FooterLayout
{
    juce::Rectangle<int> checkForUpdates;   // empty when the update button is hidden
    juce::Rectangle<int> revealLog;
    juce::Rectangle<int> reportBug;         // empty when there is no room for it
    juce::Rectangle<int> cancel;
    juce::Rectangle<int> done;
    bool reportBugShown = false;
};

/** The footer row: "Done" and "Cancel" at the right; the update button and "Reveal log" from the
    left, shrinking in proportion when the room between runs out; "Report a bug..." only when it
    fits whole. */
FooterLayout layoutFooter (int panelWidth, int panelHeight, bool updateButtonShown);

/** What "Reveal log" shows: the log file when it exists; else the folder its path names; with no
    log at all, the default log folder when it exists. An empty File means nothing to show. */
juce::File logRevealTarget (const juce::File& logFile, const juce::File& defaultLogFolder);
