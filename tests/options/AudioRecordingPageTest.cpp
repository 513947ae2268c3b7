/*
 * Checks the audio recording page of the options panel, first through its clip drag button alone
 * and then through the whole panel. The button tests send made-up mouse events straight to the
 * component and count what its callbacks receive. The page tests select the page, put a StubEditor
 * in the editor's place and compare its log of calls, written as text, with the expected one. Some
 * controls report through the message queue, so deliverMessages() has to run before their calls
 * can be seen in the log. Clearing the log between steps ties the calls to the step that made
 * them.
 */
#include "DevicesPageHarness.h"
#include "StubEditor.h"

#include "options/RecordingPageTexts.h"

#include "support/MouseEvents.h"
#include "support/TempFolder.h"

using namespace tonefold::test;

namespace
{
    // Text outside ASCII has to come in through CharPointer_UTF8, because juce::String reads a
    // plain char literal as ASCII.
    const juce::String dot (juce::CharPointer_UTF8 ("\xc2\xb7"));

    // Picks an item as a user would. The synchronous notification means the panel's handler has
    // already run on return, so no message delivery is needed. Choosing the id that is already
    // selected would notify nobody.
    void choose (juce::ComboBox& box, int id)
    {
        box.setSelectedId (id, juce::sendNotificationSync);
    }

    /** A clip button with recorded uses: how often it asked for files, what it dragged and what
        a click handed over. */
    struct ClipButtonProbe
    {
        // The callbacks capture this, so a probe has to stay where it was built; after a move they
        // would still write to the old object.
        ClipButtonProbe()
        {
            button = createClipDragButton();
            // The press point used below, (20, 15), lies inside this size.
            button->setSize (170, 30);
            button->getFiles = [this]
            {
                ++asks;
                return files;
            };
            // Records the drag in place of a real one. One drag makes one entry with its paths
            // joined by "|", so the size of drags is the number of drags.
            button->startExternalDrag = [this] (const juce::StringArray& paths) { drags.add (paths.joinIntoString ("|")); };
            // Keeps how many files came with the click, so a click with an empty list still leaves
            // an entry of 0.
            button->onClicked = [this] (juce::Array<juce::File> given) { clicks.add (given.size()); };
        }

        /** Press at (20, 15), drag to (20 + dx, 15 + dy), release there. */
        void pressDragRelease (float dx, float dy)
        {
            // With dx and dy both 0 this is a plain click: no drag event is sent and the release
            // gets false as its last argument.
            button->mouseDown (mouseEventAt (*button, 20.0f, 15.0f));

            if (dx != 0.0f || dy != 0.0f)
                button->mouseDrag (mouseDragEventAt (*button, 20.0f, 15.0f, 20.0f + dx, 15.0f + dy));

            button->mouseUp (mouseDragEventAt (*button, 20.0f, 15.0f, 20.0f + dx, 15.0f + dy, dx != 0.0f || dy != 0.0f));
        }

        std::unique_ptr<ClipDragButton> button;
        juce::Array<juce::File> files;
        // Goes up with each call of getFiles, whatever the list holds, so it shows when the button
        // asks and not just what it got.
        int asks = 0;
        juce::StringArray drags;
        juce::Array<int> clicks;
    };
}

//==============================================================================
TEST (AudioRecordingPageTest, AClipDragStartsBeyondSevenPixelsAfterRounding)
{
    TempFolder folder;
    const auto take = folder / "clip_T1.wav";
    // The take has to exist on disk: the button leaves out paths without a file, and then even a
    // long move would start no drag.
    ASSERT_TRUE (take.replaceWithText ("RIFF"));

    // Offsets from the press point and whether they should start a drag. On the diagonals (5, 5)
    // is 7.07 px long and rounds to 7, no drag; (5.4, 5.4) is 7.64 and rounds to 8, a drag; (-6,
    // -6) is 8.49 and also rounds to 8.
    struct Case
    {
        float dx, dy;
        bool drags;
    };

    // 7.49 rounds to 7 (no drag), 7.5 to 8 (drag); diagonals count by their length.
    const Case cases[] { { 7.0f, 0.0f, false }, { 7.49f, 0.0f, false }, { 7.5f, 0.0f, true }, { 8.0f, 0.0f, true },
                         { 0.0f, -8.0f, true }, { 5.0f, 5.0f, false }, { 5.4f, 5.4f, true }, { -6.0f, -6.0f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dx) + ", " + juce::String (c.dy));
        // A new probe for each case starts the counts at zero.
        ClipButtonProbe probe;
        probe.files = { take };
        probe.pressDragRelease (c.dx, c.dy);

        EXPECT_EQ (probe.drags.size(), c.drags ? 1 : 0);
        // Files are asked for when the drag starts and not at the press, so a move that stays too
        // short asks for nothing.
        EXPECT_EQ (probe.asks, c.drags ? 1 : 0);

        // A press that moved is no click either way.
        EXPECT_TRUE (probe.clicks.isEmpty());
        // The release clears the flag even after a real drag, which lets the next press start one
        // again.
        EXPECT_FALSE (probe.button->dragStarted);
    }
}

// Follows one button through several presses, so the counts below add up from step to step.
TEST (AudioRecordingPageTest, ADragOffersOnlyExistingFilesAndAsksOncePerPress)
{
    TempFolder folder;
    const auto first = folder / "clip_T1.wav";
    const auto second = folder / "clip_T2.wav";
    ASSERT_TRUE (first.replaceWithText ("RIFF"));
    ASSERT_TRUE (second.replaceWithText ("RIFF"));

    ClipButtonProbe probe;
    // The folder exists but is no file, "missing.wav" was not created and juce::File() has no
    // path. Just the first and last entries may reach the drag, in this order.
    probe.files = { first, folder.get(), folder / "missing.wav", juce::File(), second };

    // Further drag events of the same press neither ask again nor start a second drag.
    probe.button->mouseDown (mouseEventAt (*probe.button, 20.0f, 15.0f));
    // 20 px is well past the threshold, so this first move starts the drag.
    probe.button->mouseDrag (mouseDragEventAt (*probe.button, 20.0f, 15.0f, 40.0f, 15.0f));
    EXPECT_TRUE (probe.button->dragStarted);
    probe.button->mouseDrag (mouseDragEventAt (*probe.button, 20.0f, 15.0f, 60.0f, 15.0f));
    probe.button->mouseUp (mouseDragEventAt (*probe.button, 20.0f, 15.0f, 60.0f, 15.0f));
    // A single entry holding both paths shows two things: the files went out together, and the
    // second move started nothing.
    EXPECT_EQ (probe.drags, juce::StringArray { first.getFullPathName() + "|" + second.getFullPathName() });
    EXPECT_EQ (probe.asks, 1);

    // Each press asks again; a list with no existing file starts no drag.
    probe.files = { folder / "missing.wav", folder.get() };
    // The button asks (1 becomes 2) before it can tell that nothing is left to drag, so drags
    // stays at 1.
    probe.pressDragRelease (20.0f, 0.0f);
    EXPECT_EQ (probe.asks, 2);
    EXPECT_EQ (probe.drags.size(), 1);

    // Without a source of files nothing is asked, dragged or clicked.
    probe.button->getFiles = nullptr;
    // First a drag, then a click. onClicked is still set here, yet without getFiles the click is
    // not passed on either.
    probe.pressDragRelease (20.0f, 0.0f);
    probe.pressDragRelease (0.0f, 0.0f);
    EXPECT_EQ (probe.drags.size(), 1);
    EXPECT_TRUE (probe.clicks.isEmpty());
}

// Follows a click through the panel: the editor is asked for files, the take line is written, and
// then the files are reported.
TEST (AudioRecordingPageTest, AClickAsksForFilesEachTimeAndShowsTheTakeFirst)
{
    TempFolder folder;
    const auto first = folder / "Tonefold Clip 2026-12-14 01-30-00_T1.wav";
    const auto second = folder / "Tonefold Clip 2026-12-14 01-30-00_T2.wav";
    ASSERT_TRUE (first.replaceWithText ("RIFF"));
    ASSERT_TRUE (second.replaceWithText ("RIFF"));

    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    panel.selectPage (OptionsPageId::audioRecording);
    StubEditor stub (panel);
    stub.clipFilesAnswer = { first, second };

    juce::String takeLineDuringCallback;
    // Reads the take line from inside the report. After the click the text would look the same
    // whichever of the two steps came first.
    stub.onCall = [&] (const StubEditor::Call& call)
    {
        if (call.name == "onClipFilesDragged")
            takeLineDuringCallback = panel.takeLineLabel.getText();
    };

    auto& button = *panel.clipButton;
    ASSERT_TRUE (button.isVisible());
    // Press and release at one point with no drag event between them make a click.
    button.mouseDown (mouseEventAt (button, 20.0f, 15.0f));
    button.mouseUp (mouseEventAt (button, 20.0f, 15.0f));

    // The line names the first file and counts the others: two files give "+1 stems".
    const auto expectedLine = "Saved to " + RecordingPageTexts::shortenedPath (first.getFullPathName()) + " +1 stems";
    EXPECT_EQ (takeLineDuringCallback, expectedLine);
    // A shown take has this colour; the hint that stands there without one uses
    // ThemePalette::scrollbarThumb, as the setter test checks.
    EXPECT_EQ (panel.takeLineLabel.findColour (juce::Label::textColourId), ThemePalette::textSecondary);
    EXPECT_EQ (stub.texts(), (juce::StringArray { "getClipFilesForDrag ()",
                                                  "onClipFilesDragged ([\"" + first.getFullPathName() + "\", \""
                                                      + second.getFullPathName() + "\"])" }));

    // The next click asks again; an empty answer leaves the take line and still reports.
    stub.clear();
    stub.clipFilesAnswer = {};
    button.mouseDown (mouseEventAt (button, 20.0f, 15.0f));
    button.mouseUp (mouseEventAt (button, 20.0f, 15.0f));
    EXPECT_EQ (stub.texts(), (juce::StringArray { "getClipFilesForDrag ()", "onClipFilesDragged ([])" }));
    EXPECT_EQ (panel.takeLineLabel.getText(), expectedLine);

    // A drag from the panel's button asks through the same member and never reports a click.
    stub.clear();
    stub.clipFilesAnswer = { first };
    juce::StringArray dragged;
    // Set on the panel's own button, so the drag ends in this list and not with the operating
    // system.
    button.startExternalDrag = [&] (const juce::StringArray& paths) { dragged = paths; };
    button.mouseDown (mouseEventAt (button, 20.0f, 15.0f));
    button.mouseDrag (mouseDragEventAt (button, 20.0f, 15.0f, 40.0f, 15.0f));
    button.mouseUp (mouseDragEventAt (button, 20.0f, 15.0f, 40.0f, 15.0f));
    EXPECT_EQ (dragged, juce::StringArray { first.getFullPathName() });
    // A single entry: the drag used getClipFilesForDrag, and the release after it did not count as
    // a click.
    EXPECT_EQ (stub.texts(), juce::StringArray { "getClipFilesForDrag ()" });
}

// A button fresh from createClipDragButton() has a caption but no callbacks; its owner has to set
// getFiles and onClicked.
TEST (AudioRecordingPageTest, ClipButtonHoverAndCaption)
{
    auto button = createClipDragButton();
    EXPECT_EQ (button->caption, "Grab last 15s");
    EXPECT_FALSE (button->hovered);
    EXPECT_FALSE (button->dragStarted);
    EXPECT_EQ (button->getFiles, nullptr);
    EXPECT_EQ (button->onClicked, nullptr);

    button->setSize (170, 30);
    button->mouseEnter (mouseEventAt (*button, 5.0f, 5.0f));
    EXPECT_TRUE (button->hovered);
    button->mouseExit (mouseEventAt (*button, 5.0f, 5.0f));
    EXPECT_FALSE (button->hovered);
}

//==============================================================================
TEST (AudioRecordingPageTest, TypedCaptureSyncRewritesTheLabelAndMovesTheSliderOnce)
{
    // Typed text takes this path: the label's change handler parses and limits it, rewrites the
    // label at once and moves the slider, whose own notification then reports the value.
    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    panel.selectPage (OptionsPageId::audioRecording);
    StubEditor stub (panel);
    // A known start away from the first case's 150, so that case is a real change.
    panel.setCaptureSync (40);
    ASSERT_EQ (panel.captureSyncValueLabel.getText(), "40 ms");

    // The cases share one panel and run in order, each starting from the value the one before
    // left. "150 ms" reports nothing because the slider already stands at 150, and "abc" falls
    // back to the -100 left by "-250".
    struct Case
    {
        juce::String typed;
        juce::String label;
        juce::StringArray reported;
    };

    // Far too many digits for an int. The value must end at the limit on its own side, 200 or
    // -100, and not wrap round to some other number.
    const juce::String manyNines = juce::String::repeatedString ("9", 60);
    // The range is -100 to 200, so "500" becomes 200 and "-250" becomes -100. Empty text and "1 2"
    // are refused and bring the old value back, while a lone "+" counts as 0.
    const Case cases[] {
        { "150ms", "150 ms", { "onCaptureSyncChanged (150)" } },
        { "150 ms", "150 ms", {} },
        { "500", "200 ms", { "onCaptureSyncChanged (200)" } },
        { "-250", "-100 ms", { "onCaptureSyncChanged (-100)" } },
        { "abc", "-100 ms", {} },
        { "1 2", "-100 ms", {} },
        { "", "-100 ms", {} },
        { "+", "0 ms", { "onCaptureSyncChanged (0)" } },
        { manyNines, "200 ms", { "onCaptureSyncChanged (200)" } },
        { "-" + manyNines, "-100 ms", { "onCaptureSyncChanged (-100)" } },
        { "  75  ", "75 ms", { "onCaptureSyncChanged (75)" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed.toStdString());
        stub.clear();

        // As the label's editor hands over the typed text.
        panel.captureSyncValueLabel.setText (c.typed, juce::sendNotificationSync);
        EXPECT_EQ (panel.captureSyncValueLabel.getText(), c.label);

        // The slider reports only once its asynchronous notification arrives.
        EXPECT_TRUE (stub.calls.empty());
        // Without this the log would still be empty, and a call arriving late would be counted
        // with the next case.
        deliverMessages();
        EXPECT_EQ (stub.texts(), c.reported);
        EXPECT_EQ ((int) panel.captureSyncSlider.getValue(),
                   c.label.upToFirstOccurrenceOf (" ", false, false).getIntValue());
    }

    // The typed label goes through the real editor as well.
    stub.clear();
    panel.captureSyncValueLabel.showEditor();
    auto* editor = panel.captureSyncValueLabel.getCurrentTextEditor();
    // Stops the test here, since the next lines use the editor.
    ASSERT_NE (editor, nullptr);
    editor->setText ("-20", false);
    // False keeps the typed text; true would throw it away and leave the old label.
    panel.captureSyncValueLabel.hideEditor (false);
    EXPECT_EQ (panel.captureSyncValueLabel.getText(), "-20 ms");
    deliverMessages();
    EXPECT_EQ (stub.texts(), juce::StringArray { "onCaptureSyncChanged (-20)" });
}

// Runs the page's setters one after another and checks at the end that none of them reached the
// editor.
TEST (AudioRecordingPageTest, SettersAreSilentAndWriteTheirTexts)
{
    TempFolder folder;
    const auto take = folder / "take_T1.wav";
    ASSERT_TRUE (take.replaceWithText ("RIFF"));

    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    panel.selectPage (OptionsPageId::audioRecording);
    StubEditor stub (panel);

    EXPECT_EQ (panel.recordButton.getButtonText(), "Record");
    EXPECT_EQ (panel.takeLineLabel.getText(), "Audio only " + dot + " click to save " + dot + " drag into a DAW");
    EXPECT_EQ (panel.clipButton->caption, "Grab last 15s");
    // 0 is the combo box's id for no selection. The boxes stay that way until setGrabClipSeconds
    // picks their items.
    EXPECT_EQ (panel.clipLengthBox.getSelectedId(), 0);
    EXPECT_EQ (panel.bitDepthBox.getSelectedId(), 0);

    panel.setAudioRecordingState (true);
    EXPECT_EQ (panel.recordButton.getButtonText(), "Stop");
    EXPECT_EQ (panel.recordStatusLabel.getText(), juce::String (juce::CharPointer_UTF8 ("Recording\xe2\x80\xa6")));
    panel.setAudioRecordingState (false);
    EXPECT_EQ (panel.recordButton.getButtonText(), "Record");
    EXPECT_EQ (panel.recordStatusLabel.getText(), "Idle");

    panel.setLastTake (take, 0);
    EXPECT_EQ (panel.takeLineLabel.getText(), "Saved to " + RecordingPageTexts::shortenedPath (take.getFullPathName()));
    // A folder is no take, so the line goes back to a hint and the 2 passed with it does not show.
    panel.setLastTake (folder.get(), 2);
    EXPECT_EQ (panel.takeLineLabel.getText(), "click to save " + dot + " drag into a DAW");
    EXPECT_EQ (panel.takeLineLabel.findColour (juce::Label::textColourId), ThemePalette::scrollbarThumb);

    // Track numbers count from 0 and are shown from 1, so { 1, 3 } reads "T2, T4". An empty list
    // reads as one track, T1.
    panel.setRecordTrackSummary ({ 1, 3 });
    EXPECT_EQ (panel.trackSummaryLabel.getText(), "2 tracks " + dot + " T2, T4 " + dot + " one file each");
    EXPECT_EQ (panel.recordTracks, (juce::Array<int> { 1, 3 }));
    panel.setRecordTrackSummary ({});
    EXPECT_EQ (panel.trackSummaryLabel.getText(), "1 track (T1) " + dot + " one file per take");

    // Clip length and bit depth pick the item for a value, whatever the value.
    const std::pair<int, int> lengths[] { { 0, 1 }, { 10, 1 }, { 11, 2 }, { 15, 2 }, { 16, 3 }, { 30, 3 }, { 31, 4 }, { 600, 4 } };

    // A length picks the first item that is long enough: 10 gives item 1, 11 gives item 2, and 31
    // or more gives item 4. The caption keeps the exact number, so 11 reads "Grab last 11s" though
    // item 2 stands for 15 seconds.
    for (const auto& [seconds, id] : lengths)
    {
        panel.setGrabClipSeconds (seconds, 16, "~/Music");
        EXPECT_EQ (panel.clipLengthBox.getSelectedId(), id) << seconds;
        EXPECT_EQ (panel.clipButton->caption, "Grab last " + juce::String (seconds) + "s");
    }

    // 16 and 24 have their own items; the other depths tried here, even 8 and 0, pick item 3.
    const std::pair<int, int> depths[] { { 16, 1 }, { 24, 2 }, { 32, 3 }, { 8, 3 }, { 0, 3 } };

    for (const auto& [bits, id] : depths)
    {
        panel.setGrabClipSeconds (15, bits, "/music/takes");
        EXPECT_EQ (panel.bitDepthBox.getSelectedId(), id) << bits;
    }

    EXPECT_EQ (panel.recordingsFolderLabel.getText(), "/music/takes");

    panel.setCopyToClipboard (true);
    EXPECT_TRUE (panel.copyToClipboardSwitch.isOn());
    panel.setCaptureSync (-30);
    EXPECT_EQ (panel.captureSyncSlider.getValue(), -30.0);
    EXPECT_EQ (panel.captureSyncValueLabel.getText(), "-30 ms");

    // A setter that notified asynchronously would show up just here, so the log is read after
    // delivery.
    deliverMessages();
    EXPECT_TRUE (stub.calls.empty()) << stub.texts().joinIntoString ("\n");
}

TEST (AudioRecordingPageTest, ControlsReportTheirTableValuesAndIgnoreOtherIds)
{
    DevicesPanelSetUp setUp;
    auto& panel = setUp.panel;
    panel.selectPage (OptionsPageId::audioRecording);
    StubEditor stub (panel);

    // Nothing is selected at first, so all four choices are changes and are reported.
    for (int id : { 1, 2, 3, 4 })
        choose (panel.clipLengthBox, id);

    EXPECT_EQ (panel.clipButton->caption, "Grab last 60s");
    choose (panel.clipLengthBox, 3);
    EXPECT_EQ (panel.clipButton->caption, "Grab last 30s");

    for (int id : { 1, 2, 3 })
        choose (panel.bitDepthBox, id);

    // Ids outside the tables fire nothing and leave the caption.
    panel.clipLengthBox.addItem ("stale", 5);
    panel.bitDepthBox.addItem ("stale", 4);
    choose (panel.clipLengthBox, 5);
    choose (panel.bitDepthBox, 4);
    EXPECT_EQ (panel.clipButton->caption, "Grab last 30s");

    panel.recordButton.triggerClick();
    panel.changeRecordingsFolderButton.triggerClick();
    panel.revealRecordingsFolderButton.triggerClick();
    // triggerClick() posts its click as a message. Delivering here puts the three button calls
    // before those of the switch and slider, which report at once.
    deliverMessages();
    panel.copyToClipboardSwitch.mouseUp (mouseEventAt (panel.copyToClipboardSwitch, 10.0f, 10.0f));
    panel.captureSyncSlider.setValue (25.0, juce::sendNotificationSync);

    EXPECT_EQ (stub.texts(), (juce::StringArray {
                                 "onClipLengthChanged (10)", "onClipLengthChanged (15)", "onClipLengthChanged (30)",
                                 "onClipLengthChanged (60)", "onClipLengthChanged (30)",
                                 "onRecordBitDepthChanged (16)", "onRecordBitDepthChanged (24)", "onRecordBitDepthChanged (32)",
                                 "onToggleAudioRecording ()", "onChooseRecordingsFolder ()", "onRevealRecordingsFolder ()",
                                 "onCopyToClipboardChanged (true)", "onCaptureSyncChanged (25)" }));
    EXPECT_EQ (panel.captureSyncValueLabel.getText(), "25 ms");

    // The clipboard row's text flips the switch too.
    stub.clear();
    // Guards front() below, which must not be called on an empty list.
    ASSERT_FALSE (panel.toggleRows.empty());
    const auto rowText = panel.toggleRows.front().bounds.getCentre();
    // The press goes to the content component and not to the switch, and the row's bounds are used
    // as positions in it. The switch was on, so it reports false.
    panel.content.mouseDown (mouseEventAt (panel.content, (float) rowText.x, (float) rowText.y));
    EXPECT_EQ (stub.texts(), juce::StringArray { "onCopyToClipboardChanged (false)" });
}

TEST (AudioRecordingPageTest, ThePageLaysOutItsThreeCardsAtAnyWidth)
{
    for (int width : { 820, 660, 400 })
    {
        SCOPED_TRACE (width);
        DevicesPanelSetUp setUp (width, 640);
        auto& panel = setUp.panel;
        panel.selectPage (OptionsPageId::audioRecording);

        // The checks below index all three cards, so a wrong count ends this width at once.
        ASSERT_EQ (panel.cards.size(), 3u);
        EXPECT_EQ (panel.cards[0].title, "Capture");
        EXPECT_EQ (panel.cards[1].title, "Clip settings");
        EXPECT_EQ (panel.cards[2].title, "Sync");

        const auto& record = panel.recordButton.getBounds();
        const auto& clip = panel.clipButton->getBounds();
        EXPECT_EQ (record.getWidth(), 120);
        EXPECT_EQ (clip.getWidth(), 170);
        EXPECT_EQ (panel.recordStatusLabel.getX(), record.getRight() + 12);
        // The status label fills the gap between the two buttons. Where there is no gap, jmax
        // expects its width to end at 0 and not to turn negative.
        EXPECT_EQ (panel.recordStatusLabel.getRight(), juce::jmax (clip.getX(), record.getRight() + 12));

        // The sync row: slider between the label and the value, 10 px before the value.
        EXPECT_EQ (panel.captureSyncSlider.getRight(), panel.captureSyncValueLabel.getX() - 10);
        EXPECT_EQ (panel.captureSyncValueLabel.getWidth(), 64);
        EXPECT_EQ (panel.changeRecordingsFolderButton.getX() - panel.revealRecordingsFolderButton.getRight(), 8);
        // The folder label ends 12 px before the reveal button, or has no width if it would start
        // beyond that point.
        EXPECT_EQ (panel.recordingsFolderLabel.getRight(),
                   juce::jmax (panel.recordingsFolderLabel.getX(), panel.revealRecordingsFolderButton.getX() - 12));

        for (auto* shown : std::initializer_list<juce::Component*> { &panel.recordButton, &panel.recordStatusLabel,
                                                                     panel.clipButton.get(), &panel.takeLineLabel,
                                                                     &panel.trackSummaryLabel, &panel.copyToClipboardSwitch,
                                                                     &panel.clipLengthBox, &panel.bitDepthBox,
                                                                     &panel.recordingsFolderLabel, &panel.captureSyncSlider,
                                                                     &panel.captureSyncValueLabel, &panel.captureSyncHelpLabel })
            EXPECT_TRUE (shown->isVisible());

        // A control from another page has to stay hidden while this one is shown.
        EXPECT_FALSE (panel.midiOutBox.isVisible());
    }
}
