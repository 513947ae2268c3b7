/*
 * Drives a ChordLabelModel directly, with no component around it. A test loads notes, optionally
 * with a stored definition, presses chips or cells by kind and value, then compares the
 * definition, chips, grid and symbols. Presses edit the definition, while the grid on show is
 * refreshed by rebuildGrid, so a test that reads cells or sections after an edit has to rebuild
 * first. Small helpers flatten chips, cells and sections into strings with marker suffixes, which
 * lets one expectation cover a whole grid. The root is held as semitones above the lowest note,
 * and intervals as semitones above the root.
 */
#include "options/ChordLabelModel.h"
#include "theory/ChordNamer.h"
#include "ui/EmbeddedFonts.h"

#include "support/StringArrayPrinter.h"

#include <gtest/gtest.h>

namespace
{
    const juce::String rootHelp ("Which note the label is written on. The definition stores the distance from the bass, "
                                 "so it holds on every other root you play this shape from. A dot marks the notes "
                                 "actually sounding.");
    const juce::String qualityHelp ("The core triad or seventh. It is NOT read off the notes: picking a quality whose "
                                    "fifth is perfect, over a voicing that has none, is how you say \"read that tritone "
                                    "as a #11, not as this chord's own b5\".");
    const juce::String toneHelp ("Every interval this quality doesn't already own, named by what THIS chord would call "
                                 "it -- so one cell is #11 or b5 depending on the quality above. Switching a chord "
                                 "tone off is an omission. Print order follows the app's symbol style, not the order "
                                 "you added them. Pick a tone to choose which NAME it prints -- #5 or b13, #11 or b5 "
                                 "-- including names the symbol absorbs, which still change the keyboard and pill "
                                 "labels.");

    /** "LABEL value" for every chip, with "*" for selected and "~" for struck. */
    juce::StringArray chipTexts (const ChordLabelModel& model)
    {
        juce::StringArray texts;

        for (const auto& chip : model.chips)
            texts.add (chip.label + " " + chip.value + (chip.selected ? "*" : "") + (chip.struck ? "~" : ""));

        return texts;
    }

    /** Cell labels with "*" for selected, "." for a sounding mark and "'" for an absorbed one. */
    juce::StringArray cellTexts (const ChordLabelModel& model)
    {
        // The marks are appended in a fixed order, so a selected cell whose note sounds reads
        // "C*." and a plain one is its bare label. Expected strings must use the same order.
        juce::StringArray texts;

        for (const auto& cell : model.cells)
            texts.add (cell.label + (cell.selected ? "*" : "") + (cell.soundingMark ? "." : "")
                       + (cell.absorbedMark ? "'" : ""));

        return texts;
    }

    // Reads the tail of the grid, where the spelling cells sit. With 14 cells and a count of 3 the
    // copy starts at index 11; a count larger than the grid starts at 0 and gives all the cells
    // instead of a negative index.
    juce::String lastCells (const ChordLabelModel& model, int count)
    {
        const auto texts = cellTexts (model);
        juce::StringArray last;
        last.addArray (texts, juce::jmax (0, texts.size() - count));
        return last.joinIntoString (" ");
    }

    // Joins a section's title to its number of cells, as in "EXTENSIONS 3", so one comparison
    // checks the order of the sections and how the flat cell list is divided among them.
    juce::StringArray sectionTexts (const ChordLabelModel& model)
    {
        juce::StringArray texts;

        for (const auto& section : model.sections)
            texts.add (section.title + " " + juce::String (section.cellCount));

        return texts;
    }

    // The slash flag follows from the root: a root other than the bass turns it on. A case that
    // wants an inversion without its bass printed has to clear the flag afterwards. The mask is
    // not set here.
    ChordDefinition definitionOf (ChordQuality quality, IntervalSet intervals, int root = 0, SpellingMap spelling = {})
    {
        ChordDefinition definition;
        definition.id = "existing";
        definition.quality = quality;
        definition.intervals = std::move (intervals);
        definition.root = root;
        definition.spelling = std::move (spelling);
        definition.slash = root != 0;
        return definition;
    }

    // A quality cell is pressed by its position in the grid and not by its quality id, so tests
    // translate through this. The -1 for a quality missing from the grid would not be refused by
    // cellPressed, which clamps it to the first cell.
    int qualityIndex (ChordQuality quality)
    {
        for (size_t i = 0; i < qualityGridOrder.size(); ++i)
            if (qualityGridOrder[i] == quality)
                return (int) i;

        return -1;
    }

    // GoogleTest builds a new fixture for each test, so no edits carry over between tests. The
    // model is constructed as a member before SetUp loads the fonts.
    struct ModelTest : public ::testing::Test
    {
        void SetUp() override { loadEmbeddedFonts(); }

        /** An edit as the component makes it: the grid is rebuilt only after a change. */
        bool press (int kind, int value)
        {
            const auto changed = model.cellPressed (kind, value);

            // A refused press leaves the old grid in place, and its false result goes back to the
            // caller, so ASSERT_TRUE around press checks both that the edit took effect and that
            // the grid is current.
            if (changed)
                model.rebuildGrid();

            return changed;
        }

        ChordLabelModel model;
    };
}

TEST_F (ModelTest, ConstructedEmptyShowsNothing)
{
    EXPECT_TRUE (model.chips.empty());
    EXPECT_TRUE (model.cells.empty());
    EXPECT_FALSE (model.canSave());
    EXPECT_EQ (model.definitionSymbol(), "--");
    EXPECT_EQ (model.readingText(), "--");
}

TEST_F (ModelTest, ChipsAndRootCellsAfterLoading)
{
    // An empty rootCells means that the case does not check the grid. Without an existing
    // definition, the chord is derived from the notes alone.
    struct Case
    {
        const char* name;
        std::vector<int> notes;
        std::optional<ChordDefinition> existing;
        juce::StringArray chips;
        juce::StringArray rootCells;
    };

    // The first case gives its notes out of order, yet its cells start from C, the lowest. Root
    // cells climb by semitone from the bass: over E (64), C is 8 steps up and so the ninth cell.
    // In the added ninth, 74 is 14 semitones above 60, which folds to 2 and gives the chip "TONE
    // 9".
    const std::vector<Case> cases {
        { "root position", { 67, 60, 64 }, std::nullopt, { "ROOT C*", "QUALITY maj" },
          { "C*.", "Db", "D", "Eb", "E.", "F", "Gb", "G.", "Ab", "A", "Bb", "B" } },
        // Over its third the root is 8 semitones above the bass: the bass chip appears, printed.
        { "first inversion", { 64, 67, 72 }, std::nullopt, { "ROOT C*", "QUALITY maj", "BASS /E" },
          { "E.", "F", "Gb", "G.", "Ab", "A", "Bb", "B", "C*.", "Db", "D", "Eb" } },
        { "added ninth", { 60, 64, 67, 70, 74 }, std::nullopt, { "ROOT C*", "QUALITY 7", "TONE 9" }, {} },
        // Template tones the definition leaves out become omissions, after the added tones.
        { "omitted fifth", { 60, 64, 70, 74 }, definitionOf (ChordQuality::Dominant7, { 0, 2, 4, 10 }),
          { "ROOT C*", "QUALITY 7", "TONE 9", "OMIT no 5" }, {} },
        { "slash off", { 64, 67, 72 },
          [] { auto d = definitionOf (ChordQuality::Major, { 0, 4, 7 }, 8); d.slash = false; return d; }(),
          { "ROOT C*", "QUALITY maj", "BASS /E~" }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one model, so a load must replace the chips of the case before it. An
        // OMIT or BASS chip left behind would fail the comparison.
        model.loadCapture (c.notes, c.existing);
        EXPECT_EQ (chipTexts (model), c.chips);
        EXPECT_EQ (model.tab, LabelEditorCellKind::root);
        EXPECT_EQ (model.selectedTone, -1);
        EXPECT_EQ (model.heading, "ROOT");
        EXPECT_EQ (model.helpText, rootHelp);
        EXPECT_TRUE (model.sections.empty());

        if (! c.rootCells.isEmpty())
        {
            EXPECT_EQ (cellTexts (model), c.rootCells);
        }
    }
}

TEST_F (ModelTest, LoadingKeepsTheDefinitionButTakesTheNewShape)
{
    // The stored quality and the "#9" spelling do not fit the notes loaded below. That makes a
    // definition derived afresh from those notes distinguishable from one that was kept.
    auto existing = definitionOf (ChordQuality::Minor7, { 0, 3, 7, 10 }, 0, { { 3, "#9" } });
    existing.session = true;
    // Bits 0, 3, 7 and 10 are set, which differs from the mask of the notes loaded next, so a mask
    // carried over from the stored definition would be noticed.
    existing.mask = 0b10010001001; // another shape entirely

    model.loadCapture ({ 62, 57, 60, 65 }, existing);

    EXPECT_EQ (model.notes, (std::vector<int> { 57, 60, 62, 65 }));
    EXPECT_EQ (model.definition.id, "existing");
    EXPECT_EQ (model.definition.quality, ChordQuality::Minor7);
    EXPECT_EQ (model.definition.intervals, (IntervalSet { 0, 3, 7, 10 }));
    EXPECT_EQ (model.definition.spelling, (SpellingMap { { 3, "#9" } }));
    EXPECT_EQ (model.definition.mask, pitchClassMaskFromNotes ({ 57, 60, 62, 65 }));
    // The flag comes from the session field of the definition passed in.
    EXPECT_TRUE (model.sessionOnly);
}

TEST_F (ModelTest, QualityGridOffersFifteenQualitiesInGridOrder)
{
    model.loadCapture ({ 60, 63, 67 }, std::nullopt);
    // Chip 1 is QUALITY, since the chips start with ROOT and QUALITY. Pressing it switches the
    // tab, and the cells follow at the rebuild.
    ASSERT_TRUE (model.chipPressed (1));
    model.rebuildGrid();

    EXPECT_EQ (model.heading, "QUALITY");
    EXPECT_EQ (model.helpText, qualityHelp);
    ASSERT_EQ (model.cells.size(), 15u);

    // The quality id expected at each grid position. The two orders differ: position 6 holds id 9
    // and position 8 holds id 2. A cell's value is its position, so it must not be taken for an
    // id.
    const int ids[] { 0, 1, 4, 5, 6, 7, 9, 8, 2, 3, 10, 11, 12, 13, 14 };

    for (int i = 0; i < 15; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (chordQualityId (qualityGridOrder[(size_t) i]), ids[i]);
        EXPECT_EQ (model.cells[(size_t) i].value, i);
        EXPECT_EQ (model.cells[(size_t) i].kind, LabelEditorCellKind::quality);
        // The notes lie 0, 3 and 7 above the bass, a minor triad, so the cell for Minor is
        // selected and the other fourteen are not.
        EXPECT_EQ (model.cells[(size_t) i].selected, qualityGridOrder[(size_t) i] == ChordQuality::Minor);
    }

    EXPECT_EQ (model.cells[0].label, "maj");
    EXPECT_EQ (model.cells[1].label, "m");
    EXPECT_EQ (model.cells[2].label, "7");
    EXPECT_EQ (model.cells[14].label, "5");
}

TEST_F (ModelTest, ToneGridSectionsAndSpellings)
{
    // C E G with a #11 added: the tritone cell is on and can be spelled.
    model.loadCapture ({ 60, 64, 66, 67 }, definitionOf (ChordQuality::Major, { 0, 4, 6, 7 }));
    // Opens the tone grid without selecting a tone, so there is no spelling section yet even
    // though the #11 is on. The 2 + 3 + 6 cells are the eleven intervals other than the root.
    model.addChipPressed();
    model.rebuildGrid();

    EXPECT_EQ (model.heading, "TONES");
    EXPECT_EQ (model.helpText, toneHelp);
    EXPECT_EQ (sectionTexts (model), (juce::StringArray { "CHORD TONES 2", "EXTENSIONS 3", "ALTERATIONS 6" }));
    EXPECT_EQ (cellTexts (model),
               (juce::StringArray { "3*", "5*", "9", "11", "6", "b9", "#9", "#11*", "#5", "b7", "7" }));

    // Selecting the tone through its chip opens its spellings; "Auto" holds while nothing is stored.
    ASSERT_EQ (chipTexts (model)[2], "TONE #11");
    ASSERT_TRUE (model.chipPressed (2));
    model.rebuildGrid();
    EXPECT_EQ (model.selectedTone, 6);
    EXPECT_EQ (sectionTexts (model),
               (juce::StringArray { "CHORD TONES 2", "EXTENSIONS 3", "ALTERATIONS 6", "SPELL IT AS 3" }));
    // "#11" is what the symbol prints anyway: absorbed.
    EXPECT_EQ (lastCells (model, 3), "Auto* #11' b5");

    // Spelling values index the tone's alternatives, with -1 for Auto. Here 0 is "#11" and 1 is
    // "b5", so this press stores "b5" under interval 6. Index 2 is already past the end.
    ASSERT_TRUE (press (LabelEditorCellKind::spelling, 1));
    EXPECT_EQ (model.definition.spelling, (SpellingMap { { 6, "b5" } }));
    EXPECT_EQ (lastCells (model, 3), "Auto #11' b5*");
    EXPECT_EQ (chipTexts (model)[2], "TONE b5*");

    // No-ops: the same spelling again, an index past the alternatives.
    EXPECT_FALSE (model.cellPressed (LabelEditorCellKind::spelling, 1));
    EXPECT_FALSE (model.cellPressed (LabelEditorCellKind::spelling, 2));

    // Auto erases the stored entry instead of writing a name, which is why the map ends up empty
    // and a second Auto changes nothing.
    ASSERT_TRUE (press (LabelEditorCellKind::spelling, -1));
    EXPECT_TRUE (model.definition.spelling.empty());
    EXPECT_FALSE (model.cellPressed (LabelEditorCellKind::spelling, -1));
}

TEST_F (ModelTest, ToneSwitchedOffShowsNoSpellingsAndAnOmission)
{
    model.loadCapture ({ 60, 64, 67 }, std::nullopt);
    model.addChipPressed();
    model.rebuildGrid();

    // The fifth is a template tone: switching it off is an omission, selected as the chip's tone.
    ASSERT_TRUE (press (LabelEditorCellKind::tone, 7));
    // The tone stays selected although it is now off. That is what puts the selection mark on its
    // OMIT chip.
    EXPECT_EQ (model.selectedTone, 7);
    EXPECT_EQ (chipTexts (model), (juce::StringArray { "ROOT C", "QUALITY maj", "OMIT no 5*" }));
    EXPECT_EQ (sectionTexts (model), (juce::StringArray { "CHORD TONES 2", "EXTENSIONS 3", "ALTERATIONS 6" }));

    ASSERT_TRUE (press (LabelEditorCellKind::tone, 7));
    EXPECT_EQ (chipTexts (model), (juce::StringArray { "ROOT C", "QUALITY maj" }));

    // The ninth has two names; switched off it offers none.
    ASSERT_TRUE (press (LabelEditorCellKind::tone, 2));
    // The fourth section is the list of spellings, added to the three sections of tones. It needs
    // a selected tone that is switched on and has more than one name.
    EXPECT_EQ (sectionTexts (model).size(), 4);
    ASSERT_TRUE (press (LabelEditorCellKind::tone, 2));
    EXPECT_EQ (sectionTexts (model).size(), 3);
    EXPECT_EQ (model.selectedTone, 2);

    // A tone with a single name (the major seventh) offers no spellings either.
    ASSERT_TRUE (press (LabelEditorCellKind::tone, 11));
    EXPECT_EQ (sectionTexts (model).size(), 3);
}

TEST_F (ModelTest, RemovingTonesKeepsTheRoot)
{
    model.loadCapture ({ 60, 64, 67 }, std::nullopt);

    // Starting from 0, 4, 7, the presses remove 4 and 7, put 4 back, add and remove 2, and finally
    // try the root, leaving 0 and 4. The tone tab is not opened: cellPressed acts on the kind and
    // value passed to it.
    for (int tone : { 4, 7, 4, 2, 2, 0 })
        model.cellPressed (LabelEditorCellKind::tone, tone);

    EXPECT_TRUE (model.definition.intervals.contains (0));
    EXPECT_EQ (model.definition.intervals, (IntervalSet { 0, 4 }));
    EXPECT_FALSE (model.cellPressed (LabelEditorCellKind::tone, 0));
}

TEST_F (ModelTest, RootEditsRederiveTheChord)
{
    model.loadCapture ({ 60, 64, 67, 69 }, definitionOf (ChordQuality::Major, { 0, 4, 7, 9 }, 0, { { 9, "13" } }));

    // A root on the sixth: A minor seven over its third, written as a slash chord.
    ASSERT_TRUE (press (LabelEditorCellKind::root, 9));
    // The notes lie 0, 4, 7 and 9 above C. Measured from A, nine semitones up, A, C, E and G
    // become 0, 3, 7 and 10, hence the minor seventh. The old "13" was keyed to an interval from
    // C, so it has to go with the old root.
    EXPECT_EQ (model.definition.root, 9);
    EXPECT_EQ (model.definition.intervals, (IntervalSet { 0, 3, 7, 10 }));
    EXPECT_EQ (model.definition.quality, ChordQuality::Minor7);
    EXPECT_TRUE (model.definition.slash);
    EXPECT_TRUE (model.definition.spelling.empty());
    EXPECT_EQ (chipTexts (model), (juce::StringArray { "ROOT A*", "QUALITY m7", "BASS /C" }));
    EXPECT_EQ (model.definitionSymbol(), "Am7/C");

    EXPECT_FALSE (model.cellPressed (LabelEditorCellKind::root, 9));

    // The bass chip strikes the bass through and restores it.
    ASSERT_TRUE (model.chipPressed (2));
    model.rebuildGrid();
    EXPECT_EQ (chipTexts (model)[2], "BASS /C~");
    EXPECT_EQ (model.definitionSymbol(), "Am7");
    // Unlike the ROOT and QUALITY chips, the bass chip toggles the slash in place and does not
    // open another tab.
    EXPECT_EQ (model.tab, LabelEditorCellKind::root);
    ASSERT_TRUE (model.chipPressed (2));
    model.rebuildGrid();
    EXPECT_EQ (chipTexts (model)[2], "BASS /C");

    // Back on the lowest note: no bass chip, no slash.
    ASSERT_TRUE (press (LabelEditorCellKind::root, 0));
    // Measured from C again, the notes give a major triad with an added 9, shown as "TONE 6". The
    // slash has to be cleared along with the root, since the root is now the lowest note.
    EXPECT_FALSE (model.definition.slash);
    EXPECT_EQ (chipTexts (model).size(), 3); // ROOT, QUALITY, TONE 6
    EXPECT_FALSE (chipTexts (model).joinIntoString (" ").contains ("BASS"));
}

TEST_F (ModelTest, QualityChangesPruneOnlySpellingsNoLongerOffered)
{
    // A diminished seventh whose 9-semitone tone prints "bb7", with the tritone spelled "#11".
    model.loadCapture ({ 60, 63, 66, 69 },
                       definitionOf (ChordQuality::Diminished7, { 0, 3, 6, 9 }, 0, { { 9, "bb7" }, { 6, "#11" }, { 3, "#9" } }));
    ASSERT_TRUE (model.chipPressed (1));
    model.rebuildGrid();

    EXPECT_FALSE (model.cellPressed (LabelEditorCellKind::quality, qualityIndex (ChordQuality::Diminished7)));

    // Other qualities call that tone 13 or 6 only: "bb7" goes, the others stay.
    ASSERT_TRUE (press (LabelEditorCellKind::quality, qualityIndex (ChordQuality::Minor)));
    EXPECT_EQ (model.definition.quality, ChordQuality::Minor);
    EXPECT_EQ (model.definition.spelling, (SpellingMap { { 6, "#11" }, { 3, "#9" } }));
    // A change of quality leaves the intervals as they were. It changes how they are named, and
    // with that which stored spellings are still valid.
    EXPECT_EQ (model.definition.intervals, (IntervalSet { 0, 3, 6, 9 }));
    EXPECT_EQ (model.tab, LabelEditorCellKind::quality);

    // Out-of-range values are clamped into the grid.
    ASSERT_TRUE (press (LabelEditorCellKind::quality, 99));
    // The grid has positions 0 to 14, so 99 becomes 14, the power chord, and -5 becomes 0, major.
    EXPECT_EQ (model.definition.quality, ChordQuality::Power);
    EXPECT_TRUE (press (LabelEditorCellKind::quality, -5));
    EXPECT_EQ (model.definition.quality, ChordQuality::Major);
}

TEST_F (ModelTest, SpellingNeedsASelectedTone)
{
    // The 74 adds a ninth, a tone with two names. The presses below are therefore refused because
    // no tone is selected, not because there is nothing to choose from.
    model.loadCapture ({ 60, 64, 67, 74 }, std::nullopt);
    ASSERT_EQ (model.selectedTone, -1);
    EXPECT_FALSE (model.cellPressed (LabelEditorCellKind::spelling, 0));
    EXPECT_FALSE (model.cellPressed (LabelEditorCellKind::spelling, -1));
    // A kind that the model does not know is refused as well, without any change.
    EXPECT_FALSE (model.cellPressed (99, 0));
}

TEST_F (ModelTest, SaveNeedsTwoPitchClasses)
{
    struct Case
    {
        std::vector<int> notes;
        bool canSave;
    };

    // What counts is distinct pitch classes, not notes: 48, 60 and 72 are three notes but all C,
    // so they cannot be saved, while 60 and 67 are enough.
    const Case cases[] { { {}, false }, { { 60 }, false }, { { 48, 60, 72 }, false }, { { 60, 67 }, true },
                         { { 60, 64, 67 }, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.notes.size());
        model.loadCapture (c.notes, std::nullopt);
        EXPECT_EQ (model.canSave(), c.canSave);

        if (! c.canSave)
        {
            EXPECT_EQ (model.definitionSymbol(), "--");
        }
    }
}

TEST_F (ModelTest, ReadoutSymbolsFollowTheNaming)
{
    // The reading is the symbol for what the notes themselves say, and yours is the symbol for the
    // definition being edited. They agree in these cases because no stored definition is passed
    // in.
    struct Case
    {
        std::vector<int> notes;
        int style, key;
        const char* reading;
        const char* yours;
    };

    const Case cases[] {
        { { 64, 67, 72 }, 0, 0, "C/E", "C/E" },
        { { 64, 67, 72 }, 1, 0, "Do/Mi", "Do/Mi" },
        { { 64, 67, 72 }, 2, 0, "Do/Mi", "Do/Mi" },
        { { 60 }, 0, 0, "--", "--" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.style) + " " + juce::String (c.key) + " " + c.reading);
        model.setNaming (c.style, c.key);
        model.loadCapture (c.notes, std::nullopt);
        EXPECT_EQ (model.readingText(), c.reading);
        EXPECT_EQ (model.definitionSymbol(), c.yours);
    }

    // A key with flats spells the same shape with flats, in both readouts.
    model.setNaming (0, 0);
    model.loadCapture ({ 70, 74, 77 }, std::nullopt);
    // Keeps the symbol from before the key change. The check at the end accepts either name for
    // it, as this test does not fix how key 0 spells the note.
    const auto inC = model.definitionSymbol();
    // The return value tells whether anything changed, so the repeated call gives false. Both
    // readouts take on the new key without the notes being loaded again.
    ASSERT_TRUE (model.setNaming (0, 5)); // F major
    EXPECT_FALSE (model.setNaming (0, 5));
    EXPECT_EQ (model.readingText(), ChordNamer::readingSymbol (model.reading, 0, 5));
    EXPECT_EQ (model.definitionSymbol(), "Bb");
    EXPECT_EQ (model.readingText(), "Bb");
    EXPECT_TRUE (inC == "Bb" || inC == "A#") << inC;
}
