#pragma once

#include "canvas/WindowSizeRules.h"
#include "ui/IconTextButton.h"
#include "ui/MenuModel.h"

#include <JuceHeader.h>

#include <array>
#include <functional>
#include <memory>

/** The toolbar across the window in edit mode: ARRANGE (align and distribute), TIDY UP, SNAP, the
    GRID slider, the RATIO menu, the SIZE fields and ADD WIDGET. It holds no canvas state: every
    action leaves through a callback the owner assigns, and the owner pushes snap, grid, ratio,
    window size and size limits back through the setters, none of which fires a callback.
    Message thread only. */
class EditBar final : public juce::Component
{
public:
    /** An icon button of the ARRANGE group. kind: 0 align left, 1 align centres, 2 align right,
        3 distribute horizontally, 4 distribute vertically. */
    class ToolButton final : public juce::Button
    {
    public:
        explicit ToolButton (int kind);
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        const int kind;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolButton)
    };

    /** A SIZE field: Up and Down step it by 1 (Shift: 10) through onStep. */
    class NumberField final : public juce::TextEditor
    {
    public:
        NumberField() = default;

        std::function<void (int)> onStep;
        bool keyPressed (const juce::KeyPress& key) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberField)
    };

    struct RatioPreset
    {
        const char* name;
        double ratio;
    };

    /** The RATIO menu's entries in menu order; "Free" is 0. */
    static const std::array<RatioPreset, 6> ratioPresets;

    EditBar();
    ~EditBar() override;

    //==============================================================================
    std::function<void (int)> onAlign;          // 0 left, 1 centres, 2 right
    std::function<void (int)> onDistribute;     // 0 horizontally, 1 vertically
    std::function<void()> onTidyUp;
    std::function<void (bool)> onSnapChanged;
    std::function<void (int)> onGridChanged;    // px
    std::function<void()> onAddWidget;
    std::function<void (double)> onRatioChosen; // width / height, 0 for free
    std::function<void (int, int)> onSizeEntered;

    //==============================================================================
    void setSnap (bool on);
    void setGridPx (int px);
    void setRatio (double ratio);
    void setCurrentSize (int width, int height);
    void setSizeLimits (int minWidth, int minHeight, int maxWidth, int maxHeight);
    void setLayoutOptions (bool showArrangeCaption, bool wide, bool showGrid, bool showRatioAndSize);
    void setAddWidgetActive (bool active);

    /** Each SIZE field shows the stored size, except a field being typed in unless forced. */
    void updateSizeFields (bool force);

    /** Applies the SIZE fields to the stored size (see windowsize::fitWindowSize) and reports it. */
    void applySizeFields (bool fromWidth);

    /** The ratio button's caption: the first preset matching the stored ratio, else "Free". */
    void updateRatioLabel();

    /** The RATIO menu as data: the presets with ids 1 to 6, the matching one ticked. */
    MenuModel buildRatioMenu() const;
    void showRatioMenu();

    /** What the shown RATIO menu calls with its result (0 = dismissed). */
    void handleRatioMenuResult (int result);

    //==============================================================================
    bool isSnapOn() const noexcept                  { return snapOn; }
    double getRatio() const noexcept                { return ratio; }
    juce::Point<int> getCurrentSize() const noexcept { return { currentWidth, currentHeight }; }
    windowsize::Limits getSizeLimits() const noexcept { return limits; }

    juce::Label& getArrangeCaption() noexcept       { return arrangeCaption; }
    juce::Rectangle<int> getArrangeBounds() const noexcept { return arrangeBounds; }
    ToolButton& getToolButton (int kind)            { return *toolButtons[(size_t) kind]; }
    IconTextButton& getTidyButton() noexcept        { return tidyButton; }
    IconTextButton& getSnapButton() noexcept        { return snapButton; }
    juce::Label& getGridCaption() noexcept          { return gridCaption; }
    juce::Slider& getGridSlider() noexcept          { return gridSlider; }
    juce::Label& getGridValueLabel() noexcept       { return gridValue; }
    IconTextButton& getAddWidgetButton() noexcept   { return addWidgetButton; }
    juce::Label& getRatioCaption() noexcept         { return ratioCaption; }
    IconTextButton& getRatioButton() noexcept       { return ratioButton; }
    juce::Label& getSizeCaption() noexcept          { return sizeCaption; }
    NumberField& getWidthField() noexcept           { return widthField; }
    NumberField& getHeightField() noexcept          { return heightField; }
    juce::Label& getTimesLabel() noexcept           { return timesLabel; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

private:
    void configureSizeField (NumberField& field, bool isWidth);

    juce::Label arrangeCaption;
    juce::Rectangle<int> arrangeBounds;
    std::array<std::unique_ptr<ToolButton>, 5> toolButtons;
    IconTextButton tidyButton { "TIDY UP" }, snapButton { "SNAP" };
    juce::Label gridCaption, gridValue;
    juce::Slider gridSlider;
    IconTextButton addWidgetButton { "ADD WIDGET" };
    juce::Label ratioCaption;
    IconTextButton ratioButton { "Free" };
    double ratio = 0.0;
    juce::Label sizeCaption;
    NumberField widthField, heightField;
    juce::Label timesLabel;
    int currentWidth = 0, currentHeight = 0;
    windowsize::Limits limits;
    bool snapOn = true, showArrangeCaption = true, wide = true, showGrid = true, showRatioAndSize = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditBar)
};
