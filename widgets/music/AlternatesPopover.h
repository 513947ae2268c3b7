#pragma once

#include "canvas/VizWidget.h"
#include "theory/ChordDefinition.h"
#include "ui/ThemePalette.h"

#include <JuceHeader.h>

#include <functional>
#include <vector>

/** The card that a click on the chord name opens: the user's own labels of the sounding notes and
    the recogniser's readings of them, one row each, with a footer to add or edit a label (or, when
    nothing sounds, to go to the chord definitions). Every choice leaves as an action and a
    definition through onPick, posted to the message queue after the card has asked its call-out
    box to close. Message thread only. */
class AlternatesPopover final : public juce::Component
{
public:
    using Action = VizWidget::ChordLabelRequest::Action;

    struct Item
    {
        juce::String label;
        juce::String tag;                               // "YOURS", "OFF", "DETECTED" or empty
        juce::Colour tagColour = ThemePalette::textMuted;
        ChordDefinition definition;
        Action action = Action::UseReading;
        bool current = false;                           // what the widget shows now
        bool dimmed = false;                            // a switched-off definition
    };

    /** The rows and the two flags the card is built from. */
    struct Rows
    {
        std::vector<Item> items;
        bool hasChord = false;
        bool hasActiveLabel = false;
    };

    /** The rows for the notes: every definition of the notes' shape (on or off) in list order, then
        the readings of the notes with those whose label is already listed left out. No rows and
        no chord unless the reading names a chord and at least two notes sound. */
    static Rows buildRows (const ChordReading& reading, const juce::String& shownSymbol, const std::vector<int>& notes,
                           const ChordDefinitionList& definitions, NoteNamingStyle style, int keyIndex);

    AlternatesPopover (std::vector<Item> items, bool hasActiveLabel, bool hasChord);
    ~AlternatesPopover() override;

    /** Receives the user's choice, after the card has closed. */
    std::function<void (Action, const ChordDefinition&)> onPick;

    /** Called by the destructor, before anything else goes. */
    std::function<void()> onDismiss;

    /** A row index, -2 "+ ADD LABEL", -3 "EDIT LABEL" (only with an active label), -4 the
        go-to-definitions footer, -1 nothing. */
    int itemAt (juce::Point<int> position) const;

    /** Acts on a hit code as a click on it does. */
    void activate (int hitCode);

    /** Asks the enclosing call-out box to close; nothing without one. */
    void dismiss();

    const std::vector<Item>& getItems() const noexcept   { return items; }
    bool getHasActiveLabel() const noexcept              { return hasActiveLabel; }
    bool getHasChord() const noexcept                    { return hasChord; }
    int getHoverIndex() const noexcept                   { return hoverIndex; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void parentHierarchyChanged() override;

    static constexpr int rowHeight = 30;
    static constexpr int footerHeight = 32;
    static constexpr int headerHeight = 27;
    static constexpr int messageHeight = 42;
    static constexpr int minimumWidth = 210;

private:
    /** The vertical bands shared by paint and itemAt. */
    struct Geometry
    {
        int innerWidth = 0, header = 0;
        std::vector<juce::Range<int>> rows;
        juce::Range<int> message, footer;
    };

    Geometry geometry() const;
    void drawFooterButton (juce::Graphics&, juce::Rectangle<int> area, const juce::String& text, bool enabled,
                           bool hovered, juce::Colour titleColour) const;

    std::vector<Item> items;
    bool hasActiveLabel = false;
    bool hasChord = false;
    int hoverIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlternatesPopover)
};
