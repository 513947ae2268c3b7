#pragma once

#include "theory/ChordDefinition.h"

#include <JuceHeader.h>

#include <array>
#include <optional>
#include <vector>

/** What a cell of the chord-label editor edits; the first three also name the open grid. */
namespace LabelEditorCellKind
{
enum : int
{
    root = 0,
    quality = 1,
    tone = 2,
    spelling = 3
};
} // namespace LabelEditorCellKind

/** One entry of the summary row above the grid. */
struct LabelEditorChip
{
    juce::Rectangle<int> bounds;
    juce::String label;  // the small word above the value
    juce::String value;
    int kind = LabelEditorCellKind::root;
    int valueId = -1;    // -1 root and quality, the interval for tones and omissions, -2 the bass
    bool selected = false;
    bool struck = false; // drawn struck through: a bass that is not printed

    bool operator== (const LabelEditorChip&) const = default;
};

/** One cell of the open grid. */
struct LabelEditorCell
{
    juce::Rectangle<int> bounds;
    juce::String label;
    int kind = LabelEditorCellKind::root;
    int value = 0; // root offset, index into qualityGridOrder, interval, or spelling index (-1 "Auto")
    bool selected = false;
    bool soundingMark = false;
    bool absorbedMark = false; // a name the chord symbol does not show

    bool operator== (const LabelEditorCell&) const = default;
};

/** A heading inside the tones grid over the next cellCount cells. */
struct LabelEditorSection
{
    juce::Rectangle<int> bounds;
    juce::String title;
    int cellCount = 0;

    bool operator== (const LabelEditorSection&) const = default;
};

/** The qualities in the order the quality grid offers them; Unknown is never offered. */
extern const std::array<ChordQuality, 15> qualityGridOrder;

/** The short name of a quality on its own template, "maj" for the plain major triad. */
juce::String chordQualityLabel (ChordQuality quality);

/** The rectangles of one layout of the chord-label editor at a width, in its own pixels. */
struct ChordLabelLayout
{
    int height = 0;
    juce::Rectangle<int> readout, keyboard, recaptureArea, chipArea, addChip, gridCard, gridHeading, helpBox,
        scopeRow, scopeControl, cancelButton, saveButton;

    /** The readout's "calls it" column, its arrow and the "Yours" column: on the keyboard's row
        while they fit, else wrapped onto rows of their own below it. */
    juce::Rectangle<int> readingColumn, readoutArrow, yoursColumn;
    bool recaptureHintShown = false;
    std::vector<juce::Rectangle<int>> chipBounds, cellBounds, sectionBounds;
};

/** The chord-label editor's state without the component: the captured notes, what the namer calls
    them, the definition being edited, and the chips, cells and sections the open grid shows. Every
    edit keeps the definition consistent (intervals hold 0, spellings only for tones present and
    offered by the quality). Message thread only (it measures text with the interface fonts). */
class ChordLabelModel final
{
public:
    ChordLabelModel() = default;

    /** Starts a new editing session on the notes (any order): the namer's reading, the existing
        definition or one made from the reading, the notes' mask, the definition's scope; the root
        grid open and no tone selected. Rebuilds the grid. */
    void loadCapture (const std::vector<int>& newNotes, const std::optional<ChordDefinition>& existing);

    /** Stores the naming; true when it changed. */
    bool setNaming (int style, int key);

    /** Rebuilds the chips, the open grid's cells and sections, the heading and the help text. */
    void rebuildGrid();

    // Edits. Each returns whether anything changed; only then is the grid rebuilt by the caller.

    /** A chip: the bass chip toggles the slash, any other opens its grid (always a change). */
    bool chipPressed (int chipIndex);

    /** The add chip: opens the tones grid with no tone selected. */
    void addChipPressed();

    /** A cell of the open grid by its kind and value; stale values change nothing. */
    bool cellPressed (int kind, int value);

    /** Whether storing the label for the interval changes the chord symbol's suffix. */
    bool spellingChangesSymbol (int interval, const juce::String& label) const;

    /** The pitch class of the lowest note, 0 without notes. */
    int lowestPitchClass() const;

    juce::String pitchClassLabel (int pitchClass) const;

    /** What the namer calls the notes, "--" when it names nothing. */
    juce::String readingText() const;

    /** The edited label written on the lowest note, "--" while it cannot be saved. */
    juce::String definitionSymbol() const;

    /** There are notes and at least two pitch classes. */
    bool canSave() const;

    //==============================================================================
    struct LayoutOptions
    {
        bool showsReadout = true;
        bool showsScope = true;
        int saveIdealWidth = 0;
        int cancelIdealWidth = 0;
    };

    /** The editor's layout at a width for the current chips and cells; nothing is stored. */
    ChordLabelLayout layoutFor (int width, const LayoutOptions& options) const;

    /** Copies a layout's chip, cell and section bounds into them. */
    void applyLayout (const ChordLabelLayout& layout);

    /** The help text's height in the help box at a width. */
    static int helpTextHeight (const juce::String& text, int width);

    static juce::Font chipValueFont();
    static juce::Font chipLabelFont();
    static juce::Font helpFont();

    /** The readout's small captions, and its two chord names. */
    static juce::Font readoutLabelFont();
    static juce::Font readingFont();
    static juce::Font yoursFont();
    static constexpr const char* readingCaption = "Tonefold calls it";
    static constexpr const char* yoursCaption = "Yours";

    //==============================================================================
    std::vector<int> notes; // ascending
    ChordReading reading;
    ChordDefinition definition;
    int tab = LabelEditorCellKind::root;
    int selectedTone = -1;
    bool sessionOnly = false;
    int namingStyle = 0;
    int keyIndex = 0;

    std::vector<LabelEditorCell> cells;
    std::vector<LabelEditorChip> chips;
    std::vector<LabelEditorSection> sections;
    juce::String heading, helpText;

private:
    JUCE_LEAK_DETECTOR (ChordLabelModel)
};
