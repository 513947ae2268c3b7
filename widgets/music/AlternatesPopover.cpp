/*
 * Lists the names a sounding chord could go by and lets one be picked by mouse or digit key.
 * buildRows() gathers the rows before a card exists, and the constructor sizes the card to them.
 * Painting and hit testing both take their bands from geometry(), so what is drawn is what gets
 * hit. Clicks and keys meet in activate(), which closes the call-out box first and then posts the
 * choice to the message loop. Without a chord the card shows a hint and a single footer button
 * instead of rows.
 */
#include "widgets/music/AlternatesPopover.h"

#include "theory/ChordNamer.h"
#include "ui/EmbeddedFonts.h"
#include "ui/GlyphFallback.h"

#include <cmath>

namespace
{
    const juce::Colour yoursGreen { 0xFF3DDC8Au };

    const juce::String addLabelText = "+ ADD LABEL";
    const juce::String editLabelText = juce::String::fromUTF8 ("\xe2\x9c\x8e EDIT LABEL");
    const juce::String goToDefinitionsText = juce::String ("GO TO CHORD DEFINITIONS ") + juce::String::fromUTF8 ("\xe2\x86\x92");

    juce::Font labelFont()      { return uiMonoFont (13.5f, 400); }
    juce::Font tagFont()        { return uiMonoFont (9.5f, 400); }

    /** Each colour channel moved towards white by the factor, the alpha kept. */
    juce::Colour towardsWhite (juce::Colour c, double keep)
    {
        const auto channel = [keep] (juce::uint8 v)
        {
            // Scales the distance to white: a channel of 55 with keep 0.714 goes to 255 - 200 *
            // 0.714, cut to 112. A keep of 1 changes nothing and 0 gives white.
            return (juce::uint8) (int) (255.0 - (255.0 - (double) v) * keep);
        };

        return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
    }

    // Runs the callback from the message loop, once the current mouse or key event has returned.
    // The lambda owns all it uses and doesn't refer to the card.
    void postPick (std::function<void (AlternatesPopover::Action, const ChordDefinition&)> pick,
                   AlternatesPopover::Action action, ChordDefinition definition)
    {
        juce::MessageManager::callAsync ([pick = std::move (pick), action, definition = std::move (definition)]
        {
            if (pick != nullptr)
                pick (action, definition);
        });
    }
}

//==============================================================================
AlternatesPopover::Rows AlternatesPopover::buildRows (const ChordReading& reading, const juce::String& shownSymbol,
                                                      const std::vector<int>& notes,
                                                      const ChordDefinitionList& definitions,
                                                      NoteNamingStyle style, int keyIndex)
{
    Rows rows;

    // Returning here leaves the rows empty and hasChord unset, the state in which the card shows
    // its hint.
    if (! reading.namesChord() || notes.size() < 2)
        return rows;

    // The front note is taken as the lowest, so notes must come in ascending order.
    const auto lowestPc = pitchClassOf (notes.front());
    const auto mask = pitchClassMaskFromNotes (notes);

    // Compares the finished labels, so two readings spelled alike in this naming style count as
    // one.
    const auto hasLabel = [&rows] (const juce::String& label)
    {
        for (const auto& item : rows.items)
            if (item.label == label)
                return true;

        return false;
    };

    if (mask != 0)
    {
        for (const auto& definition : definitions)
        {
            // The pitch classes must match exactly; one extra or missing note class rules a
            // definition out.
            if (definition.mask != mask)
                continue;

            Item item;
            item.label = definition.symbolFor (lowestPc, style, keyIndex);
            // Definitions switched off are still listed, dimmed, and can be picked, but they never
            // count as the current name or as an active label.
            item.tag = definition.on ? "YOURS" : "OFF";
            item.tagColour = definition.on ? yoursGreen : ThemePalette::iconMuted;
            item.dimmed = ! definition.on;
            item.definition = definition;
            item.action = Action::UseReading;
            item.current = definition.on && item.label == shownSymbol;
            rows.items.push_back (std::move (item));

            if (definition.on)
                rows.hasActiveLabel = true;
        }
    }

    // The order matters: the first reading is the detected one and gets its own tag and action.
    const auto readings = ChordNamer::alternateReadings (notes);

    for (size_t i = 0; i < readings.size(); ++i)
    {
        auto label = ChordNamer::readingSymbol (readings[i], style, keyIndex);

        // A definition's row comes first and wins over a reading with the same label. If that
        // drops the first reading, no row is tagged as detected, because i counts readings and not
        // rows.
        if (hasLabel (label))
            continue;

        Item item;
        item.label = std::move (label);
        item.tag = i == 0 ? "DETECTED" : "";
        item.tagColour = ThemePalette::iconMuted;
        // Readings are turned into definitions so that every row hands the callback the same kind
        // of data.
        item.definition = ChordDefinition::fromReading (readings[i], notes);
        item.action = i == 0 ? Action::UseDetected : Action::UseReading;
        item.current = item.label == shownSymbol;
        rows.items.push_back (std::move (item));
    }

    // Set even if no row was added, since a chord is sounding all the same.
    rows.hasChord = true;
    return rows;
}

//==============================================================================
AlternatesPopover::AlternatesPopover (std::vector<Item> itemsToShow, bool activeLabel, bool chord)
    : items (std::move (itemsToShow)), hasActiveLabel (activeLabel), hasChord (chord)
{
    setWantsKeyboardFocus (true);

    int width = minimumWidth;

    for (const auto& item : items)
    {
        // Each text width is rounded up by itself so that no fraction of a pixel is lost; the
        // widest row sets the width, never below minimumWidth.
        const auto rowWidth = (int) std::ceil (exactTextWidth (tagFont(), item.tag))
                            + (int) std::ceil (exactTextWidth (labelFont(), item.label)) + 52;
        width = juce::jmax (width, rowWidth);
    }

    // geometry() shares this height out again from the top, so the totals here have to agree with
    // the band heights there.
    const auto height = hasChord ? rowHeight * (int) items.size() + 60 : 102;
    setSize (width, height);
}

AlternatesPopover::~AlternatesPopover()
{
    // Called from the destructor, so the owner hears of it however the card was closed, by a pick
    // or by its box going away.
    if (onDismiss != nullptr)
        onDismiss();
}

//==============================================================================
AlternatesPopover::Geometry AlternatesPopover::geometry() const
{
    Geometry geo;
    // One pixel on each side is left to the border.
    geo.innerWidth = juce::jmax (getWidth() - 2, 0);
    const auto innerHeight = juce::jmax (getHeight() - 2, 0);
    geo.header = juce::jmin (innerHeight, headerHeight);

    auto y = 1 + geo.header;
    auto remaining = innerHeight - geo.header;

    // Hands out bands from top to bottom and shrinks them once the space runs out: with 30 pixels
    // left, a request for 40 gets 30 and the next one gets an empty band.
    const auto take = [&y, &remaining] (int wanted)
    {
        const auto size = juce::jmin (remaining, wanted);
        const juce::Range<int> band (y, y + size);
        y += size;
        remaining -= size;
        return band;
    };

    if (hasChord)
    {
        // Adds a band for every item, even an empty one, because paint() looks up the rows by item
        // index.
        for (size_t i = 0; i < items.size(); ++i)
            geo.rows.push_back (take (rowHeight));

        geo.footer = take (footerHeight);
    }
    else
    {
        geo.message = take (messageHeight);
        geo.footer = take (remaining);
    }

    return geo;
}

// Returns the row's index from 0 up, or a negative code: -1 for nothing, -2 for adding a label, -3
// for editing one and -4 for the footer of the card without a chord. activate() and hoverIndex use
// the same codes.
int AlternatesPopover::itemAt (juce::Point<int> position) const
{
    const auto x = position.x;
    const auto y = position.y;

    if (x < 1 || x >= getWidth() - 1)
        return -1;

    const auto geo = geometry();

    if (hasChord)
    {
        for (size_t i = 0; i < geo.rows.size(); ++i)
            if (geo.rows[i].contains (y))
                return (int) i;

        if (geo.footer.contains (y))
        {
            // With an inner width of 201 the left button takes x 1 to 100 and the right one starts
            // at 101, just where paint() draws the divider.
            if (x < 1 + geo.innerWidth / 2)
                return -2;

            // Without an active label the edit button counts as empty space, so it gets no hover,
            // no hand cursor and no click.
            return hasActiveLabel ? -3 : -1;
        }

        return -1;
    }

    return geo.footer.contains (y) ? -4 : -1;
}

void AlternatesPopover::activate (int hitCode)
{
    if (hitCode == -1)
        return;

    // The default serves code -4. The footer actions all send an empty definition; only rows fill
    // it in.
    auto action = Action::GoToDefinitions;
    ChordDefinition definition;

    if (hitCode >= 0)
    {
        if (hitCode >= (int) items.size())
            return;

        const auto& item = items[(size_t) hitCode];

        // Picking the name already shown changes nothing, so the card closes without a request.
        if (item.current)
        {
            dismiss();
            return;
        }

        action = item.action;
        // Copied, because the items go away with the card.
        definition = item.definition;
    }
    else if (hitCode == -2)
    {
        action = Action::AddLabel;
    }
    else if (hitCode == -3)
    {
        if (! hasActiveLabel)
            return;

        action = Action::EditLabel;
    }

    // The card may be deleted by its box before the request is handled, so the request travels
    // with its own copy of the callback.
    auto pick = onPick;
    dismiss();
    postPick (std::move (pick), action, std::move (definition));
}

void AlternatesPopover::dismiss()
{
    // Does nothing when the card isn't inside a call-out box.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

//==============================================================================
void AlternatesPopover::mouseMove (const juce::MouseEvent& e)
{
    const auto code = itemAt (e.getPosition());

    // Repaints only when the pointer crosses into another target, not on every movement.
    if (code == hoverIndex)
        return;

    hoverIndex = code;
    setMouseCursor (code == -1 ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
    repaint();
}

void AlternatesPopover::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex == -1)
        return;

    hoverIndex = -1;
    repaint();
}

void AlternatesPopover::mouseUp (const juce::MouseEvent& e)
{
    // The point of release decides, wherever the button was pressed.
    activate (itemAt (e.getPosition()));
}

bool AlternatesPopover::keyPressed (const juce::KeyPress& key)
{
    if (! hasChord)
        return false;

    // Key '1' gives index 0 and '3' gives 2, matching the numbers drawn beside the rows. Keys that
    // pick no row return false, which passes them on to the parents, so Escape still reaches the
    // call-out box.
    const auto index = key.getKeyCode() - '1';

    if (index < 0 || index >= (int) items.size())
        return false;

    activate (index);
    return true;
}

void AlternatesPopover::parentHierarchyChanged()
{
    // The digit keys and Escape reach the card only while it has the focus; it takes it as soon
    // as its call-out box is on screen.
    if (isShowing() && ! hasKeyboardFocus (true))
        grabKeyboardFocus();
}

//==============================================================================
void AlternatesPopover::drawFooterButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
                                          bool enabled, bool hovered, juce::Colour titleColour) const
{
    if (enabled && hovered)
    {
        g.setColour (ThemePalette::hoverBackground);
        g.fillRect (area);
    }

    // A disabled title is drawn at an alpha of 76 out of 255, about 30 %.
    drawTextWithGlyphFallback (g, text, uiMonoFont (10.0f, 400).withExtraKerningFactor (0.1f),
                               titleColour.withAlpha ((juce::uint8) (enabled ? 255 : 76)),
                               { area.getX() + 11, area.getY(), juce::jmax (area.getWidth() - 22, 0), area.getHeight() },
                               juce::Justification::centredLeft);
}

void AlternatesPopover::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto accent = ThemePalette::accent;

    // The half-pixel inset puts the one-pixel outline on whole pixels: at a width of 200 the left
    // edge lies at 0.5 and its stroke covers 0 to 1.
    const juce::Rectangle<float> panel (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0));
    g.setColour (ThemePalette::panelBackground);
    g.fillRoundedRectangle (panel, 3.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 0x73));
    g.drawRoundedRectangle (panel, 3.0f, 1.0f);

    // The smaller factor ends nearer to white, so titles come out slightly lighter than the
    // current row: a channel of 0 becomes 72 against 66.
    const auto titleColour = towardsWhite (accent, 0.71428573);
    const auto currentColour = towardsWhite (accent, 0.7407407);

    const auto geo = geometry();
    const auto iw = geo.innerWidth;

    g.setColour (titleColour);
    g.setFont (uiMonoFont (9.5f, 500).withExtraKerningFactor (0.14f));
    g.drawText (hasChord ? "ALTERNATE READINGS" : "NOTHING SOUNDING",
                juce::Rectangle<int> (12, 1, juce::jmax (iw - 22, 0), geo.header), juce::Justification::centredLeft, false);

    g.setColour (ThemePalette::subtleFill);
    g.fillRect (1, 1 + geo.header, iw, 1);

    if (! hasChord)
    {
        g.setColour (ThemePalette::textMuted);
        g.setFont (uiFont (11.5f, 400));
        g.drawFittedText ("Play a chord to see alternate readings.",
                          juce::Rectangle<int> (12, geo.header + 7, juce::jmax (iw - 22, 0), juce::jmax (geo.message.getLength() - 12, 0)),
                          juce::Justification::topLeft, 3, 1.0f);

        drawFooterButton (g, { 1, geo.footer.getStart(), iw, geo.footer.getLength() }, goToDefinitionsText, true,
                          hoverIndex == -4, titleColour);
        return;
    }

    // The number column takes 24 pixels, so labels start at x 25. On a card 300 wide the label may
    // run to 211 and the tag is right-aligned to end at 290.
    const auto nw = juce::jmin (iw, 24);
    const auto lx = nw + 1;
    const auto rest = iw - nw;
    const auto labelWidth = juce::jmax (rest - 88, 0);
    const auto tagWidth = juce::jmax (rest - 9, 0);

    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto& item = items[i];
        const auto y = geo.rows[i].getStart();
        const auto rh = geo.rows[i].getLength();

        // The current row shows no hover, as choosing it only closes the card.
        if (hoverIndex == (int) i && ! item.current)
        {
            g.setColour (ThemePalette::hoverBackground);
            g.fillRect (1, y, iw, rh);
        }

        if (item.current)
        {
            g.setColour (accent);
            g.fillRect (1, y, 2, rh);
        }

        g.setColour (ThemePalette::iconMuted);
        g.setFont (uiMonoFont (10.0f, 400));
        g.drawText (juce::String ((int) i + 1), juce::Rectangle<int> (1, y, nw, rh), juce::Justification::centred, false);

        // The current row's colour takes precedence over dimming.
        g.setColour (item.current ? currentColour
                                  : ThemePalette::textPrimary.withAlpha ((juce::uint8) (item.dimmed ? 0x8C : 0xFF)));
        g.setFont (labelFont());
        g.drawText (item.label, juce::Rectangle<int> (lx, y, labelWidth, rh), juce::Justification::centredLeft, false);

        g.setColour (item.tagColour);
        g.setFont (tagFont().withExtraKerningFactor (0.1f));
        g.drawText (item.tag, juce::Rectangle<int> (lx, y, tagWidth, rh), juce::Justification::centredRight, false);

        g.setColour (ThemePalette::subtleFill);
        g.fillRect (lx, y + rh, juce::jmax (w - lx, 0), 1);
    }

    const auto fy = geo.footer.getStart();
    const auto fh = geo.footer.getLength();
    // The same split as in itemAt(); an odd inner width gives its spare pixel to the right button.
    const auto half = iw / 2;

    g.setColour (ThemePalette::subtleFill);
    g.fillRect (1, fy, iw, 1);

    drawFooterButton (g, { 1, fy, half, fh }, addLabelText, true, hoverIndex == -2, titleColour);

    g.setColour (ThemePalette::subtleFill);
    // The divider stops 6 pixels short of the footer's top and bottom.
    g.fillRect (half + 1, fy + 6, 1, juce::jmax (fh - 12, 0));

    drawFooterButton (g, { half + 1, fy, iw - half, fh }, editLabelText, hasActiveLabel, hoverIndex == -3, titleColour);
}
