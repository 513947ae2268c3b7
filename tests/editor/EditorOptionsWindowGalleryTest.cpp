#include "editor/EditorHarness.h"

#include "canvas/AppSettingsGlobals.h"
#include "editor/SharedLookAndFeel.h"
#include "options/OptionsPages.h"

#include "support/Gallery.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** The editor with the options window open over it, as a user sees the two on screen: the
    window's content centred over the editor with a shadow around it. */
juce::Image optionsOverEditor (TonefoldEditor& editor)
{
    auto& window = *editor.optionsWindow;
    auto& panel = editor.optionsPanel;

    auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto panelImage = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);

    juce::Graphics g (picture);
    const auto area = juce::Rectangle<int> (panelImage.getWidth(), panelImage.getHeight())
                          .withCentre (picture.getBounds().getCentre());

    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 24, {}).drawForRectangle (g, area);
    // The window paints its background under the panel.
    g.setColour (window.getBackgroundColour());
    g.fillRect (area);
    g.drawImageAt (panelImage, area.getX(), area.getY());
    g.setColour (window.getBackgroundColour().brighter (0.3f));
    g.drawRect (area.expanded (1), 1);
    return picture;
}

/** A page's title as a file name: "Video & streaming" gives "video-streaming". */
juce::String pageFileName (int pageId)
{
    const auto words = pageTitle (pageId).toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz ");
    auto parts = juce::StringArray::fromTokens (words, " ", {});
    parts.removeEmptyStrings();
    return parts.joinIntoString ("-");
}
} // namespace

TEST (EditorOptionsWindowGalleryTest, TheOptionsWindowOverTheEditor)
{
    struct Page
    {
        int id;
        const char* name;
    };

    const Page pages[] { { OptionsPageId::devices, "devices" }, { OptionsPageId::videoStreaming, "video" },
                         { OptionsPageId::chordDefinitions, "definitions" }, { OptionsPageId::support, "support" } };

    for (const auto standalone : { true, false })
    {
        for (const auto theme : { 0, 1 })
        {
            EditorHarness harness (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                              : juce::AudioProcessor::wrapperType_VST3);
            harness.skipFactoryLayouts();
            harness.processor->themeMode = theme;
            harness.processor->syphonEnabled = true;
            auto& editor = harness.openEditor();
            applyAppSettingsToGlobals (*harness.processor, editor.noteFont);
            editor.refreshLookAndFeel();
            editor.setSize (1100, 740);

            // A label of the user's among the definitions.
            ChordDefinition sixOverSixth;
            sixOverSixth.id = "six";
            sixOverSixth.mask = (PitchClassMask) ((1 << 0) | (1 << 3) | (1 << 7) | (1 << 10));
            sixOverSixth.root = 3;
            sixOverSixth.intervals = { 0, 4, 7, 9 };
            sixOverSixth.voicing = { 0, 3, 7, 10 };
            sixOverSixth.normalise();
            harness.processor->prefs.chordDefinitions = { sixOverSixth };

            editor.openOptionsWindow();
            ASSERT_NE (editor.optionsWindow, nullptr);

            // Some pages at the size the window opens at.
            const auto opening = editor.optionsWindow->getBounds();

            const auto save = [&] (int pageId, const juce::String& pageName)
            {
                editor.optionsPanel.selectPage (pageId);
                const auto name = juce::String ("editor-options-window-") + (standalone ? "standalone-" : "plugin-")
                                  + (theme == 0 ? "dark-" : "light-") + juce::String (editor.optionsWindow->getWidth())
                                  + "-" + pageName + ".png";
                saveGalleryPng (optionsOverEditor (editor), name);
            };

            for (const auto& page : pages)
                save (page.id, page.name);

            // Every page at the narrowest width, where a text is the first to run short of room.
            editor.optionsWindow->setSize (OptionsWindow::minWidth, opening.getHeight());

            for (const auto& page : optionsPages)
            {
                save (page.pageId, pageFileName (page.pageId));

                // The whole page, also what lies below the window's bottom edge.
                auto& content = editor.optionsPanel.content;
                saveGalleryPng (content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f),
                                juce::String ("editor-options-page-") + (standalone ? "standalone-" : "plugin-")
                                    + (theme == 0 ? "dark-" : "light-") + juce::String (OptionsWindow::minWidth) + "-"
                                    + pageFileName (page.pageId) + ".png");
            }

            editor.closeOptionsWindow();
        }
    }

    // The theme is process-wide: later tests start from the dark one.
    EditorHarness reset;
    applyAppSettingsToGlobals (*reset.processor);
}

TEST (EditorOptionsWindowGalleryTest, AtItsNarrowestTheFooterButtonsStayApartAndInsideTheWindow)
{
    for (const auto standalone : { true, false })
    {
        for (const auto theme : { 0, 1 })
        {
            EditorHarness harness (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                              : juce::AudioProcessor::wrapperType_VST3);
            harness.skipFactoryLayouts();
            harness.processor->themeMode = theme;
            auto& editor = harness.openEditor();
            applyAppSettingsToGlobals (*harness.processor, editor.noteFont);
            editor.refreshLookAndFeel();
            editor.setSize (1100, 740);

            editor.openOptionsWindow();
            ASSERT_NE (editor.optionsWindow, nullptr);
            auto& window = *editor.optionsWindow;
            auto& panel = editor.optionsPanel;

            for (const auto updater : { true, false })
            {
                const auto name = juce::String ("editor-options-window-narrowest-") + (standalone ? "standalone-" : "plugin-")
                                  + (theme == 0 ? "dark" : "light") + (updater ? "-updater" : "") + ".png";
                SCOPED_TRACE (name);

                panel.setUpdateState (updater, false);
                window.setSize (OptionsWindow::minWidth, window.getHeight());
                ASSERT_EQ (window.getWidth(), OptionsWindow::minWidth);
                saveGalleryPng (optionsOverEditor (editor), name);

                // The panel fills the window; its footer's buttons lie whole within it, none over
                // another, each wide enough for its caption, and clear of the version line.
                const auto windowArea = window.getLocalBounds();
                std::vector<IconTextButton*> shown;

                for (auto* button : { &panel.checkForUpdatesButton, &panel.revealLogButton, &panel.footerReportBugButton,
                                      &panel.cancelButton, &panel.doneButton })
                    if (button->isVisible())
                        shown.push_back (button);

                EXPECT_EQ (panel.checkForUpdatesButton.isVisible(), updater);
                // "Report a bug..." gives way only to the update button (it stays on the Support page).
                EXPECT_EQ (panel.footerReportBugButton.isVisible(), ! updater);

                for (size_t i = 0; i < shown.size(); ++i)
                {
                    const auto area = window.getLocalArea (&panel, shown[i]->getBounds());
                    SCOPED_TRACE (shown[i]->getButtonText());
                    EXPECT_TRUE (windowArea.contains (area)) << area.toString();
                    EXPECT_GE (area.getWidth(), shown[i]->getIdealWidth());
                    EXPECT_GE (area.getX(), 136);   // the version line ends there

                    for (size_t j = i + 1; j < shown.size(); ++j)
                        EXPECT_FALSE (area.intersects (window.getLocalArea (&panel, shown[j]->getBounds())))
                            << shown[j]->getButtonText();
                }
            }

            editor.closeOptionsWindow();
        }
    }

    EditorHarness reset;
    applyAppSettingsToGlobals (*reset.processor);
}
