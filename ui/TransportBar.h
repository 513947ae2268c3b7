#pragma once

#include "instruments/MidiFilePlayer.h"

#include <JuceHeader.h>

/** The sizes of a transport bar for one bar height, in pixels. */
struct TransportBarMetrics
{
    int margin = 0;
    int innerHeight = 0;
    float fontHeight = 0.0f;
    int loopInset = 0;
    int gap = 0;
    int playSize = 0;
    int timeWidth = 0;
    int loopWidth = 0;
};

/** The small MIDI-file transport of the status bar: a square play/pause button, the position and
    length ("1:03 / 3:24") and a loop toggle. It reads the player's published fields without locks
    and polls them with a 33 ms timer, repainting only when something it shows changed. The player
    outlives the bar. Message thread only. */
class TransportBar final : public juce::Component,
                           private juce::Timer
{
public:
    explicit TransportBar (MidiFilePlayer& player);
    ~TransportBar() override;

    /** Run after a click changed the player. */
    std::function<void()> onTransportChanged;

    /** Above 0 it fixes the font height; 0 derives it from the bar's height. */
    void setFontHeight (float newHeight);
    float getFontHeight() const noexcept { return fontHeight; }

    TransportBarMetrics computeMetrics (int height) const;
    int naturalWidth (int height) const;

    /** "m:ss" of whole seconds (minutes not zero-filled); negative or non-finite seconds give
        "0:00". */
    static juce::String formatTime (double seconds);

    /** The framework's width of the text on one line, spaces included, rounded up. */
    static int stringWidth (const juce::Font& font, const juce::String& text);

    juce::Font timeFont (float height) const;
    juce::Font loopFont (float height) const;

    juce::Rectangle<int> getPlayArea() const noexcept  { return playArea; }
    juce::Rectangle<int> getTimeArea() const noexcept  { return timeArea; }
    juce::Rectangle<int> getLoopArea() const noexcept  { return loopArea; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;

    /** Every 33 ms: repaints when play state, loop or the shown time changed. */
    void timerCallback() override;

private:
    MidiFilePlayer& player;
    float fontHeight = 0.0f;
    juce::Rectangle<int> playArea, timeArea, loopArea;
    bool lastPlaying = false;
    bool lastLoop = false;
    juce::String lastTimeText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportBar)
};
