/*
 * Runs the chord definitions page as a small state machine: idle, listening, captured, editing and
 * back to idle. Starting a capture arms the owner through onChordCaptureArmed, the owner answers
 * through setCapturedChord, and the label editor then turns the caught notes into a definition.
 * chordCaptureState decides which cards the layout builds and what paintCaptureCard draws, while
 * editingDefinitionId tells an edit of a stored entry from a new one. Saving, and list changes
 * reported by the row model, hand the whole chordDefinitions vector to onChordDefinitionsChanged.
 */
#include "options/OptionsPanel.h"

#include "theory/ChordNamer.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto introText = "Play a chord and Tonefold names it. Where you disagree, name it yourself here -- a "
                           "definition is stored as intervals, so it holds in every key.";
constexpr auto emptyListText = "Nothing yet. Press Add definition, or click the chord readout on the canvas and pick "
                               "a reading.";
constexpr auto listeningTitle = "Play a chord on your keyboard";
constexpr auto listeningText = "Captured the moment you release. Hold the sustain pedal to take your time.";

constexpr int listRowHeight = 44;
// A longer list scrolls inside its box, so the card stops growing at six rows.
constexpr int maxVisibleRows = 6;
constexpr int buttonHeight = 30;
constexpr int captureKeyboardWidth = 196;
// Recapture 104, Cancel 88 and Add label 116 with two gaps of 8, 324 in all. These must match the
// widths passed to takeButtonFromRight for the captured card, or the test for a separate button
// row goes wrong.
constexpr int captureButtonsWidth = 104 + 8 + 88 + 8 + 116;
constexpr int minCapturedTextWidth = 160;

// The count appears only for a list with entries: 0 gives "Your definitions", 3 gives "Your
// definitions (3)".
juce::String listCardTitle (size_t count)
{
    juce::String title ("Your definitions");

    if (count > 0)
        title << " (" << (int) count << ")";

    return title;
}

/** A button of a width at the right end of an area, vertically centred; the area shrinks by it and
    the gap. */
juce::Rectangle<int> takeButtonFromRight (juce::Rectangle<int>& area, int width, int gap)
{
    // Width, gap and height are clamped to what is left, so a narrow area yields a narrower
    // button, down to zero width, and not a negative one. In a 46 high row the 30 high button has
    // 8 above and below.
    const auto column = area.removeFromRight (juce::jmin (width, area.getWidth()));
    area.removeFromRight (juce::jmin (gap, area.getWidth()));
    return column.withSizeKeepingCentre (column.getWidth(), juce::jmin (buttonHeight, column.getHeight()));
}

// Names follow the order of the notes, two spaces apart; no notes give an empty string.
juce::String capturedNoteNames (const std::vector<int>& notes, int style, int key)
{
    juce::StringArray names;

    for (auto note : notes)
        names.add (NoteNames::noteNameWithOctave (note, 4, style, key));

    return names.joinIntoString ("  ");
}
} // namespace

// Sets up the page's controls once and wires them to the state changes below. The positions come
// later, from layoutChordDefinitionsPage.
void OptionsPanel::buildChordDefinitionsPage()
{
    addDefinitionButton.setIcon (IconTextButton::plus);
    addDefinitionButton.setStyle (IconTextButton::accentFill);
    cancelCaptureButton.setStyle (IconTextButton::outlined);
    recaptureButton.setStyle (IconTextButton::outlined);
    addLabelButton.setIcon (IconTextButton::plus);
    addLabelButton.setStyle (IconTextButton::accentFill);

    emptyDefinitionsLabel.setText (emptyListText, juce::dontSendNotification);
    emptyDefinitionsLabel.setJustificationType (juce::Justification::topLeft);
    emptyDefinitionsLabel.setFont (smallTextFont());
    // The layout measures this text at the full row width, so a label border would narrow the text
    // and could cut off its last line.
    emptyDefinitionsLabel.setBorderSize ({});

    // The keyboard only displays the caught chord; clicks pass through to what lies behind it.
    captureKeyboard.setInterceptsMouseClicks (false, false);

    chordLabelEditor.setRoundedCorners (true);
    chordLabelEditor.setShowsReadout (true);

    // The model points at the panel's own vector, so the list must be changed in place. Each
    // change in its length needs an updateContent call, as a ListBox does not watch its model.
    chordDefListModel.definitions = &chordDefinitions;
    chordDefListModel.listBox = &chordDefinitionsList;
    chordDefinitionsList.setModel (&chordDefListModel);
    chordDefinitionsList.setRowHeight (listRowHeight);
    chordDefinitionsList.setOutlineThickness (0);

    // addChildComponent leaves the children hidden; the layout then places the ones the current
    // state needs.
    for (auto* child : std::initializer_list<juce::Component*> { &addDefinitionButton, &cancelCaptureButton,
                                                                 &recaptureButton, &addLabelButton, &emptyDefinitionsLabel,
                                                                 &captureKeyboard, &chordLabelEditor, &chordDefinitionsList })
        addChildComponent (child);

    addDefinitionButton.onClick = [this] { startChordCapture(); };
    cancelCaptureButton.onClick = [this] { stopChordCapture(); };
    recaptureButton.onClick = [this] { recaptureChord(); };
    addLabelButton.onClick = [this] { labelCapturedChord(); };

    // The editor's preferredHeight feeds the height of its card, so a change inside the editor
    // needs a new layout of the page.
    chordLabelEditor.onLayoutChanged = [this] { refresh(); };

    // Cancelling leaves chordDefinitions as it was, because edits reach it only through
    // saveEditedDefinition.
    chordLabelEditor.onCancel = [this]
    {
        chordCaptureState = ChordCaptureState::idle;
        editingDefinitionId.clear();
        refresh();
    };

    // editingDefinitionId is kept, so labelling the new chord still updates the entry being
    // edited.
    chordLabelEditor.onRecapture = [this]
    {
        chordCaptureState = ChordCaptureState::listening;
        capturedNotes.clear();
        callIfSet (onChordCaptureArmed, true);
        refresh();
    };

    chordLabelEditor.onSave = [this] { saveEditedDefinition(); };

    chordDefListModel.onEditRow = [this] (int row) { editDefinitionRow (row); };
    chordDefListModel.onListChanged = [this] { callIfSet (onChordDefinitionsChanged, chordDefinitions); };
}

//==============================================================================
void OptionsPanel::startChordCapture()
{
    // Clearing editingDefinitionId is what makes the next label a new definition; recaptureChord
    // differs only in keeping it.
    chordCaptureState = ChordCaptureState::listening;
    capturedNotes.clear();
    editingDefinitionId.clear();
    callIfSet (onChordCaptureArmed, true);
    refresh();
}

// Abandons a capture, whether still listening or already caught, and disarms the owner. A stored
// definition that was being played again stays unchanged.
void OptionsPanel::stopChordCapture()
{
    chordCaptureState = ChordCaptureState::idle;
    capturedNotes.clear();
    editingDefinitionId.clear();
    callIfSet (onChordCaptureArmed, false);
    refresh();
}

void OptionsPanel::recaptureChord()
{
    // The definition being edited, if any, stays the one the next label replaces.
    chordCaptureState = ChordCaptureState::listening;
    capturedNotes.clear();
    callIfSet (onChordCaptureArmed, true);
    refresh();
}

// Moves from captured to editing. The owner stays armed after a catch, so it is disarmed here,
// once the notes are settled.
void OptionsPanel::labelCapturedChord()
{
    callIfSet (onChordCaptureArmed, false);

    // A chord played again for a definition being edited relabels that definition: same id and
    // scope, the new shape.
    std::optional<ChordDefinition> existing;

    if (editingDefinitionId.isNotEmpty())
    {
        const auto found = std::find_if (chordDefinitions.begin(), chordDefinitions.end(),
                                         [this] (const ChordDefinition& d) { return d.id == editingDefinitionId; });

        // The entry may be gone by now, for example after setChordDefinitions replaced the list.
        // The stale id is then cleared and the chord is treated as new, which also makes the card
        // title read "New definition".
        if (found != chordDefinitions.end())
            existing = *found;
        else
            editingDefinitionId.clear();
    }

    chordLabelEditor.setNaming (chordNamingStyle, chordKeyIndex);
    chordLabelEditor.loadCapture (capturedNotes, existing);
    chordCaptureState = ChordCaptureState::editing;
    refresh();
}

void OptionsPanel::saveEditedDefinition()
{
    // Works on a copy of the editor's definition; the session flag comes from the editor's scope
    // choice and overrides the one in the copy.
    auto definition = chordLabelEditor.model.definition;
    definition.session = chordLabelEditor.model.sessionOnly;

    // The upsert only looks among entries of the saved shape: an edited definition whose shape
    // changed leaves its old entry first, so it is replaced rather than duplicated.
    chordDefinitions.erase (std::remove_if (chordDefinitions.begin(), chordDefinitions.end(),
                                            [&definition] (const ChordDefinition& d)
                                            { return d.id == definition.id && d.mask != definition.mask; }),
                            chordDefinitions.end());
    upsertChordDefinition (chordDefinitions, definition);

    // The state is idle and the list box matches the vector before the owner hears of the change.
    chordCaptureState = ChordCaptureState::idle;
    editingDefinitionId.clear();
    chordDefinitionsList.updateContent();
    callIfSet (onChordDefinitionsChanged, chordDefinitions);
    refresh();
}

// Opens a stored definition without a capture: its notes are rebuilt from the mask, so they carry
// the shape and not the octaves that were once played.
void OptionsPanel::editDefinitionRow (int row)
{
    // Rows outside the list are ignored, since the index is used unchecked below.
    if (row < 0 || row >= (int) chordDefinitions.size())
        return;

    // A copy, so nothing below depends on the entry staying in place in the vector.
    const auto definition = chordDefinitions[(size_t) row];
    editingDefinitionId = definition.id;
    capturedNotes = notesFromMask (definition.mask);

    chordLabelEditor.setNaming (chordNamingStyle, chordKeyIndex);
    chordLabelEditor.loadCapture (capturedNotes, definition);
    chordLabelEditor.setScopeChoice (definition.session);
    chordCaptureState = ChordCaptureState::editing;
    refresh();
}

//==============================================================================
void OptionsPanel::setChordDefinitions (std::vector<ChordDefinition> list)
{
    // Assigning into the existing member keeps the list model's pointer valid.
    // onChordDefinitionsChanged is not called here, so a list set by the owner is not reported
    // back to it.
    chordDefinitions = std::move (list);
    // The model keeps its own copies of style and key. They are set here too because setNoteNaming
    // returns early when its values are already current.
    chordDefListModel.namingStyle = chordNamingStyle;
    chordDefListModel.keyIndex = chordKeyIndex;
    chordDefinitionsList.updateContent();

    if (currentPage == OptionsPageId::chordDefinitions)
        refresh();
}

void OptionsPanel::setNoteNaming (int style, int key)
{
    if (style == chordNamingStyle && key == chordKeyIndex)
        return;

    chordNamingStyle = style;
    chordKeyIndex = key;
    chordLabelEditor.setNaming (style, key);
    chordDefListModel.namingStyle = style;
    chordDefListModel.keyIndex = key;
    chordDefinitionsList.updateContent();
}

void OptionsPanel::setCapturedChord (const std::vector<int>& notes)
{
    // Only the first chord after listening starts is taken. Later ones are dropped until a
    // recapture, even though the owner is still armed.
    if (chordCaptureState != ChordCaptureState::listening)
        return;

    capturedNotes = notes;

    juce::Array<int> relative;

    // min_element must not be dereferenced for an empty list. Otherwise the keyboard gets
    // distances from the lowest note, in whatever order they came: 48, 52, 55 become 0, 4, 7.
    // capturedNotes keeps the real pitches for the note names.
    if (! notes.empty())
    {
        const auto lowest = *std::min_element (notes.begin(), notes.end());

        for (auto note : notes)
            relative.add (note - lowest);
    }

    captureKeyboard.setNotes (relative);
    chordCaptureState = ChordCaptureState::captured;

    if (currentPage == OptionsPageId::chordDefinitions)
        refresh();
    else
        repaint();
}

void OptionsPanel::showChordDefinitionsPage()
{
    if (currentPage == OptionsPageId::chordDefinitions)
        return;

    currentPage = OptionsPageId::chordDefinitions;
    resized();
    repaint();
}

//==============================================================================
void OptionsPanel::layoutChordDefinitionsPage (CardBuilder& builder)
{
    // The 32 is the card's inner margin, 16 on each side.
    const auto rowWidth = builder.area.getWidth() - 32;
    const auto idle = chordCaptureState == ChordCaptureState::idle;

    builder.beginCard ({});
    // The text gives up room for the button only in the idle state. A third of the row is limited
    // to 120..170: a row of 450 gives 150, one of 600 gives 170.
    const auto control = addRowText (builder, introText, idle ? juce::jlimit (120, 170, rowWidth / 3) : 0);

    if (idle)
        placeComponent (addDefinitionButton, control.withSizeKeepingCentre (control.getWidth(), buttonHeight));

    builder.endCard();

    // Emptied first, so that in the states without a capture card paintCaptureCard returns at
    // once.
    captureCardBounds = {};

    switch (chordCaptureState)
    {
        case ChordCaptureState::listening:
        {
            builder.beginCard ("Listening");
            captureCardBounds = builder.nextRow (74);
            auto row = builder.nextRow (46);
            placeComponent (cancelCaptureButton, takeButtonFromRight (row, 110, 0));
            builder.endCard();
            break;
        }

        case ChordCaptureState::captured:
        {
            builder.beginCard ({});
            captureCardBounds = builder.nextRow (64);
            auto inside = captureCardBounds;
            const auto keyboardColumn = inside.removeFromLeft (juce::jmin (captureKeyboardWidth, inside.getWidth()));
            placeComponent (captureKeyboard, keyboardColumn.withSizeKeepingCentre (keyboardColumn.getWidth(), 34));

            // Where the buttons would leave no room to show what was caught and what Tonefold
            // calls it, they move to a row of their own under the card.
            auto buttonRow = rowWidth >= captureKeyboardWidth + captureButtonsWidth + minCapturedTextWidth + 32
                                 ? inside
                                 : builder.nextRow (46);
            // Buttons are taken from the right, so the order on screen is Recapture, Cancel, Add
            // label.
            placeComponent (addLabelButton, takeButtonFromRight (buttonRow, 116, 8));
            placeComponent (cancelCaptureButton, takeButtonFromRight (buttonRow, 88, 8));
            placeComponent (recaptureButton, takeButtonFromRight (buttonRow, 104, 0));
            builder.endCard();
            break;
        }

        case ChordCaptureState::editing:
        {
            builder.beginCard (editingDefinitionId.isNotEmpty() ? "Editing" : "New definition");
            placeComponent (chordLabelEditor, builder.nextRow (chordLabelEditor.preferredHeight (rowWidth)));
            builder.endCard();
            break;
        }

        case ChordCaptureState::idle:
        default:
            break;
    }

    builder.beginCard (listCardTitle (chordDefinitions.size()));

    if (chordDefinitions.empty())
    {
        placeComponent (emptyDefinitionsLabel,
                        builder.nextRow (smallTextHeight (emptyDefinitionsLabel.getText(), rowWidth)));
    }
    else
    {
        // Two entries make a list 90 high; six or more make it 266.
        const auto rows = juce::jmin ((int) chordDefinitions.size(), maxVisibleRows);
        placeComponent (chordDefinitionsList, builder.nextRow (rows * listRowHeight + 2));
    }

    builder.endCard();
}

//==============================================================================
void OptionsPanel::paintCaptureCard (juce::Graphics& g)
{
    // Draws the parts of the capture card that are not components, using the bounds left by the
    // last layout.
    if (captureCardBounds.isEmpty())
        return;

    const auto& card = captureCardBounds;

    if (chordCaptureState == ChordCaptureState::listening)
    {
        // Time in seconds; captureClock, when set, replaces the system counter, which counts
        // milliseconds.
        const auto t = captureClock != nullptr ? captureClock() : juce::Time::getMillisecondCounterHiRes() / 1000.0;
        const auto centreX = (float) card.getCentreX();
        const auto centreY = (float) card.getY() + 8.0f;

        for (int i = 0; i < 3; ++i)
        {
            // o swings between 0 and 1 about every 1.4 seconds, each dot 0.2 seconds behind the
            // one to its left. It takes the diameter from 5 to 7 and the alpha from 0.35 to 1.
            const auto o = 0.5f + 0.5f * (float) std::sin ((t - 0.2 * i) * 4.4);
            const auto diameter = 5.0f + 2.0f * o;
            const auto x = centreX + (float) (i - 1) * 14.0f;
            g.setColour (ThemePalette::accent.withAlpha (0.35f + 0.65f * o));
            g.fillEllipse (x - diameter / 2.0f, centreY - diameter / 2.0f, diameter, diameter);
        }

        const juce::Rectangle<int> titleBand (card.getX(), card.getY() + 24, card.getWidth(), 20);
        g.setFont (uiFont (14.0f, 400));
        g.setColour (ThemePalette::textPrimary);
        g.drawText (listeningTitle, titleBand, juce::Justification::centred, true);

        g.setFont (uiFont (11.5f, 400));
        g.setColour (ThemePalette::textSecondary);
        g.drawText (listeningText, titleBand.translated (0, titleBand.getHeight()).withHeight (18),
                    juce::Justification::centred, true);
        return;
    }

    if (chordCaptureState != ChordCaptureState::captured)
        return;

    const auto left = captureKeyboard.getRight() + 16;
    // The layout's choice is read back from the button: on a row of its own it starts below the
    // card. With the buttons beside, a 712 wide card has its text from 212 to 372, just the 160 of
    // minCapturedTextWidth.
    const auto buttonsBeside = recaptureButton.getY() < card.getBottom();
    const auto right = buttonsBeside ? recaptureButton.getX() - 16 : card.getRight() - 16;

    if (right <= left)
        return;

    const auto reading = ChordNamer::recognise (capturedNotes);
    juce::String symbol ("--");

    if (reading.namesChord())
    {
        // The ready-made symbol serves only style 0 with key 0; other settings spell it again from
        // root, suffix and bass, with -1 standing for no bass. A reading that names no chord keeps
        // "--".
        if (chordNamingStyle != 0 || chordKeyIndex != 0)
            symbol = ChordNamer::chordSymbol (reading.root, reading.suffix.toString(),
                                              reading.bass >= 0 ? pitchClassOf (reading.bass) : -1, chordNamingStyle,
                                              chordKeyIndex);
        else
            symbol = reading.symbol.toString();
    }

    auto capturedFont = uiMonoFont (9.5f, 500);
    capturedFont.setExtraKerningFactor (0.14f);

    const auto drawPair = [&] (juce::Rectangle<int> line, const juce::String& label, const juce::Font& labelFont,
                               juce::Colour labelColour, const juce::String& value, const juce::Font& valueFont,
                               juce::Colour valueColour)
    {
        // The label takes its text width plus a gap of 12, at most the whole line, and the value
        // gets the rest.
        const auto labelBox = line.removeFromLeft (juce::jmin (labelFont.getStringWidth (label) + 12, line.getWidth()));
        g.setFont (labelFont);
        g.setColour (labelColour);
        g.drawText (label, labelBox, juce::Justification::centredLeft, true);
        g.setFont (valueFont);
        g.setColour (valueColour);
        g.drawText (value, line, juce::Justification::centredLeft, true);
    };

    drawPair ({ left, card.getY() + 8, right - left, 16 }, "CAPTURED", capturedFont, ThemePalette::accent,
              capturedNoteNames (capturedNotes, chordNamingStyle, chordKeyIndex), uiMonoFont (11.0f, 400),
              ThemePalette::textSecondary);

    drawPair ({ left, card.getY() + 24, right - left, juce::jmax (0, card.getHeight() - 32) }, "Tonefold calls it",
              uiFont (11.5f, 400), ThemePalette::scrollbarThumb, symbol, uiMonoFont (22.0f, 500),
              ThemePalette::textPrimary);
}
