/*
 * Holds a working copy of one gradient and turns mouse, key and colour-picker input into edits of
 * its stops, leaving the list handling to the free functions of GradientStops. Adding, removing
 * and dragging follow one path: change the stops and the selection, call resized() to rebuild the
 * handles, then notifyChanged() to report and repaint. handleBounds matches gradient.stops index
 * by index, so hit tests and painting depend on that rebuild. The picker lives in its own window
 * and reports back through changeListenerCallback.
 */
#include "options/GradientEditor.h"

#include "options/ColourCallOut.h"
#include "ui/DesktopCallOut.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
constexpr int margin = 12;
// The rows are stacked by hand: strip 12 to 66, handles 68 to 86, name 100 to 126, hint 126 to
// 148, buttons 163 to 191. Moving one means checking its neighbours and editorHeight.
constexpr int stripY = 12;
constexpr int stripHeight = 54;
constexpr int laneY = 66;
constexpr int laneHeight = 22;
constexpr int handleY = 68;
constexpr int handleWidth = 14;
constexpr int handleHeight = 18;
constexpr int nameY = 100;
constexpr int fieldHeight = 26;
constexpr int maxNameWidth = 220;
constexpr int maxRemoveWidth = 120;
constexpr int buttonY = 163;
constexpr int buttonHeight = 28;
constexpr int saveWidth = 96;
constexpr int cancelWidth = 88;
constexpr int buttonGap = 8;
constexpr int hintY = 126;
constexpr int hintHeight = 22;

// The middle dots are UTF-8 bytes, so the text must go through CharPointer_UTF8; a plain char
// literal is expected to be ASCII.
const juce::String hintText = juce::CharPointer_UTF8 ("Drag a stop to move it \xc2\xb7 double-click to recolour "
                                                      "\xc2\xb7 click the strip to add one");
} // namespace

GradientEditor::GradientEditor()
{
    // Lets the editor take the keyboard focus, so that Delete and Backspace can reach keyPressed.
    setWantsKeyboardFocus (true);

    nameField.setJustification (juce::Justification::centredLeft);
    nameField.setFont (uiFont (13.0f, 400));
    nameField.setMultiLine (false);

    saveButton.setStyle (IconTextButton::accentFill);
    saveButton.setIcon (IconTextButton::save);
    cancelButton.setStyle (IconTextButton::outlined);
    removeStopButton.setStyle (IconTextButton::accentOutline);
    removeStopButton.setIcon (IconTextButton::trash);

    saveButton.onClick = [this] { save(); };
    cancelButton.onClick = [this]
    {
        if (onCancel != nullptr)
            onCancel();
    };
    removeStopButton.onClick = [this] { removeSelectedStop(); };

    for (auto* child : std::initializer_list<juce::Component*> { &nameField, &saveButton, &cancelButton, &removeStopButton })
        addAndMakeVisible (child);

    applyColours();
}

GradientEditor::~GradientEditor()
{
    if (auto* open = selector.getComponent())
    {
        // The call-out owns the picker and closes only after dismiss() has returned, so the picker
        // can outlive this editor. The listener has to go first, or a late colour change would
        // call a destroyed object. The safe pointer is null if the picker is already gone.
        open->removeChangeListener (this);

        if (auto* callOut = open->findParentComponentOfClass<juce::CallOutBox>())
            callOut->dismiss();
    }
}

void GradientEditor::open (const SavedGradient* source)
{
    if (source != nullptr)
    {
        gradient = *source;
    }
    else
    {
        // Clears what an earlier session left before the new identity, name and stops are filled
        // in.
        gradient = {};
        gradient.id = newGradientId();
        gradient.name = "My gradient";
        gradient.stops = newGradientStops (getAppAccentPaint());
    }

    // A gradient of fewer than two stops cannot be edited; it starts over from blue to red.
    if (gradient.stops.size() < 2)
        gradient.stops = fallbackGradientStops();

    // Index 0 is valid here because the list now has at least two stops.
    selectedStop = 0;
    dragging = false;
    nameField.setText (gradient.name, juce::dontSendNotification);
    // Called directly because the component's size may not have changed, while the handles and the
    // visibility of "Remove stop" depend on the new stops.
    resized();
    repaint();
}

int GradientEditor::layout (int width, bool apply)
{
    // Lets an owner ask for the height without moving anything.
    if (! apply)
        return editorHeight;

    // A width of 424 gives a strip of 400; below 104 the strip stays at 80.
    const auto a = juce::jmax (80, width - 2 * margin);
    stripBounds = { margin, stripY, a, stripHeight };
    handleLane = { margin, laneY, a, laneHeight };

    handleBounds.clear();

    for (const auto& stop : gradient.stops)
    {
        // On a 400 px strip a stop at 0.25 is centred at 12 + 100 = 112, so its handle starts at
        // 105. Handles of the end stops reach 7 px into the margins.
        const auto centre = margin + juce::roundToInt ((float) a * stop.position);
        handleBounds.push_back ({ centre - handleWidth / 2, handleY, handleWidth, handleHeight });
    }

    const auto nameWidth = juce::jmin (a / 2, maxNameWidth);
    nameField.setBounds (margin, nameY, nameWidth, fieldHeight);

    // "Remove stop" sits centred in a slot at the right of what the name field leaves.
    const auto spare = a - nameWidth;
    const auto slot = juce::jmin (maxRemoveWidth, spare);
    const auto removeWidth = juce::jmax (0, juce::jmin (maxRemoveWidth, spare - slot));
    const juce::Rectangle<int> slotBounds (margin + a - slot, nameY, slot, fieldHeight);
    removeStopButton.setBounds (slotBounds.withSizeKeepingCentre (removeWidth, fieldHeight));

    const auto saveShortfall = juce::jmax (0, saveWidth - a);
    // For a strip of 96 px or more, Save ends flush with the strip: with 400 px it starts at 316
    // and Cancel at 220.
    const auto saveX = margin + a - saveWidth - saveShortfall / 2;
    saveButton.setBounds (saveX, buttonY, saveWidth, buttonHeight);
    cancelButton.setBounds (saveX - buttonGap - cancelWidth, buttonY, cancelWidth, buttonHeight);

    return editorHeight;
}

void GradientEditor::resized()
{
    layout (getWidth(), true);
    removeStopButton.setVisible (gradient.stops.size() >= 3);
}

void GradientEditor::applyColours()
{
    nameField.setColour (juce::TextEditor::backgroundColourId, ThemePalette::fieldBackground);
    nameField.setColour (juce::TextEditor::textColourId, ThemePalette::textPrimary);
    nameField.setColour (juce::TextEditor::outlineColourId, ThemePalette::controlBorder);
    nameField.setColour (juce::TextEditor::focusedOutlineColourId, ThemePalette::accent);
    nameField.setColour (juce::CaretComponent::caretColourId, ThemePalette::accent);
    // The text colour set above applies to text entered later; text already in the field needs
    // recolouring itself.
    nameField.applyColourToAllText (ThemePalette::textPrimary);
}

void GradientEditor::lookAndFeelChanged()
{
    applyColours();
    resized();
}

float GradientEditor::positionForX (int x) const
{
    return stripPosition (x, stripBounds.getX(), stripBounds.getWidth());
}

int GradientEditor::handleAt (juce::Point<int> point) const
{
    for (size_t i = 0; i < handleBounds.size(); ++i)
    {
        const auto& h = handleBounds[i];
        // A handle at x 105 takes presses from x 102 up to 122 and from y 64 up to 90. Where
        // handles overlap, the lower index wins.
        const juce::Rectangle<int> hit (h.getX() - 3, h.getY() - 4, h.getWidth() + 6, h.getHeight() + 8);

        if (hit.contains (point))
            return (int) i;
    }

    return -1;
}

void GradientEditor::notifyChanged()
{
    if (onChange != nullptr)
        onChange (gradient);

    repaint();
}

void GradientEditor::sortStops()
{
    const auto moved = sortStopsKeepingSelection (gradient.stops, selectedStop);

    // A result of -1 means the selected stop was not found again, and the old index is then kept.
    if (moved >= 0)
        selectedStop = moved;
}

void GradientEditor::addStopAt (float position)
{
    // The leading :: is needed, because this member hides the free function of the same name.
    const auto added = ::addStopAt (gradient.stops, position);

    if (added < 0)
        return;

    selectedStop = added;
    resized();
    notifyChanged();
}

void GradientEditor::removeSelectedStop()
{
    const auto next = removeStopAt (gradient.stops, selectedStop);

    if (next < 0)
        return;

    selectedStop = next;
    resized();
    notifyChanged();
}

void GradientEditor::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    const auto point = e.getPosition();

    // Handles are tested before the strip: their enlarged areas begin at y 64 while the strip runs
    // to 66, and a press in between must grab the stop, not add another.
    if (const auto hit = handleAt (point); hit >= 0)
    {
        selectedStop = hit;
        dragging = true;
        repaint();
        return;
    }

    if (stripBounds.contains (point))
        addStopAt (positionForX (point.x));
}

void GradientEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || selectedStop < 0 || selectedStop >= (int) gradient.stops.size())
        return;

    // Stops may cross each other and the ends; sorting keeps the selection on the dragged one.
    gradient.stops[(size_t) selectedStop].position = positionForX (e.getPosition().x);
    // Dragging stop 0 past a neighbour at 0.5 makes it stop 1, and selectedStop follows, so the
    // next mouse move still acts on the same stop.
    sortStops();
    resized();
    notifyChanged();
}

void GradientEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (const auto hit = handleAt (e.getPosition()); hit >= 0)
        openRecolour (hit);
}

void GradientEditor::openRecolour (int stopIndex)
{
    const auto& stop = gradient.stops[(size_t) stopIndex];
    auto picker = makeColourSelector (juce::Colour (stop.colour));

    // The stop is remembered by position and colour, not by index, since indices shift when stops
    // are added, removed or sorted while the picker is open.
    recolourTarget = stop;
    recolouring = true;
    picker->addChangeListener (this);
    // Taken before the move below, which leaves picker empty.
    selector = picker.get();

    // The call-out owns the selector and lives on its own after this, as a window of its own: as
    // a child of this editor it would be cut off at the editor's edges and covered by the rows
    // of the page below it.
    launchDesktopCallOut (std::move (picker), localAreaToGlobal (handleBounds[(size_t) stopIndex]), *this);
}

void GradientEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* picker = dynamic_cast<juce::ColourSelector*> (source);

    if (! recolouring || picker == nullptr)
        return;

    // Stops recoloured here are stored fully opaque.
    const auto colour = picker->getCurrentColour().withAlpha ((juce::uint8) 0xFF).getARGB();

    // The target follows the colour, so the next change finds the same stop. A stop removed
    // meanwhile matches nothing; the owner still hears of the change.
    if (const auto index = findStop (gradient.stops, recolourTarget.position, recolourTarget.colour); index >= 0)
    {
        gradient.stops[(size_t) index].colour = colour;
        recolourTarget.colour = colour;
    }

    notifyChanged();
}

bool GradientEditor::keyPressed (const juce::KeyPress& key)
{
    const auto isRemoveKey = key.getKeyCode() == juce::KeyPress::deleteKey
                          || key.getKeyCode() == juce::KeyPress::backspaceKey;
    const auto mods = key.getModifiers();

    if (! isRemoveKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    // The key counts as handled even when the removal is refused at the minimum number of stops.
    removeSelectedStop();
    return true;
}

void GradientEditor::save()
{
    auto name = nameField.getText().trim();
    // The typed name enters the gradient only here, so earlier onChange calls carry the previous
    // name. A blank name becomes "Gradient".
    gradient.name = name.isEmpty() ? juce::String ("Gradient") : name;

    if (onSave != nullptr)
        onSave (gradient);
}

void GradientEditor::paint (juce::Graphics& g)
{
    if (stripBounds.isEmpty())
        return;

    fillStopsStrip (g, gradient.stops, stripBounds);

    g.setColour (ThemePalette::outline);
    g.drawRect (stripBounds, 1);

    for (size_t i = 0; i < handleBounds.size() && i < gradient.stops.size(); ++i)
    {
        const auto selected = (int) i == selectedStop;
        const auto h = handleBounds[i].toFloat();
        const auto centreX = h.getCentreX();

        g.setColour (selected ? ThemePalette::textPrimary : ThemePalette::iconMuted);
        // The stem starts 6 px inside the strip, tying the handle to the colour it marks.
        g.drawLine (centreX, (float) stripBounds.getBottom() - 6.0f, centreX, h.getY(), selected ? 1.6f : 1.0f);

        g.setColour (juce::Colour (gradient.stops[i].colour));
        g.fillRoundedRectangle (h, 3.0f);

        g.setColour (selected ? ThemePalette::textPrimary : ThemePalette::outline);
        g.drawRoundedRectangle (h.reduced (0.5f), 3.0f, selected ? 2.0f : 1.0f);
    }

    g.setColour (ThemePalette::iconMuted);
    g.setFont (uiFont (11.0f, 400));
    g.drawText (hintText, juce::Rectangle<int> (margin, hintY, getWidth() - 2 * margin, hintHeight),
                juce::Justification::centredLeft, true);
}
