/*
 * Builds, colours and lays out the options page for video recording and live output, and keeps its
 * controls in step with state pushed in from outside. buildVideoPage() has to run first, because
 * it fills the combo boxes whose item ids the other methods select and read. User changes leave
 * through callbacks, while the setters select combo items without notification, so a pushed value
 * is not reported back. The recording settings meet in updateRecordingEstimate(), which applies
 * one computed result to several controls. When rows come, go or change height, refresh() is
 * called and layoutVideoPage() picks the rows again from the stored flags.
 */
#include "options/OptionsPanel.h"

#include "capture/LiveOutput.h"
#include "options/LayoutRoutines.h"
#include "options/RecordingPageTexts.h"
#include "options/VideoPageTexts.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
constexpr auto alphaTitle = "Transparent video (alpha)";
constexpr auto alphaText = "Writes a real alpha channel so the take composites over other footage with no keying. "
                           "Needs a transparent background.";
constexpr auto standaloneNote = "Window recording and live output are Standalone features -- in a plugin the host owns "
                                "the window, so there is nothing here to capture.";

constexpr int labelControlRowHeight = 46;
constexpr int rowLabelWidth = 96;
constexpr int buttonHeight = 30;
constexpr int lineHeight = 20;
constexpr int recordButtonWidth = 140;
constexpr int folderButtonWidth = 90;

// The combo ids of "Max size" and "Target length" are the megabytes and seconds themselves.
constexpr int maxSizeIds[] { 1, 10, 25, 50, 100, 500 };
constexpr int targetLengthIds[] { 15, 30, 60, 120, 300, 600 };

// Text with bytes above 127 has to come through here, because the plain juce::String constructor
// for const char* expects ASCII.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

/** A small note's row: as many lines as its text wraps onto inside the label's border at the
    row's width, and a little room below. Nothing for an empty note. */
int noteRowHeight (const juce::Label& note, int rowWidth)
{
    // A negative width from a very narrow page is measured as 0.
    return note.getText().isEmpty() ? 0 : helpRowHeight (note, 0, juce::jmax (0, rowWidth)) + 4;
}

/** The estimate's row: one 20 px line, or as many lines as the text wraps onto in the label, so
    no remark of a long estimate is cut off at the narrow window sizes. */
int estimateLineHeight (const juce::Label& estimate, int rowWidth)
{
    // An empty estimate measures 0 in noteRowHeight(), so the maximum still reserves one 20 px
    // line for it.
    return juce::jmax (lineHeight, noteRowHeight (estimate, rowWidth));
}

/** A box of a width and height, vertically centred in a row at x. Sizes are clamped at 0. */
juce::Rectangle<int> centredIn (juce::Rectangle<int> row, int x, int width, int height)
{
    // In a 46 px row a 20 px label starts 13 px down and a 30 px button 8 px down.
    return { x, row.getY() + (row.getHeight() - height) / 2, juce::jmax (0, width), height };
}

// Lets setVideoLimits() reject a stored value that no longer matches an item; selecting an unknown
// id would leave the box with no selection.
bool hasItemId (const juce::ComboBox& box, int id)
{
    return box.indexOfItemId (id) >= 0;
}

void setSmallNote (juce::Label& label)
{
    label.setFont (uiFont (11.0f, 400));
    label.setJustificationType (juce::Justification::topLeft);
    // A scale of 1 stops JUCE from squeezing the glyphs to fit, so long text wraps, which is what
    // the measured row heights count on.
    label.setMinimumHorizontalScale (1.0f);
}
} // namespace

//==============================================================================
void OptionsPanel::buildVideoPage()
{
    recordVideoButton.setStyle (IconTextButton::accentFill);
    videoStatusLabel.setText ("Idle", juce::dontSendNotification);
    videoStatusLabel.setFont (uiFont (12.0f, 400));

    videoResolutionBox.addItem ("Window native", 1);
    videoResolutionBox.addItem ("1080p", 2);
    videoResolutionBox.addItem ("720p", 3);
    videoResolutionBox.setSelectedId (1, juce::dontSendNotification);

    videoFrameRateBox.addItem ("60 fps", 1);
    videoFrameRateBox.addItem ("30 fps", 2);
    videoFrameRateBox.setSelectedId (1, juce::dontSendNotification);

    videoFormatBox.addItem (".mov (H.264)", 1);
    videoFormatBox.addItem (".mp4 (H.264)", 2);
    videoFormatBox.setSelectedId (1, juce::dontSendNotification);

    // Texts and ids are paired by position and the loop runs over the ids, so a new id in
    // maxSizeIds needs its text at the same place here.
    const char* maxSizeTexts[] { "Off (unlimited)", "10 MB (Discord)", "25 MB", "50 MB", "100 MB", "500 MB" };

    for (size_t i = 0; i < std::size (maxSizeIds); ++i)
        videoMaxSizeBox.addItem (maxSizeTexts[i], maxSizeIds[i]);

    const char* targetTexts[] { "15 seconds", "30 seconds", "1 minute", "2 minutes", "5 minutes", "10 minutes" };

    for (size_t i = 0; i < std::size (targetLengthIds); ++i)
        videoTargetLengthBox.addItem (targetTexts[i], targetLengthIds[i]);

    // Id 1 is the "Off" entry and not one megabyte. ComboBox reserves id 0 for "nothing selected",
    // so "Off" cannot use 0.
    videoMaxSizeBox.setSelectedId (1, juce::dontSendNotification);
    videoTargetLengthBox.setSelectedId (60, juce::dontSendNotification);

    setSmallNote (alphaNoteLabel);
    videoEstimateLabel.setFont (uiFont (11.0f, 400));
    videoEstimateLabel.setMinimumHorizontalScale (1.0f);
    videoFolderLabel.setFont (uiMonoFont (11.0f, 400));
    videoFolderLabel.setMinimumHorizontalScale (1.0f);
    videoNoteLabel.setText (VideoPageTexts::lastVideoText ({}), juce::dontSendNotification);
    videoNoteLabel.setFont (uiFont (11.0f, 400));

    for (auto* button : { &changeVideoFolderButton, &revealVideoFolderButton })
        button->setStyle (IconTextButton::outlined);

    liveAlphaModeBox.addItem ("Straight", 1);
    liveAlphaModeBox.addItem ("Premultiplied (OBS plugin, TouchDesigner, Resolume)", 2);
    liveAlphaModeBox.addItem ("Both (two servers)", 3);
    liveAlphaModeBox.setSelectedId (1, juce::dontSendNotification);

    for (auto* label : { &senderLineLabel, &liveStatusLabel, &liveHelpLabel, &spoutCreditLabel })
        setSmallNote (*label);

    liveHelpLabel.setText (VideoPageTexts::liveOutputHelpText(), juce::dontSendNotification);
    spoutCreditLabel.setText (VideoPageTexts::spoutCreditText(), juce::dontSendNotification);
    // Fills the sender line from the mode box, so it has to follow the box's default selection
    // above.
    spoutHelpText();

    // addChildComponent() adds the controls without making them visible, so rows that do not apply
    // stay hidden until the layout places them.
    for (auto* component : std::initializer_list<juce::Component*> {
             &recordVideoButton, &videoStatusLabel, &videoResolutionLabel, &videoResolutionBox, &videoFrameRateLabel,
             &videoFrameRateBox, &videoFormatLabel, &videoFormatBox, &videoAlphaSwitch, &alphaCodecLabel,
             &alphaCodecBox, &alphaNoteLabel, &videoMaxSizeLabel, &videoMaxSizeBox, &videoTargetLengthLabel,
             &videoTargetLengthBox, &videoEstimateLabel, &videoSaveToLabel, &videoFolderLabel,
             &changeVideoFolderButton, &revealVideoFolderButton, &videoNoteLabel, &liveOutputSwitch, &liveAlphaLabel,
             &liveAlphaModeBox, &senderLineLabel, &liveStatusLabel, &liveHelpLabel, &spoutCreditLabel })
        addChildComponent (component);

    recordVideoButton.onClick = [this] { callIfSet (onToggleVideoRecording); };
    // Ids start at 1 and the callback takes an index from 0, so "1080p" with id 2 is reported as
    // 1. setVideoOptions() does the reverse.
    videoResolutionBox.onChange = [this] { callIfSet (onVideoResolutionChanged, videoResolutionBox.getSelectedId() - 1); };
    videoFrameRateBox.onChange = [this]
    { callIfSet (onVideoFrameRateChanged, videoFrameRateBox.getSelectedId() == 2 ? 30 : 60); };

    videoFormatBox.onChange = [this]
    {
        // The choice is kept in videoFormat as well, because updateRecordingEstimate() may select
        // another item in the box from its own result.
        videoFormat = videoFormatBox.getSelectedId() - 1;
        callIfSet (onVideoFormatChanged, videoFormat);
    };

    videoAlphaSwitch.onChange = [this] (bool on)
    {
        // Has to be set before the estimate is updated, since both the estimate and the codec rows
        // of the layout read alphaWanted and not the switch.
        alphaWanted = on;
        updateRecordingEstimate();
        callIfSet (onVideoAlphaChanged, on);
    };

    alphaCodecBox.onChange = [this]
    {
        const auto index = alphaCodecBox.getSelectedId() - 1;

        // With nothing selected the id is 0 and the index -1, which would read outside the codec
        // list.
        if (! juce::isPositiveAndBelow (index, alphaCodecs.size()))
            return;

        updateRecordingEstimate();
        callIfSet (onVideoAlphaCodecChanged, alphaCodecs[index].id);
    };

    videoMaxSizeBox.onChange = [this]
    {
        updateRecordingEstimate();
        const auto id = videoMaxSizeBox.getSelectedId();
        // Turns the "Off" entry's id 1 into the 0 that means no limit to the callback; 25 is
        // passed on as 25. setVideoLimits() maps 0 back to id 1.
        callIfSet (onVideoMaxSizeChanged, id < 2 ? 0 : id);
    };

    videoTargetLengthBox.onChange = [this]
    {
        updateRecordingEstimate();
        callIfSet (onVideoTargetLengthChanged, videoTargetLengthBox.getSelectedId());
    };

    changeVideoFolderButton.onClick = [this] { callIfSet (onChooseVideoFolder); };
    revealVideoFolderButton.onClick = [this] { callIfSet (onRevealVideoFolder); };

    liveOutputSwitch.onChange = [this] (bool on)
    {
        // The mode, sender and help rows exist only while the switch is on, so the page is laid
        // out again before the change is reported.
        refresh();
        callIfSet (onLiveOutputEnabledChanged, on);
    };

    liveAlphaModeBox.onChange = [this]
    {
        // No selection gives -1, which the clamp turns into 0, the "Straight" mode; "Both" with id
        // 3 becomes 2.
        const auto mode = juce::jlimit (0, 2, liveAlphaModeBox.getSelectedId() - 1);
        spoutHelpText();
        callIfSet (onLiveOutputAlphaModeChanged, mode);
    };
}

void OptionsPanel::applyVideoPageColours()
{
    for (auto* label : { &videoResolutionLabel, &videoFrameRateLabel, &videoFormatLabel, &alphaCodecLabel,
                         &videoMaxSizeLabel, &videoTargetLengthLabel, &videoSaveToLabel, &liveAlphaLabel })
        styleRowLabel (*label);

    // Colours that depend on state are worked out again from the flags kept by setVideoStatus()
    // and setLastVideo(), so recolouring the page does not lose a warning.
    videoStatusLabel.setColour (juce::Label::textColourId,
                                videoStatusWarning ? ThemePalette::errorText : ThemePalette::textSecondary);
    videoEstimateLabel.setColour (juce::Label::textColourId, ThemePalette::scrollbarThumb);
    videoFolderLabel.setColour (juce::Label::textColourId, ThemePalette::textSecondary);
    videoNoteLabel.setColour (juce::Label::textColourId,
                              videoNoteShowsFile ? ThemePalette::textSecondary : ThemePalette::scrollbarThumb);

    for (auto* label : { &senderLineLabel, &liveStatusLabel, &liveHelpLabel, &spoutCreditLabel })
        label->setColour (juce::Label::textColourId, ThemePalette::iconMuted);
}

//==============================================================================
void OptionsPanel::layoutVideoPage (CardBuilder& builder)
{
    // Fits the rows made of one label and one control. The 32 px taken off the card's width below
    // are its side insets, so a 600 px area measures its notes at 568 px.
    const auto placeRow = [this, &builder] (juce::Label& label, juce::Component& control, int controlWidth)
    { placeLabelAndControl (builder.nextRow (labelControlRowHeight), label, rowLabelWidth, control, controlWidth); };

    // Every row of a card is this wide; the notes are measured at it.
    const auto rowWidth = juce::jmax (0, builder.area.getWidth() - 32);

    if (videoRecordingAvailable)
    {
        builder.beginCard ("Video");
        {
            const auto row = builder.nextRow (labelControlRowHeight);
            const auto w = row.getWidth();
            // A row narrower than the button centres it, so it overhangs both sides equally: at
            // 100 px it starts 20 px left of the row. Otherwise it sits at the left edge.
            const auto recordX = w < recordButtonWidth ? row.getX() + (w - recordButtonWidth) / 2 : row.getX();
            placeComponent (recordVideoButton, centredIn (row, recordX, recordButtonWidth, buttonHeight));

            // The status takes what is left after the button and a 12 px gap. A 200 px row leaves
            // 48 px, and a row under 152 px leaves a width that centredIn() clamps to 0.
            const auto statusX = recordX + recordButtonWidth + 12;
            placeComponent (videoStatusLabel, centredIn (row, statusX, row.getRight() - statusX, lineHeight));
        }

        placeRow (videoResolutionLabel, videoResolutionBox, 160);
        placeRow (videoFrameRateLabel, videoFrameRateBox, 120);
        placeRow (videoFormatLabel, videoFormatBox, 160);

        if (alphaAvailable)
        {
            takeToggleRow (builder, alphaTitle, alphaText, videoAlphaSwitch);

            // setAlphaCodecs() clears alphaWanted when there are no codecs, and the switch's
            // callback sets it before asking for a new layout.
            if (alphaWanted)
            {
                placeRow (alphaCodecLabel, alphaCodecBox, 220);
                placeComponent (alphaNoteLabel, builder.continueRow (helpRowHeight (alphaNoteLabel, 58, rowWidth)));
            }
        }

        placeRow (videoMaxSizeLabel, videoMaxSizeBox, 160);
        placeRow (videoTargetLengthLabel, videoTargetLengthBox, 160);
        // updateRecordingEstimate() compares the placed height with the same estimateLineHeight().
        // If the two were computed differently, each update would see a changed row and lay out
        // the page again.
        placeComponent (videoEstimateLabel,
                        builder.continueRow (estimateLineHeight (videoEstimateLabel, rowWidth)));

        {
            const auto row = builder.nextRow (labelControlRowHeight);
            placeComponent (videoSaveToLabel, centredIn (row, row.getX(), rowLabelWidth, lineHeight));

            // Placed from the right edge inwards, so the folder path gets the space that remains.
            // In a 568 px row starting at 0, "change" is at 478, "reveal" at 380, and the path
            // runs from 96 to 368.
            const auto changeX = row.getRight() - folderButtonWidth;
            const auto revealX = changeX - 8 - folderButtonWidth;
            placeComponent (changeVideoFolderButton, centredIn (row, changeX, folderButtonWidth, buttonHeight));
            placeComponent (revealVideoFolderButton, centredIn (row, revealX, folderButtonWidth, buttonHeight));

            const auto folderX = row.getX() + rowLabelWidth;
            placeComponent (videoFolderLabel, centredIn (row, folderX, revealX - 12 - folderX, lineHeight));
        }

        placeComponent (videoNoteLabel, builder.continueRow (20));
        builder.endCard();
    }

    // Where the standalone program has live output but the system cannot run it now, the card stays
    // and says why.
    const auto liveCardShown = liveOutputAvailable || liveOutputUnavailableText.isNotEmpty();

    // Only when neither card applies does the page consist of this single note. With recording
    // available but no live output, the video card stands alone.
    if (! videoRecordingAvailable && ! liveCardShown)
    {
        addNote (builder.area, standaloneNote);
        return;
    }

    // This branch and the next test opposite values of liveOutputAvailable, so at most one live
    // card is built. Here only the toggle and the status line are placed; the mode, sender and
    // help rows are left out.
    if (! liveOutputAvailable && liveCardShown)
    {
        builder.beginCard ("Live output");
        takeToggleRow (builder, "Publish to " + juce::String (LiveOutput::backendName),
                       VideoPageTexts::liveOutputToggleText(), liveOutputSwitch);
        placeComponent (liveStatusLabel, builder.continueRow (helpRowHeight (liveStatusLabel, 22, rowWidth)));
        builder.endCard();
    }

    if (liveOutputAvailable)
    {
        builder.beginCard ("Live output");
        takeToggleRow (builder, "Publish to " + juce::String (LiveOutput::backendName),
                       VideoPageTexts::liveOutputToggleText(), liveOutputSwitch);

        // Reads the switch itself and not a stored flag, so the switch has to hold its new state
        // before refresh() is called. The credit line below stays in the card whether the switch
        // is on or off.
        if (liveOutputSwitch.isOn())
        {
            placeLabelAndControl (builder.nextRow (labelControlRowHeight), liveAlphaLabel, 60, liveAlphaModeBox, 260);
            placeComponent (senderLineLabel, builder.continueRow (helpRowHeight (senderLineLabel, 32, rowWidth)));
            placeComponent (liveStatusLabel, builder.continueRow (helpRowHeight (liveStatusLabel, 22, rowWidth)));
            placeComponent (liveHelpLabel, builder.continueRow (noteRowHeight (liveHelpLabel, rowWidth)));
        }

        placeComponent (spoutCreditLabel, builder.continueRow (noteRowHeight (spoutCreditLabel, rowWidth)));
        builder.endCard();
    }
}

//==============================================================================
void OptionsPanel::updateRecordingEstimate()
{
    // Gathers the current state into one struct, so that the rules live in recordingEstimate() and
    // this method only applies its answer. Callers therefore update the boxes and members first
    // and call this last.
    VideoPageTexts::EstimateInputs in;
    in.maxSizeId = videoMaxSizeBox.getSelectedId();
    in.targetLengthId = videoTargetLengthBox.getSelectedId();
    in.resolutionId = videoResolutionBox.getSelectedId();
    in.frameRateId = videoFrameRateBox.getSelectedId();
    in.videoFormat = videoFormat;
    in.alphaWanted = alphaWanted;
    in.alphaAvailable = alphaAvailable;
    in.recordTrackCount = recordTracks.size();
    in.transparentAvailable = transparentAvailable;
    in.transparentBackgroundOn = transparentBackgroundSwitch.isOn();

    const auto codecIndex = alphaCodecBox.getSelectedId() - 1;

    // With no valid codec selected, in.codec keeps its default value.
    if (juce::isPositiveAndBelow (codecIndex, alphaCodecs.size()))
        in.codec = alphaCodecs[codecIndex];

    const auto e = VideoPageTexts::recordingEstimate (in);

    // Renames the entry with id 1 in place, which keeps the ids and the order of the list.
    videoFormatBox.changeItemText (1, e.formatItemText);
    // Selecting without notification matters here: the box's onChange would otherwise overwrite
    // videoFormat, and the user's own choice would be lost once the estimate no longer forces
    // another one.
    videoFormatBox.setSelectedId (e.formatSelectedId, juce::dontSendNotification);
    videoFormatBox.setEnabled (e.formatEnabled);

    for (auto* c : std::initializer_list<juce::Component*> { &videoFormatLabel, &videoFormatBox })
        c->setAlpha (e.formatAlpha);

    videoMaxSizeBox.setEnabled (e.maxSizeEnabled);

    for (auto* c : std::initializer_list<juce::Component*> { &videoMaxSizeLabel, &videoMaxSizeBox })
        c->setAlpha (e.maxSizeAlpha);

    videoTargetLengthBox.setEnabled (e.targetLengthEnabled);

    for (auto* c : std::initializer_list<juce::Component*> { &videoTargetLengthLabel, &videoTargetLengthBox })
        c->setAlpha (e.targetLengthAlpha);

    // While alpha is off the note keeps its last text and colour.
    if (e.alphaOn)
    {
        alphaNoteLabel.setText (e.alphaNote, juce::dontSendNotification);
        alphaNoteColour = e.alphaNoteColour;
        alphaNoteLabel.setColour (juce::Label::textColourId, alphaNoteColour);
    }

    // The text has to be set before the check below, because estimateLineHeight() measures what
    // the label holds now, while getHeight() still gives the row from the last layout.
    videoEstimateLabel.setText (e.estimateText, juce::dontSendNotification);

    // A placed estimate that now needs another number of lines takes a row of its new height.
    const auto estimateRowChanged = videoEstimateLabel.isVisible()
                                    && estimateLineHeight (videoEstimateLabel, videoEstimateLabel.getWidth())
                                           != videoEstimateLabel.getHeight();

    // The codec row and the note come and go with the alpha state.
    if (e.alphaOn != lastEstimateAlphaOn || estimateRowChanged)
    {
        // Stored before refresh(), so a call that came back here during the layout would not see
        // the same change twice.
        lastEstimateAlphaOn = e.alphaOn;
        refresh();
    }
}

// Sets the sender line, not the help label, from the mode box's selected id. Callers select the
// mode first.
void OptionsPanel::spoutHelpText()
{
    senderLineLabel.setText (VideoPageTexts::senderLineText (liveAlphaModeBox.getSelectedId()),
                             juce::dontSendNotification);
}

//==============================================================================
void OptionsPanel::setVideoRecordingAvailable (bool available)
{
    if (available == videoRecordingAvailable)
        return;

    videoRecordingAvailable = available;
    refresh();
}

// Takes outside values and forces each into a valid item, without firing the boxes' callbacks.
void OptionsPanel::setVideoOptions (int resolution, int fps, int format, const juce::String& folderText)
{
    // A negative index selects "Window native" and one above 2 selects "720p": -1 gives id 1, 1
    // gives id 2 and 5 gives id 3.
    videoResolutionBox.setSelectedId (resolution < 0 ? 1 : juce::jmin (resolution, 2) + 1, juce::dontSendNotification);
    videoFrameRateBox.setSelectedId (fps == 30 ? 2 : 1, juce::dontSendNotification);
    videoFormat = format == 1 ? 1 : 0;
    videoFormatBox.setSelectedId (videoFormat + 1, juce::dontSendNotification);
    videoFolderLabel.setText (folderText, juce::dontSendNotification);
    // Comes last because it reads the boxes and videoFormat set above, and may change the format
    // box again.
    updateRecordingEstimate();
}

void OptionsPanel::setVideoLimits (int maxSizeMB, int targetSeconds)
{
    // Zero or less means no limit and selects id 1. A size without an item does too: 25 selects 25
    // MB, but 30 falls back to "Off".
    const auto maxId = maxSizeMB <= 0 ? 1 : maxSizeMB;
    videoMaxSizeBox.setSelectedId (hasItemId (videoMaxSizeBox, maxId) ? maxId : 1, juce::dontSendNotification);

    // A missing or unlisted length falls back to one minute, so both 0 and 45 select id 60.
    const auto targetId = targetSeconds <= 0 ? 60 : targetSeconds;
    videoTargetLengthBox.setSelectedId (hasItemId (videoTargetLengthBox, targetId) ? targetId : 60,
                                        juce::dontSendNotification);
    updateRecordingEstimate();
}

// Replaces the codec list and the alpha state together, so that alphaWanted is true only while
// there is a codec to use.
void OptionsPanel::setAlphaCodecs (bool wanted, int currentCodecId, const juce::Array<AlphaVideoCodec>& codecs)
{
    // Both comparisons need the old values, so they are taken before the members are overwritten.
    const auto lengthChanged = codecs.size() != alphaCodecs.size();
    const auto wasAvailable = alphaAvailable;

    alphaCodecs = codecs;
    alphaAvailable = ! alphaCodecs.isEmpty();
    alphaWanted = wanted && alphaAvailable;

    if (lengthChanged)
    {
        alphaCodecBox.clear (juce::dontSendNotification);

        // The id stays tied to the position in alphaCodecs even when a codec without a label is
        // left out. If the second of three is skipped, the ids are 1 and 3, and id - 1 still finds
        // the right codec.
        for (int i = 0; i < alphaCodecs.size(); ++i)
            if (alphaCodecs[i].label.isNotEmpty())
                alphaCodecBox.addItem (alphaCodecs[i].label, i + 1);
    }

    // Falls back to the first codec when currentCodecId is not in the list.
    auto selected = 1;

    for (int i = 0; i < alphaCodecs.size(); ++i)
        if (alphaCodecs[i].id == currentCodecId)
            selected = i + 1;

    alphaCodecBox.setSelectedId (selected, juce::dontSendNotification);
    videoAlphaSwitch.setOn (alphaWanted, false);

    // The alpha toggle row depends on availability alone. updateRecordingEstimate() asks for a
    // layout only when the resulting alpha state or the estimate's height changes, so it cannot be
    // relied on for this.
    if (alphaAvailable != wasAvailable)
        refresh();

    updateRecordingEstimate();
}

// Switches the caption and the status together. It also clears a warning shown before, so an error
// message has to be set after this call, not before it.
void OptionsPanel::setVideoRecordingState (bool recording)
{
    const auto caption = recording ? "Stop video" : "Record video";

    if (recordVideoButton.getButtonText() != caption)
    {
        recordVideoButton.setButtonText (caption);
        recordVideoButton.repaint();
    }

    setVideoStatus (recording ? utf8 ("Recording\xe2\x80\xa6") : juce::String ("Idle"), false);
}

// Keeps the warning flag besides setting the colour, because applyVideoPageColours() needs it to
// restore the same colour later.
void OptionsPanel::setVideoStatus (const juce::String& text, bool warning)
{
    videoStatusWarning = warning;
    videoStatusLabel.setText (text, juce::dontSendNotification);
    videoStatusLabel.setColour (juce::Label::textColourId, warning ? ThemePalette::errorText : ThemePalette::textSecondary);
}

void OptionsPanel::setLastVideo (const juce::File& file)
{
    // The file is looked up once, at this call; deleting it afterwards does not change the note
    // until the next call.
    videoNoteShowsFile = file.getFullPathName().isNotEmpty() && file.existsAsFile();
    videoNoteLabel.setText (VideoPageTexts::lastVideoText (file), juce::dontSendNotification);
    videoNoteLabel.setColour (juce::Label::textColourId,
                              videoNoteShowsFile ? ThemePalette::textSecondary : ThemePalette::scrollbarThumb);
}

void OptionsPanel::setLiveOutput (bool on, bool available, int alphaMode, const juce::String& status,
                                  const juce::String& unavailableText)
{
    // The reason is dropped while live output is available, so an outdated text cannot count as a
    // change or keep the unavailable card alive.
    const auto whyNot = available ? juce::String() : unavailableText;

    // The live rows follow the switch, so a changed switch lays the page out as well.
    const auto rowsChanged = available != liveOutputAvailable || on != liveOutputSwitch.isOn()
                             || whyNot != liveOutputUnavailableText;

    // The members and the switch are overwritten only after the comparison above, which needs
    // their previous values.
    liveOutputAvailable = available;
    liveOutputUnavailableText = whyNot;
    liveOutputSwitch.setOn (on, false);
    // Modes run from 0 to 2 and ids from 1 to 3; -1 selects id 1 and 7 selects id 3. The sender
    // line is refreshed next because it reads this selection.
    liveAlphaModeBox.setSelectedId (juce::jlimit (0, 2, alphaMode) + 1, juce::dontSendNotification);
    spoutHelpText();
    liveStatusLabel.setText (status, juce::dontSendNotification);

    // A call that brings only a new status or mode updates the texts and skips the layout.
    if (rowsChanged)
        refresh();
}
