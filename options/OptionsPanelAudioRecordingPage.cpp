/*
 * Builds, colours and lays out the settings for recording audio, for grabbing a clip of the last
 * few seconds, and for the capture sync offset. User actions leave through optional callbacks such
 * as onToggleAudioRecording, while the set... methods bring the current state back into the
 * controls. The build methods create the clip button, fill the lists and wire the handlers, and
 * the layout pass then places everything in three cards. Combo boxes, labels and the slider are
 * updated from code without notification, so showing a state doesn't report it back as a user
 * change. The one exception is a typed sync offset, which is sent through the slider on purpose.
 */
#include "options/OptionsPanel.h"

#include "options/LayoutRoutines.h"
#include "options/RecordingPageTexts.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
constexpr auto clipboardTitle = "Copy to clipboard when finished";
constexpr auto clipboardText = "Paste into your file manager or a chat app. DAWs still need a drag.";
constexpr auto takeHintText = "Audio only \xc2\xb7 click to save \xc2\xb7 drag into a DAW";
constexpr auto syncTooltip = "Double-click to type an exact offset in ms.";
constexpr auto syncHelpText = "Delays the played synth to line up with mic / desktop capture in the recording. Leave "
                              "near the estimate, or nudge until it lines up.";

// Clip lengths in seconds and bit depths, by item id from 1.
constexpr int clipLengths[] { 10, 15, 30, 60 };
constexpr int bitDepths[] { 16, 24, 32 };

constexpr int labelControlRowHeight = 46;
constexpr int rowLabelWidth = 96;
constexpr int comboWidth = 160;
constexpr int recordButtonWidth = 120;
constexpr int clipButtonWidth = 170;
constexpr int buttonHeight = 30;
constexpr int lineHeight = 20;
constexpr int folderButtonWidth = 90;
constexpr int syncValueWidth = 64;
constexpr int syncValueHeight = 22;

// Text with escaped multi-byte characters has to pass through here, because the plain juce::String
// constructor expects ASCII only.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

juce::String clipCaption (int seconds)
{
    return "Grab last " + juce::String (seconds) + "s";
}

/** A box of a width and height, vertically centred in a row at x. Sizes are clamped at 0. */
juce::Rectangle<int> centredIn (juce::Rectangle<int> row, int x, int width, int height)
{
    // A row at y 100 with height 46 and a box of height 30 gives y = 100 + 16 / 2 = 108. Only the
    // width is clamped, so callers can pass the difference of two x positions even when it goes
    // negative in a narrow panel.
    return { x, row.getY() + (row.getHeight() - height) / 2, juce::jmax (0, width), height };
}
} // namespace

//==============================================================================
void OptionsPanel::buildAudioRecordingPage()
{
    recordButton.setStyle (IconTextButton::accentFill);
    recordStatusLabel.setText ("Idle", juce::dontSendNotification);
    recordStatusLabel.setFont (uiFont (12.0f, 400));

    takeLineLabel.setText (utf8 (takeHintText), juce::dontSendNotification);
    takeLineLabel.setFont (uiFont (11.0f, 400));
    trackSummaryLabel.setText (RecordingPageTexts::recordTrackSummary ({}), juce::dontSendNotification);
    trackSummaryLabel.setFont (uiFont (11.0f, 400));

    clipButton = createClipDragButton();
    clipButton->getFiles = [this] { return queryClipFilesForDrag(); };
    // The take line is updated before the list is moved into the callback, since the files can't
    // be read afterwards. With three files it names the first and passes 2 as the number of extra
    // stems. An empty list leaves the take line as it was but still reaches the callback.
    clipButton->onClicked = [this] (juce::Array<juce::File> files)
    {
        if (! files.isEmpty())
            setLastTake (files.getFirst(), files.size() - 1);

        callIfSet (onClipFilesDragged, std::move (files));
    };

    // Ids start at 1 because a JUCE combo box uses 0 for "nothing selected".
    clipLengthBox.addItemList ({ "10 s", "15 s", "30 s", "60 s" }, 1);
    bitDepthBox.addItemList ({ "16-bit", "24-bit", "32-bit float" }, 1);

    recordingsFolderLabel.setFont (uiMonoFont (11.0f, 400));
    // A minimum scale of 1 stops the label from squeezing its text horizontally, so a long folder
    // path is cut short instead of being drawn narrower.
    recordingsFolderLabel.setMinimumHorizontalScale (1.0f);

    for (auto* button : { &changeRecordingsFolderButton, &revealRecordingsFolderButton })
        button->setStyle (IconTextButton::outlined);

    // clipButton must already exist at this point, as its raw pointer goes into the list.
    // addChildComponent doesn't make the components visible, so showing them is a separate step.
    for (auto* component : std::initializer_list<juce::Component*> {
             &recordButton, &recordStatusLabel, &takeLineLabel, &trackSummaryLabel, clipButton.get(),
             &copyToClipboardSwitch, &clipLengthLabel, &clipLengthBox, &recordFormatLabel, &bitDepthBox, &saveToLabel,
             &recordingsFolderLabel, &changeRecordingsFolderButton, &revealRecordingsFolderButton })
        addChildComponent (component);

    // The click only asks for a toggle. Caption and status text stay as they are until
    // setAudioRecordingState is called with the actual state.
    recordButton.onClick = [this] { callIfSet (onToggleAudioRecording); };
    copyToClipboardSwitch.onChange = [this] (bool on) { callIfSet (onCopyToClipboardChanged, on); };

    clipLengthBox.onChange = [this]
    {
        // With no selection the id is 0 and the index -1, which the range check below rejects
        // before the array is read.
        const auto index = clipLengthBox.getSelectedId() - 1;

        if (! juce::isPositiveAndBelow (index, (int) std::size (clipLengths)))
            return;

        const auto seconds = clipLengths[index];
        callIfSet (onClipLengthChanged, seconds);
        clipButton->caption = clipCaption (seconds);
        clipButton->repaint();
    };

    bitDepthBox.onChange = [this]
    {
        const auto index = bitDepthBox.getSelectedId() - 1;

        if (juce::isPositiveAndBelow (index, (int) std::size (bitDepths)))
            callIfSet (onRecordBitDepthChanged, bitDepths[index]);
    };

    changeRecordingsFolderButton.onClick = [this] { callIfSet (onChooseRecordingsFolder); };
    revealRecordingsFolderButton.onClick = [this] { callIfSet (onRevealRecordingsFolder); };
}

void OptionsPanel::buildCaptureSyncRow()
{
    captureSyncSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    captureSyncSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The interval of 1.0 makes the slider move in steps of one millisecond, in line with the
    // integer offsets passed to the callback.
    captureSyncSlider.setRange (RecordingPageTexts::minCaptureSyncMs, RecordingPageTexts::maxCaptureSyncMs, 1.0);
    captureSyncSlider.setValue (0.0, juce::dontSendNotification);

    captureSyncValueLabel.setText ("0 ms", juce::dontSendNotification);
    captureSyncValueLabel.setFont (uiMonoFont (12.0f, 400));
    captureSyncValueLabel.setJustificationType (juce::Justification::centredRight);
    // Editing starts on a double-click, not on a single click. The last argument keeps the typed
    // text when the label loses focus, so clicking elsewhere commits it as Return does.
    captureSyncValueLabel.setEditable (false, true, false);
    captureSyncValueLabel.setTooltip (syncTooltip);

    captureSyncHelpLabel.setText (syncHelpText, juce::dontSendNotification);
    captureSyncHelpLabel.setFont (uiFont (12.5f, 400));
    captureSyncHelpLabel.setJustificationType (juce::Justification::topLeft);
    captureSyncHelpLabel.setMinimumHorizontalScale (1.0f);

    for (auto* component : std::initializer_list<juce::Component*> { &captureSyncLabel, &captureSyncSlider,
                                                                     &captureSyncValueLabel, &captureSyncHelpLabel })
        addChildComponent (component);

    // Runs for drags and for typed values alike, making it the single place where a user's new
    // offset is reported. The label is set silently, as a notification would trigger onTextChange
    // and run captureSyncTyped again.
    captureSyncSlider.onValueChange = [this]
    {
        const auto ms = (int) captureSyncSlider.getValue();
        captureSyncValueLabel.setText (juce::String (ms) + " ms", juce::dontSendNotification);
        callIfSet (onCaptureSyncChanged, ms);
    };

    captureSyncValueLabel.onTextChange = [this] { captureSyncTyped(); };
}

void OptionsPanel::captureSyncTyped()
{
    // The slider still holds the last accepted offset here, while the label already contains the
    // raw typed text.
    const auto current = (int) captureSyncSlider.getValue();
    const auto value = RecordingPageTexts::parseCaptureSyncText (captureSyncValueLabel.getText(), current);

    // The label is rewritten even if the offset is unchanged, because the slider handler won't run
    // in that case and the raw text would stay. If the parser returns 40 for the typed text, the
    // label reads "40 ms".
    captureSyncValueLabel.setText (juce::String (value) + " ms", juce::dontSendNotification);

    // The slider's own handler reports the new value once the notification arrives.
    if (value != current)
        captureSyncSlider.setValue (value, juce::sendNotificationAsync);
}

void OptionsPanel::applyAudioRecordingPageColours()
{
    for (auto* label : { &clipLengthLabel, &recordFormatLabel, &saveToLabel, &captureSyncLabel })
        styleRowLabel (*label);

    recordStatusLabel.setColour (juce::Label::textColourId, ThemePalette::textSecondary);
    // Uses the flag stored by setLastTake, so reapplying the colours keeps the distinction between
    // a named file and other text.
    takeLineLabel.setColour (juce::Label::textColourId,
                             takeLineShowsFile ? ThemePalette::textSecondary : ThemePalette::scrollbarThumb);
    trackSummaryLabel.setColour (juce::Label::textColourId, ThemePalette::scrollbarThumb);
    recordingsFolderLabel.setColour (juce::Label::textColourId, ThemePalette::textSecondary);
    captureSyncHelpLabel.setColour (juce::Label::textColourId, ThemePalette::scrollbarThumb);

    captureSyncValueLabel.setColour (juce::Label::textColourId, ThemePalette::textMuted);
    captureSyncValueLabel.setColour (juce::Label::backgroundWhenEditingColourId, ThemePalette::wellBackground);
    captureSyncValueLabel.setColour (juce::Label::textWhenEditingColourId, ThemePalette::textPrimary);
    captureSyncValueLabel.setColour (juce::Label::outlineWhenEditingColourId, ThemePalette::accent);

    // The null check allows colours to be applied before buildAudioRecordingPage has created the
    // button.
    if (clipButton != nullptr)
        clipButton->repaint();
}

//==============================================================================
void OptionsPanel::layoutAudioRecordingPage (CardBuilder& builder)
{
    builder.beginCard ("Capture");
    {
        const auto row = builder.nextRow (labelControlRowHeight);
        const auto w = row.getWidth();
        // A row narrower than the button centres it, so the overhang is shared by both sides: a
        // width of 100 gives an offset of (100 - 120) / 2 = -10.
        const auto recordX = w < recordButtonWidth ? row.getX() + (w - recordButtonWidth) / 2 : row.getX();
        placeComponent (recordButton, centredIn (row, recordX, recordButtonWidth, buttonHeight));

        const auto statusX = recordX + recordButtonWidth + 12;
        const auto clipX = row.getRight() - clipButtonWidth;

        if (clipButton != nullptr)
            placeComponent (*clipButton, centredIn (row, clipX, clipButtonWidth, buttonHeight));

        // The status text gets whatever is left between the two buttons. In a row 400 wide
        // starting at 0 it runs from 132 to 230, so 98 wide; at 300 the difference is -2 and
        // centredIn makes it 0.
        placeComponent (recordStatusLabel, centredIn (row, statusX, clipX - statusX, lineHeight));
    }

    placeComponent (takeLineLabel, builder.continueRow (20));
    placeComponent (trackSummaryLabel, builder.continueRow (18));

    const auto rowWidth = juce::jmax (0, builder.area.getWidth() - 32);
    addToggleRow (builder.nextRow (toggleRowHeight (clipboardText, rowWidth)), clipboardTitle, clipboardText,
                  copyToClipboardSwitch);
    builder.endCard();

    builder.beginCard ("Clip settings");
    placeLabelAndControl (builder.nextRow (labelControlRowHeight), clipLengthLabel, rowLabelWidth, clipLengthBox,
                          comboWidth);
    placeLabelAndControl (builder.nextRow (labelControlRowHeight), recordFormatLabel, rowLabelWidth, bitDepthBox,
                          comboWidth);
    {
        const auto row = builder.nextRow (labelControlRowHeight);
        // Placed from the right edge inwards, with the path label taking the remainder. For a row
        // 400 wide starting at 0, changeX is 310, revealX is 212, and the path runs from 96 to
        // 200.
        const auto changeX = row.getRight() - folderButtonWidth;
        const auto revealX = changeX - 8 - folderButtonWidth;
        const auto labelRight = row.getX() + rowLabelWidth;

        placeComponent (saveToLabel, centredIn (row, row.getX(), rowLabelWidth, lineHeight));
        placeComponent (changeRecordingsFolderButton, centredIn (row, changeX, folderButtonWidth, buttonHeight));
        placeComponent (revealRecordingsFolderButton, centredIn (row, revealX, folderButtonWidth, buttonHeight));
        placeComponent (recordingsFolderLabel, centredIn (row, labelRight, revealX - 12 - labelRight, lineHeight));
    }
    builder.endCard();

    builder.beginCard ("Sync");
    {
        const auto row = builder.nextRow (labelControlRowHeight);
        const auto valueX = row.getRight() - syncValueWidth;
        const auto labelRight = row.getX() + rowLabelWidth;

        placeComponent (captureSyncLabel, centredIn (row, row.getX(), rowLabelWidth, lineHeight));
        placeComponent (captureSyncValueLabel, centredIn (row, valueX, syncValueWidth, syncValueHeight));
        // The slider fills the space between the row label and the value, less a gap of 10. In a
        // row 400 wide starting at 0 it spans 96 to 326.
        placeComponent (captureSyncSlider, centredIn (row, labelRight, valueX - 10 - labelRight, lineHeight));
    }
    placeComponent (captureSyncHelpLabel, builder.continueRow (helpRowHeight (captureSyncHelpLabel, 20,
                                                                             builder.area.getWidth() - 32)));
    builder.endCard();
}

//==============================================================================
void OptionsPanel::setAudioRecordingState (bool recording)
{
    const auto caption = recording ? "Stop" : "Record";

    // Repeated calls with the same state skip the button's repaint.
    if (recordButton.getButtonText() != caption)
    {
        recordButton.setButtonText (caption);
        recordButton.repaint();
    }

    recordStatusLabel.setText (recording ? utf8 ("Recording\xe2\x80\xa6") : juce::String ("Idle"),
                               juce::dontSendNotification);
}

void OptionsPanel::setLastTake (const juce::File& file, int extraStems)
{
    // The flag is stored as well as used here, because applyAudioRecordingPageColours needs it
    // later to pick the same colour.
    takeLineShowsFile = RecordingPageTexts::takeLineNamesAFile (file);
    takeLineLabel.setText (RecordingPageTexts::lastTakeText (file, extraStems), juce::dontSendNotification);
    takeLineLabel.setColour (juce::Label::textColourId,
                             takeLineShowsFile ? ThemePalette::textSecondary : ThemePalette::scrollbarThumb);
}

void OptionsPanel::setGrabClipSeconds (int seconds, int bitDepth, const juce::String& folderText)
{
    // A length between two choices selects the longer one: 20 gives id 3, the 30 s entry. Anything
    // above 30 selects 60 s.
    clipLengthBox.setSelectedId (seconds <= 10 ? 1 : seconds <= 15 ? 2 : seconds <= 30 ? 3 : 4,
                                 juce::dontSendNotification);
    // Any depth other than 16 or 24 selects the 32-bit float entry.
    bitDepthBox.setSelectedId (bitDepth == 16 ? 1 : bitDepth == 24 ? 2 : 3, juce::dontSendNotification);

    if (clipButton != nullptr)
    {
        // The silent selection above doesn't run the clipLengthBox handler, so the button caption
        // has to be set here too.
        clipButton->caption = clipCaption (seconds);
        clipButton->repaint();
    }

    recordingsFolderLabel.setText (folderText, juce::dontSendNotification);
}

void OptionsPanel::setCopyToClipboard (bool on)
{
    copyToClipboardSwitch.setOn (on, false);
}

// An empty list is valid and gives the same summary text that the page is built with.
void OptionsPanel::setRecordTrackSummary (const juce::Array<int>& tracks)
{
    recordTracks = tracks;
    trackSummaryLabel.setText (RecordingPageTexts::recordTrackSummary (recordTracks), juce::dontSendNotification);

    // The video estimate counts one AAC stream per record track.
    updateRecordingEstimate();
}

void OptionsPanel::setCaptureSync (int ms)
{
    captureSyncSlider.setValue (ms, juce::dontSendNotification);
    // The slider was set without notification, so its handler won't update this label.
    captureSyncValueLabel.setText (juce::String (ms) + " ms", juce::dontSendNotification);
}
