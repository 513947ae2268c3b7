/*
 * Places and paints the parts of the status bar. The layout pass decides which items fit, sets the
 * bounds and visibility of the child components, and stores rectangles for what the bar draws
 * itself: progress strip, divider, MIDI indicator, message and key. Painting works from those
 * stored areas, so a change of text or item visibility needs a new layout before it shows in the
 * right place. When the saved message does not fit beside the items, a second pass clears the
 * optional ones and gives it their room.
 */
#include "ui/StatusBar.h"

#include "theory/NoteNames.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
    // Layout measures with the same fonts that painting draws with. Changing a font at only one of
    // the two uses would make the reserved widths wrong.
    juce::Font itemFont()      { return uiFont (14.5f, 500); }
    juce::Font keyFont()       { return uiFont (14.5f, 700); }
    juce::Font messageFont()   { return uiFont (12.5f, 500); }

    constexpr int sideInset = 12;
    constexpr int itemGap = 8;
    constexpr int buttonHeight = 28;
    constexpr int dividerWidth = 16;
    constexpr juce::uint32 midiGreen = 0xFF3DDC8Au;

    /** Hands out widths from the left: each take is the smaller of what is left and what is
        wanted, and moves x on by it. */
    struct Row
    {
        int x = 0;
        int remaining = 0;

        // remaining never drops below 0 as long as it starts there and wanted is not negative, so
        // an item that comes too late gets width 0. With 5 left, a take of 8 returns 5 and moves x
        // by 5.
        int take (int wanted)
        {
            const auto t = juce::jmin (remaining, wanted);
            remaining -= t;
            x += t;
            return t;
        }

        void gap()  { take (itemGap); }
    };
}

juce::String StatusBar::keyText() const
{
    // An out-of-range keyIndex is clamped to the nearest end of the list. The list must not be
    // empty, since the upper limit would then be -1, below the lower one.
    return NoteNames::keyDisplayName (juce::jlimit (0, (int) keyList().size() - 1, keyIndex), namingStyle);
}

bool StatusBar::progressWanted() const
{
    return itemVisible[transportItem] && transportVisible && player != nullptr;
}

bool StatusBar::transportWanted() const
{
    // Builds on progressWanted, so the transport strip never shows without the progress strip,
    // while the progress strip can show without a transport component.
    return progressWanted() && transportBar != nullptr;
}

//==============================================================================
void StatusBar::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    progressArea = {};
    auto s = 0;

    if (progressWanted())
    {
        s = juce::jmin (h, 6);
        progressArea = { 0, 0, w, s };
    }

    const juce::Rectangle<int> content (sideInset, s, juce::jmax (0, w - 2 * sideInset), juce::jmax (0, h - s));
    // Both heights leave a margin. With h = 44 and the progress strip shown, the content is 38
    // high, the metronome gets 34 and the transport 30. In a very low bar these can go negative;
    // placeStrip turns that into a height of 0.
    const auto metronomeHeight = juce::jmin (h - 8, 34);
    const auto transportHeight = juce::jmin (content.getHeight() - 4, 30);

    const auto wantRecord = itemVisible[recordItem];
    auto wantGrab = itemVisible[grabItem];
    auto wantSustain = itemVisible[sustainItem];
    auto wantMidi = itemVisible[midiItem];
    auto wantKey = itemVisible[keyItem];
    auto wantMetronome = itemVisible[metronomeItem] && metronomeBar != nullptr;
    const auto wantTransport = transportWanted();

    // The 14 extra pixels are the 6 that paintKey puts between label and value, plus 8 spare.
    const auto keyWidth = textWidth (keyFont(), keyText()) + textWidth (itemFont(), "Key") + 14;
    // The 23 extra pixels are the 15 that paintMidiIndicator keeps for the dot, plus 8 spare.
    const auto midiWidth = textWidth (itemFont(), "MIDI in") + 23;
    const auto metronomeWidth = metronomeBar != nullptr ? metronomeBar->preferredWidth (metronomeHeight) : 0;
    const auto transportWidth = transportBar != nullptr ? transportBar->naturalWidth (transportHeight) : 0;
    const auto recordWidth = recordControl.getIdealWidth();
    const auto grabWidth = grabButton.getIdealWidth();
    const auto sustainWidth = sustainButton.getIdealWidth();

    // Captures the flags by reference, so each call counts only the items still wanted. The loop
    // below relies on this: it drops one item at a time, metronome first and key last, and stops
    // dropping once the rest fits. With 500 pixels of content and 560 required, losing a 120 pixel
    // metronome and its gap leaves 432, and the others stay.
    const auto required = [&]
    {
        auto sum = 0;
        if (wantRecord)     sum += recordWidth + itemGap;
        if (wantGrab)       sum += grabWidth + itemGap;
        if (wantSustain)    sum += sustainWidth + itemGap;
        if (wantMidi)       sum += midiWidth + itemGap;
        if (wantMetronome)  sum += metronomeWidth + itemGap;
        if (wantTransport)  sum += transportWidth + itemGap;
        return sum + (wantKey ? keyWidth + 24 : 16);
    };

    // The record control and the transport are never dropped.
    for (auto* flag : { &wantMetronome, &wantGrab, &wantMidi, &wantSustain, &wantKey })
        if (required() > content.getWidth())
            *flag = false;

    // The key is anchored to the right edge, so its width and gap come off before the row is
    // filled from the left. Otherwise the row could run into it.
    auto contentWidth = content.getWidth();
    keyArea = {};

    if (wantKey)
    {
        const auto kw = juce::jmin (contentWidth, keyWidth);
        keyArea = { content.getRight() - kw, content.getY(), kw, content.getHeight() };
        contentWidth -= kw;
        contentWidth -= juce::jmin (itemGap, contentWidth);
    }

    // The button keeps its ideal width even in a narrower slot and is centred on it: a width of 80
    // in a slot of 60 starts 10 pixels left of the slot.
    const auto placeButton = [&content] (Row& row, juce::Component& button, int idealWidth)
    {
        const auto left = row.x;
        const auto t = row.take (idealWidth);
        button.setBounds (left + (t - idealWidth) / 2, content.getY() + (content.getHeight() - buttonHeight) / 2,
                          idealWidth, buttonHeight);
        row.gap();
    };

    // Unlike a button, a strip is narrowed to the width it was given.
    const auto placeStrip = [&content] (Row& row, juce::Component& strip, int wanted, int height)
    {
        const auto left = row.x;
        const auto t = row.take (wanted);
        strip.setBounds (left, content.getY() + (content.getHeight() - height) / 2, t, juce::jmax (0, height));
        row.gap();
    };

    // This and placeTransport take the row as a parameter because the message pass runs them again
    // on a fresh, wider row.
    const auto placeRecordControl = [&] (Row& row)
    {
        recordControl.setVisible (wantRecord);
        if (wantRecord)
            placeButton (row, recordControl, recordWidth);
    };

    const auto placeTransport = [&] (Row& row)
    {
        if (transportBar == nullptr)
            return;

        transportBar->setVisible (wantTransport);
        if (wantTransport)
            placeStrip (row, *transportBar, transportWidth, transportHeight);
    };

    Row row { content.getX(), contentWidth };

    placeRecordControl (row);

    grabButton.setVisible (wantGrab);
    if (wantGrab)
        placeButton (row, grabButton, grabWidth);

    // A negative value tells paint to draw no divider. The flags are read after the dropping
    // above, so a divider appears only with a wanted item on either side. With x at 100 and enough
    // room it lands on 108, the middle of its slot.
    dividerX = -1;
    if ((wantRecord || wantGrab) && (wantSustain || wantMidi || wantMetronome || wantTransport))
    {
        const auto left = row.x;
        dividerX = left + row.take (dividerWidth) / 2;
        row.gap();
    }

    sustainButton.setVisible (wantSustain);
    if (wantSustain)
        placeButton (row, sustainButton, sustainWidth);

    // Cleared first so that a hidden indicator leaves no old rectangle behind for paint.
    midiArea = {};
    if (wantMidi)
    {
        const auto left = row.x;
        midiArea = { left, content.getY(), row.take (midiWidth), content.getHeight() };
        row.gap();
    }

    if (metronomeBar != nullptr)
    {
        metronomeBar->setVisible (wantMetronome);
        if (wantMetronome)
            placeStrip (row, *metronomeBar, metronomeWidth, metronomeHeight);
    }

    placeTransport (row);

    messageMode = false;

    // The message gets what the row has left, less 4 pixels at each side. layoutMessage returns
    // true when there is no message, so the item layout above then stands.
    if (! layoutMessage ({ row.x + 4, content.getY(), juce::jmax (0, row.remaining - 8), content.getHeight() }))
    {
        // Only the record control, the transport and the message while the message lasts.
        messageMode = true;
        // Undoes the optional items placed above. The painted ones have no component to hide, so
        // their areas are emptied and the divider position is reset.
        grabButton.setVisible (false);
        sustainButton.setVisible (false);
        if (metronomeBar != nullptr)
            metronomeBar->setVisible (false);
        midiArea = {};
        keyArea = {};
        dividerX = -1;

        // Starts again from the full content width, because the key no longer takes its share on
        // the right.
        Row messageRow { content.getX(), content.getWidth() };
        placeRecordControl (messageRow);
        placeTransport (messageRow);
        // If even this is too narrow, fittedMessage stays empty and paint draws no message.
        layoutMessage ({ messageRow.x + 4, content.getY(), juce::jmax (0, messageRow.remaining - 8), content.getHeight() });
    }

    repaint();
}

// Fits the saved message into the area, with the reveal button after it when there is a saved
// file. Returns false only when there is a message and too little room; the text is then left
// empty and the button hidden.
bool StatusBar::layoutMessage (juce::Rectangle<int> area)
{
    fittedMessage = {};
    revealButton.setVisible (false);
    messageArea = area;

    if (savedMessage.isEmpty())
        return true;

    const auto font = messageFont();
    const auto withFile = savedFile.isNotEmpty();
    const auto b = withFile ? revealButton.getIdealWidth() : 0;

    // Both limits leave at least 92 pixels for the text: with a file, b + 100 less the button and
    // its gap of 8. For b = 60, an area of 150 is refused and one of 160 accepted.
    if (area.getWidth() < (withFile ? b + 100 : 92))
        return false;

    const auto maxWidth = withFile ? juce::jmax (20, area.getWidth() - b - 8) : juce::jmax (20, area.getWidth());
    fittedMessage = ellipsizeFromStart (savedMessage, font, maxWidth);
    // The area shrinks to the text's measured width so that the button sits 8 pixels after its
    // end, not at the far right.
    const auto d = juce::jmin (maxWidth, textWidth (font, fittedMessage));
    messageArea = area.withWidth (juce::jmax (0, d));

    if (withFile)
    {
        revealButton.setBounds (area.getX() + d + 8, area.getY() + (area.getHeight() - buttonHeight) / 2, b, buttonHeight);
        revealButton.setVisible (true);
    }

    return true;
}

//==============================================================================
void StatusBar::paint (juce::Graphics& g)
{
    g.fillAll (ThemePalette::chromeBackground);
    g.setColour (ThemePalette::subtleFill);
    g.fillRect (0, 0, getWidth(), 1);

    // Drawn after the top line, which the progress strip covers when it is shown.
    paintProgress (g);

    if (dividerX >= 0)
    {
        g.setColour (ThemePalette::divider);
        g.fillRect (dividerX, getHeight() / 2 - 9, 1, 18);
    }

    paintMidiIndicator (g);

    if (fittedMessage.isNotEmpty() && ! messageArea.isEmpty())
    {
        g.setFont (messageFont());
        g.setColour (ThemePalette::scrollbarThumb);
        g.drawText (fittedMessage, messageArea, juce::Justification::centredLeft, false);
    }

    paintKey (g);
}

void StatusBar::paintProgress (juce::Graphics& g)
{
    if (progressArea.isEmpty() || player == nullptr)
        return;

    const auto area = progressArea.toFloat();
    g.setColour (ThemePalette::wellBackground);
    g.fillRect (progressArea);

    // Read once, so the checks and divisions in this paint use the same length. At 0 the fill and
    // bar lines are skipped, which also avoids dividing by zero.
    const auto length = player->lengthSeconds.load (std::memory_order_relaxed);
    const auto f = (float) progressFraction();

    if (length > 0.0)
    {
        if (f > 0.0f)
        {
            g.setColour (ThemePalette::accent);
            g.fillRect (area.withWidth (f * area.getWidth()));
        }

        // Held for the paint: the player may swap in a new list on the next file.
        const auto bars = player->barTimes;

        if (bars != nullptr && ! bars->empty())
        {
            // The spacing is an average that treats bars as equally long. 400 bars over 800 pixels
            // are 2 apart, so the step is 3 and the lines come about 6 apart.
            const auto n = (int) bars->size();
            const auto spacing = area.getWidth() / (float) juce::jmax (n, 1);
            // Thinned so that drawn lines stay about 5 pixels apart.
            const auto step = spacing >= 5.0f ? 1 : juce::jmax (1, (int) std::ceil (5.0f / spacing));

            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x57));

            for (int i = 0; i < n; i += step)
            {
                const auto t = (double) (*bars)[(size_t) i];

                // Bars at the very start or at or beyond the end get no line.
                if (t > 0.0 && t < length)
                    g.fillRect (area.getX() + (float) (t / length) * area.getWidth(), area.getY(), 1.0f, area.getHeight());
            }
        }
    }

    g.setColour (juce::Colours::white);
    // The playhead is 2 pixels wide and centred on the position, so at 0 it spans -1 to 1.
    g.fillRect (area.getX() + f * area.getWidth() - 1.0f, area.getY(), 2.0f, area.getHeight());
}

void StatusBar::paintMidiIndicator (juce::Graphics& g)
{
    // midiArea keeps its value until the next layout, so the flag is checked as well.
    if (! itemVisible[midiItem] || midiArea.isEmpty())
        return;

    const auto left = (float) midiArea.getX();
    const auto top = (float) midiArea.getY() + (float) midiArea.getHeight() / 2.0f - 3.5f;

    if (midiActive)
    {
        // The halo reaches 3 pixels beyond the 7 pixel dot on each side, hence 13.
        g.setColour (juce::Colour (0x403DDC8Au));
        g.fillEllipse (left - 3.0f, top - 3.0f, 13.0f, 13.0f);
        g.setColour (juce::Colour (midiGreen));
    }
    else
    {
        g.setColour (juce::Colour (0x663DDC8Au));
    }

    g.fillEllipse (left, top, 7.0f, 7.0f);

    g.setFont (itemFont());
    g.setColour (ThemePalette::textSecondary);
    g.drawText ("MIDI in", midiArea.getX() + 15, midiArea.getY(), juce::jmax (0, midiArea.getWidth() - 15),
                midiArea.getHeight(), juce::Justification::centredLeft, false);
}

void StatusBar::paintKey (juce::Graphics& g)
{
    if (! itemVisible[keyItem] || keyArea.isEmpty())
        return;

    const auto labelWidth = textWidth (itemFont(), "Key");

    g.setFont (itemFont());
    g.setColour (ThemePalette::textSecondary);
    g.drawText ("Key", keyArea.getX(), keyArea.getY(), labelWidth + 4, keyArea.getHeight(),
                juce::Justification::centredLeft, false);

    g.setFont (keyFont());
    g.setColour (ThemePalette::textPrimary);
    // The value starts 6 pixels after the label and gets the rest of the area.
    g.drawText (keyText(), keyArea.getX() + labelWidth + 6, keyArea.getY(), keyArea.getWidth() - labelWidth - 6,
                keyArea.getHeight(), juce::Justification::centredLeft, false);
}
