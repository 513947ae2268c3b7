/*
 * Turns chord snapshots and the widget's saved settings into the state of a child chart that fills
 * the widget and does the drawing. The widget keeps the accidentals choice, while the chart holds
 * only the sharps or flats that result from it. That result depends on both the choice and the
 * current key, so a change to either goes through refreshSpelling.
 */
#include "widgets/music/CircleOfFifthsWidget.h"

#include "canvas/SettingsStack.h"
#include "processor/SettingValueForms.h"
#include "theory/NoteNames.h"

#include <algorithm>

CircleOfFifthsWidget::CircleOfFifthsWidget()
{
    addAndMakeVisible (chart);
}

CircleOfFifthsWidget::~CircleOfFifthsWidget() = default;

void CircleOfFifthsWidget::resized()
{
    chart.setBounds (getLocalBounds());
}

//==============================================================================
void CircleOfFifthsWidget::chordChanged (const ChordSnapshot& snapshot)
{
    std::vector<int> classes;

    for (const auto p : snapshot.pitchClasses)
    {
        const auto pc = pitchClassOf (p);

        if (std::find (classes.begin(), classes.end(), pc) == classes.end())
            classes.push_back (pc);
    }

    // One order for the classes, with repeats already left out, means the same chord listed
    // differently does not make the chart repaint.
    std::sort (classes.begin(), classes.end());
    // A root of -1 means none and is passed on as it is, so it is not folded into a real pitch
    // class.
    chart.setChord (classes, snapshot.root == -1 ? -1 : pitchClassOf (snapshot.root));
}

void CircleOfFifthsWidget::namingChanged()
{
    chart.setNamingStyle (getEffectiveNoteNames());
    refreshSpelling();
}

void CircleOfFifthsWidget::fontChanged()
{
    chart.setFontName (getFontName());
}

void CircleOfFifthsWidget::refreshSpelling()
{
    // A negative key index is read as key 0. The key counts only while the choice is -1; for 0 or
    // 1 the choice alone decides.
    const auto sharps = accidentals == -1 ? NoteNames::keyAt (juce::jmax (0, getKeyIndex())).fifths > 0
                                          : accidentals == 1;
    chart.setUseSharps (sharps);
}

void CircleOfFifthsWidget::setAccidentals (int value)
{
    accidentals = juce::jlimit (-1, 1, value);
    refreshSpelling();
}

void CircleOfFifthsWidget::setHighlightRoot (bool on)
{
    highlightRoot = on;
    chart.setHighlightRoot (on);
}

//==============================================================================
void CircleOfFifthsWidget::saveSettings (juce::XmlElement& widgetElement) const
{
    widgetElement.setAttribute (highlightRootKey, highlightRoot ? 1 : 0);
    widgetElement.setAttribute (accidentalsKey, accidentals);
}

void CircleOfFifthsWidget::loadSettings (const juce::XmlElement& widgetElement)
{
    // The present value is the fallback handed to readFlag, and going through the setter brings
    // the chart into line as well.
    setHighlightRoot (settingforms::readFlag (widgetElement, highlightRootKey, highlightRoot));

    // Layouts saved before the three-way choice hold only the sharps switch.
    if (widgetElement.hasAttribute (accidentalsKey))
        accidentals = juce::jlimit (-1, 1, settingforms::readInt (widgetElement, accidentalsKey, accidentals));
    else
        accidentals = settingforms::readFlag (widgetElement, legacySharpsKey, false) ? 1 : -1;

    // Both branches set the member directly, so the chart learns of the result here.
    refreshSpelling();
}

std::unique_ptr<juce::Component> CircleOfFifthsWidget::createSettingsPanel (std::function<void()> onChanged)
{
    auto page = SettingsStack::create();
    page->addSection ("Display");
    // The callbacks hold a bare pointer to this widget, so the panel must not be used after the
    // widget is gone.
    page->addToggle ("Highlight root", highlightRoot, [this, onChanged] (bool on)
    {
        setHighlightRoot (on);

        // Calling an empty std::function throws, hence the check. The setting is applied first, so
        // the listener finds the new value.
        if (onChanged != nullptr)
            onChanged();
    });

    // Item n stands for the value n - 1.
    page->addChoice ("Accidentals", { "Follow key", "Flats (Gb)", "Sharps (F#)" }, accidentals + 1,
                     [this, onChanged] (int index)
                     {
                         setAccidentals (index - 1);

                         if (onChanged != nullptr)
                             onChanged();
                     });
    return page;
}
