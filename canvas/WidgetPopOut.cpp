/*
 * Shows a borrowed widget in a native window sized to the widget plus a margin. The constructor
 * depends on its order: the holder takes the widget as a child, gets its size, becomes the
 * window's content, and only then is the window centred and shown. On a repaint the holder's paint
 * sets the shared paint style, the widget draws as its child, and paintOverChildren clears the
 * style again.
 */
#include "canvas/WidgetPopOut.h"

#include "canvas/VizWidget.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

namespace
{
    constexpr int widgetMargin = 8;   // px between the window's edge and the widget
}

WidgetPopOut::Holder::Holder (juce::Component* widgetToShow)
    : widget (widgetToShow)
{
    // Adding the widget takes it out of the parent it had before.
    if (widget != nullptr)
        addAndMakeVisible (*widget);
}

void WidgetPopOut::Holder::paint (juce::Graphics& g)
{
    // A null widget or one that is not a VizWidget fails the cast, and no style is set.
    if (auto* viz = dynamic_cast<VizWidget*> (widget))
        WidgetPaintStyle::set (viz->isEffectiveGlowOn(), viz->getEffectiveGlowAmount(), viz->getEffectiveAccentPaint());

    g.fillAll (ThemePalette::canvasBackground);
}

void WidgetPopOut::Holder::paintOverChildren (juce::Graphics&)
{
    WidgetPaintStyle::clear();
}

void WidgetPopOut::Holder::resized()
{
    // A holder 10 px wide would leave -6 px, so jmax makes that 0.
    if (widget != nullptr)
        widget->setBounds (widgetMargin, widgetMargin, juce::jmax (0, getWidth() - 2 * widgetMargin),
                           juce::jmax (0, getHeight() - 2 * widgetMargin));
}

//==============================================================================
WidgetPopOut::WidgetPopOut (const juce::String& title, juce::Component* widget, int width, int height, bool alwaysOnTop)
    : juce::DocumentWindow (title, ThemePalette::canvasBackground, juce::DocumentWindow::closeButton, true),
      holder (widget)
{
    setUsingNativeTitleBar (true);

    // Stays empty without a primary display, which makes contentSizeFor skip its upper bound.
    juce::Rectangle<int> userArea;
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;

    const auto content = contentSizeFor (width, height, userArea);
    holder.setSize (content.getWidth(), content.getHeight());
    // The true resizes the window around the holder, so getWidth and getHeight below already give
    // the window's size.
    setContentNonOwned (&holder, true);

    setResizable (true, false);
    centreWithSize (getWidth(), getHeight());
    setAlwaysOnTop (alwaysOnTop);
    setVisible (true);
}

WidgetPopOut::~WidgetPopOut()
{
    // The holder goes before the window's own teardown would look at its content.
    clearContentComponent();
}

void WidgetPopOut::closeButtonPressed()
{
    // callAsync keeps its own copy of the callback, so the window may be deleted inside it, after
    // this handler has returned.
    if (onClose != nullptr)
        juce::MessageManager::callAsync (onClose);
}

juce::Rectangle<int> WidgetPopOut::contentSizeFor (int width, int height, juce::Rectangle<int> userArea)
{
    auto w = width + 2 * widgetMargin;
    auto h = height + 2 * widgetMargin;

    if (! userArea.isEmpty())
    {
        w = juce::jmin (w, juce::roundToInt (0.92 * userArea.getWidth()));
        h = juce::jmin (h, juce::roundToInt (0.85 * userArea.getHeight()));
    }

    // The minimum comes last and so wins over the display bound. On a 1920 x 1080 user area a 3000
    // x 300 widget asks for 3016 x 316 and gets 1766 x 316.
    return { juce::jmax (w, 200), juce::jmax (h, 120) };
}
