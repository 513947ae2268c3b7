#pragma once

#include "canvas/SettingsEditorBase.h"

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <vector>

class VizWidget;

/** A widget's settings page: a vertical list of rows (section headers, choices, toggles and
    sliders). A row can be the child of another row; it is then indented and shown only while
    its parent switch is on. The page keeps its own height current; the host sets its width.

    A row's index (from 0, in the order the rows were added) is its identity: rows are never
    removed or reordered. Every call taking a row index ignores one that is out of range.
    Message thread only. */
class SettingsStack final : public SettingsEditorBase
{
public:
    struct Row
    {
        juce::Label* label = nullptr;          // caption; null for a section header
        juce::Component* control = nullptr;    // ComboBox, ToggleSwitch or Slider; null for a section header
        juce::Label* valueLabel = nullptr;     // read-out of a slider with a formatter
        bool visible = true;
        bool isSection = false;
        bool hasChildren = false;
        juce::int32 parent = -1;
        juce::String title;                    // section headers only
        juce::int32 y = 0;                     // written by the layout
        bool firstSection = false;             // written by the layout
    };

    SettingsStack();
    ~SettingsStack() override;

    static std::unique_ptr<SettingsStack> create();

    //==============================================================================
    // Each add call appends one row, updates the height and returns the row's index.

    int addSection (const juce::String& title);

    /** Item i gets the id i + 1; empty items are left out but keep their ids reserved. onChange
        receives the selected id minus 1 (-1 when nothing is selected). */
    int addChoice (const juce::String& caption, const juce::StringArray& items, int selectedIndex,
                   std::function<void (int)> onChange);

    /** onChange receives every flip by the user; when the row has children the page then
        relayouts and reports its new height. */
    int addToggle (const juce::String& caption, bool initialState, std::function<void (bool)> onChange);

    /** onChange receives every value; onCommit follows each change made while no mouse button
        is held on the slider, and the end of every drag. formatValue, when set, fills a value
        read-out at the right of the row. Any callback may be empty. */
    int addSlider (const juce::String& caption, double minimum, double maximum, double interval, double value,
                   std::function<void (double)> onChange, std::function<void()> onCommit,
                   std::function<juce::String (double)> formatValue);

    /** The caption label of a new row, owned by the page; appends no row. */
    juce::Label* addRowLabel (const juce::String& text);

    /** The common "Background" (and optionally "Guides") switches of the analysis widgets.
        showFlags points to the widget's show-background and show-guides flags, which must outlive
        the page. Returns the index of the "Background" row. */
    int addBackgroundAndGuides (bool* showFlags, VizWidget* widget, std::function<void()> onChanged, bool withGuides);

    //==============================================================================
    /** Disabled rows stay in place, drawn at reduced alpha. */
    void setRowEnabled (int row, bool enabled);
    void setRowVisible (int row, bool visible);

    /** Ignored when either index is out of range or when the link would make a row its own
        ancestor. */
    void setRowParent (int row, int parentRow);

    /** Replaces the items of a choice row without notifying; other rows are left alone. */
    void setChoiceItems (int row, const juce::StringArray& items, int selectedIndex);

    /** The selected id minus 1 of a choice row; -1 for any other row. */
    int getChoiceIndex (int row) const;

    /** Shown when visible and no switch up the chain of parents is off or hidden. */
    bool isRowShown (int row) const;

    /** Width at least 220, height the sum of the shown rows. */
    void updateHeight();

    /** updateHeight, layout, then onContentChanged. */
    void contentChanged();

    int getNumRows() const noexcept     { return (int) rows.size(); }

    /** The row at index, or null when out of range. */
    const Row* getRow (int row) const;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    static constexpr int minimumWidth = 220;
    static constexpr int sectionHeight = 30;
    static constexpr int rowHeight = 40;
    static constexpr int childIndent = 18;

private:
    bool isValidRow (int row) const noexcept    { return row >= 0 && row < (int) rows.size(); }
    int appendRow (Row row);
    void applyLabelStyles();

    std::vector<std::unique_ptr<juce::Component>> ownedComponents;
    std::vector<Row> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsStack)
};

/** Stores a widget's show-background and show-guides flags as the attributes "showBg" and
    "showGuides" (1 or 0). */
void writeBackgroundAndGuides (juce::XmlElement& element, const bool* flags);

/** Reads the two flags back from "showBg" and "showGuides"; a flag whose attribute is absent
    keeps its value. */
void readBackgroundAndGuides (const juce::XmlElement& element, bool* flags);
