#pragma once

#include <JuceHeader.h>

#include <array>
#include <functional>

/** The computer keyboard as a piano: the 17 keys "awsedftgyhujkolp;" play 17 consecutive notes
    from C5 (MIDI note 72; the framework keyboard's own mapping and velocity) on MIDI channel 1 of
    a keyboard state. It listens to whole windows, so the keys play wherever the keyboard focus
    is inside them (a button, a bar, a piano key), except while a text field has it.

    A key that is down never strikes again until it was let go: the display server's auto-repeat
    of a held key is no new note. Where the server sends a key-up before each repeat, a key-up is
    held back for the repeat window and a key-down of the same key within it is a repeat.

    Message thread only. */
class TypingKeyboard final : public juce::KeyListener,
                             private juce::FocusChangeListener,
                             private juce::Timer
{
public:
    static constexpr int numKeys = 17;
    static constexpr int firstNote = 72;
    static constexpr int midiChannel = 1;

    explicit TypingKeyboard (juce::MidiKeyboardState& stateToPlay);
    ~TypingKeyboard() override;

    /** 0: every key-up is a release (the server marks repeats itself). Otherwise a key-up is a
        release only when no key-down of the same key follows within this many milliseconds. */
    void setRepeatWindowMs (int milliseconds);
    int getRepeatWindowMs() const noexcept   { return repeatWindowMs; }

    /** The note a key's character plays, or -1. Letters count in either case. */
    static int noteForKey (int keyCode);

    /** Whether the component with the keyboard focus takes typing: a text editor, or any text
        input that says it is active. */
    static bool isTextFieldFocused();

    /** Lets go of every note the keys hold. */
    void releaseAll();

    bool isHolding (int note) const;

    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* origin) override;

    /** Whether a key (by its character) is down now, without modifiers: the framework's own
        reading of the keyboard unless a test replaces it. */
    std::function<bool (juce::juce_wchar)> isKeyDown;

    /** Milliseconds, for the repeat window; the system's counter unless a test replaces it. */
    std::function<juce::uint32()> millisecondCounter;

    /** Runs the pending releases and the held-key check now, as the timer does. */
    void checkHeldKeys();

private:
    struct Key
    {
        bool held = false;
        bool releasePending = false;
        juce::uint32 keyUpTime = 0;
    };

    void globalFocusChanged (juce::Component* focusedComponent) override;
    void timerCallback() override;

    void press (int index);
    void release (int index);
    juce::uint32 now() const;
    void updateTimer();

    juce::MidiKeyboardState& state;
    std::array<Key, numKeys> keys {};
    int repeatWindowMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypingKeyboard)
};
