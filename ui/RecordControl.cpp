/*
 * Draws a two-zone button from its stored state and turns mouse releases into one of two
 * callbacks. The setters repaint only on a change, and a click alters no state here, so the owner
 * calls them once it has acted. Both paint and getIdealWidth take their words from captionText and
 * badgeText, so the drawn text and the measured width agree.
 */
#include "ui/RecordControl.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
    juce::Font captionFont()  { return uiFont (14.5f, 500); }
    juce::Font badgeFont()    { return uiMonoFont (10.5f, 500); }
}

void RecordControl::setRecording (bool isRecording)
{
    if (recording == isRecording)
        return;

    recording = isRecording;
    repaint();
}

void RecordControl::setSaving (bool isSaving)
{
    if (saving == isSaving)
        return;

    saving = isSaving;
    repaint();
}

void RecordControl::setFormat (int newFormat)
{
    newFormat = juce::jlimit (0, 2, newFormat);

    if (format == newFormat)
        return;

    format = newFormat;
    repaint();
}

void RecordControl::setElapsedSeconds (int seconds)
{
    // setRecording (true) has to come first: a time that arrives while idle or saving is dropped,
    // not kept for later.
    if (! recording || saving || elapsedSeconds == seconds)
        return;

    elapsedSeconds = seconds;
    repaint();
}

juce::String RecordControl::badgeText() const
{
    // Saving wins over recording here, as in captionText, while the tint in paint follows
    // recording alone. 75 seconds read 01:15, and minutes run on past 59, so 3600 seconds read
    // 60:00.
    if (recording && ! saving)
        return juce::String::formatted ("%02d:%02d", elapsedSeconds / 60, elapsedSeconds % 60);

    static const char* const formats[] { "AUDIO", "VIDEO", "MIDI" };
    return formats[juce::jlimit (0, 2, format)];
}

juce::String RecordControl::captionText() const
{
    if (saving)
        return "Saving";

    return recording ? "Stop" : "Record";
}

int RecordControl::getIdealWidth() const
{
    // The 85 follows the layout in paint: 34 pixels outside the caption up to the badge box, 14 of
    // padding in the box, 26 for the format zone and 11 between badge and divider.
    return textWidth (captionFont(), captionText()) + textWidth (badgeFont(), badgeText()) + 85;
}

void RecordControl::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto z = juce::jmin (w, formatZoneWidth);

    g.setColour (recording ? withAlpha (ThemePalette::alert, 0x24) : ThemePalette::fieldBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 4.0f);

    g.setColour (recording ? withAlpha (ThemePalette::alert, 0xBF) : ThemePalette::controlBorder);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax ((float) w - 1.0f, 0.0f), juce::jmax ((float) h - 1.0f, 0.0f), 4.0f, 1.0f);

    g.setColour (ThemePalette::divider);
    g.fillRect (w - z, h / 2 - 8, 1, 16);

    g.setColour (ThemePalette::alert);
    g.fillEllipse (12.0f, (float) (h / 2 - 3), 6.0f, 6.0f);

    const auto caption = captionText();
    const auto captionWidth = textWidth (captionFont(), caption);
    g.setFont (captionFont());
    g.setColour (ThemePalette::textPrimary);
    g.drawText (caption, 26, 0, captionWidth + 4, h, juce::Justification::centredLeft, false);

    const auto badge = badgeText();
    const juce::Rectangle<int> badgeBox (captionWidth + 34, h / 2 - 9, textWidth (badgeFont(), badge) + 14, 18);
    g.setColour (withAlpha (ThemePalette::controlSelected, recording ? 140 : 255));
    g.fillRoundedRectangle (badgeBox.toFloat(), 3.0f);
    g.setFont (badgeFont());
    g.setColour (recording ? ThemePalette::textSecondary : ThemePalette::iconMuted);
    g.drawText (badge, badgeBox, juce::Justification::centred, false);

    const auto cx = (float) ((w - z) + z / 2);
    const auto m = (float) (h / 2);
    juce::Path chevron;
    chevron.addTriangle (cx - 4.0f, m - 2.0f, cx + 4.0f, m - 2.0f, cx, m + 3.0f);
    g.setColour (ThemePalette::iconMuted);
    g.fillPath (chevron);
}

void RecordControl::mouseUp (const juce::MouseEvent& e)
{
    // A drag or a release outside the control cancels the click.
    if (e.x < 0 || e.y < 0 || e.x >= getWidth() || e.y >= getHeight() || e.mouseWasDraggedSinceMouseDown())
        return;

    // Same border as the divider in paint: at a width of 150, x = 123 reports a record click and x
    // = 124 a format click. A control narrower than the zone is all format zone.
    if (e.x < getWidth() - formatZoneWidth)
    {
        if (onRecordClicked != nullptr)
            onRecordClicked();
    }
    else if (onFormatClicked != nullptr)
    {
        onFormatClicked();
    }
}
