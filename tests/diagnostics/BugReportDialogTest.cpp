#include "diagnostics/BackendClient.h"
#include "diagnostics/BugReportDialog.h"
#include "log/CrashLog.h"
#include "log/Log.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "support/Gallery.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessagePump.h"
#include "support/RecordingDesktopFiles.h"
#include "support/StringArrayPrinter.h"
#include "support/TempFolder.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

using tonefold::test::LogCapture;
using tonefold::test::LoopbackHttpServer;
using tonefold::test::runMessagesUntil;
using tonefold::test::TempFolder;

namespace
{
constexpr const char* testKey = "eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.ZGlhbG9nLXRlc3Q";
constexpr const char* describeFirst = "Please describe the problem first.";
constexpr const char* badEmail = "That email address doesn't look right.";
constexpr const char* sentText = "Your report has been sent. We'll look into it.";

bool sameFont (const juce::Font& a, const juce::Font& b)
{
    return a.getHeight() == b.getHeight() && a.getTypefaceName() == b.getTypefaceName()
        && a.getTypefaceStyle() == b.getTypefaceStyle();
}

void pump (int milliseconds = 30)
{
    runMessagesUntil ([] { return false; }, milliseconds);
}

const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys alt (juce::ModifierKeys::altModifier);

class BugReportDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousSettings = BackendClient::settings();
        pointBackendAt (server);

        owner.setSize (800, 600);
        owner.addChildComponent (dialog);
        dialog.setBounds (owner.getLocalBounds());
    }

    void TearDown() override
    {
        BackendClient::setSettings (previousSettings);
        applyThemeSolid (0, juce::Colour (0xffff5b5bu));
    }

    static void pointBackendAt (const LoopbackHttpServer& target)
    {
        BackendSettings backend;
        backend.url = target.baseUrl();
        backend.apiKey = testKey;
        BackendClient::setSettings (backend);
    }

    template <typename Type = juce::Component>
    Type& child (const char* id)
    {
        auto* found = dynamic_cast<Type*> (dialog.findChildWithID (id));
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }

    juce::TextEditor& description()  { return child<juce::TextEditor> ("description"); }
    juce::TextEditor& email()        { return child<juce::TextEditor> ("email"); }
    juce::Button& sendButton()       { return child<juce::Button> ("send"); }
    juce::Button& cancelButton()     { return child<juce::Button> ("cancel"); }
    ToggleSwitch& includeLog()       { return child<ToggleSwitch> ("includeLog"); }

    /** Types into a field as the keyboard would, and lets the field report the change. */
    void type (juce::TextEditor& field, const juce::String& text)
    {
        field.insertTextAtCaret (text);
        pump();
    }

    void openWith (const juce::String& text)
    {
        dialog.show ({}, {});
        type (description(), text);
    }

    bool waitForState (int state, int timeoutMs = 20000)
    {
        return runMessagesUntil ([this, state] { return dialog.getState() == state; }, timeoutMs);
    }

    juce::StringArray visibleChildren()
    {
        juce::StringArray ids;
        for (auto* c : dialog.getChildren())
            if (c->isVisible())
                ids.add (c->getComponentID());
        return ids;
    }

    /** The dark theme and the fonts are in place before the dialog is built. */
    struct DarkTheme
    {
        DarkTheme()
        {
            loadEmbeddedFonts();
            applyThemeSolid (0, juce::Colour (0xffff5b5bu));
        }
    };

    DarkTheme theme;
    LoopbackHttpServer server;
    BackendSettings previousSettings;
    juce::Component owner;
    BugReportDialog dialog;
    tonefold::test::RecordingDesktopFiles desktop;
};
} // namespace

//==============================================================================
TEST_F (BugReportDialogTest, StartsHiddenAndEditingWithItsTexts)
{
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (dialog.getState(), BugReportDialog::editing);
    EXPECT_TRUE (dialog.getWantsKeyboardFocus());
    bool interceptsSelf = false, interceptsChildren = false;
    dialog.getInterceptsMouseClicks (interceptsSelf, interceptsChildren);
    EXPECT_TRUE (interceptsSelf && interceptsChildren);

    EXPECT_EQ (child<juce::Label> ("title").getText(), "Report a bug");
    EXPECT_EQ (child<juce::Label> ("prompt").getText(), "What happened, and what did you expect? Steps to reproduce help most.");
    EXPECT_EQ (child<juce::Label> ("includeLogLabel").getText(), "Include recent diagnostic log");
    EXPECT_EQ (child<juce::Label> ("hint").getText(),
               juce::String::fromUTF8 ("Sends your message, email (if given), app/OS/audio details and, if ticked, the last part of "
                                       "the log \xe2\x80\x94 never audio, MIDI or your layouts."));
    EXPECT_EQ (child<juce::Label> ("status").getText(), "");
    EXPECT_EQ (description().getTextToShowWhenEmpty(), "Describe the problem...");
    EXPECT_EQ (email().getTextToShowWhenEmpty(), "Email (optional, so we can reply)");
    EXPECT_EQ (child<juce::Button> ("revealLog").getButtonText(), "Reveal log");
    EXPECT_EQ (cancelButton().getButtonText(), "Cancel");
    EXPECT_EQ (sendButton().getButtonText(), "Send report");
    EXPECT_EQ (child<IconTextButton> ("revealLog").getStyle(), IconTextButton::outlined);
    EXPECT_EQ (child<IconTextButton> ("cancel").getStyle(), IconTextButton::field);
    EXPECT_EQ (child<IconTextButton> ("send").getStyle(), IconTextButton::accentFill);

    EXPECT_TRUE (includeLog().isOn());
    EXPECT_FALSE (sendButton().isEnabled());
    EXPECT_TRUE (description().isMultiLine());
    EXPECT_TRUE (description().getReturnKeyStartsNewLine());
    EXPECT_FALSE (email().isMultiLine());
}

TEST_F (BugReportDialogTest, FieldsStopAtTheirLongestText)
{
    dialog.show ({}, {});
    type (description(), juce::String::repeatedString ("d", 5001));
    type (email(), juce::String::repeatedString ("e", 255));

    EXPECT_EQ (description().getTotalNumChars(), 5000);
    EXPECT_EQ (email().getTotalNumChars(), 254);
}

TEST_F (BugReportDialogTest, StyleFollowsThePaletteAndAThemeSwitchRestylesAtOnce)
{
    const auto checkStyle = [this]
    {
        EXPECT_TRUE (sameFont (child<juce::Label> ("title").getFont(), uiFont (17.0f, 600)));
        EXPECT_TRUE (sameFont (child<juce::Label> ("prompt").getFont(), uiFont (13.0f, 400)));
        EXPECT_TRUE (sameFont (child<juce::Label> ("hint").getFont(), uiFont (12.0f, 400)));
        EXPECT_TRUE (sameFont (child<juce::Label> ("status").getFont(), uiFont (13.0f, 500)));
        EXPECT_EQ (child<juce::Label> ("title").findColour (juce::Label::textColourId), ThemePalette::textPrimary);
        EXPECT_EQ (child<juce::Label> ("prompt").findColour (juce::Label::textColourId), ThemePalette::textSecondary);
        EXPECT_EQ (child<juce::Label> ("includeLogLabel").findColour (juce::Label::textColourId), ThemePalette::textPrimary);
        EXPECT_EQ (child<juce::Label> ("hint").findColour (juce::Label::textColourId), ThemePalette::scrollbarThumb);

        for (auto* field : { &description(), &email() })
        {
            EXPECT_TRUE (sameFont (field->getFont(), uiFont (14.0f, 400)));
            EXPECT_EQ (field->findColour (juce::TextEditor::backgroundColourId), ThemePalette::fieldBackground);
            EXPECT_EQ (field->findColour (juce::TextEditor::outlineColourId), ThemePalette::fieldOutline);
            EXPECT_EQ (field->findColour (juce::TextEditor::focusedOutlineColourId), ThemePalette::accent);
            EXPECT_EQ (field->findColour (juce::TextEditor::textColourId), ThemePalette::textPrimary);
            EXPECT_EQ (field->findColour (juce::CaretComponent::caretColourId), ThemePalette::textPrimary);
        }
    };

    openWith ("Some text");
    dialog.send();   // nothing wrong yet: sends
    ASSERT_TRUE (waitForState (BugReportDialog::sent));
    EXPECT_EQ (child<juce::Label> ("status").findColour (juce::Label::textColourId), juce::Colour (0xff3ddc8au));
    checkStyle();

    dialog.dismiss();
    dialog.show ({}, {});
    dialog.send();   // the description was cleared: an error
    ASSERT_TRUE (dialog.isStatusError());
    const auto darkAlert = ThemePalette::alert;
    EXPECT_EQ (child<juce::Label> ("status").findColour (juce::Label::textColourId), darkAlert);

    applyThemeSolid (1, juce::Colour (0xff3b82f6u));
    ASSERT_NE (ThemePalette::textPrimary, juce::Colour (0xffe8e8ecu));
    dialog.sendLookAndFeelChange();
    checkStyle();
    EXPECT_EQ (child<juce::Label> ("status").findColour (juce::Label::textColourId), ThemePalette::alert);
}

//==============================================================================
TEST_F (BugReportDialogTest, CardSizeFollowsTheDialogAndTheState)
{
    struct Case
    {
        int width, height, state;
        juce::Rectangle<int> card;
    };

    const Case cases[] {
        { 300, 300, BugReportDialog::editing, { 10, 16, 280, 268 } },
        { 2000, 1200, BugReportDialog::editing, { 740, 365, 520, 470 } },
        { 2000, 1200, BugReportDialog::sending, { 740, 365, 520, 470 } },
        { 2000, 1200, BugReportDialog::sent, { 740, 520, 520, 160 } },
        { 360, 420, BugReportDialog::editing, { 24, 16, 312, 388 } },
        { 568, 502, BugReportDialog::editing, { 24, 16, 520, 470 } },
        // Smaller than the card: it overhangs evenly, rounding toward zero.
        { 201, 101, BugReportDialog::editing, { -39, -29, 280, 160 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " state " + juce::String (c.state));
        EXPECT_EQ (BugReportDialog::cardBoundsFor (c.width, c.height, c.state), c.card);
    }
}

TEST_F (BugReportDialogTest, FormLayoutInsideTheCard)
{
    dialog.setBounds (0, 0, 360, 420);
    dialog.show ({}, {});

    const auto& send = child ("send");
    const auto& cancel = child ("cancel");
    const auto sendWidth = juce::jmax (child<IconTextButton> ("send").getIdealWidth(), 120);
    const auto cancelWidth = juce::jmax (child<IconTextButton> ("cancel").getIdealWidth(), 96);
    const auto revealWidth = juce::jmax (child<IconTextButton> ("revealLog").getIdealWidth(), 96);

    EXPECT_EQ (send.getBounds(), juce::Rectangle<int> (312 - sendWidth, 346, sendWidth, 36));
    EXPECT_EQ (cancel.getBounds(), juce::Rectangle<int> (send.getX() - 10 - cancelWidth, 346, cancelWidth, 36));
    EXPECT_EQ (child ("title").getBounds(), juce::Rectangle<int> (48, 38, 264, 26));
    EXPECT_EQ (child ("prompt").getBounds(), juce::Rectangle<int> (48, 70, 264, 20));
    EXPECT_EQ (child ("description").getBounds(), juce::Rectangle<int> (48, 100, 264, 84));
    EXPECT_EQ (child ("email").getBounds(), juce::Rectangle<int> (48, 194, 264, 36));
    EXPECT_EQ (child ("revealLog").getBounds(), juce::Rectangle<int> (312 - revealWidth, 241, revealWidth, 28));
    EXPECT_EQ (child ("includeLog").getBounds(), juce::Rectangle<int> (48, 245, 36, 20));
    EXPECT_EQ (child ("includeLogLabel").getBounds(), juce::Rectangle<int> (94, 240, 312 - revealWidth - 94, 30));
    EXPECT_EQ (child ("hint").getBounds(), juce::Rectangle<int> (48, 274, 264, 34));
    EXPECT_EQ (child ("status").getBounds(), juce::Rectangle<int> (48, 314, 264, 20));
}

TEST_F (BugReportDialogTest, TheDescriptionKeepsItsMinimumInASmallCard)
{
    dialog.setBounds (0, 0, 300, 300);
    dialog.show ({}, {});
    EXPECT_EQ (child ("description").getHeight(), 48);

    dialog.setBounds (0, 0, 100, 60);
    EXPECT_EQ (child ("description").getHeight(), 48);
}

TEST_F (BugReportDialogTest, TheSentCardShowsOnlyTitleMessageAndClose)
{
    openWith ("The piano roll scrolls backwards.");
    dialog.send();
    ASSERT_TRUE (waitForState (BugReportDialog::sent));

    EXPECT_EQ (visibleChildren(), juce::StringArray ({ "title", "status", "cancel" }));
    EXPECT_EQ (dialog.cardBounds(), juce::Rectangle<int> (140, 220, 520, 160));
    EXPECT_EQ (child ("status").getBounds(), juce::Rectangle<int> (164, 274, 472, 40));
    EXPECT_EQ (cancelButton().getButtonText(), "Close");
    EXPECT_EQ (dialog.getStatusText(), sentText);
    EXPECT_FALSE (dialog.isStatusError());
}

//==============================================================================
TEST_F (BugReportDialogTest, ValidationRefusesABlankDescriptionAndAnAddressWithoutAt)
{
    struct Case
    {
        const char* description;
        const char* email;
        const char* error;   // nullptr: the report goes out
    };

    const Case cases[] {
        { "", "", describeFirst },
        { "   \n\t ", "", describeFirst },
        { "Crash on start", "ann.example.org", badEmail },
        { "   ", "ann.example.org", describeFirst },
        { "Crash on start", "   ", nullptr },
        { "Crash on start", "@", nullptr },
        { "Crash on start", "  ann@example.org  ", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.description) + " / " + c.email);
        LoopbackHttpServer local;
        pointBackendAt (local);

        BugReportDialog fresh;
        owner.addChildComponent (fresh);
        fresh.setBounds (owner.getLocalBounds());
        int provided = 0;
        fresh.systemInfoProvider = [&provided] { ++provided; return juce::DynamicObject::Ptr (new juce::DynamicObject()); };

        fresh.show ({}, c.description);
        dynamic_cast<juce::TextEditor*> (fresh.findChildWithID ("email"))->setText (c.email, false);
        fresh.send();

        if (c.error != nullptr)
        {
            EXPECT_EQ (fresh.getState(), BugReportDialog::editing);
            EXPECT_EQ (fresh.getStatusText(), c.error);
            EXPECT_TRUE (fresh.isStatusError());
            EXPECT_EQ (provided, 0);
            EXPECT_FALSE (local.waitForRequests (1, 100));
        }
        else
        {
            EXPECT_EQ (fresh.getState(), BugReportDialog::sending);
            EXPECT_EQ (provided, 1);
            ASSERT_TRUE (local.waitForRequests (1, 10000));
            const auto body = juce::JSON::parse (local.requests().front().bodyText());
            EXPECT_EQ (body["p_description"].toString(), "Crash on start");
            EXPECT_EQ (body["p_contact_email"], juce::String (c.email).trim().isEmpty() ? juce::var() : juce::var (juce::String (c.email).trim()));
            runMessagesUntil ([&fresh] { return fresh.getState() == BugReportDialog::sent; });
        }

        owner.removeChildComponent (&fresh);
    }
}

TEST_F (BugReportDialogTest, SendIsEnabledOnlyForADescriptionThatIsNotBlank)
{
    dialog.show ({}, {});
    EXPECT_FALSE (sendButton().isEnabled());

    type (description(), "   ");
    EXPECT_FALSE (sendButton().isEnabled());

    type (description(), "x");
    EXPECT_TRUE (sendButton().isEnabled());

    description().setText ("  ", true);
    pump();
    EXPECT_FALSE (sendButton().isEnabled());
}

TEST_F (BugReportDialogTest, TypingAfterAnErrorClearsIt)
{
    dialog.show ({}, {});
    dialog.send();
    ASSERT_EQ (dialog.getStatusText(), describeFirst);

    type (description(), "T");
    EXPECT_EQ (dialog.getStatusText(), "");
    EXPECT_FALSE (dialog.isStatusError());
}

TEST_F (BugReportDialogTest, SendingLocksTheFormUntilTheResult)
{
    LoopbackHttpServer::Reply reply;
    reply.delayMs = 400;
    server.setReply (reply);

    openWith ("Metronome drifts");
    dialog.send();

    EXPECT_EQ (dialog.getState(), BugReportDialog::sending);
    EXPECT_TRUE (description().isReadOnly());
    EXPECT_TRUE (email().isReadOnly());
    EXPECT_FALSE (includeLog().isEnabled());
    EXPECT_EQ (sendButton().getButtonText(), "Sending...");
    EXPECT_FALSE (sendButton().isEnabled());
    EXPECT_EQ (cancelButton().getButtonText(), "Cancel");
    EXPECT_EQ (dialog.getStatusText(), "");

    // A second send while one is running does nothing.
    dialog.send();
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, ctrl, 0)));
    ASSERT_TRUE (waitForState (BugReportDialog::sent));
    pump (200);
    EXPECT_EQ (server.requests().size(), 1u);
}

TEST_F (BugReportDialogTest, AFailedReportGoesBackToTheFormWithTheTextsKept)
{
    LoopbackHttpServer::Reply reply;
    reply.status = 429;
    reply.body = R"({"message": "rate limit"})";
    server.setReply (reply);

    openWith ("The chord name flickers");
    type (email(), "ann@example.org");
    dialog.send();
    ASSERT_TRUE (runMessagesUntil ([this] { return dialog.getState() == BugReportDialog::editing; }));

    EXPECT_EQ (dialog.getStatusText(), "Too many reports have been sent recently. Please try again later.");
    EXPECT_TRUE (dialog.isStatusError());
    EXPECT_EQ (description().getText(), "The chord name flickers");
    EXPECT_EQ (email().getText(), "ann@example.org");
    EXPECT_FALSE (description().isReadOnly());
    EXPECT_TRUE (sendButton().isEnabled());
    EXPECT_EQ (sendButton().getButtonText(), "Send report");
    EXPECT_FALSE (dialog.getStatusText().contains (testKey));
}

TEST_F (BugReportDialogTest, AFailedReportNeverLooksLikeASuccessWhateverTheAccent)
{
    LoopbackHttpServer::Reply reply;
    reply.status = 429;
    reply.body = R"({"message": "rate limit"})";
    server.setReply (reply);

    const auto success = juce::Colour (0xff3ddc8au);
    const auto hueDegreesFromSuccess = [success] (juce::Colour colour)
    {
        const auto d = std::abs (colour.getHue() - success.getHue());
        return juce::jmin (d, 1.0f - d) * 360.0f;
    };

    // The saved green and teal accents fall back to the red one; other accents are kept.
    struct Case { juce::uint32 accent, error; const char* name; };
    const Case cases[] {
        { 0xff3ddc8au, 0xffff5b5bu, "green" },
        { 0xff5fd0bdu, 0xffff5b5bu, "teal" },
        { 0xff3b82f6u, 0xff3b82f6u, "blue" },
        { 0xffeab308u, 0xffeab308u, "yellow" },
        { 0xffff5b5bu, 0xffff5b5bu, "red" },
        { 0xffffffffu, 0xffffffffu, "white" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        applyThemeSolid (0, juce::Colour (c.accent));
        dialog.sendLookAndFeelChange();
        dialog.dismiss();
        dialog.show ({}, {});

        if (description().isEmpty())
            type (description(), "The chord name flickers");

        dialog.send();
        ASSERT_TRUE (runMessagesUntil ([this] { return dialog.getState() == BugReportDialog::editing && dialog.isStatusError(); }));

        const auto shown = child<juce::Label> ("status").findColour (juce::Label::textColourId);
        EXPECT_EQ (shown, juce::Colour (c.error));
        EXPECT_TRUE (shown.getSaturation() < 0.25f || hueDegreesFromSuccess (shown) > 65.0f);

        if (c.accent == 0xff3ddc8au)
        {
            dialog.setBounds (0, 0, 520, 460);
            tonefold::test::saveGalleryPng (dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 2.0f),
                                            "bug-report-failed-with-the-green-accent.png");
            dialog.setBounds (owner.getLocalBounds());
        }
    }
}

TEST_F (BugReportDialogTest, WithoutABackendSendAnswersThatReportsAreNotSetUp)
{
    BackendClient::setSettings ({});
    openWith ("Anything");
    dialog.send();

    ASSERT_TRUE (runMessagesUntil ([this] { return dialog.isStatusError(); }, 2000));
    EXPECT_EQ (dialog.getState(), BugReportDialog::editing);
    EXPECT_EQ (dialog.getStatusText(), "Bug reports are not set up in this build: no server address is configured.");
    EXPECT_EQ (description().getText(), "Anything");
}

TEST_F (BugReportDialogTest, AResultWhileHiddenIsThereWhenShownAgain)
{
    LoopbackHttpServer::Reply reply;
    reply.delayMs = 300;
    server.setReply (reply);

    openWith ("Hidden while sending");
    dialog.send();
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (dialog.isVisible());

    ASSERT_TRUE (waitForState (BugReportDialog::sent));
    EXPECT_FALSE (dialog.isVisible());

    dialog.show ({}, {});
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getStatusText(), sentText);
    EXPECT_EQ (cancelButton().getButtonText(), "Close");
    EXPECT_EQ (dialog.cardBounds().getHeight(), 160);
}

TEST_F (BugReportDialogTest, ClosingAfterASuccessEmptiesTheDescriptionOnly)
{
    openWith ("Fixed by itself");
    type (email(), "ann@example.org");
    includeLog().setOn (false, false);
    dialog.send();
    ASSERT_TRUE (waitForState (BugReportDialog::sent));

    cancelButton().triggerClick();
    pump();

    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (dialog.getState(), BugReportDialog::editing);
    EXPECT_EQ (description().getText(), "");
    description().undo();
    EXPECT_EQ (description().getText(), "");
    EXPECT_EQ (dialog.getStatusText(), "");
    EXPECT_EQ (email().getText(), "ann@example.org");
    EXPECT_FALSE (includeLog().isOn());
    EXPECT_FALSE (sendButton().isEnabled());
    EXPECT_EQ (cancelButton().getButtonText(), "Cancel");
}

TEST_F (BugReportDialogTest, CancelOnlyHidesAndKeepsEverything)
{
    openWith ("Half written");
    cancelButton().triggerClick();
    pump();

    EXPECT_FALSE (dialog.isVisible());
    dialog.show ({}, "pre-fill");
    EXPECT_EQ (description().getText(), "Half written");
}

//==============================================================================
TEST_F (BugReportDialogTest, KeysOfTheDialog)
{
    struct Case
    {
        const char* name;
        int stateBefore;
        juce::KeyPress key;
        bool used;
        bool visibleAfter;
        int stateAfter;
    };

    const Case cases[] {
        { "Escape", BugReportDialog::editing, juce::KeyPress (juce::KeyPress::escapeKey), true, false, BugReportDialog::editing },
        { "Shift+Escape", BugReportDialog::editing, juce::KeyPress (juce::KeyPress::escapeKey, shift, 0), false, true, BugReportDialog::editing },
        { "Ctrl+Escape", BugReportDialog::editing, juce::KeyPress (juce::KeyPress::escapeKey, ctrl, 0), false, true, BugReportDialog::editing },
        { "Alt+Escape", BugReportDialog::editing, juce::KeyPress (juce::KeyPress::escapeKey, alt, 0), false, true, BugReportDialog::editing },
        { "Ctrl+Return", BugReportDialog::editing, juce::KeyPress (juce::KeyPress::returnKey, ctrl, 0), true, true, BugReportDialog::sending },
        { "Ctrl+Shift+Return", BugReportDialog::editing, juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier), 0), true, true, BugReportDialog::sending },
        { "Return", BugReportDialog::editing, juce::KeyPress (juce::KeyPress::returnKey), false, true, BugReportDialog::editing },
        { "a", BugReportDialog::editing, juce::KeyPress ('a'), false, true, BugReportDialog::editing },
        { "Ctrl+Return when sent", BugReportDialog::sent, juce::KeyPress (juce::KeyPress::returnKey, ctrl, 0), true, false, BugReportDialog::editing },
        { "Escape when sent", BugReportDialog::sent, juce::KeyPress (juce::KeyPress::escapeKey), true, false, BugReportDialog::editing },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopbackHttpServer local;
        LoopbackHttpServer::Reply reply;
        reply.delayMs = 250;
        local.setReply (reply);
        pointBackendAt (local);

        BugReportDialog fresh;
        owner.addChildComponent (fresh);
        fresh.setBounds (owner.getLocalBounds());
        fresh.show ({}, "Something broke");

        if (c.stateBefore == BugReportDialog::sent)
        {
            fresh.send();
            ASSERT_TRUE (runMessagesUntil ([&fresh] { return fresh.getState() == BugReportDialog::sent; }));
        }

        EXPECT_EQ (fresh.keyPressed (c.key), c.used);
        EXPECT_EQ (fresh.isVisible(), c.visibleAfter);
        EXPECT_EQ (fresh.getState(), c.stateAfter);

        runMessagesUntil ([&fresh] { return fresh.getState() != BugReportDialog::sending; });
        owner.removeChildComponent (&fresh);
    }
}

TEST_F (BugReportDialogTest, KeysInTheFields)
{
    // Return in the description is a line break; with Ctrl it goes on to the dialog and sends.
    dialog.show ({}, "Line");
    EXPECT_TRUE (description().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (description().getText(), "Line\n");
    EXPECT_FALSE (description().keyPressed (juce::KeyPress (juce::KeyPress::returnKey, ctrl, 0)));
    EXPECT_FALSE (email().keyPressed (juce::KeyPress (juce::KeyPress::returnKey, ctrl, 0)));
    EXPECT_FALSE (description().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, shift, 0)));
    EXPECT_FALSE (email().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, ctrl, 0)));
    EXPECT_TRUE (dialog.isVisible());

    // Return in the e-mail field sends (the field reports it through a message).
    EXPECT_TRUE (email().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (runMessagesUntil ([this] { return dialog.getState() != BugReportDialog::editing; }, 2000));
    ASSERT_TRUE (waitForState (BugReportDialog::sent));

    // Read-only fields while sending leave every key to the dialog.
    dialog.dismiss();
    dialog.show ({}, "Again");
    LoopbackHttpServer::Reply slow;
    slow.delayMs = 300;
    server.setReply (slow);
    dialog.send();
    EXPECT_FALSE (description().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (waitForState (BugReportDialog::sent));

    // Escape in either field hides the dialog.
    for (auto* field : { &description(), &email() })
    {
        dialog.dismiss();
        dialog.show ({}, {});
        EXPECT_TRUE (field->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_TRUE (runMessagesUntil ([this] { return ! dialog.isVisible(); }, 2000));
    }
}

//==============================================================================
TEST_F (BugReportDialogTest, PreFillsOnlyEmptyFields)
{
    dialog.show ("ann@example.org", "The meter is stuck");
    EXPECT_EQ (description().getText(), "The meter is stuck");
    EXPECT_EQ (description().getCaretPosition(), 18);
    EXPECT_EQ (email().getText(), "ann@example.org");
    EXPECT_TRUE (sendButton().isEnabled());

    description().setText ("My own words", false);
    email().setText ("bob@example.org", false);
    dialog.dismiss();
    dialog.show ("other@example.org", "Another pre-fill");
    EXPECT_EQ (description().getText(), "My own words");
    EXPECT_EQ (email().getText(), "bob@example.org");
}

TEST_F (BugReportDialogTest, OpeningFocusesTheDescription)
{
    ASSERT_TRUE (tonefold::test::prepareVirtualDisplayForWindows());
    owner.setVisible (true);
    owner.addToDesktop (0);
    ASSERT_NE (owner.getPeer(), nullptr);
    owner.toFront (true);

    dialog.show ({}, {});
    EXPECT_TRUE (runMessagesUntil ([this] { return description().hasKeyboardFocus (false); }, 5000));

    // A sent dialog has no form to focus.
    type (description(), "Focus");
    dialog.send();
    ASSERT_TRUE (waitForState (BugReportDialog::sent));
    dialog.setVisible (false);
    dialog.show ({}, {});
    pump (100);
    EXPECT_FALSE (description().isVisible());
    EXPECT_TRUE (dialog.hasKeyboardFocus (true));

    owner.removeFromDesktop();
}

//==============================================================================
TEST_F (BugReportDialogTest, TheProviderIsAskedOncePerSendAndItsObjectIsSent)
{
    int asked = 0;
    dialog.systemInfoProvider = [&asked]
    {
        ++asked;
        juce::DynamicObject::Ptr info (new juce::DynamicObject());
        info->setProperty ("appVersion", "0.1.7");
        info->setProperty ("wrapper", "Standalone");
        info->setProperty ("layout", "Wide Layout");
        return info;
    };

    openWith ("Provider");
    dialog.send();
    ASSERT_TRUE (server.waitForRequests (1, 10000));
    EXPECT_EQ (asked, 1);

    const auto body = juce::JSON::parse (server.requests().front().bodyText());
    EXPECT_EQ (body["p_app_version"].toString(), "0.1.7");
    EXPECT_EQ (body["p_wrapper"].toString(), "Standalone");
    EXPECT_TRUE (body["p_host"].isVoid());
    EXPECT_EQ (body["p_system_info"]["layout"].toString(), "Wide Layout");
    ASSERT_TRUE (waitForState (BugReportDialog::sent));
}

TEST_F (BugReportDialogTest, WithoutAProviderTheReportHasNoDiagnostics)
{
    for (const bool providerReturnsNothing : { false, true })
    {
        SCOPED_TRACE (providerReturnsNothing);
        LoopbackHttpServer local;
        pointBackendAt (local);
        dialog.systemInfoProvider = nullptr;

        if (providerReturnsNothing)
            dialog.systemInfoProvider = [] { return juce::DynamicObject::Ptr(); };

        dialog.dismiss();
        dialog.show ({}, "No diagnostics");
        dialog.send();
        ASSERT_TRUE (local.waitForRequests (1, 10000));
        const auto body = juce::JSON::parse (local.requests().front().bodyText());
        EXPECT_TRUE (body["p_system_info"].isVoid());
        EXPECT_TRUE (body["p_app_version"].isVoid());
        ASSERT_TRUE (waitForState (BugReportDialog::sent));
    }
}

TEST_F (BugReportDialogTest, TheSwitchDecidesWhetherTheLogGoesWithTheReport)
{
    TempFolder folder;
    CrashLog::initialise (folder.get());
    logLine ("a line only the log tail carries");

    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on);
        LoopbackHttpServer local;
        pointBackendAt (local);

        dialog.dismiss();
        dialog.show ({}, "With or without the log");
        includeLog().setOn (on, false);
        dialog.send();
        ASSERT_TRUE (local.waitForRequests (1, 10000));

        const auto tail = juce::JSON::parse (local.requests().front().bodyText())["p_log_tail"].toString();
        EXPECT_EQ (tail.contains ("a line only the log tail carries"), on);
        EXPECT_EQ (tail.isEmpty(), ! on);
        EXPECT_FALSE (tail.contains (testKey));
        ASSERT_TRUE (waitForState (BugReportDialog::sent));
    }
}

TEST_F (BugReportDialogTest, RevealLogShowsTheFileOrItsFolder)
{
    // Before any log is set up there is nothing to show.
    if (CrashLog::logFile() == juce::File())
    {
        dialog.revealLog();
        EXPECT_TRUE (desktop.calls.empty());
    }

    TempFolder folder;
    CrashLog::initialise (folder.get());
    const auto logFile = CrashLog::logFile();
    ASSERT_TRUE (logFile.existsAsFile());

    child<juce::Button> ("revealLog").triggerClick();
    pump();
    ASSERT_EQ (desktop.calls.size(), 1u);
    EXPECT_EQ (desktop.calls[0].first, DesktopFileAction::reveal);
    EXPECT_EQ (desktop.calls[0].second, logFile);

    ASSERT_TRUE (logFile.deleteFile());
    dialog.revealLog();
    ASSERT_EQ (desktop.calls.size(), 2u);
    EXPECT_EQ (desktop.calls[1].first, DesktopFileAction::reveal);
    EXPECT_EQ (desktop.calls[1].second, folder.get());
}

TEST_F (BugReportDialogTest, ADialogDestroyedDuringTheReportIsNeverCalledBack)
{
    LoopbackHttpServer::Reply reply;
    reply.delayMs = 300;
    server.setReply (reply);

    LogCapture log;

    {
        BugReportDialog doomed;
        owner.addChildComponent (doomed);
        doomed.setBounds (owner.getLocalBounds());
        doomed.show ({}, "Closing the editor now");
        doomed.send();
        ASSERT_TRUE (server.waitForRequests (1, 10000));
        owner.removeChildComponent (&doomed);
    }

    // The job finishes after the dialog is gone; its result must go nowhere.
    EXPECT_TRUE (runMessagesUntil ([&log] { return log.contains ("Bug report submitted, id=1 (with log)"); }));
    pump (200);
}
