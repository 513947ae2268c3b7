#include "options/OptionsPanel.h"

#include "platform/DesktopFiles.h"
#include "ui/EmbeddedFonts.h"

namespace
{
constexpr auto supportText = "Something not working? Tell us from here - the report includes the app version and a "
                             "recent log so we can reproduce it.";

// What this build ships: no sampled e-pianos and no sfizz, so their credit lines are left out.
constexpr auto creditsText = "Fonts: IBM Plex + Bravura & Petaluma (SIL Open Font License 1.1)\n"
                             "Also includes JUCE and others";
} // namespace

void OptionsPanel::buildSupportPage()
{
    for (auto* label : { &supportTextLabel, &creditsLabel })
    {
        label->setFont (uiFont (12.0f, 400));
        label->setJustificationType (juce::Justification::topLeft);
        label->setBorderSize ({});
        // Wrapped onto a second line at narrow widths rather than squeezed.
        label->setMinimumHorizontalScale (1.0f);
        addChildComponent (label);
    }

    supportTextLabel.setText (supportText, juce::dontSendNotification);
    creditsLabel.setText (creditsText, juce::dontSendNotification);

    reportBugButton.setStyle (IconTextButton::outlined);
    thirdPartyNoticesButton.setStyle (IconTextButton::outlined);
    reportBugButton.onClick = [this] { callIfSet (onReportBug); };
    thirdPartyNoticesButton.onClick = [this] { openThirdPartyNotices(); };
    addChildComponent (reportBugButton);
    addChildComponent (thirdPartyNoticesButton);
}

void OptionsPanel::layoutSupportPage (CardBuilder& builder)
{
    const auto width = builder.area.getWidth();
    const auto rowWidth = width - 32;

    // Each row takes at most what is left of the page area.
    const auto row = [&builder] (bool divided, int height)
    {
        height = juce::jmax (0, juce::jmin (height, builder.area.getHeight()));
        return divided ? builder.nextRow (height) : builder.continueRow (height);
    };

    builder.area.removeFromTop (juce::jmin (8, builder.area.getHeight()));
    builder.beginCard ("Support");
    placeComponent (supportTextLabel, row (false, 40).withWidth (rowWidth));
    placeComponent (reportBugButton, row (true, 38).withSize (juce::jmin (width, 160), 34));
    builder.endCard();

    builder.area.removeFromTop (juce::jmin (8, builder.area.getHeight()));
    builder.beginCard ("Acknowledgments");
    placeComponent (creditsLabel, row (false, 96).withWidth (rowWidth));

    if (findThirdPartyNotices (noticesModuleFolder) != juce::File())
        placeComponent (thirdPartyNoticesButton, row (true, 38).withSize (juce::jmin (width, 190), 34));

    builder.endCard();
}

void OptionsPanel::openThirdPartyNotices()
{
    // Looked up again: the file may have gone since the page was laid out.
    if (const auto notices = findThirdPartyNotices (noticesModuleFolder); notices.existsAsFile())
        handFileToDesktop (DesktopFileAction::open, notices);
}
