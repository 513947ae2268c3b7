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
    const auto pitchClass = snapshot.root >= 0 ? snapshot.root
                                               : (snapshot.pitchClasses.empty() ? -1 : snapshot.pitchClasses.front());

    // Most chord changes keep the root: the badge then shows the same name and needs no repaint,
    // so only the badge repaints itself, and only when its text changes.
    shownPitchClass = pitchClass;
    refreshText();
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
