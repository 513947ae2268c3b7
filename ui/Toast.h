#pragma once

#include <JuceHeader.h>

#include <deque>

/** The notice bubble of the record overlay: a mark and one line of text on a rounded panel. A
    confirmation carries a green check mark; a warning, which reports something that failed or
    cannot happen, carries an exclamation mark in a triangle in the error colour. It shows for a
    given time and then fades out.

    Notices never hide one another: one that comes while another is still within its time waits
    and follows it; one that comes while the last fades out replaces it at once. The same notice
    again restarts the time of the one shown (when none waits) and is never queued twice. It never
    takes clicks. Message thread only. */
class Toast final : public juce::Component,
                    private juce::Timer
{
public:
    Toast();
    ~Toast() override;

    /** Length of the fade at the end, milliseconds. */
    static constexpr int fadeMs = 250;

    enum class Form
    {
        confirmation,
        warning
    };

    /** Shows the text in a form for durationMs and asks the parent to lay it out for the text;
        while another notice is within its time, this one waits for it. */
    void show (const juce::String& text, int durationMs, Form form = Form::confirmation);

    /** The most notices that wait; beyond it the oldest waiting one is dropped. */
    static constexpr int maxWaiting = 8;

    /** The texts of the notices waiting to be shown, the next first. */
    juce::StringArray getWaitingTexts() const;

    /** The text's width in the toast's font plus room for the check mark and the insets. */
    int preferredWidth() const;

    const juce::String& getText() const noexcept  { return text; }
    Form getForm() const noexcept                 { return form; }

    /** Whether the fade started by the timer is still running. */
    bool isFading() const;

    /** A toast on screen is one whose parent is showing, or, without a parent, whose own window
        exists and is not minimised. */
    bool isShowingOnScreen() const;

    void paint (juce::Graphics&) override;

    /** Once, after the duration: fades the toast out when it is on screen, then hides it. */
    void timerCallback() override;

private:
    struct Notice
    {
        juce::String text;
        int durationMs = 0;
        Form form = Form::confirmation;
    };

    void present (const Notice& notice);
    bool isWithinItsTime() const;

    juce::String text;
    Form form = Form::confirmation;
    std::deque<Notice> waiting;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toast)
};
