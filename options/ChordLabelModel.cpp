/*
 * Turns one captured chord shape and its editable definition into the chips, cells and sections of
 * a label editor, and works out where each goes at a given width. loadCapture starts a session and
 * rebuilds the lists; the press handlers change only the definition, the open tab or the selected
 * tone, so rebuildGrid has to run after a press that changed something. layoutFor then measures
 * those lists without altering them, and applyLayout copies the resulting rectangles back by
 * index. The order is therefore press, rebuild, layout, apply. The lists share positions with the
 * layout's vectors, so a layout fits only the lists it was measured from.
 */
#include "options/ChordLabelModel.h"

#include "theory/ChordNamer.h"
#include "ui/EmbeddedFonts.h"

#include <algorithm>

// A quality cell carries its index in this table, and cellPressed looks the quality up here again,
// so the order can change without touching either side.
const std::array<ChordQuality, 15> qualityGridOrder {
    ChordQuality::Major,           ChordQuality::Minor,       ChordQuality::Dominant7,
    ChordQuality::Major7,          ChordQuality::Minor7,      ChordQuality::MinorMajor7,
    ChordQuality::HalfDiminished7, ChordQuality::Diminished7, ChordQuality::Diminished,
    ChordQuality::Augmented,       ChordQuality::Sus2,        ChordQuality::Sus4,
    ChordQuality::Dominant7Sus4,   ChordQuality::Major7Sus4,  ChordQuality::Power
};

namespace
{
constexpr auto rootHelp = "Which note the label is written on. The definition stores the distance from the bass, so "
                          "it holds on every other root you play this shape from. A dot marks the notes actually "
                          "sounding.";
constexpr auto qualityHelp = "The core triad or seventh. It is NOT read off the notes: picking a quality whose fifth "
                             "is perfect, over a voicing that has none, is how you say \"read that tritone as a #11, "
                             "not as this chord's own b5\".";
constexpr auto toneHelp = "Every interval this quality doesn't already own, named by what THIS chord would call it -- "
                          "so one cell is #11 or b5 depending on the quality above. Switching a chord tone off is an "
                          "omission. Print order follows the app's symbol style, not the order you added them. Pick "
                          "a tone to choose which NAME it prints -- #5 or b13, #11 or b5 -- including names the "
                          "symbol absorbs, which still change the keyboard and pill labels.";

// Layout, in logical pixels.
constexpr int margin = 14;
// Applies to the width inside the margins, so a total width of 148 or less (148 - 2 * 14 = 120)
// counts as narrow.
constexpr int minContentWidth = 120;   // below this the layout keeps fixed minimums
// Equals margin + minContentWidth, the right edge of the smallest content.
constexpr int narrowRightLimit = 134;
constexpr int readoutHeight = 48;
constexpr int readoutRowPitch = 52;
constexpr int readoutArrowAdvance = 22;
constexpr int chipHeight = 32;
constexpr int chipRowPitch = 40;
constexpr int chipGap = 8;
constexpr int chipPadding = 26;
constexpr int addChipPadding = 22;
constexpr int gridHeadingGap = 44;     // from the last chip row to the grid card
constexpr int gridHeadingHeight = 30;
constexpr int minColumnWidth = 55;
constexpr int cellHeight = 30;
// One pixel more than cellHeight, matching the one-pixel gap between columns.
constexpr int cellPitch = 31;
constexpr int sectionHeadingHeight = 22;
// Measured from the top of that last row, so 5 pixels stay clear below a 30 pixel cell.
constexpr int sectionGap = 35;         // from a section's last row to the next heading
constexpr int emptySectionGap = 4;
constexpr int narrowGridWidth = 118;
constexpr int narrowHelpWidth = 98;
constexpr int helpMaxLines = 40;
constexpr int scopeRowHeight = 46;
constexpr int buttonHeight = 30;
constexpr int minSaveWidth = 92;
constexpr int minCancelWidth = 80;

bool templateHas (const std::vector<int>& tones, int interval)
{
    return std::find (tones.begin(), tones.end(), interval) != tones.end();
}
} // namespace

// Builds the suffix from the quality's own template, so nothing is added or left out and only the
// bare quality shows. A quality whose suffix is empty would give a blank chip, hence "maj".
juce::String chordQualityLabel (ChordQuality quality)
{
    const auto tones = ChordNamer::qualityTemplate (quality);
    const auto text = ChordNamer::buildSuffix (quality, IntervalSet (tones.begin(), tones.end()));
    return text.isEmpty() ? juce::String ("maj") : text;
}

//==============================================================================
void ChordLabelModel::loadCapture (const std::vector<int>& newNotes, const std::optional<ChordDefinition>& existing)
{
    // The notes may come in any order; sorting puts the bass at the front, where lowestPitchClass
    // expects it.
    notes = newNotes;
    std::sort (notes.begin(), notes.end());
    reading = ChordNamer::recognise (notes);

    // Without a stored definition the session starts from the namer's own reading, so the user
    // edits from what is already shown.
    definition = existing.has_value() ? *existing : ChordDefinition::fromReading (reading, notes);

    // An existing definition takes the shape actually played.
    if (! notes.empty())
        definition.mask = pitchClassMaskFromNotes (notes);

    // The scope is kept beside the definition during editing; from here on the two can differ.
    sessionOnly = definition.session;
    tab = LabelEditorCellKind::root;
    selectedTone = -1;
    // Must come last, since it reads the definition, tab and selected tone set above.
    rebuildGrid();
}

// Returns whether anything changed. Chip and cell texts built earlier keep the old names until the
// next rebuildGrid.
bool ChordLabelModel::setNaming (int style, int key)
{
    if (style == namingStyle && key == keyIndex)
        return false;

    namingStyle = style;
    keyIndex = key;
    return true;
}

// Falls back to 0 with no notes, so labels can still be built before a capture.
int ChordLabelModel::lowestPitchClass() const
{
    return notes.empty() ? 0 : pitchClassOf (notes.front());
}

// Takes sums beyond one octave, because callers pass the bass plus a distance: bass 9 and root 7
// give 16, which is reduced to 4 before naming.
juce::String ChordLabelModel::pitchClassLabel (int pitchClass) const
{
    return NoteNames::pitchClassName (pitchClassOf (pitchClass), namingStyle, keyIndex);
}

juce::String ChordLabelModel::readingText() const
{
    if (! reading.namesChord())
        return "--";

    return ChordNamer::readingSymbol (reading, namingStyle, keyIndex);
}

// Shows the same placeholder as an unnamed reading whenever the definition can't be saved, so no
// symbol appears that Save would not accept.
juce::String ChordLabelModel::definitionSymbol() const
{
    if (! canSave())
        return "--";

    return definition.symbolFor (lowestPitchClass(), namingStyle, keyIndex);
}

// Bit i of the mask stands for a note i semitones above the bass, and bit 0 is the bass itself. A
// mask of 1 is therefore one pitch class, perhaps in several octaves, and not a chord; C, E, G
// gives 1 + 16 + 128 = 145.
bool ChordLabelModel::canSave() const
{
    return ! notes.empty() && definition.mask > 1;
}

// Compares the suffix under automatic naming with the suffix under the given name. The stored
// spelling of this interval is taken out first, so the answer doesn't depend on which name is
// chosen now. Both sides work on copies.
bool ChordLabelModel::spellingChangesSymbol (int interval, const juce::String& label) const
{
    auto without = definition.spelling;
    without.erase (interval);
    auto with = definition.spelling;
    with[interval] = label;

    return ChordNamer::buildSuffix (definition.quality, definition.intervals, without)
           != ChordNamer::buildSuffix (definition.quality, definition.intervals, with);
}

//==============================================================================
void ChordLabelModel::rebuildGrid()
{
    // All three lists are filled by appending, so they start empty. New entries have empty bounds
    // until applyLayout runs, and indices held from before the rebuild may point at other entries.
    chips.clear();
    cells.clear();
    sections.clear();

    const auto quality = definition.quality;
    const auto tones = ChordNamer::qualityTemplate (quality);
    const IntervalSet templateSet (tones.begin(), tones.end());
    const auto lowest = lowestPitchClass();
    const auto& intervals = definition.intervals;
    const auto& spelling = definition.spelling;

    // The -1 is a "no tone" id: pressing this chip or the quality chip copies it into selectedTone
    // and so clears the tone selection.
    chips.push_back ({ {}, "ROOT", pitchClassLabel (lowest + definition.root), LabelEditorCellKind::root, -1,
                       tab == LabelEditorCellKind::root, false });
    chips.push_back ({ {}, "QUALITY", chordQualityLabel (quality), LabelEditorCellKind::quality, -1,
                       tab == LabelEditorCellKind::quality, false });

    const auto toneSelected = [this] (int interval)
    { return tab == LabelEditorCellKind::tone && selectedTone == interval; };

    // Tones the quality doesn't own become TONE chips, and the next loop turns owned but absent
    // ones into OMIT chips. With a template of 0, 4, 7 and intervals 0, 4, 9, that gives a TONE
    // chip for 9 and an OMIT chip for 7.
    for (auto interval : intervals)
        if (interval != 0 && ! templateHas (tones, interval))
            chips.push_back ({ {}, "TONE", ChordNamer::degreeLabel (interval, quality, intervals, spelling),
                               LabelEditorCellKind::tone, interval, toneSelected (interval), false });

    // The label is made from the full template instead of the current intervals, because the
    // missing tone has to be named as part of the complete chord.
    for (auto interval : tones)
        if (interval != 0 && ! intervals.contains (interval))
            chips.push_back ({ {}, "OMIT", "no " + ChordNamer::degreeLabel (interval, quality, templateSet, spelling),
                               LabelEditorCellKind::tone, interval, toneSelected (interval), false });

    // A bass chip makes sense only when the root isn't the lowest note. Its id of -2 tells
    // chipPressed to toggle the slash; the chip stays in the list while the slash is off so it can
    // be turned on again.
    if (definition.root != 0)
        chips.push_back ({ {}, "BASS", "/" + pitchClassLabel (lowest), LabelEditorCellKind::root, -2, false,
                           ! definition.slash });

    switch (tab)
    {
        case LabelEditorCellKind::quality:
        {
            heading = "QUALITY";
            helpText = qualityHelp;

            for (int i = 0; i < (int) qualityGridOrder.size(); ++i)
                cells.push_back ({ {}, chordQualityLabel (qualityGridOrder[(size_t) i]), LabelEditorCellKind::quality, i,
                                   qualityGridOrder[(size_t) i] == quality, false, false });
            break;
        }

        case LabelEditorCellKind::tone:
        {
            heading = "TONES";
            helpText = toneHelp;

            std::vector<int> groups[3]; // chord tones, extensions, alterations

            // Starts at 1 because the root can't be switched off. The template test comes first,
            // so a 2 or 5 that belongs to the quality is listed as a chord tone and not as an
            // extension.
            for (int interval = 1; interval <= 11; ++interval)
            {
                if (templateHas (tones, interval))
                    groups[0].push_back (interval);
                else if (interval == 2 || interval == 5 || interval == 9)
                    groups[1].push_back (interval);
                else
                    groups[2].push_back (interval);
            }

            const char* titles[] { "CHORD TONES", "EXTENSIONS", "ALTERATIONS" };

            for (int g = 0; g < 3; ++g)
            {
                if (groups[g].empty())
                    continue;

                // The count must match the cells appended for this section: layoutFor hands out
                // cells in order by these counts alone.
                sections.push_back ({ {}, titles[g], (int) groups[g].size() });

                for (auto interval : groups[g])
                {
                    // Each cell is named as if its tone were in the chord, so a tone that is off
                    // already shows the name it would get when pressed.
                    auto withTone = intervals;
                    withTone.insert (interval);
                    cells.push_back ({ {}, ChordNamer::degreeLabel (interval, quality, withTone, spelling),
                                       LabelEditorCellKind::tone, interval, intervals.contains (interval), false, false });
                }
            }

            // Alternative names are offered only for a tone that is present. Switching a tone off
            // leaves it selected but makes this section disappear.
            if (selectedTone > 0 && intervals.contains (selectedTone))
            {
                const auto alternatives = ChordNamer::degreeAlternatives (selectedTone, quality);

                if (! alternatives.isEmpty())
                {
                    // The extra one is the Auto cell, which comes ahead of the alternatives.
                    sections.push_back ({ {}, "SPELL IT AS", alternatives.size() + 1 });

                    const auto stored = spelling.find (selectedTone);
                    // A value of -1 makes cellPressed remove the stored spelling; Auto is lit when
                    // there is none.
                    cells.push_back ({ {}, "Auto", LabelEditorCellKind::spelling, -1, stored == spelling.end(), false, false });

                    // k indexes the list from degreeAlternatives, which cellPressed asks for again
                    // with the same tone and quality. The last flag marks names that leave the
                    // symbol unchanged.
                    for (int k = 0; k < alternatives.size(); ++k)
                        cells.push_back ({ {}, alternatives[k], LabelEditorCellKind::spelling, k,
                                           stored != spelling.end() && stored->second == alternatives[k], false,
                                           ! spellingChangesSymbol (selectedTone, alternatives[k]) });
                }
            }

            break;
        }

        case LabelEditorCellKind::root:
        default:
        {
            heading = "ROOT";
            helpText = rootHelp;

            // The value is the distance from the bass, not a pitch class, so it can be stored as
            // definition.root directly and also picks the mask bit that shows whether the note
            // sounds.
            for (int i = 0; i < 12; ++i)
                cells.push_back ({ {}, pitchClassLabel (lowest + i), LabelEditorCellKind::root, i, i == definition.root,
                                   ((definition.mask >> i) & 1) != 0, false });
            break;
        }
    }
}

//==============================================================================
bool ChordLabelModel::chipPressed (int chipIndex)
{
    // Rejects an index from a miss or from a longer, earlier list.
    if (chipIndex < 0 || chipIndex >= (int) chips.size())
        return false;

    const auto& chip = chips[(size_t) chipIndex];

    // The bass chip changes the definition in place and leaves the open tab and selected tone
    // alone.
    if (chip.valueId == -2)
    {
        definition.slash = ! definition.slash;
        return true;
    }

    tab = chip.kind;
    selectedTone = chip.valueId;
    return true;
}

// Opens the tone grid with nothing selected, so no spelling section shows until a tone is picked.
void ChordLabelModel::addChipPressed()
{
    tab = LabelEditorCellKind::tone;
    selectedTone = -1;
}

// Returns true only when state changed, which lets a caller skip the rebuild otherwise. The
// meaning of value depends on kind: semitones from the bass, a table index, an interval or an
// alternative's index.
bool ChordLabelModel::cellPressed (int kind, int value)
{
    switch (kind)
    {
        case LabelEditorCellKind::root:
        {
            // Pressing the current root again must do nothing, because the steps below would
            // discard the user's tone and quality edits.
            if (value == definition.root || value < 0 || value > 11)
                return false;

            definition.root = value;
            // Intervals are measured again from the new root using the captured notes, so added
            // and omitted tones are lost. For C, E, G, A (offsets 0, 4, 7, 9) a root of 9 gives 0,
            // 3, 7, 10, from which the quality is then classified.
            definition.intervals = intervalSetFromMask (definition.mask, value);
            definition.quality = ChordNamer::classifyQuality (definition.intervals);
            // A root other than the bass starts with the slash shown; root 0 has no slash to show.
            definition.slash = value != 0;
            // Spellings are keyed by distance from the root, so the old ones would attach to
            // different notes.
            definition.spelling.clear();
            return true;
        }

        case LabelEditorCellKind::quality:
        {
            // An index outside the table is clamped to its nearest end instead of being refused.
            const auto quality = qualityGridOrder[(size_t) juce::jlimit (0, (int) qualityGridOrder.size() - 1, value)];

            if (quality == definition.quality)
                return false;

            // The intervals stay as they are. Only their split into chord tones, added tones and
            // omissions changes at the next rebuild.
            definition.quality = quality;

            // Drops each stored name that the new quality doesn't offer for its interval. The
            // iterator advances only when an entry is kept, since erase already returns the next
            // one.
            for (auto it = definition.spelling.begin(); it != definition.spelling.end();)
            {
                if (ChordNamer::degreeAlternatives (it->first, quality).contains (it->second))
                    ++it;
                else
                    it = definition.spelling.erase (it);
            }

            return true;
        }

        case LabelEditorCellKind::tone:
        {
            if (value == 0)
                return false;

            // Removing a tone also forgets its spelling, so adding it back starts from the
            // automatic name.
            if (definition.intervals.contains (value))
            {
                definition.intervals.erase (value);
                definition.spelling.erase (value);
            }
            else
            {
                definition.intervals.insert (value);
            }

            // Keeps the root in the set whatever it held before.
            definition.intervals.insert (0);
            // Selected after removal too, so the matching OMIT chip lights up if the quality owns
            // the tone.
            selectedTone = value;
            return true;
        }

        case LabelEditorCellKind::spelling:
        {
            if (selectedTone <= 0)
                return false;

            // Erasing reports how many entries went, so pressing Auto when it already applies
            // counts as no change.
            if (value < 0)
                return definition.spelling.erase (selectedTone) > 0;

            const auto alternatives = ChordNamer::degreeAlternatives (selectedTone, definition.quality);

            if (value >= alternatives.size())
                return false;

            // Indexing the map creates an empty entry if there is none. This has to stay below the
            // range check, or a refused value would leave an empty spelling behind.
            auto& entry = definition.spelling[selectedTone];

            if (entry == alternatives[value])
                return false;

            entry = alternatives[value];
            return true;
        }

        default:
            return false;
    }
}

//==============================================================================
juce::Font ChordLabelModel::chipValueFont()
{
    // layoutFor sizes chips with this font, so chip values drawn in a larger one would outgrow
    // their bounds.
    return uiMonoFont (14.0f, 500);
}

juce::Font ChordLabelModel::chipLabelFont()
{
    return uiMonoFont (8.5f, 500);
}

juce::Font ChordLabelModel::readoutLabelFont()
{
    // The kerning is part of the font, so the measured caption widths include the extra spacing.
    auto font = uiMonoFont (9.5f, 500);
    font.setExtraKerningFactor (0.14f);
    return font;
}

juce::Font ChordLabelModel::readingFont()
{
    return uiMonoFont (17.0f, 500);
}

juce::Font ChordLabelModel::yoursFont()
{
    return uiMonoFont (23.0f, 500);
}

juce::Font ChordLabelModel::helpFont()
{
    return uiFont (11.5f, 400);
}

// Returns the wrapped height in whole pixels, or 0 when there is no text or no room.
int ChordLabelModel::helpTextHeight (const juce::String& text, int width)
{
    if (text.isEmpty() || width <= 0)
        return 0;

    // The arrangement the help text is drawn with, in a box tall enough never to shrink it.
    juce::GlyphArrangement arrangement;
    // A minimum horizontal scale of 1 keeps glyphs from being squeezed, so long text grows in
    // lines and not in density, up to helpMaxLines.
    arrangement.addFittedText (helpFont(), text, 0.0f, 0.0f, (float) width, 10000.0f, juce::Justification::topLeft,
                               helpMaxLines, 1.0f);
    // The text starts at y = 0, so its bottom edge is its height; rounding up avoids cutting the
    // last line.
    return (int) std::ceil (arrangement.getBoundingBox (0, -1, true).getBottom());
}

ChordLabelLayout ChordLabelModel::layoutFor (int width, const LayoutOptions& options) const
{
    ChordLabelLayout layout;

    // Can be negative for very small widths. contentWidth has a floor for that reason, while the
    // button row below uses c itself, limited to 0.
    const auto c = width - 2 * margin;
    const auto narrow = c <= minContentWidth;
    const auto contentWidth = juce::jmax (c, minContentWidth);
    const auto rightLimit = narrow ? narrowRightLimit : width - margin;

    auto chipTop = margin;

    if (options.showsReadout)
    {
        layout.keyboard = { margin, 22, 168, 32 };
        // Both cases end on the right limit: width - 184 + 170 is width - 14, and -36 + 170 is
        // 134.
        layout.recaptureArea = { narrow ? -36 : width - 184, margin, 170, readoutHeight };

        // The name the user is about to save must always show: columns that do not fit beside
        // the keyboard move to a row below rather than run off the edge.
        const auto captionFont = readoutLabelFont();
        const auto readingWidth = juce::jmax (captionFont.getStringWidth (readingCaption),
                                              readingFont().getStringWidth (readingText()));
        const auto yoursWidth = juce::jmax (captionFont.getStringWidth (yoursCaption),
                                            yoursFont().getStringWidth (definitionSymbol()));
        const auto rowRoom = rightLimit - margin;
        auto rowY = margin;
        auto x = layout.keyboard.getRight() + 16;

        // Below the narrowest content the layout keeps its fixed floors: one row, as wide as it takes.
        const auto wrap = [&]
        {
            if (narrow)
                return;

            rowY += readoutRowPitch;
            x = margin;
        };

        // At width 300 the limit is 286 and x is 198, so a reading 100 wide would reach 298 and
        // moves to the second row at x = 14.
        if (x + readingWidth > rightLimit)
            wrap();

        layout.readingColumn = { x, rowY, narrow ? readingWidth : juce::jmin (readingWidth, rowRoom), readoutHeight };
        x = layout.readingColumn.getRight() + 14;

        // The arrow's advance is counted in, so arrow and name wrap together and the arrow is
        // never left alone at a row's end.
        if (x + readoutArrowAdvance + yoursWidth > rightLimit)
            wrap();

        layout.readoutArrow = { x, rowY, 18, readoutHeight };
        layout.yoursColumn = { x + readoutArrowAdvance, rowY,
                               narrow ? yoursWidth : juce::jmin (yoursWidth, rowRoom - readoutArrowAdvance), readoutHeight };
        // The hint needs the first row to itself: it is hidden once a column has wrapped, or when
        // the name comes within 10 pixels of the recapture area.
        layout.recaptureHintShown = rowY == margin && layout.yoursColumn.getRight() < layout.recaptureArea.getX() - 10;
        // Covers the rows used: 48 high for one row, 100 for two.
        layout.readout = { margin, margin, contentWidth, rowY + readoutHeight - margin };
        chipTop = layout.readout.getBottom() + 10;
    }

    // Chips flow left to right and wrap at the right limit.
    const auto valueFont = chipValueFont();
    const auto labelFont = chipLabelFont();
    int x = margin, y = chipTop;

    // Gives the next chip its place and moves the shared x and y on, so calls must follow display
    // order. The x > margin test lets a chip wider than the row sit alone on it instead of leaving
    // an empty row above.
    const auto place = [&] (int chipWidth)
    {
        if (x > margin && rightLimit < x + chipWidth)
        {
            x = margin;
            y += chipRowPitch;
        }

        const juce::Rectangle<int> bounds (x, y, chipWidth, chipHeight);
        x += chipWidth + chipGap;
        return bounds;
    };

    for (const auto& chip : chips)
    {
        const auto chipWidth = juce::jmax (valueFont.getStringWidth (chip.value), labelFont.getStringWidth (chip.label))
                               + chipPadding;
        layout.chipBounds.push_back (place (chipWidth));
    }

    layout.addChip = place (valueFont.getStringWidth ("+ ADD") + addChipPadding);
    layout.chipArea = { margin, chipTop, contentWidth, y - chipTop + chipHeight };

    // The top of the last chip row, not its bottom; gridHeadingGap includes the chip's height.
    const auto lastChipRow = y;
    layout.gridHeading = { margin, lastChipRow + gridHeadingGap, contentWidth, gridHeadingHeight };
    const auto gridTop = lastChipRow + gridHeadingGap + gridHeadingHeight;

    const auto gridWidth = narrow ? narrowGridWidth : width - 30;
    // Fits as many columns of at least 55 as possible, then shares out the width left after the
    // gaps. At width 400, gridWidth is 370, giving 6 columns of (370 - 5) / 6 = 60.
    const auto columns = juce::jmax (1, gridWidth / minColumnWidth);
    const auto cellWidth = (gridWidth - columns + 1) / columns;
    const auto cellX = [cellWidth] (int column) { return 15 + column * (cellWidth + 1); };

    int gridEnd = gridTop;

    // The root and quality tabs have no sections, so their cells fill one plain grid.
    if (sections.empty())
    {
        for (size_t i = 0; i < cells.size(); ++i)
        {
            const auto row = (int) i / columns;
            layout.cellBounds.push_back ({ cellX ((int) i % columns), gridTop + row * cellPitch, cellWidth, cellHeight });
            gridEnd = gridTop + row * cellPitch + cellPitch;
        }
    }
    else
    {
        // Runs on across sections, because cells form one flat list and each section takes its
        // share from where the previous one stopped.
        size_t next = 0;
        auto sectionY = gridTop;

        for (const auto& section : sections)
        {
            layout.sectionBounds.push_back ({ 15, sectionY, gridWidth, sectionHeadingHeight });
            sectionY += sectionHeadingHeight;

            if (section.cellCount <= 0)
            {
                sectionY += emptySectionGap;
                continue;
            }

            int lastRowY = sectionY;

            // Stops at the end of the cells even if a section's count asks for more.
            for (int k = 0; k < section.cellCount && next < cells.size(); ++k, ++next)
            {
                lastRowY = sectionY + (k / columns) * cellPitch;
                layout.cellBounds.push_back ({ cellX (k % columns), lastRowY, cellWidth, cellHeight });
            }

            sectionY = lastRowY + sectionGap;
        }

        gridEnd = sectionY;
    }

    const auto helpWidth = narrow ? narrowHelpWidth : width - 50;
    const auto helpHeight = helpTextHeight (helpText, helpWidth);
    layout.helpBox = { 24, gridEnd + 6, helpWidth, helpHeight };
    // The base for everything below. The help box starts 6 pixels under the grid, so it ends at e
    // + 6 and the card, at e + 16, leaves 10 pixels under the text.
    const auto e = gridEnd + helpHeight;

    layout.gridCard = { margin, lastChipRow + gridHeadingGap, contentWidth, e - (lastChipRow + gridHeadingGap) + 16 };

    if (! options.showsScope)
    {
        layout.height = e + 28;
        return layout;
    }

    // The scope row: Save at the right, Cancel left of it, the scope control at the left.
    layout.scopeRow = { 0, e + 28, width, scopeRowHeight };
    // Centres the 30 pixel controls in the 46 pixel row, 8 from its top.
    const auto controlY = e + 36;
    // Width is given out by priority: Save first, then Cancel, then the scope control, each
    // limited to what remains, so none gets a negative width.
    auto available = juce::jmax (c, 0);

    const auto saveWidth = juce::jmin (juce::jmax (options.saveIdealWidth, minSaveWidth), available);
    layout.saveButton = { c > 0 ? width - margin - saveWidth : margin - saveWidth, controlY, saveWidth, buttonHeight };
    available -= saveWidth;
    available -= juce::jmin (available, chipGap);

    const auto cancelWidth = juce::jmin (juce::jmax (options.cancelIdealWidth, minCancelWidth), available);
    // Right-aligned in the remaining space. At width 400 with minimum sizes, Save starts at 294,
    // 272 pixels remain, and Cancel runs from 206 to 286.
    layout.cancelButton = { available - cancelWidth + margin, controlY, cancelWidth, buttonHeight };
    available -= cancelWidth;
    available -= juce::jmin (available, 12);

    // Half of what is left, held between 118 and 150, and less than 118 only when there is no more
    // room. The 180 pixels left at width 400 give 118.
    const auto scopeWidth = juce::jmin (available, available > 301 ? 150 : available > 235 ? available / 2 : 118);
    layout.scopeControl = { margin, controlY, scopeWidth, buttonHeight };

    layout.height = e + 74;
    return layout;
}

// Stops at the shorter list of each pair, so a mismatched layout leaves the extra entries' bounds
// as they were instead of reading past the end.
void ChordLabelModel::applyLayout (const ChordLabelLayout& layout)
{
    for (size_t i = 0; i < chips.size() && i < layout.chipBounds.size(); ++i)
        chips[i].bounds = layout.chipBounds[i];

    for (size_t i = 0; i < cells.size() && i < layout.cellBounds.size(); ++i)
        cells[i].bounds = layout.cellBounds[i];

    for (size_t i = 0; i < sections.size() && i < layout.sectionBounds.size(); ++i)
        sections[i].bounds = layout.sectionBounds[i];
}
