#include "options/OptionsPanel.h"

namespace
{
constexpr auto transparentTitle = "Transparent background";
constexpr auto transparentText = "Renders the canvas with a real alpha channel, so a window capture composites over "
                                 "your footage with no green screen. A checkerboard shows what will be transparent.";
constexpr auto focusModeNote = "The toolbar and status bar are still captured -- use focus mode for a clean take.";
constexpr int focusModeSlotWidth = 110;
} // namespace

void OptionsPanel::buildInterfacePage()
{
    addChildComponent (transparentBackgroundSwitch);
    addChildComponent (focusModeButton);

    // The focus-mode row shows only while the switch is on: lay out before the editor hears of it.
    transparentBackgroundSwitch.onChange = [this] (bool on)
    {
        refresh();
        callIfSet (onTransparentBackgroundChanged, on);
    };

    focusModeButton.setStyle (IconTextButton::field);
    focusModeButton.setIcon (IconTextButton::target);
    focusModeButton.onClick = [this] { callIfSet (onEnterFocusMode); };
}

void OptionsPanel::layoutInterfacePage (CardBuilder& builder)
{
    if (transparentAvailable)
    {
        builder.beginCard ("Capture");
        takeToggleRow (builder, transparentTitle, transparentText, transparentBackgroundSwitch);

        if (transparentBackgroundSwitch.isOn())
            placeComponent (focusModeButton, addRowText (builder, focusModeNote, focusModeSlotWidth));

        builder.endCard();
    }
}

void OptionsPanel::setTransparentBackground (bool on, bool available)
{
    const auto availabilityChanged = available != transparentAvailable;
    const auto rowsChanged = availabilityChanged || on != transparentBackgroundSwitch.isOn();

    transparentAvailable = available;
    transparentBackgroundSwitch.setOn (on, false);

    // The focus-mode row follows the switch, so a changed state relays the page out as well.
    if (rowsChanged && currentPage == OptionsPageId::interface)
        refresh();

    // The video page's alpha note depends on whether the window can be, and is, transparent.
    updateRecordingEstimate();
}
