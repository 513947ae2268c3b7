/*
 * Assembles the options panel and takes it apart again. The constructor builds the page controls
 * as children of the panel, moves them onto the scrolled surface, and then adds the search field
 * and footer buttons that stay fixed around it. The destructor detaches the panel from objects
 * that can outlive it or still call back into it.
 */
#include "options/OptionsPanel.h"

#include "options/SavedColours.h"
#include "ui/EmbeddedFonts.h"

#include <algorithm>

namespace
{
constexpr int scrollBarThickness = 10;
} // namespace

OptionsPanel::OptionsPanel (std::unique_ptr<MidiInputDevices> midiInputs)
    : midiInputDevices (std::move (midiInputs))
{
    // Page controls are built here in member order, each first added to the panel; the block
    // below moves them into the Content.
    accentPresets = defaultAccentPresets();
    buildMidiOutRows();
    buildDetectionPage();
    buildMeterSourceRows();
    buildAudioRecordingPage();
    buildCaptureSyncRow();
    buildDeviceRows();
    buildMetronomePage();
    buildChordDefinitionsPage();
    buildInterfacePage();
    buildVideoPage();
    buildTextNotesPage();
    buildWorkspacePage();
    buildStatusBarPage();
    buildSupportPage();

    // The false keeps ownership with the panel: the surface is a member, and the viewport must not
    // delete it.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    addAndMakeVisible (viewport);

    // Iterates over a copy, because adding a child to the content removes it from the panel's own
    // list during the loop.
    for (auto* child : juce::Array<juce::Component*> (getChildren()))
        if (! isFramePart (child))
            content.addChildComponent (child);

    // A wheel over a page's slider scrolls the page instead of moving the slider.
    for (auto* child : content.getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            slider->setScrollWheelEnabled (false);

    searchBox.setFont (uiFont (12.5f, 400));
    searchBox.setMultiLine (false);
    searchBox.setJustification (juce::Justification::centredLeft);
    searchBox.setIndents (26, 6);
    searchBox.onTextChange = [this] { searchTextChanged(); };
    searchBox.onReturnKey = [this] { searchReturnPressed(); };
    // Passing true sends the change notification, so clearing the field also runs the search
    // again.
    searchBox.onEscapeKey = [this] { searchBox.setText ({}, true); };
    addAndMakeVisible (searchBox);

    doneButton.setStyle (IconTextButton::accentFill);

    for (auto* button : { &checkForUpdatesButton, &revealLogButton, &footerReportBugButton, &cancelButton })
        button->setStyle (IconTextButton::outlined);

    checkForUpdatesButton.onClick = [this] { checkForUpdatesClicked(); };
    revealLogButton.onClick = [this] { revealLogClicked(); };
    footerReportBugButton.onClick = [this]
    {
        // The callback is looked up at the click, so it may be assigned after construction or not
        // at all.
        if (onReportBug != nullptr)
            onReportBug();
    };

    // Both buttons only close: changes have already gone out through the callbacks, so "Cancel"
    // has nothing to take back.
    for (auto* button : { &cancelButton, &doneButton })
        button->onClick = [this]
        {
            if (onClose != nullptr)
                onClose();
        };

    // Added without being shown: this button depends on an updater being present, and the bug
    // report button on the room in the footer.
    addChildComponent (checkForUpdatesButton);
    addAndMakeVisible (revealLogButton);
    addChildComponent (footerReportBugButton);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (doneButton);

    applyThemeColours();
}

OptionsPanel::~OptionsPanel()
{
    // The device manager is not owned and lives on, so it must not keep a pointer to this
    // listener.
    if (deviceManager != nullptr)
        deviceManager->removeChangeListener (this);

    if (auto* selector = colourSelector.getComponent())
    {
        // The listeners go before the call-out is dismissed, so its closing cannot call into a
        // panel being destroyed.
        selector->removeChangeListener (this);
        selector->removeComponentListener (this);

        // The call-out lives inside the Content; it must not stay modal once the panel is gone.
        if (auto* callOut = selector->findParentComponentOfClass<juce::CallOutBox>())
            callOut->dismiss();
    }
}

// Compares by address. A new fixed child added before the constructor's move loop must be listed
// here, or it would end up scrolling with the page.
bool OptionsPanel::isFramePart (const juce::Component* child) const
{
    const juce::Component* const parts[] { &viewport, &searchBox, &checkForUpdatesButton, &revealLogButton,
                                           &footerReportBugButton, &cancelButton, &doneButton };
    return std::find (std::begin (parts), std::end (parts), child) != std::end (parts);
}
