/*
 * Checks the update dialog for each kind of notice: its texts, which buttons it shows, where
 * clicks lead and how it looks in both themes. A helper builds a sample notice of a kind, show
 * puts it on the card, and the tests read the dialog back through its getters or a snapshot.
 * Button clicks are delivered through the message loop, so a test has to run that loop before it
 * checks their effect.
 */
#include "ui/UpdateDialog.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/TonefoldLookAndFeel.h"

#include "support/Gallery.h"

#include <gtest/gtest.h>

using tonefold::test::saveGalleryPng;

namespace
{
UpdateNotice noticeOf (UpdateNotice::Kind kind)
{
    // Both versions are set for every kind, the other fields only for the kind that uses them. The
    // download callback stays empty, so a test that needs an enabled Download button has to set
    // one.
    UpdateNotice notice;
    notice.kind = kind;
    notice.version = "0.2.0";
    notice.currentVersion = "0.1.7";

    if (kind == UpdateNotice::Kind::updateFound)
        notice.releaseNotesUrl = "https://updates.example.org/notes/0.2.0.html";

    if (kind == UpdateNotice::Kind::checkFailed)
        notice.detail = "The update feed could not be read: the server answered with status 404.";

    if (kind == UpdateNotice::Kind::downloadFailed)
        notice.detail = "The downloaded file's signature does not match; it was deleted.";

    if (kind == UpdateNotice::Kind::downloaded)
        notice.file = juce::File ("/home/user/Downloads/tonefold-0.2.0-linux-x86_64.tar.gz");

    return notice;
}
} // namespace

TEST (UpdateDialogTest, EachNoticeHasItsTextAndButtons)
{
    struct Case
    {
        // Messages are compared only by their start, as some go on with further detail. The last
        // field covers two buttons, because the secondary and the release notes button appear
        // together, for a found update only.
        UpdateNotice::Kind kind;
        const char* title;
        const char* messageStart;
        const char* primary;
        bool notNowAndNotes;
    };

    const Case cases[] {
        { UpdateNotice::Kind::updateFound, "Update available", "Tonefold 0.2.0 is available. You have 0.1.7.", "Download", true },
        { UpdateNotice::Kind::noUpdate, "Tonefold is up to date", "You have the newest version, 0.1.7.", "OK", false },
        { UpdateNotice::Kind::checkFailed, "Update check failed", "The update feed could not be read", "OK", false },
        { UpdateNotice::Kind::downloading, "Downloading update", "Fetching Tonefold 0.2.0", "Hide", false },
        { UpdateNotice::Kind::downloaded, "Update downloaded", "The signed file tonefold-0.2.0-linux-x86_64.tar.gz is in /home/user/Downloads.", "OK", false },
        { UpdateNotice::Kind::downloadFailed, "Download failed", "The downloaded file's signature does not match", "OK", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        UpdateDialog dialog;
        // The card is placed within the dialog's bounds, so the dialog needs a size before the
        // last check means anything.
        dialog.setSize (800, 600);
        dialog.show (noticeOf (c.kind));

        EXPECT_TRUE (dialog.isVisible());
        EXPECT_EQ (dialog.getTitleText(), c.title);
        // For a finished download the message names the file and its folder separately, both taken
        // from the one path in the notice.
        EXPECT_TRUE (dialog.getMessageText().startsWith (c.messageStart)) << dialog.getMessageText();
        EXPECT_EQ (dialog.getPrimaryButton().getButtonText(), c.primary);
        EXPECT_EQ (dialog.getSecondaryButton().isVisible(), c.notNowAndNotes);
        EXPECT_EQ (dialog.getNotesButton().isVisible(), c.notNowAndNotes);
        EXPECT_TRUE (dialog.getLocalBounds().contains (dialog.getCardBounds()));
    }
}

TEST (UpdateDialogTest, DownloadAndReleaseNotesGoToTheirCallbacksAndTheOtherButtonsClose)
{
    UpdateDialog dialog;
    dialog.setSize (800, 600);

    int downloads = 0;
    juce::StringArray opened;
    auto found = noticeOf (UpdateNotice::Kind::updateFound);
    found.download = [&] { ++downloads; };
    dialog.onOpenReleaseNotes = [&] (const juce::String& url) { opened.add (url); };

    dialog.show (found);
    // triggerClick only posts the click, so neither callback has run until the dispatch loop below
    // does.
    dialog.getNotesButton().triggerClick();
    dialog.getPrimaryButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (opened, juce::StringArray ("https://updates.example.org/notes/0.2.0.html"));
    // The notes click must not start a download, so the count is exactly 1.
    EXPECT_EQ (downloads, 1);
    // The download's progress replaces the card's content; it stays up until then.
    EXPECT_TRUE (dialog.isVisible());

    // The same dialog is used throughout, so each later step starts from the state the one before
    // has left.
    dialog.getSecondaryButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (dialog.isVisible());

    // A found update without a way to download it offers no "Download".
    found.download = nullptr;
    // The changed notice has to be shown again to take effect. The button is disabled, not hidden.
    dialog.show (found);
    EXPECT_FALSE (dialog.getPrimaryButton().isEnabled());

    dialog.show (noticeOf (UpdateNotice::Kind::noUpdate));
    // For this kind the primary button is OK and closes the card, whereas for a found update it
    // left the card open.
    dialog.getPrimaryButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (dialog.isVisible());
}

TEST (UpdateDialogTest, Gallery)
{
    loadEmbeddedFonts();
    TonefoldLookAndFeel laf;

    for (const auto theme : { 0, 1 })
    {
        applyThemeSolid (theme, juce::Colour (0xFFFF5B5Bu));
        // The look-and-feel takes its colours from the theme, so it is refreshed after each theme
        // change and before anything is drawn.
        laf.refreshColours();
        juce::LookAndFeel::setDefaultLookAndFeel (&laf);

        for (const auto kind : { UpdateNotice::Kind::updateFound, UpdateNotice::Kind::noUpdate, UpdateNotice::Kind::checkFailed,
                                 UpdateNotice::Kind::downloading, UpdateNotice::Kind::downloaded, UpdateNotice::Kind::downloadFailed })
        {
            UpdateDialog dialog;
            dialog.setSize (820, 640);
            auto notice = noticeOf (kind);
            // An empty function is still a callback, so the Download button is drawn enabled.
            notice.download = [] {};
            dialog.show (notice);

            const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f);
            // The titles differ between kinds, so each picture gets its own file: "Update
            // available" in theme 0 becomes update-dialog-update-available-dark.png.
            const auto name = dialog.getTitleText().toLowerCase().replaceCharacter (' ', '-');
            saveGalleryPng (image, "update-dialog-" + name + (theme == 0 ? "-dark" : "-light") + ".png");

            // The card is drawn on the dimmed backdrop.
            EXPECT_NE (image.getPixelAt (dialog.getCardBounds().getCentreX(), dialog.getCardBounds().getY() + 4),
                       image.getPixelAt (4, 4));
        }

        // The default must not point to laf once this test ends and laf is destroyed. The dialogs
        // that used it are gone by now.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // The loop ends on the light theme, which would otherwise stay set for later tests in the
    // process.
    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
}
