#pragma once

#include "canvas/RefreshingComboBox.h"
#include "ui/IconTextButton.h"
#include "ui/SegmentedControl.h"

#include <JuceHeader.h>

#include <functional>
#include <memory>

class VizWidget;

/** The floating "WIDGET OPTIONS" panel of the selected widget: a header with the widget's name
    and a close cross, a scrolling body with the widget's own settings page and the collapsible
    section of styles the widget inherits from the application (font, glow, MIDI input, note
    names, accent), and a footer with "Save as default", "Duplicate" and "Remove".

    The inspector changes nothing itself: every change leaves through a callback, which the owner
    applies to the selected widget. The owner places the panel and sizes it with preferredHeight,
    again whenever onLayoutChanged fires. Message thread only. */
class WidgetInspector final : public juce::Component,
                              private juce::ChangeListener
{
public:
    using MidiDeviceLister = std::function<juce::Array<juce::MidiDeviceInfo>()>;

    /** listMidiInputs gives the MIDI inputs offered for a widget's own device; it is asked each
        time that list opens. */
    explicit WidgetInspector (MidiDeviceLister listMidiInputs = systemMidiInputs);

    /** The system's MIDI inputs, none while there is no MIDI sequencer. */
    static juce::Array<juce::MidiDeviceInfo> systemMidiInputs();
    ~WidgetInspector() override;

    //==============================================================================
    /** A family name; empty for the widget default. */
    std::function<void (const juce::String&)> onFontChanged;

    /** mode -1 follows the application, 0 off, 1 on; amount 0.2..1. */
    std::function<void (int, float)> onGlowChanged;

    /** Both empty for all devices. */
    std::function<void (const juce::String& identifier, const juce::String& name)> onMidiInputChanged;

    /** -1 the application's setting, else a naming style 0..2. */
    std::function<void (int)> onNoteNamesChanged;

    /** An accent paint in its text form; empty for the application's accent. */
    std::function<void (const juce::String&)> onAccentChanged;

    std::function<void()> onClose;
    std::function<void()> onDuplicate;
    std::function<void()> onRemove;
    std::function<void()> onSaveAsDefault;

    /** The natural height changed: the owner should size and place the panel again. */
    std::function<void()> onLayoutChanged;

    //==============================================================================
    /** Shows a widget: title is its type's display name, fontName its own font family (empty
        for the default), page its settings page (taken over; may be null) and widget the widget
        itself (may be null). The previous page is deleted. */
    void setTarget (const juce::String& title, const juce::String& fontName,
                    std::unique_ptr<juce::Component> page, VizWidget* widget);

    /** Deletes the page, hides the widget-specific rows and then the inspector. */
    void clearTarget();

    /** The natural height, but not more than limit unless limit is below the smallest height. */
    int preferredHeight (int limit) const;
    int naturalHeight() const;
    int inheritedSectionHeight() const;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Applies the theme's text colours again (the theme changes at run time). */
    void lookAndFeelChanged() override;

    //==============================================================================
    // The parts, for the owner's placement and for tests.
    juce::Viewport& getViewport() noexcept               { return viewport; }
    juce::Component& getBody() noexcept                  { return body; }
    juce::Component* getPage() const noexcept            { return hostedPage.get(); }
    juce::Label& getTitleLabel() noexcept                { return titleLabel; }
    juce::ComboBox& getFontBox() noexcept                { return fontBox; }
    SegmentedControl& getGlowControl() noexcept          { return glowControl; }
    juce::Slider& getAmountSlider() noexcept             { return amountSlider; }
    RefreshingComboBox& getMidiBox() noexcept            { return midiBox; }
    juce::ComboBox& getNamesBox() noexcept               { return namesBox; }
    juce::ComboBox& getAccentBox() noexcept              { return accentBox; }
    IconTextButton& getSaveAsDefaultButton() noexcept    { return saveAsDefaultButton; }
    IconTextButton& getDuplicateButton() noexcept        { return duplicateButton; }
    IconTextButton& getRemoveButton() noexcept           { return removeButton; }

    /** The open colour picker, if any. */
    juce::ColourSelector* getColourPicker() const noexcept   { return colourPicker.getComponent(); }

    juce::Rectangle<int> getCloseBox() const noexcept          { return closeBox; }
    juce::Rectangle<int> getSectionHeaderBounds() const noexcept { return sectionHeader; }
    bool isSectionExpanded() const noexcept              { return expanded; }
    const juce::String& getSummaryText() const noexcept  { return summary; }
    int getNumSectionRows() const noexcept               { return numRows; }
    int getNumOverriddenRows() const noexcept            { return numOverridden; }
    juce::uint32 getCustomAccentColour() const noexcept  { return customAccent; }

    bool isGlowRowShown() const noexcept                 { return glowRowShown; }
    bool isAmountRowShown() const noexcept               { return amountRowShown; }
    bool isMidiRowShown() const noexcept                 { return midiRowShown; }
    bool isNamesRowShown() const noexcept                { return namesRowShown; }
    bool isAccentRowShown() const noexcept               { return accentRowShown; }

private:
    /** The scrolled content: the page, the section header and the section's rows. */
    class Body final : public juce::Component
    {
    public:
        explicit Body (WidgetInspector& ownerToUse) : owner (ownerToUse) {}

        void paint (juce::Graphics&) override;
        void mouseUp (const juce::MouseEvent&) override;

    private:
        WidgetInspector& owner;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Body)
    };

    void buildSectionRows();
    void buildFooter();
    void layoutBody();
    void setAmountRowShown (bool shown);
    void fireGlowChanged();
    void refreshMidiList();
    void refreshAccentList (const juce::String& paintText);
    void openColourPicker();
    void updateSummary();

    /** updateSummary, then repaints the panel and its body. */
    void refreshSummary();
    void toggleSection();

    /** Unhooks the hosted page and takes it off the body; the page itself stays owned. */
    void detachPage();

    /** The scrolled content's height: the page with its margins and the inherited section. */
    int bodyContentHeight() const;
    void applyTextColours();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    MidiDeviceLister listMidiInputs;

    Body body { *this };
    juce::Viewport viewport;
    juce::Label titleLabel;

    juce::Label fontCaption, glowCaption, amountCaption, midiCaption, namesCaption, accentCaption;
    juce::ComboBox fontBox;
    juce::StringArray fontFamilies;
    SegmentedControl glowControl;
    juce::Slider amountSlider;
    RefreshingComboBox midiBox;
    juce::StringArray midiIdentifiers, midiNames;
    juce::ComboBox namesBox;
    juce::ComboBox accentBox;
    juce::StringArray accentTexts;

    bool accentRowShown = false;
    bool midiRowShown = false;
    bool namesRowShown = false;
    juce::uint32 customAccent = 0xFFFF5B5Bu;
    bool glowRowShown = true;
    bool amountRowShown = false;

    juce::String targetMidiId, targetMidiName;

    std::unique_ptr<juce::Component> hostedPage;

    IconTextButton saveAsDefaultButton { "Save as default" };
    IconTextButton duplicateButton { "Duplicate" };
    IconTextButton removeButton { "Remove" };

    juce::Rectangle<int> closeBox;
    int pageHeight = 0;
    juce::String title;
    bool expanded = false;
    juce::Rectangle<int> sectionHeader;
    juce::String summary;
    int numRows = 0;
    int numOverridden = 0;

    juce::Component::SafePointer<juce::ColourSelector> colourPicker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidgetInspector)
};

/** Turns the mouse wheel off on every slider inside component, so that the wheel scrolls the
    panel that holds it instead of moving a value. */
void disableSliderWheel (juce::Component& component);
