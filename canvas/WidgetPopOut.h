#pragma once

#include <JuceHeader.h>

#include <functional>

/** The window of a popped-out widget. It shows the widget without owning it (the widget's frame
    keeps it) and is deleted only by the canvas. Message thread only. */
class WidgetPopOut final : public juce::DocumentWindow
{
public:
    /** The window's content: the widget 8 px inside a canvas-coloured area. While the widget
        paints, it publishes the widget's glow and accent as the widget's frame does. */
    class Holder final : public juce::Component
    {
    public:
        explicit Holder (juce::Component* widgetToShow);

        juce::Component* getWidget() const noexcept   { return widget; }

        void paint (juce::Graphics& g) override;
        void paintOverChildren (juce::Graphics& g) override;
        void resized() override;

    private:
        juce::Component* widget = nullptr;   // not owned

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Holder)
    };

    /** Makes the widget a child of the window's holder and shows the window, centred, with the
        title, for a widget of width x height px. */
    WidgetPopOut (const juce::String& title, juce::Component* widget, int width, int height, bool alwaysOnTop);
    ~WidgetPopOut() override;

    /** Posted to the message queue (not called) when the close button is pressed; the window
        does nothing else about it. */
    std::function<void()> onClose;

    Holder& getHolder() noexcept   { return holder; }

    void closeButtonPressed() override;

    /** The content size for a widget of width x height: 8 px around it, at most 92 % x 85 % of
        the main display's user area (when there is one, that is when userArea is not empty), at
        least 200 x 120. */
    static juce::Rectangle<int> contentSizeFor (int width, int height, juce::Rectangle<int> userArea);

private:
    Holder holder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidgetPopOut)
};
