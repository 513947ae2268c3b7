/*
 * Checks the video and streaming page of the options panel from both sides: setters must update
 * the controls without calling back, and user actions must change the panel and report the right
 * value. Most tests build a panel, make its features available, open the page and then attach a
 * StubEditor, which records the callbacks as text for comparison in order. Layout is read from the
 * panel's own lists of cards, text items and laid-out components. The later tests measure
 * wrapping, row heights and shortened paths, where the outcome depends on the panel's width and on
 * font metrics.
 */
#include "DevicesPageHarness.h"
#include "StubEditor.h"

#include "options/RecordingPageTexts.h"
#include "options/VideoPageTexts.h"

#include "support/Gallery.h"
#include "support/MouseEvents.h"
#include "support/TempFolder.h"

using namespace tonefold::test;

namespace
{
// The literals hold UTF-8 bytes, such as the three bytes of an ellipsis. The plain char
// constructor of juce::String expects ASCII, so the encoding has to be named.
juce::String u (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// The synchronous notification runs the change handler before this returns, so a check can follow
// at once. Choosing the item that is already selected notifies nobody, which matters when a test
// counts callbacks.
void choose (juce::ComboBox& box, int id)
{
    box.setSelectedId (id, juce::sendNotificationSync);
}

juce::Array<AlphaVideoCodec> twoCodecs()
{
    juce::Array<AlphaVideoCodec> codecs;
    codecs.add ({ 1, "VP9 (WebM)", "Has bitrate control." });
    codecs.add ({ 3, "ProRes 4444", "Big files." });
    return codecs;
}

// Looks for the component's address in the current layout. This tells whether the page gave it a
// place, which is a different question from its visible flag.
bool shows (const OptionsPanel& panel, const juce::Component& c)
{
    return std::find (panel.laidOutComponents.begin(), panel.laidOutComponents.end(), &c)
           != panel.laidOutComponents.end();
}

// Keeps the order of the cards, so one comparison covers which cards exist and which comes first.
juce::StringArray cardTitles (const OptionsPanel& panel)
{
    juce::StringArray titles;

    for (const auto& card : panel.cards)
        titles.add (card.title);

    return titles;
}
} // namespace

TEST (VideoPageTest, WithoutEitherFeatureThePageShowsOnlyThePluginNote)
{
    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    panel.selectPage (OptionsPageId::videoStreaming);

    // The page is already open here and neither feature has been made available, so there are no
    // cards and a single note takes their place.
    EXPECT_TRUE (panel.cards.empty());
    ASSERT_EQ (panel.textItems.size(), 1u);
    EXPECT_EQ (panel.textItems.front().kind, TextItem::note);
    EXPECT_EQ (panel.textItems.front().text,
               "Window recording and live output are Standalone features -- in a plugin the host owns the window, so "
               "there is nothing here to capture.");
    EXPECT_TRUE (panel.laidOutComponents.empty());

    // The page is not selected again after this or the following setters, so each of them has to
    // lay the open page out by itself.
    panel.setVideoRecordingAvailable (true);
    EXPECT_EQ (cardTitles (panel), juce::StringArray { "Video" });
    EXPECT_TRUE (panel.recordVideoButton.isVisible());

    panel.setLiveOutput (false, true, 0, "Off");
    EXPECT_EQ (cardTitles (panel), (juce::StringArray { "Video", "Live output" }));

    panel.setVideoRecordingAvailable (false);
    EXPECT_EQ (cardTitles (panel), juce::StringArray { "Live output" });
    EXPECT_FALSE (panel.recordVideoButton.isVisible());
}

TEST (VideoPageTest, WithoutARunningServerTheLiveCardStaysAndSaysWhy)
{
    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    panel.selectPage (OptionsPageId::videoStreaming);
    // Attached after the page is open, so the recorded calls start with what the test does from
    // here on.
    StubEditor stub (panel);
    const juce::String why ("Live output needs a running PipeWire server.");

    // Switched on before, and the server is gone: the switch keeps the wish, the card says why.
    panel.setLiveOutput (true, false, 2, why, why);
    EXPECT_EQ (cardTitles (panel), juce::StringArray { "Live output" });
    EXPECT_TRUE (shows (panel, panel.liveOutputSwitch));
    EXPECT_TRUE (panel.liveOutputSwitch.isOn());
    EXPECT_TRUE (shows (panel, panel.liveStatusLabel));
    EXPECT_EQ (panel.liveStatusLabel.getText(), why);

    // These rows need a running output. The status label is left out of the list because it
    // carries the reason and stays on the card.
    for (auto* c : std::initializer_list<juce::Component*> { &panel.liveAlphaModeBox, &panel.senderLineLabel,
                                                              &panel.liveHelpLabel, &panel.spoutCreditLabel })
        EXPECT_FALSE (shows (panel, *c)) << "nothing to choose while nothing can run";

    // The switch still answers, so the wish can be changed for the next start.
    panel.liveOutputSwitch.mouseUp (mouseEventAt (panel.liveOutputSwitch, 10.0f, 10.0f));
    // The setLiveOutput call above is not in the list: a setter leaves no callback, while the
    // click reports the new value, false.
    EXPECT_EQ (stub.texts(), juce::StringArray { "onLiveOutputEnabledChanged (false)" });

    // Once the server answers, the card has its usual rows.
    panel.setLiveOutput (true, true, 2, "Off.", why);
    EXPECT_TRUE (shows (panel, panel.liveAlphaModeBox));
    EXPECT_TRUE (shows (panel, panel.spoutCreditLabel));

    // With no reason given (a plug-in), an unavailable output has no card.
    panel.setLiveOutput (false, false, 0, "Not available in this build.");
    EXPECT_TRUE (panel.cards.empty());
}

TEST (VideoPageTest, TheLiveRowsShowOnlyWhileTheSwitchIsOnAndTheSenderLineFollowsTheMode)
{
    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    panel.selectPage (OptionsPageId::videoStreaming);
    StubEditor stub (panel);

    // Modes count from 0 and combo ids from 1, so mode 1 selects id 2. The box and the sender line
    // are brought up to date even while the switch is off and the box has no row.
    panel.setLiveOutput (false, true, 1, "Stopped");
    EXPECT_TRUE (shows (panel, panel.spoutCreditLabel));
    EXPECT_FALSE (shows (panel, panel.liveAlphaModeBox));
    EXPECT_EQ (panel.liveAlphaModeBox.getSelectedId(), 2);
    EXPECT_EQ (panel.senderLineLabel.getText(), VideoPageTexts::senderLineText (2));
    EXPECT_EQ (panel.liveStatusLabel.getText(), "Stopped");

    // A mouseUp inside the switch acts as a click. The panel must add the rows itself, because the
    // stub only records the callback and does not answer with setLiveOutput.
    panel.liveOutputSwitch.mouseUp (mouseEventAt (panel.liveOutputSwitch, 10.0f, 10.0f));
    for (auto* c : std::initializer_list<juce::Component*> { &panel.liveAlphaModeBox, &panel.senderLineLabel,
                                                              &panel.liveStatusLabel, &panel.liveHelpLabel,
                                                              &panel.spoutCreditLabel })
        EXPECT_TRUE (shows (panel, *c));

    const std::pair<int, juce::String> modes[] { { 1, "0" }, { 2, "1" }, { 3, "2" } };

    // The box stands on id 2 at this point, so going through 1, 2 and 3 makes each choice a real
    // change and gives one callback each.
    for (const auto& [id, mode] : modes)
    {
        choose (panel.liveAlphaModeBox, id);
        EXPECT_EQ (panel.senderLineLabel.getText(), VideoPageTexts::senderLineText (id));
    }

    // Nothing is notified here, so the change handler does not run. The call to spoutHelpText is
    // what brings the sender line in step with the empty selection, and the callback list below
    // stays free of an extra entry.
    panel.liveAlphaModeBox.setSelectedId (0, juce::dontSendNotification);
    panel.spoutHelpText();
    EXPECT_EQ (panel.senderLineLabel.getText(), VideoPageTexts::senderLineText (1)) << "no selection reads as straight";

    // The exact list shows that the callback carries the mode, which is the id minus one, and that
    // the setter and the silent deselection reported nothing.
    EXPECT_EQ (stub.texts(), (juce::StringArray { "onLiveOutputEnabledChanged (true)", "onLiveOutputAlphaModeChanged (0)",
                                                  "onLiveOutputAlphaModeChanged (1)", "onLiveOutputAlphaModeChanged (2)" }));

    // Modes out of range are clamped.
    panel.setLiveOutput (true, true, 7, "Publishing");
    EXPECT_EQ (panel.liveAlphaModeBox.getSelectedId(), 3);
    panel.setLiveOutput (true, true, -2, "Publishing");
    EXPECT_EQ (panel.liveAlphaModeBox.getSelectedId(), 1);

    panel.setLiveOutput (true, false, 0, {});
    EXPECT_TRUE (panel.cards.empty()) << "losing availability lays the page out again";
}

TEST (VideoPageTest, SettersSelectByValueWithTheirFallbacksAndStaySilent)
{
    TempFolder folder;
    const auto take = folder / "Tonefold_1.mov";
    ASSERT_TRUE (take.replaceWithText ("moov"));

    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    panel.setVideoRecordingAvailable (true);
    panel.selectPage (OptionsPageId::videoStreaming);
    StubEditor stub (panel);

    // The first three fields are the values passed in, the last three the combo ids expected for
    // them.
    struct OptionsCase
    {
        int resolution, fps, format;
        int resolutionId, fpsId, formatId;
    };

    // Resolution is clamped to 0 to 2, so 9 selects id 3 and -1 selects id 1. For the frame rate
    // 30 selects id 2, while 25 and 0 fall back to id 1 like 60. Format 1 selects id 2, and the
    // unknown formats 4 and -1 fall back to id 1 instead of being clamped.
    const OptionsCase options[] = { { 0, 60, 0, 1, 1, 1 }, { 1, 30, 1, 2, 2, 2 }, { 2, 25, 1, 3, 1, 2 },
                                    { 9, 30, 4, 3, 2, 1 }, { -1, 0, -1, 1, 1, 1 } };

    for (const auto& c : options)
    {
        panel.setVideoOptions (c.resolution, c.fps, c.format, "/videos");
        EXPECT_EQ (panel.videoResolutionBox.getSelectedId(), c.resolutionId) << c.resolution;
        EXPECT_EQ (panel.videoFrameRateBox.getSelectedId(), c.fpsId) << c.fps;
        EXPECT_EQ (panel.videoFormatBox.getSelectedId(), c.formatId) << c.format;
        // The stored format is the one after the fallback, so a passed 4 is kept as 0.
        EXPECT_EQ (panel.videoFormat, c.formatId - 1);
    }

    EXPECT_EQ (panel.videoFolderLabel.getText(), "/videos");

    // In these two boxes the id is the value itself: 10 is 10 MB and 30 is 30 seconds. Size id 1
    // stands for no limit, and a size that is not offered, such as 7, ends there. A length that is
    // not offered, such as 45, becomes 60.
    const std::tuple<int, int, int, int> limits[] { { 0, 0, 1, 60 }, { 10, 30, 10, 30 }, { 7, 45, 1, 60 },
                                                    { 500, 600, 500, 600 }, { -5, -1, 1, 60 }, { 1, 15, 1, 15 } };

    for (const auto& [mb, seconds, mbId, secondsId] : limits)
    {
        panel.setVideoLimits (mb, seconds);
        EXPECT_EQ (panel.videoMaxSizeBox.getSelectedId(), mbId) << mb;
        EXPECT_EQ (panel.videoTargetLengthBox.getSelectedId(), secondsId) << seconds;
    }

    panel.setVideoRecordingState (true);
    EXPECT_EQ (panel.recordVideoButton.getButtonText(), "Stop video");
    EXPECT_EQ (panel.videoStatusLabel.getText(), u ("Recording\xe2\x80\xa6"));
    panel.setVideoStatus ("Stopped at the size limit.", true);
    EXPECT_EQ (panel.videoStatusLabel.findColour (juce::Label::textColourId), ThemePalette::alert);
    // Applying the theme sets label colours anew, so the panel has to remember that the status is
    // a warning and not just colour the label once.
    panel.applyThemeColours();
    EXPECT_EQ (panel.videoStatusLabel.findColour (juce::Label::textColourId), ThemePalette::alert)
        << "a theme change keeps the warning colour";
    // Leaving the recording state replaces the status text and clears the warning, so the alert
    // colour must not linger on "Idle".
    panel.setVideoRecordingState (false);
    EXPECT_EQ (panel.recordVideoButton.getButtonText(), "Record video");
    EXPECT_EQ (panel.videoStatusLabel.getText(), "Idle");
    EXPECT_EQ (panel.videoStatusLabel.findColour (juce::Label::textColourId), ThemePalette::textSecondary);

    const auto fallback = u ("Records this window \xc2\xb7 audio is your Tonefold mix");
    panel.setLastVideo (take);
    EXPECT_EQ (panel.videoNoteLabel.getText(), "Saved to " + RecordingPageTexts::shortenedPath (take.getFullPathName()));
    EXPECT_EQ (panel.videoNoteLabel.findColour (juce::Label::textColourId), ThemePalette::textSecondary);
    // A folder exists on disk but is not a take, so the line goes back to its general text and
    // dimmer colour, as it does for a missing file below.
    panel.setLastVideo (folder.get());
    EXPECT_EQ (panel.videoNoteLabel.getText(), fallback);
    EXPECT_EQ (panel.videoNoteLabel.findColour (juce::Label::textColourId), ThemePalette::scrollbarThumb);
    panel.setLastVideo (folder / "gone.mov");
    EXPECT_EQ (panel.videoNoteLabel.getText(), fallback);

    // The codec combo: filled by label (empty names skipped), refilled only when the count changes.
    auto codecs = twoCodecs();
    // An entry without a label gets no item, which leaves two items for three codecs.
    codecs.add ({ 5, {}, "Unnamed." });
    panel.setAlphaCodecs (true, 3, codecs);
    EXPECT_TRUE (panel.alphaAvailable);
    EXPECT_TRUE (panel.alphaWanted);
    EXPECT_TRUE (panel.videoAlphaSwitch.isOn());
    EXPECT_EQ (panel.alphaCodecBox.getNumItems(), 2);
    // Item ids are positions counted from 1, not codec ids: codec 3 is the second named entry and
    // so has item id 2.
    EXPECT_EQ (panel.alphaCodecBox.getSelectedId(), 2);

    codecs.getReference (0).label = "Renamed";
    panel.setAlphaCodecs (true, 42, codecs);
    EXPECT_EQ (panel.alphaCodecBox.getItemText (0), "VP9 (WebM)") << "same length: the items stay";
    EXPECT_EQ (panel.alphaCodecBox.getSelectedId(), 1) << "an unknown codec selects the first";

    // Alpha is asked for but there is nothing to encode it with, so the wish is dropped as well
    // and the switch goes off.
    panel.setAlphaCodecs (true, 3, {});
    EXPECT_FALSE (panel.alphaAvailable);
    EXPECT_FALSE (panel.alphaWanted) << "no codec, no alpha";
    EXPECT_FALSE (panel.videoAlphaSwitch.isOn());
    EXPECT_EQ (panel.alphaCodecBox.getNumItems(), 0);

    panel.setRecordTrackSummary ({ 0, 1 });
    panel.setTransparentBackground (true, true);

    // Callbacks may be posted instead of made at once. Running the queue first makes the empty
    // list cover those too.
    deliverMessages();
    EXPECT_TRUE (stub.calls.empty()) << stub.texts().joinIntoString ("\n");
}

TEST (VideoPageTest, ControlsReportTheirValuesAndTheEstimateFollows)
{
    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    // The features are set before the stub is attached, with alpha off and codec 1, so the combos
    // start from known items.
    panel.setVideoRecordingAvailable (true);
    panel.setAlphaCodecs (false, 1, twoCodecs());
    panel.selectPage (OptionsPageId::videoStreaming);
    StubEditor stub (panel);

    // Ends on 1 and starts away from it, so each of the three choices differs from the one before
    // and is reported. The frame rate loop works the same way.
    for (int id : { 2, 3, 1 })
        choose (panel.videoResolutionBox, id);

    for (int id : { 2, 1 })
        choose (panel.videoFrameRateBox, id);

    choose (panel.videoFormatBox, 2);
    EXPECT_EQ (panel.videoFormat, 1);
    choose (panel.videoMaxSizeBox, 10);
    choose (panel.videoTargetLengthBox, 30);
    EXPECT_EQ (panel.videoEstimateLabel.getText(), u ("\xe2\x89\x88") + "2.3 Mbps video" + u (" \xc2\xb7 ")
                                                      + "recording stops at 10 MB");
    // Id 1 means no limit and is reported as 0. A target length has a use only together with a
    // cap, so its box is disabled and its label dimmed.
    choose (panel.videoMaxSizeBox, 1);
    EXPECT_FALSE (panel.videoTargetLengthBox.isEnabled());
    EXPECT_NEAR (panel.videoTargetLengthLabel.getAlpha(), 0.45f, 0.01f);

    // Alpha on: the format is forced to ".mov (alpha)", the codec row appears; off restores .mp4.
    EXPECT_FALSE (shows (panel, panel.alphaCodecBox));
    panel.videoAlphaSwitch.mouseUp (mouseEventAt (panel.videoAlphaSwitch, 10.0f, 10.0f));
    EXPECT_TRUE (shows (panel, panel.alphaCodecBox)) << "the alpha flip lays the page out again";
    EXPECT_TRUE (shows (panel, panel.alphaNoteLabel));
    // The box shows id 1 while alpha is on, but the format chosen earlier, id 2, is kept and
    // returns once alpha goes off.
    EXPECT_EQ (panel.videoFormatBox.getSelectedId(), 1);
    EXPECT_EQ (panel.videoFormatBox.getItemText (0), ".mov (alpha)");
    EXPECT_FALSE (panel.videoFormatBox.isEnabled());
    EXPECT_NEAR (panel.videoFormatLabel.getAlpha(), 0.45f, 0.01f);

    // Item 2 is the codec with id 3, and the callback reports the codec id. That codec has no
    // bitrate control, so the size box is disabled as well.
    choose (panel.alphaCodecBox, 2);
    EXPECT_FALSE (panel.videoMaxSizeBox.isEnabled());
    EXPECT_TRUE (panel.videoEstimateLabel.getText().startsWith ("No size limit: this codec has no bitrate control."));
    // No transparent background has been reported to this panel yet, so the note starts from the
    // case where the window cannot render one.
    EXPECT_TRUE (panel.alphaNoteLabel.getText().startsWith ("Big files. This window can't render"));
    EXPECT_EQ (panel.alphaNoteLabel.findColour (juce::Label::textColourId), ThemePalette::alert);

    panel.setTransparentBackground (true, true);
    EXPECT_TRUE (panel.alphaNoteLabel.getText().startsWith ("Big files. Leave edit mode"));
    EXPECT_EQ (panel.alphaNoteLabel.findColour (juce::Label::textColourId), ThemePalette::iconMuted);

    // Item 9 has no codec behind it. Choosing it must be ignored: the callback list at the end has
    // a single codec change, to 3.
    panel.alphaCodecBox.addItem ("stale", 9);
    choose (panel.alphaCodecBox, 9);

    panel.videoAlphaSwitch.mouseUp (mouseEventAt (panel.videoAlphaSwitch, 10.0f, 10.0f));
    EXPECT_FALSE (shows (panel, panel.alphaCodecBox));
    EXPECT_EQ (panel.videoFormatBox.getSelectedId(), 2) << "the chosen format comes back";
    EXPECT_EQ (panel.videoFormatBox.getItemText (0), ".mov (H.264)");
    EXPECT_TRUE (panel.videoFormatBox.isEnabled());

    panel.recordVideoButton.triggerClick();
    panel.changeVideoFolderButton.triggerClick();
    panel.revealVideoFolderButton.triggerClick();
    // triggerClick posts its click instead of making it at once, so the queue must run before the
    // three button callbacks are there to compare.
    deliverMessages();

    // Compares the whole sequence, so a missing, doubled or misordered callback fails too. The
    // values are the panel's own, not combo ids: resolution id 2 is reported as 1, frame rate id 2
    // as 30 and size id 1 as 0.
    EXPECT_EQ (stub.texts(), (juce::StringArray {
                                 "onVideoResolutionChanged (1)", "onVideoResolutionChanged (2)", "onVideoResolutionChanged (0)",
                                 "onVideoFrameRateChanged (30)", "onVideoFrameRateChanged (60)", "onVideoFormatChanged (1)",
                                 "onVideoMaxSizeChanged (10)", "onVideoTargetLengthChanged (30)", "onVideoMaxSizeChanged (0)",
                                 "onVideoAlphaChanged (true)", "onVideoAlphaCodecChanged (3)", "onVideoAlphaChanged (false)",
                                 "onToggleVideoRecording ()", "onChooseVideoFolder ()", "onRevealVideoFolder ()" }));
}

TEST (VideoPageTest, TheCardsLayOutAtAnyWidth)
{
    // 660 is the smallest width at which the notes must keep their usual heights; 400 lies below
    // it and checks that the layout still holds together.
    for (int width : { 820, 660, 400 })
    {
        SCOPED_TRACE (width);
        DevicesPanelSetUp setUp (width, 640);
        auto& panel = setUp.panel;
        panel.setVideoRecordingAvailable (true);
        panel.setAlphaCodecs (true, 3, twoCodecs());
        panel.setLiveOutput (true, true, 2, "Publishing");
        panel.selectPage (OptionsPageId::videoStreaming);

        EXPECT_EQ (cardTitles (panel), (juce::StringArray { "Video", "Live output" }));
        EXPECT_EQ (panel.recordVideoButton.getWidth(), 140);
        EXPECT_EQ (panel.videoStatusLabel.getX(), panel.recordVideoButton.getRight() + 12);
        EXPECT_EQ (panel.changeVideoFolderButton.getX() - panel.revealVideoFolderButton.getRight(), 8);
        // The folder line ends 12 before the reveal button. When that point lies left of the
        // line's own start, jmax leaves it with zero width instead of a negative one.
        EXPECT_EQ (panel.videoFolderLabel.getRight(),
                   juce::jmax (panel.videoFolderLabel.getX(), panel.revealVideoFolderButton.getX() - 12));

        // The notes keep their usual rows from the minimum width up, and grow below it rather
        // than lose words.
        const struct { const juce::Label* note; int usual; } notes[] { { &panel.alphaNoteLabel, 58 },
                                                                          { &panel.senderLineLabel, 32 },
                                                                          { &panel.liveStatusLabel, 22 } };

        for (const auto& n : notes)
        {
            if (width >= 660)
                EXPECT_EQ (n.note->getHeight(), n.usual) << n.note->getText();
            else
                EXPECT_GE (n.note->getHeight(), n.usual) << n.note->getText();
        }

        // This button belongs to another page and must not show through here.
        EXPECT_FALSE (panel.recordButton.isVisible());
    }
}

TEST (VideoPageTest, UnsetCallbacksAreSkippedButTheLocalEffectsStillHappen)
{
    // No StubEditor is attached in this test, so the callbacks stay unset while each control is
    // used.
    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    panel.setVideoRecordingAvailable (true);
    panel.setAlphaCodecs (false, 1, twoCodecs());
    panel.setLiveOutput (false, true, 0, {});
    panel.selectPage (OptionsPageId::videoStreaming);

    choose (panel.videoFormatBox, 2);
    EXPECT_EQ (panel.videoFormat, 1);

    panel.videoAlphaSwitch.mouseUp (mouseEventAt (panel.videoAlphaSwitch, 10.0f, 10.0f));
    EXPECT_TRUE (panel.alphaWanted);
    EXPECT_TRUE (shows (panel, panel.alphaCodecBox));
    EXPECT_EQ (panel.videoFormatBox.getSelectedId(), 1);
    // Codec 1 has bitrate control, so a cap can still be chosen with alpha on and the estimate
    // follows it.
    choose (panel.videoMaxSizeBox, 50);
    EXPECT_TRUE (panel.videoEstimateLabel.getText().contains ("recording stops at 50 MB"));

    panel.liveOutputSwitch.mouseUp (mouseEventAt (panel.liveOutputSwitch, 10.0f, 10.0f));
    EXPECT_TRUE (shows (panel, panel.liveAlphaModeBox));
    choose (panel.liveAlphaModeBox, 3);
    EXPECT_EQ (panel.senderLineLabel.getText(), VideoPageTexts::senderLineText (3));

    // There is no local effect to check for these buttons. Getting through the message queue
    // without a crash is the test.
    panel.recordVideoButton.triggerClick();
    panel.changeVideoFolderButton.triggerClick();
    deliverMessages();
}

TEST (VideoPageTest, ALongEstimateWrapsOntoTheLinesItNeedsAndAShortOneGivesThemBack)
{
    DevicesPanelSetUp setUp (660, 640);
    auto& panel = setUp.panel;
    panel.setVideoRecordingAvailable (true);
    panel.setVideoOptions (1, 60, 0, "~/Videos/Tonefold");
    panel.setVideoLimits (10, 30);
    panel.selectPage (OptionsPageId::videoStreaming);
    // 20 is the height of a single line, the reference for the checks below.
    EXPECT_EQ (panel.videoEstimateLabel.getHeight(), 20);

    // Two tracks and a cap too tight for the length: every remark stays readable.
    panel.setRecordTrackSummary ({ 0, 1 });
    panel.setVideoLimits (10, 600);
    ASSERT_TRUE (panel.videoEstimateLabel.getText().endsWith ("the take will stop at the cap"));
    // The setters run while the page is open, so the new text has to cause a new layout and not
    // just a repaint.
    EXPECT_GT (panel.videoEstimateLabel.getHeight(), 20);
    // (46 - 20) / 2 is 13, the space above a label 20 high that is centred in a row 46 high. Had
    // the row below stayed in place, this gap would be smaller.
    EXPECT_EQ (panel.videoSaveToLabel.getY() - panel.videoEstimateLabel.getBottom(),
               (46 - 20) / 2) << "the rows below move down with it";

    // The second track stays, so the text still names the audio tracks, but the tight-rate remark
    // is gone and one line is enough again.
    panel.setVideoLimits (10, 30);
    EXPECT_EQ (panel.videoEstimateLabel.getHeight(), 20);
}

namespace
{
/** Whether a note paints all of its text inside its bounds: every character but the spaces, in
    order, no ellipsis in their place, and no glyph beyond an edge. */
bool showsAllOfItsText (const WrappedNoteLabel& note)
{
    const auto shown = note.getShownText();
    // The small margin keeps float rounding at an edge from counting as an overflow.
    const auto bounds = note.getLocalBounds().toFloat().expanded (0.01f);
    juce::String drawn;

    for (const auto& glyph : shown)
    {
        if (glyph.isWhitespace())
            continue;

        if (! bounds.contains (glyph.getBounds()))
            return false;

        drawn << juce::String::charToString (glyph.getCharacter());
    }

    // Spaces and line breaks are taken out because wrapping may drop or move them: "a bc" must be
    // drawn as "abc". A lost word or an ellipsis makes the two strings differ.
    return drawn == note.getText().removeCharacters (" \n");
}
} // namespace

TEST (VideoPageTest, TheSmallNotesShowEveryWordAtEveryWidthFromTheMinimumUp)
{
    DevicesPanelSetUp setUp (660, 640);
    auto& panel = setUp.panel;
    panel.setVideoRecordingAvailable (true);
    panel.setAlphaCodecs (true, 3, twoCodecs());
    panel.setVideoOptions (1, 60, 0, "~/Videos/Tonefold");
    panel.setLiveOutput (true, true, 2, "Publishing");
    panel.setRecordTrackSummary ({ 0, 1 });
    panel.setVideoLimits (10, 600);
    panel.selectPage (OptionsPageId::videoStreaming);

    const std::initializer_list<WrappedNoteLabel*> notes { &panel.alphaNoteLabel, &panel.videoEstimateLabel,
                                                           &panel.senderLineLabel, &panel.liveStatusLabel,
                                                           &panel.liveHelpLabel, &panel.spoutCreditLabel };

    // Goes pixel by pixel because a line can break differently from one width to the next, so a
    // few sample widths could miss the one that loses a word. Resizing the same panel also checks
    // that heights are worked out anew each time.
    for (int width = 660; width <= 900; ++width)
    {
        SCOPED_TRACE (width);
        panel.setSize (width, 640);

        for (auto* note : notes)
        {
            ASSERT_TRUE (shows (panel, *note)) << note->getText();
            EXPECT_TRUE (showsAllOfItsText (*note)) << note->getText();
        }
    }

    // The live-output card at the width where its help once lost its last words.
    panel.setSize (755, 640);
    auto* page = panel.liveHelpLabel.getParentComponent();
    ASSERT_NE (page, nullptr);
    // The label bounds are relative to their parent, so the picture is taken of the parent. The
    // area is widened to take in the surrounding card and then cut to the page, as the margin may
    // reach past its edges.
    const auto live = panel.liveHelpLabel.getBounds().getUnion (panel.spoutCreditLabel.getBounds()).expanded (24, 150);
    saveGalleryPng (page->createComponentSnapshot (live.getIntersection (page->getLocalBounds()), true, 2.0f),
                    "video_page_live_notes_755.png");
}

TEST (VideoPageTest, FolderLinesOfBothCapturePagesKeepTheFoldersOwnName)
{
    const juce::String longFolder ("/home/someone/Music/Projects/Two thousand and twenty-six/Evening sessions/Tonefold takes");
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

    for (const int width : { 660, 820, 1000 })
    {
        DevicesPanelSetUp setUp (width, 640);
        auto& panel = setUp.panel;
        panel.setVideoRecordingAvailable (true);
        panel.setVideoOptions (1, 60, 0, longFolder);
        panel.setGrabClipSeconds (30, 24, longFolder);

        // The entries point at labels of the current panel, so the table is built again for each
        // width.
        struct Page { int id; PathLabel* label; const char* name; };
        const Page pages[] { { OptionsPageId::videoStreaming, &panel.videoFolderLabel, "video" },
                             { OptionsPageId::audioRecording, &panel.recordingsFolderLabel, "recording" } };

        for (const auto& page : pages)
        {
            SCOPED_TRACE (juce::String (page.name) + " page at " + juce::String (width));
            panel.selectPage (page.id);
            ASSERT_TRUE (shows (panel, *page.label));

            const auto shown = page.label->getShownText();
            // The border is taken off because text can use only the width inside it.
            const auto room = page.label->getBorderSize().subtractedFrom (page.label->getLocalBounds()).getWidth();
            // The label keeps the full path as its text; just the painted form is shortened.
            EXPECT_EQ (page.label->getText(), longFolder);
            EXPECT_TRUE (shown.startsWith (ellipsis)) << shown;
            // substring (1) drops the ellipsis, and what remains must be an unbroken end of the
            // path.
            EXPECT_TRUE (longFolder.endsWith (shown.substring (1))) << shown;
            EXPECT_TRUE (shown.endsWith ("takes")) << shown;
            EXPECT_LE (page.label->getFont().getStringWidthFloat (shown), (float) room);

            // One more character of the path would not fit.
            const auto kept = shown.length() - 1;
            EXPECT_GT (page.label->getFont().getStringWidthFloat (ellipsis + longFolder.getLastCharacters (kept + 1)),
                       (float) room);

            if (width == 660)
                saveGalleryPng (page.label->createComponentSnapshot (page.label->getLocalBounds(), true, 2.0f),
                                juce::String ("options-") + page.name + "-folder-line-660.png");
        }
    }

    // A path that fits is shown whole.
    DevicesPanelSetUp setUp (820, 640);
    setUp.panel.setVideoRecordingAvailable (true);
    setUp.panel.setVideoOptions (1, 60, 0, "~/Videos/Tonefold");
    setUp.panel.selectPage (OptionsPageId::videoStreaming);
    EXPECT_EQ (setUp.panel.videoFolderLabel.getShownText(), "~/Videos/Tonefold");
}
