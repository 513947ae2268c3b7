/*
 * Builds and lays out the options card for the canvas gutter, a slider with its value in pixels
 * beside it. Dragging the slider updates the value label and reports the number through
 * onCanvasGutterChanged. setCanvasGutter() goes the other way and updates both controls without
 * reporting.
 */
#include "options/OptionsPanel.h"

#include "ui/EmbeddedFonts.h"

namespace
{
constexpr auto layoutHelpText = "Grid size, snapping and columns / rows live in the Edit layout toolbar, where you can "
                                "see them while arranging.";

constexpr int labelControlRowHeight = 46;
constexpr int gutterLabelWidth = 70;
constexpr int gutterValueWidth = 46;
constexpr int lineHeight = 20;

juce::Rectangle<int> centredIn (juce::Rectangle<int> row, int x, int width, int height)
{
    // The width is clamped because the slider's is a difference that turns negative in a narrow
    // row.
    return { x, row.getY() + (row.getHeight() - height) / 2, juce::jmax (0, width), height };
}

juce::String pixels (int px)
{
    return juce::String (px) + "px";
}
} // namespace

void OptionsPanel::buildWorkspacePage()
{
    gutterSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    gutterSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Steps of 1 keep the value whole, so the casts to int lose nothing.
    gutterSlider.setRange (0.0, 24.0, 1.0);

    gutterValueLabel.setFont (uiMonoFont (12.0f, 400));
    gutterValueLabel.setJustificationType (juce::Justification::centredRight);
    gutterValueLabel.setText (pixels ((int) gutterSlider.getValue()), juce::dontSendNotification);

    layoutHelpLabel.setText (layoutHelpText, juce::dontSendNotification);
    layoutHelpLabel.setFont (uiFont (12.5f, 400));
    layoutHelpLabel.setJustificationType (juce::Justification::topLeft);
    layoutHelpLabel.setMinimumHorizontalScale (1.0f);

    for (auto* component : std::initializer_list<juce::Component*> { &gutterLabel, &gutterSlider, &gutterValueLabel,
                                                                     &layoutHelpLabel })
        addChildComponent (component);

    gutterSlider.onValueChange = [this]
    {
        const auto px = (int) gutterSlider.getValue();
        // The slider has no text box of its own, so this label is the only place its number
        // appears.
        gutterValueLabel.setText (pixels (px), juce::dontSendNotification);
        callIfSet (onCanvasGutterChanged, px);
    };
}

void OptionsPanel::layoutWorkspacePage (CardBuilder& builder)
{
    builder.beginCard ("Canvas");
    {
        const auto row = builder.nextRow (labelControlRowHeight);
        placeComponent (gutterLabel, centredIn (row, row.getX(), gutterLabelWidth, lineHeight));

        const auto valueX = row.getRight() - gutterValueWidth;
        placeComponent (gutterValueLabel, centredIn (row, valueX, gutterValueWidth, lineHeight));

        const auto sliderX = row.getX() + gutterLabelWidth;
        // The slider fills the space between the two labels, less a 10 px gap: in a 500 px row it
        // runs from 70 to 444.
        placeComponent (gutterSlider, centredIn (row, sliderX, valueX - 10 - sliderX, lineHeight));
    }

    placeComponent (layoutHelpLabel, builder.continueRow (46));
    builder.endCard();
}

void OptionsPanel::setCanvasGutter (int px)
{
    // Without a notification onValueChange does not run, so the label has to be written here too.
    gutterSlider.setValue (px, juce::dontSendNotification);
    gutterValueLabel.setText (pixels (px), juce::dontSendNotification);
}
