/*
 * Handles the choice of the interface and widget fonts and the text size, and shows cards for the
 * note naming styles. The font boxes and fontFamilies share one order, with item ids one above the
 * list index, and both directions of the mapping depend on that. The setters bring in outside
 * state, while the handlers report the user's changes through callbacks. The cards are painted,
 * not built as components, from rectangles stored by the layout.
 */
#include "options/OptionsPanel.h"

#include "options/LayoutRoutines.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
constexpr int labelControlRowHeight = 46;
constexpr int fontLabelWidth = 140;
constexpr int fontComboWidth = 300;
constexpr int uiSizeWidth = 150;
constexpr int noteCardHeight = 60;

// Both strings are UTF-8 and are decoded when drawn. A hex escape takes in every hex digit that
// follows it, so a literal must be split where the next letter is one from a to f, as before "ais"
// below.
struct NoteNameCard
{
    const char* sample;
    const char* name;
};

// In NoteNamingStyle order; two spaces between the note names.
constexpr NoteNameCard noteNameCards[] {
    { "C  D  E", "English" },
    { "Do  R\xc3\xa9  Mi", "Solf\xc3\xa8ge fran\xc3\xa7" "ais" },
    { "Do  Re  Mi", "Solf\xc3\xa8ge English" },
};

/** Note-name card columns for the width of the card's area. */
int noteCardColumns (int cardAreaWidth)
{
    // Measured on the whole card area, so an area 300 px wide gives 2 columns.
    return cardAreaWidth >= 406 ? 3 : cardAreaWidth >= 278 ? 2 : 1;
}

void selectFamily (juce::ComboBox& box, const juce::StringArray& families, const juce::String& family)
{
    // A family that is not in the list gives -1 and falls back to the first entry, with id 1.
    // Index 3 selects id 4.
    const auto index = families.indexOf (family);
    box.setSelectedId (index >= 0 ? index + 1 : 1, juce::dontSendNotification);
}
} // namespace

//==============================================================================
void OptionsPanel::buildTextNotesPage()
{
    // Kept as a member because the handlers turn a selected id back into a family name through it;
    // the order must stay the one added to the boxes.
    fontFamilies = availableFontFamilies();

    for (auto* box : { &interfaceFontBox, &widgetFontBox })
        box->addItemList (fontFamilies, 1);

    uiSizeControl.addItem ("S");
    uiSizeControl.addItem ("M");
    uiSizeControl.addItem ("L");
    uiSizeControl.setFieldStyle (false);
    uiSizeControl.setSelectedIndex (1, false);

    for (auto* component : std::initializer_list<juce::Component*> { &interfaceFontLabel, &interfaceFontBox,
                                                                     &widgetFontLabel, &widgetFontBox, &uiSizeLabel,
                                                                     &uiSizeControl })
        addChildComponent (component);

    interfaceFontBox.onChange = [this]
    {
        const auto index = interfaceFontBox.getSelectedId() - 1;

        // With nothing selected the id is 0 and the index -1, which this check rejects together
        // with indexes past the end.
        if (juce::isPositiveAndBelow (index, fontFamilies.size()))
            callIfSet (onInterfaceFontChanged, fontFamilies[index]);
    };

    widgetFontBox.onChange = [this]
    {
        const auto index = widgetFontBox.getSelectedId() - 1;

        if (juce::isPositiveAndBelow (index, fontFamilies.size()))
            callIfSet (onWidgetFontChanged, fontFamilies[index]);
    };

    uiSizeControl.onChange = [this] (int index) { callIfSet (onUiSizeChanged, index); };
}

void OptionsPanel::layoutTextNotesPage (CardBuilder& builder)
{
    builder.beginCard ("Fonts");
    placeLabelAndControl (builder.nextRow (labelControlRowHeight), interfaceFontLabel, fontLabelWidth,
                          interfaceFontBox, fontComboWidth);
    placeLabelAndControl (builder.nextRow (labelControlRowHeight), widgetFontLabel, fontLabelWidth, widgetFontBox,
                          fontComboWidth);
    placeLabelAndControl (builder.nextRow (labelControlRowHeight), uiSizeLabel, fontLabelWidth, uiSizeControl,
                          uiSizeWidth);
    builder.endCard();

    builder.beginCard ("Note names");
    const auto columns = noteCardColumns (builder.area.getWidth());
    // Rows for three cards, rounded up: 3, 2 or 1 columns give 1, 2 or 3 rows and heights of 66,
    // 136 or 206. After the 6 px trim, two rows have 130 px, which is 60 + 10 + 60. The 2 is the
    // number of cards less one, so it has to change if a card is added.
    const auto blockHeight = ((columns + 2) / columns) * 70 - 4;
    const auto block = builder.continueRow (blockHeight);
    noteNameCardBounds = makeCardGrid ((int) std::size (noteNameCards), block.withTrimmedTop (6), noteCardHeight);
    builder.endCard();
}

void OptionsPanel::paintNoteNameCards (juce::Graphics& g)
{
    // Limited by both sizes: there are no bounds before the first layout, and the table must not
    // be read past its end.
    for (size_t i = 0; i < noteNameCardBounds.size() && i < std::size (noteNameCards); ++i)
    {
        const auto& b = noteNameCardBounds[i];
        const auto bounds = b.toFloat();
        const auto selected = (int) i == noteNamesRow;

        g.setColour (ThemePalette::fieldBackground);
        g.fillRoundedRectangle (bounds, 8.0f);
        g.setColour (ThemePalette::outline);
        g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);

        // Both sizes are kept from going negative on a very small card. At the full 60 px height
        // the box gets its 20 px.
        const juce::Rectangle<int> sampleBox (b.getX() + 12, b.getY() + 10, juce::jmax (0, b.getWidth() - 24),
                                              juce::jmin (juce::jmax (0, b.getHeight() - 20), 20));
        g.setColour (ThemePalette::textPrimary);
        g.setFont (uiMonoFont (15.0f, 500));
        g.drawText (juce::String (juce::CharPointer_UTF8 (noteNameCards[i].sample)), sampleBox,
                    juce::Justification::centredLeft, true);

        // The name goes under the sample in the same columns. In a 60 px card the sample ends at
        // 30, and after the 4 px gap the name has the space from 34 to 60.
        auto rest = b.withTrimmedTop (sampleBox.getBottom() - b.getY()).withX (sampleBox.getX()).withWidth (sampleBox.getWidth());
        rest.removeFromTop (juce::jmin (rest.getHeight(), 4));
        g.setColour (selected ? ThemePalette::textSecondary : ThemePalette::iconMuted);
        g.setFont (uiFont (11.5f, 400));
        g.drawText (juce::String (juce::CharPointer_UTF8 (noteNameCards[i].name)), rest, juce::Justification::topLeft,
                    true);

        if (selected)
            drawSwatchSelection (g, bounds, 8.0f, ThemePalette::accent);
    }
}

// Selects without a notification, so onInterfaceFontChanged is not called for a value that came
// from outside.
void OptionsPanel::setInterfaceFont (const juce::String& family)
{
    selectFamily (interfaceFontBox, fontFamilies, family);
}

void OptionsPanel::setWidgetFont (const juce::String& family)
{
    selectFamily (widgetFontBox, fontFamilies, family);
}

void OptionsPanel::setUiSize (int size)
{
    // A size of 5 becomes 2 and a negative one 0. The outer limit needs at least one item, so
    // buildTextNotesPage has to run first.
    uiSizeControl.setSelectedIndex (juce::jlimit (0, uiSizeControl.getNumItems() - 1, juce::jlimit (0, 2, size)), false);
}

void OptionsPanel::setNoteNames (int style)
{
    // Limited to the indexes of noteNameCards, so one card is marked whatever value comes in.
    noteNamesRow = juce::jlimit (0, 2, style);
    content.repaint();
}
