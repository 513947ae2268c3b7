/*
 * Builds the spectrum's settings page as a stack of rows whose callbacks write straight into the
 * widget's fields and then report through one shared closure. Sliders take two callbacks, one that
 * applies the value and repaints and one that reports the change. The callbacks hold a bare
 * pointer to the widget, so the page must not be used after the widget is gone.
 */
#include "widgets/analysis/SpectrumWidget.h"

#include "canvas/SettingsStack.h"
#include "ui/ColourMaps.h"

std::unique_ptr<juce::Component> SpectrumWidget::createSettingsPanel (std::function<void()> onChanged)
{
    auto page = SettingsStack::create();
    auto* stack = page.get();

    // Holds its own copy of onChanged, so rows can call it long after this method returns; an
    // empty function is allowed.
    auto changed = [onChanged]
    {
        if (onChanged != nullptr)
            onChanged();
    };

    stack->addSection ("Analysis");

    stack->addChoice ("FFT size", { "Auto", "1024", "2048", "4096", "8192", "16384" }, fftSizeChoiceIndex(),
                      [this, changed] (int index)
                      {
                          autoFft = index == 0;

                          // Choices 1 to 5 become orders 10 to 14, so choice 3 gives order 12, or
                          // 4096 points. Auto only sets the flag and leaves the current order in
                          // place.
                          if (index >= 1)
                              analyser.setOrder (9 + index);

                          changed();
                      });

    stack->addChoice ("Scale", { "Log", "Mel", "Linear" }, scale,
                      [this, changed] (int index) { scale = index; changed(); });

    stack->addChoice ("Mode", { "Color Bars", "FFT", "Both" }, shape,
                      [this, changed] (int index) { shape = index; changed(); });

    stack->addSlider ("Smoothing", 0.0, 1.0, 0.02, smoothingValue(),
                      [this] (double value)
                      {
                          // More smoothing means a slower fall: 0 gives 4 dB a frame, 0.5 gives
                          // 2.2 and 1 gives 0.4.
                          setFallRate (4.0f - 3.6f * (float) value);
                          repaint();
                      },
                      changed, {});

    stack->addSlider ("Slope", -6.0, 9.0, 0.5, slope,
                      [this] (double value)
                      {
                          slope = (float) value;
                          repaint();
                      },
                      changed, {});

    stack->addSection ("Look");

    stack->addChoice ("Gradient", colourMapNames(), colorMap,
                      [this, changed] (int index) { colorMap = index; changed(); });

    stack->addBackgroundAndGuides (showFlags, this, changed, true);

    stack->addSection ("Readouts");

    stack->addToggle ("Show note", showNote, [this, changed] (bool on) { showNote = on; changed(); });

    stack->addToggle ("Ghost (peak hold)", peakHold,
                      [this, changed] (bool on)
                      {
                          peakHold = on;
                          repaint();
                          changed();
                      });

    // The highlight row enables the amount row, which is added after it.
    auto amountRow = std::make_shared<int> (-1);

    // The row number is shared through a pointer because this callback is made before the amount
    // row exists; a plain captured int would stay at -1.
    stack->addChoice ("Highlight", { "Off", "Level", "Contrast" }, highlight.mode,
                      [this, stack, amountRow, changed] (int index)
                      {
                          highlight.setMode (index);
                          stack->setRowEnabled (*amountRow, index != 0);
                          repaint();
                          changed();
                      });

    *amountRow = stack->addSlider ("Amount", 0.0, 1.0, 0.05, highlight.amount,
                                   [this] (double value)
                                   {
                                       highlight.amount = juce::jlimit (0.0f, 1.0f, (float) value);
                                       repaint();
                                   },
                                   changed, {});

    // Sets the starting state, since the callback above acts only when a choice is made.
    stack->setRowEnabled (*amountRow, highlight.mode != 0);
    return page;
}
