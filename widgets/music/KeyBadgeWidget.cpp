#include "widgets/music/KeyBadgeWidget.h"

#include "widgets/music/ChromaticStrip.h"

KeyBadgeWidget::KeyBadgeWidget()
{
    addAndMakeVisible (badge);
}

KeyBadgeWidget::~KeyBadgeWidget() = default;

void KeyBadgeWidget::resized()
{
    badge.setBounds (getLocalBounds());
}

void KeyBadgeWidget::chordChanged (const ChordSnapshot& snapshot)
{
    if (snapshot.root >= 0)
        shownPitchClass = snapshot.root;
    else
        shownPitchClass = snapshot.pitchClasses.empty() ? -1 : snapshot.pitchClasses.front();

    refreshText();
    repaint();
}

void KeyBadgeWidget::namingChanged()
{
    refreshText();
}

void KeyBadgeWidget::fontChanged()
{
    badge.setFontName (getFontName());
}

void KeyBadgeWidget::refreshText()
{
    if (shownPitchClass < 0)
        badge.setText ("--");
    else if (shownPitchClass > 11)
        badge.setText ("?");
    else
        badge.setText (ChromaticStrip::cellName (shownPitchClass, getEffectiveNoteNames(), getKeyIndex()));
}
