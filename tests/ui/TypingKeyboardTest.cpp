/*
 * Checks how computer keys become notes in a juce::MidiKeyboardState: the key map, strikes and
 * releases under key repeat, modifiers and keyboard focus. A rig replaces the keyboard's key query
 * and clock with a set of held keys and a counter, so most tests need neither a window nor real
 * time. Each press or lift changes that set and then calls keyStateChanged, and a listener logs
 * the notes that result. Only the focus test opens a window and runs the message loop.
 */
#include "ui/TypingKeyboard.h"

#include "support/MessagePump.h"
#include "support/TestDocumentWindow.h"

#include <gtest/gtest.h>

#include <set>

using namespace tonefold::test;

namespace
{
/** What reached a keyboard state, in order: +note for a note-on, -note for a note-off. */
struct NoteLog final : public juce::MidiKeyboardState::Listener
{
    // The three vectors grow together, so one index describes one event. A note-off is logged with
    // velocity 0 whatever it carried. The sign could not tell on from off for note 0, but the
    // mapped keys start at 72.
    std::vector<int> events;
    std::vector<int> channels;
    std::vector<float> velocities;

    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        events.push_back (note);
        channels.push_back (channel);
        velocities.push_back (velocity);
    }

    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float) override
    {
        events.push_back (-note);
        channels.push_back (channel);
        velocities.push_back (0.0f);
    }

    int count (int signedNote) const { return (int) std::count (events.begin(), events.end(), signedNote); }
};

/** A typing keyboard whose keys and clock the test moves. */
struct Rig
{
    explicit Rig (int repeatWindowMs = 0)
    {
        // Listening starts before any key can be pressed, so the log is complete from the first
        // note.
        state.addListener (&log);
        keys.setRepeatWindowMs (repeatWindowMs);
        // Both lambdas hold this rig's address, so a rig must stay where it was built.
        keys.isKeyDown = [this] (juce::juce_wchar c) { return down.count (c) > 0; };
        keys.millisecondCounter = [this] { return now; };
    }

    // Runs before the members are destroyed, so nothing the keyboard sends on its way out reaches
    // the log.
    ~Rig() { state.removeListener (&log); }

    void press (juce::juce_wchar c)
    {
        // The set changes first, because keyStateChanged does not say which key moved and the
        // keyboard has to ask isKeyDown.
        down.insert (c);
        keys.keyStateChanged (true, nullptr);
    }

    void lift (juce::juce_wchar c)
    {
        down.erase (c);
        keys.keyStateChanged (false, nullptr);
    }

    juce::MidiKeyboardState state;
    NoteLog log;
    TypingKeyboard keys { state };
    std::set<juce::juce_wchar> down;
    juce::uint32 now = 1000;
};
} // namespace

TEST (TypingKeyboardTest, TheSeventeenKeysPlayFromC5OnChannelOneAtFullVelocity)
{
    // Each semitone has its own key, from a at 72 to the semicolon at 88. Upper case maps as lower
    // case does, and keys outside the map give -1.
    const struct
    {
        int key, note;
    } cases[] = { { 'a', 72 }, { 'w', 73 }, { 's', 74 }, { 'e', 75 }, { 'd', 76 }, { 'f', 77 }, { 'g', 79 },
                  { 'k', 84 }, { 'p', 87 }, { ';', 88 }, { 'A', 72 }, { 'Z', -1 }, { 'q', -1 }, { '1', -1 } };

    for (const auto& c : cases)
        EXPECT_EQ (TypingKeyboard::noteForKey (c.key), c.note) << (char) c.key;

    Rig rig;
    rig.press ('a');
    rig.press ('d');
    rig.press ('g');
    EXPECT_EQ (rig.log.events, (std::vector<int> { 72, 76, 79 }));
    EXPECT_EQ (rig.log.channels, (std::vector<int> { 1, 1, 1 }));
    EXPECT_EQ (rig.log.velocities, (std::vector<float> { 1.0f, 1.0f, 1.0f }));
    EXPECT_TRUE (rig.state.isNoteOn (1, 76));

    // Only the lifted key's note ends; the others go on sounding.
    rig.lift ('d');
    EXPECT_EQ (rig.log.events.back(), -76);
    EXPECT_TRUE (rig.keys.isHolding (72));
    EXPECT_FALSE (rig.keys.isHolding (76));
}

TEST (TypingKeyboardTest, AHeldKeyStrikesOnceHoweverTheServerRepeatsIt)
{
    // With the server's own repeat marking, repeats are key-downs alone; without it each repeat
    // is a key-up and a key-down in one go, and the key-up waits out the repeat window.
    for (const auto windowMs : { 0, 15 })
    {
        SCOPED_TRACE (windowMs);
        Rig rig (windowMs);
        rig.press ('a');

        for (int repeat = 0; repeat < 25; ++repeat)
        {
            // The clock moves between repeats but not between a repeat's key-up and key-down, so
            // the gap between those is 0 ms and within the window.
            rig.now += 40;

            if (windowMs > 0)
                rig.lift ('a');

            rig.press ('a');
            rig.keys.checkHeldKeys();
        }

        EXPECT_EQ (rig.log.events, std::vector<int> { 72 });

        // The real release: at once, or once the window has passed without a key-down.
        rig.lift ('a');

        if (windowMs > 0)
        {
            // The window is 15 ms: 14 ms after the key-up the note still sounds, and at 15 ms it
            // is released.
            rig.now += (juce::uint32) windowMs - 1;
            rig.keys.checkHeldKeys();
            EXPECT_TRUE (rig.keys.isHolding (72));
            rig.now += 1;
            rig.keys.checkHeldKeys();
        }

        EXPECT_EQ (rig.log.events, (std::vector<int> { 72, -72 }));
    }
}

TEST (TypingKeyboardTest, AKeyUpHeardByAnotherWindowStillReleasesTheNote)
{
    Rig rig;
    rig.press ('s');
    // keyStateChanged is not called here, so only the poll in checkHeldKeys can notice that the
    // key is up.
    rig.down.erase ('s');   // the key-up went to a window this keyboard does not listen to
    rig.keys.checkHeldKeys();
    EXPECT_EQ (rig.log.events, (std::vector<int> { 74, -74 }));

    rig.press ('s');
    rig.press ('f');
    rig.keys.releaseAll();
    // One release is from the poll above and one from releaseAll, which ends notes even though
    // both keys still count as down.
    EXPECT_EQ (rig.log.count (-74), 2);
    EXPECT_EQ (rig.log.count (-77), 1);
}

TEST (TypingKeyboardTest, KeysWithAModifierAreShortcutsNotNotes)
{
    Rig rig;
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);

    // True means the key is used up here. False lets it travel on, so shortcuts and unmapped keys
    // still reach other handlers.
    EXPECT_TRUE (rig.keys.keyPressed (juce::KeyPress ('s'), nullptr));
    EXPECT_TRUE (rig.keys.keyPressed (juce::KeyPress (';'), nullptr));
    EXPECT_FALSE (rig.keys.keyPressed (juce::KeyPress ('s', ctrl, 0), nullptr));
    EXPECT_FALSE (rig.keys.keyPressed (juce::KeyPress ('d', alt, 0), nullptr));
    EXPECT_FALSE (rig.keys.keyPressed (juce::KeyPress ('x'), nullptr));
    EXPECT_FALSE (rig.keys.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey), nullptr));
}

TEST (TypingKeyboardTest, ATextFieldWithTheFocusKeepsTheLettersAndLosingAllFocusReleases_Focus)
{
    struct Content final : public juce::Component
    {
        Content()
        {
            addAndMakeVisible (field);
            addAndMakeVisible (button);
            setSize (300, 100);
            field.setBounds (10, 10, 200, 30);
            button.setBounds (10, 50, 100, 30);
        }

        juce::TextEditor field;
        juce::TextButton button { "Record" };
    };

    // Declared before the window that shows it, so the content outlives the window.
    Content content;
    TestDocumentWindow window (false);
    window.show (content);
    ASSERT_TRUE (runMessagesUntil ([&] { return content.isShowing(); }, 5000));

    Rig rig;

    content.field.grabKeyboardFocus();
    // Focus arrives through the message loop. Without it the checks below would prove nothing, so
    // a timeout ends the test.
    ASSERT_TRUE (runMessagesUntil ([&] { return content.field.hasKeyboardFocus (false); }, 5000));
    EXPECT_TRUE (TypingKeyboard::isTextFieldFocused());
    rig.press ('a');
    // False leaves the letter to the text field, and the press before it has struck no note.
    EXPECT_FALSE (rig.keys.keyPressed (juce::KeyPress ('a'), nullptr));
    rig.lift ('a');
    EXPECT_TRUE (rig.log.events.empty());

    // Any other control with the focus: the keys play.
    content.button.grabKeyboardFocus();
    ASSERT_TRUE (runMessagesUntil ([&] { return content.button.hasKeyboardFocus (false); }, 5000));
    EXPECT_FALSE (TypingKeyboard::isTextFieldFocused());
    rig.press ('a');
    EXPECT_EQ (rig.log.events, std::vector<int> { 72 });

    // The window losing the focus takes the held notes with it: their key-ups go elsewhere.
    juce::Component::unfocusAllComponents();
    // The key a is still in the rig's set, so a poll would keep the note. The note-off therefore
    // comes from the loss of focus, which is noticed only while messages run.
    EXPECT_TRUE (runMessagesUntil ([&] { return rig.log.events.size() == 2; }, 5000));
    EXPECT_EQ (rig.log.events, (std::vector<int> { 72, -72 }));
}
