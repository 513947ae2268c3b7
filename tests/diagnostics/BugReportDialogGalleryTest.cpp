#include "diagnostics/BackendClient.h"
#include "diagnostics/BugReportDialog.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/TonefoldLookAndFeel.h"
#include "support/Gallery.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using tonefold::test::LoopbackHttpServer;
using tonefold::test::runMessagesUntil;
using tonefold::test::saveGalleryPng;

namespace
{
/** Stands in for the editor behind the dialog: a canvas with a few widget frames. */
class Backdrop final : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        g.fillAll (ThemePalette::canvasBackground);
        const auto area = getLocalBounds().reduced (12).toFloat();
        const auto w = area.getWidth();
        const auto h = area.getHeight();

        const juce::Rectangle<float> frames[] { { area.getX(), area.getY(), w * 0.62f, h * 0.3f },
                                                { area.getX() + w * 0.64f, area.getY(), w * 0.36f, h * 0.3f },
                                                { area.getX(), area.getY() + h * 0.32f, w, h * 0.68f } };

        for (const auto& frame : frames)
        {
            g.setColour (ThemePalette::panelBackground);
            g.fillRoundedRectangle (frame, 8.0f);
            g.setColour (ThemePalette::frameBorder);
            g.drawRoundedRectangle (frame.reduced (0.5f), 8.0f, 1.0f);
        }

        g.setColour (ThemePalette::textPrimary);
        g.setFont (uiFont (juce::jmin (48.0f, h * 0.18f), 600));
        g.drawText ("Cmaj7", frames[0].toNearestInt(), juce::Justification::centred);
    }
};

void pump (int milliseconds)
{
    runMessagesUntil ([] { return false; }, milliseconds);
}
} // namespace

TEST (BugReportDialogGalleryTest, EditingErrorSendingAndSentInBothThemesAndTwoSizes)
{
    loadEmbeddedFonts();
    const auto previous = BackendClient::settings();

    for (const int mode : { 0, 1 })
    {
        applyThemeSolid (mode, juce::Colour (mode == 0 ? 0xffff5b5bu : 0xff3b82f6u));
        TonefoldLookAndFeel laf;

        for (const auto size : { juce::Point<int> (360, 420), juce::Point<int> (1100, 740) })
        {
            const auto name = juce::String ("bug-report-") + (mode == 0 ? "dark-" : "light-")
                            + juce::String (size.x) + "x" + juce::String (size.y) + "-";
            SCOPED_TRACE (name);

            LoopbackHttpServer server;
            BackendSettings backend;
            backend.url = server.baseUrl();
            backend.apiKey = "gallery-key";
            BackendClient::setSettings (backend);

            Backdrop editor;
            editor.setLookAndFeel (&laf);
            editor.setSize (size.x, size.y);

            {
                BugReportDialog dialog;
                editor.addChildComponent (dialog);
                dialog.setBounds (editor.getLocalBounds());
                const auto snapshot = [&] (const char* state)
                {
                    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 2.0f);
                    saveGalleryPng (image, name + state + ".png");
                    return image;
                };

                // Editing, with both placeholders showing.
                dialog.show ({}, {});
                EXPECT_EQ (snapshot ("editing").getWidth(), size.x * 2);

                // An error from the server, with the user's texts kept.
                LoopbackHttpServer::Reply refused;
                refused.status = 429;
                refused.body = R"({"message": "rate limit"})";
                server.setReply (refused);

                auto* description = dynamic_cast<juce::TextEditor*> (dialog.findChildWithID ("description"));
                auto* email = dynamic_cast<juce::TextEditor*> (dialog.findChildWithID ("email"));
                ASSERT_TRUE (description != nullptr && email != nullptr);
                description->insertTextAtCaret ("After switching to the light theme the chord name keeps the dark colours until "
                                                "I resize the window.\n\nSteps: open Options, Appearance, pick Light.");
                email->insertTextAtCaret ("ann@example.org");
                pump (30);

                dialog.send();
                ASSERT_TRUE (runMessagesUntil ([&dialog] { return dialog.isStatusError(); }));
                snapshot ("error");

                // Sending: the server takes its time.
                LoopbackHttpServer::Reply slow;
                slow.delayMs = 600;
                server.setReply (slow);
                dialog.send();
                ASSERT_EQ (dialog.getState(), BugReportDialog::sending);
                snapshot ("sending");

                ASSERT_TRUE (runMessagesUntil ([&dialog] { return dialog.getState() == BugReportDialog::sent; }));
                snapshot ("sent");

                editor.removeChildComponent (&dialog);
            }

            editor.setLookAndFeel (nullptr);
        }
    }

    BackendClient::setSettings (previous);
    applyThemeSolid (0, juce::Colour (0xffff5b5bu));
}
