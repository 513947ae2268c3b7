/*
 * Turns the chord being played into a row of text pills. Each chord snapshot is copied into
 * members, and rebuildPills derives the texts from those members together with the label mode, the
 * naming style and the key. Because the chord is kept, a change of naming or label mode can redo
 * the pills without waiting for a new snapshot. The row child gets finished texts and handles
 * their sizing and placing.
 */
#include "widgets/music/NotePillsWidget.h"

#include "canvas/SettingsStack.h"
#include "processor/SettingValueForms.h"
#include "theory/RomanNumerals.h"

NotePillsWidget::NotePillsWidget()
{
    row.setAlignment (alignment);
    addAndMakeVisible (row);
}

NotePillsWidget::~NotePillsWidget() = default;

void NotePillsWidget::resized()
{
    row.setBounds (getLocalBounds());
}

//==============================================================================
void NotePillsWidget::chordChanged (const ChordSnapshot& snapshot)
{
    pitchClasses = snapshot.pitchClasses;
    root = snapshot.root;

    if (snapshot.reading.namesChord())
    {
        quality = snapshot.reading.quality;
        intervals = snapshot.reading.intervals;
        spellings = snapshot.reading.spelling;
    }
    else
    {
        // Clears what an earlier named chord left behind, so the degrees below are not spelled
        // from an old quality. The pitch classes stay, so the pills still appear.
        quality = ChordQuality::Unknown;
        intervals = {};
        spellings = {};
    }

    rebuildPills();
}

void NotePillsWidget::namingChanged()
{
    rebuildPills();
}

void NotePillsWidget::fontChanged()
{
    row.setFontName (getFontName());
}

void NotePillsWidget::setAlignment (int value)
{
    alignment = juce::jlimit (0, 2, value);
    row.setAlignment (alignment);
}

void NotePillsWidget::setLabelMode (int value)
{
    const auto clamped = juce::jlimit (0, 2, value);

    if (clamped == labelMode)
        return;

    labelMode = clamped;
    rebuildPills();
}

void NotePillsWidget::rebuildPills()
{
    const auto style = getEffectiveNoteNames();
    const auto key = getKeyIndex();

    // The sizing text depends on the mode, style and key but not on the notes held, so pills keep
    // their size from chord to chord.
    if (labelMode == 1)
        row.setSizingText ("bXIII");
    else if (labelMode == 2)
        row.setSizingText ("#11");
    else
        row.setSizingText (NoteNames::widestName (style, key));

    // The chord root comes first, then the key's tonic; -1 remains when there is no root and the
    // key list is empty.
    const auto reference = root >= 0 ? root : (keyList().empty() ? -1 : NoteNames::keyAt (key).tonic);

    std::vector<juce::String> texts;
    texts.reserve (pitchClasses.size());

    for (const auto p : pitchClasses)
    {
        juce::String text;

        if (labelMode != 0)
            text = degreeLabelFor (p, reference, quality, intervals, labelMode == 2, spellings);

        // Reached in mode 0, where no degree was asked for, and also when a degree label came back
        // empty.
        if (text.isEmpty())
            text = NoteNames::pitchClassName (p, style, key);

        texts.push_back (text);
    }

    row.setPills (texts);
}

//==============================================================================
void NotePillsWidget::saveSettings (juce::XmlElement& widgetElement) const
{
    widgetElement.setAttribute (alignKey, alignment);
    widgetElement.setAttribute (labelKey, labelMode);
}

void NotePillsWidget::loadSettings (const juce::XmlElement& widgetElement)
{
    // Both setters clamp, so a stored 7 becomes 2.
    setAlignment (settingforms::readInt (widgetElement, alignKey, alignment));
    setLabelMode (settingforms::readInt (widgetElement, labelKey, labelMode));
}

std::unique_ptr<juce::Component> NotePillsWidget::createSettingsPanel (std::function<void()> onChanged)
{
    auto page = SettingsStack::create();
    page->addSection ("Display");
    // The item order must follow the mode numbers, because the chosen index goes straight to
    // setLabelMode.
    page->addChoice ("Show", { "Note names", "Degrees (I bIII V)", "Degrees (1 b3 5)" }, labelMode,
                     [this, onChanged] (int index)
                     {
                         setLabelMode (index);

                         if (onChanged != nullptr)
                             onChanged();
                     });
    page->addChoice ("Align", { "Left", "Center", "Right" }, alignment,
                     [this, onChanged] (int index)
                     {
                         setAlignment (index);

                         if (onChanged != nullptr)
                             onChanged();
                     });
    return page;
}
