/*
 * Shows short notices one after another. A new notice is presented at once when none is within its
 * time, and otherwise joins a queue that the timer callback empties one by one. The running timer
 * together with visibility marks a notice as current, so starting and stopping the timer also
 * steers the queue.
 */
#include "ui/Toast.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
    juce::Font toastFont()    { return uiFont (13.0f, 500); }
    juce::ComponentAnimator& animator()  { return juce::Desktop::getInstance().getAnimator(); }
}

Toast::Toast()
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

Toast::~Toast()
{
    // The animator belongs to the Desktop and outlives the toast, so a fade still running is
    // cancelled here.
    stopTimer();
    animator().cancelAnimation (this, false);
}

void Toast::show (const juce::String& newText, int durationMs, Form newForm)
{
    const Notice notice { newText, durationMs, newForm };

    if (! isWithinItsTime())
    {
        present (notice);
        return;
    }

    const auto same = [&notice] (const juce::String& t, Form f) { return t == notice.text && f == notice.form; };

    if (same (text, form))
    {
        // Restarts only with an empty queue, so a repeated notice cannot hold back those waiting.
        // The comparison ignores the duration, and a queued duplicate keeps its first one.
        if (waiting.empty())
            startTimer (juce::jmax (1, durationMs));

        return;
    }

    for (const auto& queued : waiting)
        if (same (queued.text, queued.form))
            return;

    if ((int) waiting.size() >= maxWaiting)
        waiting.pop_front();

    waiting.push_back (notice);
}

void Toast::present (const Notice& notice)
{
    // The text must be set before the parent is laid out below, because preferredWidth measures
    // it.
    text = notice.text;
    form = notice.form;
    animator().cancelAnimation (this, false);
    setAlpha (1.0f);
    setVisible (true);
    toFront (false);

    if (auto* parent = getParentComponent())
        parent->resized();

    repaint();
    // A duration of 0 or less becomes 1 ms, so the callback still comes.
    startTimer (juce::jmax (1, notice.durationMs));
}

bool Toast::isWithinItsTime() const
{
    // The timer runs from the moment a notice is shown until its time is up.
    return isVisible() && isTimerRunning();
}

juce::StringArray Toast::getWaitingTexts() const
{
    juce::StringArray texts;

    for (const auto& notice : waiting)
        texts.add (notice.text);

    return texts;
}

int Toast::preferredWidth() const
{
    // Must match paint, which starts the text at 34 and gives it the width less 42: a text of 100
    // makes the toast 158 wide and gets 116.
    return textWidth (toastFont(), text) + 58;
}

bool Toast::isFading() const
{
    return animator().isAnimating (const_cast<Toast*> (this));
}

bool Toast::isShowingOnScreen() const
{
    if (auto* parent = getParentComponent())
        return parent->isShowing();

    auto* peer = getPeer();
    return peer != nullptr && ! peer->isMinimised();
}

void Toast::timerCallback()
{
    // JUCE timers repeat until stopped.
    stopTimer();

    // The next notice takes the place of this one straight away, without a fade between them.
    if (! waiting.empty())
    {
        // Copied because pop_front destroys the queued element.
        const auto next = waiting.front();
        waiting.pop_front();
        present (next);
        return;
    }

    // fadeOut animates a snapshot, so the toast itself can be hidden straight away. A notice
    // arriving during the fade therefore finds it out of its time and is presented at once.
    if (isVisible() && isShowingOnScreen())
        animator().fadeOut (this, fadeMs);

    setVisible (false);
}

void Toast::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The half pixel inset keeps the 1 pixel outline inside the bounds.
    const juce::Rectangle<float> panel (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));

    g.setColour (ThemePalette::panelBackground);
    g.fillRoundedRectangle (panel, 11.0f);
    g.setColour (ThemePalette::panelBorder);
    g.drawRoundedRectangle (panel, 11.0f, 1.0f);

    const auto mid = h / 2.0f;

    if (form == Form::warning)
    {
        juce::Path triangle;
        triangle.addTriangle (20.5f, mid - 7.0f, 28.0f, mid + 6.0f, 13.0f, mid + 6.0f);
        g.setColour (ThemePalette::errorText);
        g.strokePath (triangle, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.drawLine (20.5f, mid - 2.5f, 20.5f, mid + 1.5f, 1.6f);
        g.fillEllipse (19.6f, mid + 2.6f, 1.8f, 1.8f);
    }
    else
    {
        juce::Path tick;
        tick.startNewSubPath (16.0f, mid + 0.5f);
        tick.lineTo (19.5f, mid + 4.0f);
        tick.lineTo (25.5f, mid - 4.5f);
        g.setColour (ThemePalette::successText);
        g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (ThemePalette::textPrimary);
    g.setFont (toastFont());
    g.drawText (text, 34, 0, getWidth() - 42, getHeight(), juce::Justification::centredLeft, false);
}
