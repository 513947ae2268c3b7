/*
 * Hands chord, naming, key and font on to a child strip that does the drawing, and places it in
 * the widget.
 */
#include "widgets/music/ChromaticStripWidget.h"

ChromaticStripWidget::ChromaticStripWidget()
{
    addAndMakeVisible (strip);
}

ChromaticStripWidget::~ChromaticStripWidget() = default;

void ChromaticStripWidget::resized()
{
    // A side of 8 px or less has no room inside the 4 px margins, so it becomes 0, not negative.
    const auto w = getWidth() < 9 ? 0 : getWidth() - 8;
    const auto h = getHeight() < 9 ? 0 : getHeight() - 8;
    strip.setBounds (4, 4, w, h);
}

void ChromaticStripWidget::chordChanged (const ChordSnapshot& snapshot)
{
    strip.setChord (snapshot.root, snapshot.pitchClasses);
}

void ChromaticStripWidget::namingChanged()
{
    strip.setNamingStyle (getEffectiveNoteNames());
    strip.setKeyIndex (getKeyIndex());
}

void ChromaticStripWidget::fontChanged()
{
    strip.setFontName (getFontName());
}
