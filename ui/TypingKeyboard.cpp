#include "ui/TypingKeyboard.h"

namespace
{
// The framework keyboard's own layout: white keys on the middle row, black keys above them.
constexpr char keyCharacters[TypingKeyboard::numKeys + 1] = "awsedftgyhujkolp;";

// The framework keyboard's default velocity.
constexpr float velocity = 1.0f;

// While a key-up waits to be a release, the timer looks again this often; while keys are only
// held, it looks this often for key-ups that went to a window not listened to.
constexpr int pendingCheckMs = 2;
constexpr int heldCheckMs = 50;

juce::juce_wchar lowerCase (int keyCode)
{
    return juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) keyCode);
}
} // namespace

TypingKeyboard::TypingKeyboard (juce::MidiKeyboardState& stateToPlay)
    : state (stateToPlay)
{
    isKeyDown = [] (juce::juce_wchar character) { return juce::KeyPress ((int) character).isCurrentlyDown(); };
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

TypingKeyboard::~TypingKeyboard()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    stopTimer();
    releaseAll();
}

void TypingKeyboard::setRepeatWindowMs (int milliseconds)
{
    repeatWindowMs = juce::jmax (0, milliseconds);
}

int TypingKeyboard::noteForKey (int keyCode)
{
    const auto character = lowerCase (keyCode);

    for (int i = 0; i < numKeys; ++i)
        if ((juce::juce_wchar) keyCharacters[i] == character)
            return firstNote + i;

    return -1;
}

bool TypingKeyboard::isTextFieldFocused()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == nullptr)
        return false;

    if (dynamic_cast<juce::TextEditor*> (focused) != nullptr)
        return true;

    auto* input = dynamic_cast<juce::TextInputTarget*> (focused);
    return input != nullptr && input->isTextInputActive();
}

bool TypingKeyboard::isHolding (int note) const
{
    const auto index = note - firstNote;
    return juce::isPositiveAndBelow (index, numKeys) && keys[(size_t) index].held;
}

juce::uint32 TypingKeyboard::now() const
{
    return millisecondCounter != nullptr ? millisecondCounter() : juce::Time::getMillisecondCounter();
}

//==============================================================================
bool TypingKeyboard::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // The note keys are taken whole (their repeats too), so no control behind them reads a typed
    // letter as a command of its own; keys with a modifier belong to the shortcuts.
    const auto modifiers = key.getModifiers();

    if (modifiers.isCommandDown() || modifiers.isAltDown() || modifiers.isShiftDown() || isTextFieldFocused())
        return false;

    return noteForKey (key.getKeyCode()) >= 0;
}

bool TypingKeyboard::keyStateChanged (bool, juce::Component*)
{
    const auto typingInText = isTextFieldFocused();
    auto used = false;

    for (int i = 0; i < numKeys; ++i)
    {
        auto& key = keys[(size_t) i];
        const auto down = isKeyDown (keyCharacters[i]);

        if (down)
        {
            if (key.held)
            {
                // A key-down while the key-up still waits: the server's repeat, not a new stroke.
                key.releasePending = false;
                continue;
            }

            if (typingInText)
                continue;

            press (i);
            used = true;
        }
        else if (key.held && ! key.releasePending)
        {
            if (repeatWindowMs > 0)
            {
                key.releasePending = true;
                key.keyUpTime = now();
            }
            else
            {
                release (i);
            }

            used = true;
        }
    }

    updateTimer();
    return used;
}

void TypingKeyboard::checkHeldKeys()
{
    const auto time = now();

    for (int i = 0; i < numKeys; ++i)
    {
        auto& key = keys[(size_t) i];

        if (! key.held)
            continue;

        const auto down = isKeyDown (keyCharacters[i]);

        if (down)
        {
            key.releasePending = false;
            continue;
        }

        // A key-up that reached another window, or one whose repeat window has passed.
        if (! key.releasePending || (juce::uint32) (time - key.keyUpTime) >= (juce::uint32) repeatWindowMs)
            release (i);
    }

    updateTimer();
}

void TypingKeyboard::releaseAll()
{
    for (int i = 0; i < numKeys; ++i)
        if (keys[(size_t) i].held)
            release (i);

    updateTimer();
}

//==============================================================================
void TypingKeyboard::press (int index)
{
    auto& key = keys[(size_t) index];
    key.held = true;
    key.releasePending = false;
    state.noteOn (midiChannel, firstNote + index, velocity);
}

void TypingKeyboard::release (int index)
{
    auto& key = keys[(size_t) index];
    key.held = false;
    key.releasePending = false;
    state.noteOff (midiChannel, firstNote + index, 0.0f);
}

void TypingKeyboard::updateTimer()
{
    auto anyHeld = false, anyPending = false;

    for (const auto& key : keys)
    {
        anyHeld = anyHeld || key.held;
        anyPending = anyPending || key.releasePending;
    }

    if (! anyHeld)
    {
        stopTimer();
        return;
    }

    const auto interval = anyPending ? pendingCheckMs : heldCheckMs;

    if (getTimerInterval() != interval)
        startTimer (interval);
}

void TypingKeyboard::timerCallback()
{
    checkHeldKeys();
}

void TypingKeyboard::globalFocusChanged (juce::Component* focusedComponent)
{
    // No focus at all: the window went to the back, and the key-ups will go elsewhere.
    if (focusedComponent == nullptr)
        releaseAll();
}
