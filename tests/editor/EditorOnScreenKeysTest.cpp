#include "editor/EditorHarness.h"
#include "platform/KeyAutoRepeat.h"
#include "platform/Utf8WindowTitle.h"

#include "support/ChildRoutines.h"
#include "support/FakeCapture.h"
#include "support/MessagePump.h"
#include "support/OpenMenus.h"
#include "support/PrivateDisplay.h"
#include "support/ServerKeyRepeat.h"
#include "support/SmallMidiFile.h"
#include "support/TestDocumentWindow.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

// The editor in a real window on a display of its own with a window manager (openbox), driven by
// the X server's own input through xdotool, so the framework's X event handling is what is tested.

using namespace tonefold::test;

namespace
{
/** Runs xdotool with the arguments while the message loop goes on, so the program takes the
    events as they come, as it does with a person at the keyboard. */
bool xdotool (const juce::StringArray& arguments, int timeoutMs = 30000)
{
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    juce::ChildProcess process;

    if (! process.start (command, 0))
        return false;

    if (! runMessagesUntil ([&] { return ! process.isRunning(); }, timeoutMs))
    {
        process.kill();
        return false;
    }

    return process.getExitCode() == 0;
}

bool clickAt (juce::Point<int> screenPoint)
{
    return xdotool ({ "mousemove", "--sync", juce::String (screenPoint.x), juce::String (screenPoint.y), "click", "1" });
}

/** Plays blocks on the message thread about as often as a device would. */
struct AudioPump final : private juce::Timer
{
    explicit AudioPump (TonefoldProcessor& p) : processor (p)
    {
        processor.prepareToPlay (48000.0, 512);
        startTimer (10);
    }

    ~AudioPump() override
    {
        stopTimer();
        processor.releaseResources();
    }

    void timerCallback() override
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        ++blocks;
    }

    /** Returns once two more blocks have been played, so whatever the keyboard state held
        before has reached the processor. */
    bool waitForTwoBlocks()
    {
        const auto target = blocks + 2;
        return runMessagesUntil ([&] { return blocks >= target; }, 10000);
    }

    TonefoldProcessor& processor;
    int blocks = 0;
};

/** The note-ons (+note) and note-offs (-note) the typing keyboard hands to the processor's
    keyboard state, in order, as they happen. */
struct NoteLog final : private juce::MidiKeyboardState::Listener
{
    explicit NoteLog (juce::MidiKeyboardState& s) : state (s)  { state.addListener (this); }
    ~NoteLog() override                                        { state.removeListener (this); }

    /** Waits until the note has been let go. */
    bool waitForRelease (int note)
    {
        return runMessagesUntil ([&] { return std::find (notes.begin(), notes.end(), -note) != notes.end(); }, 20000);
    }

    void handleNoteOn (juce::MidiKeyboardState*, int, int note, float) override   { notes.push_back (note); }
    void handleNoteOff (juce::MidiKeyboardState*, int, int note, float) override  { notes.push_back (-note); }

    juce::MidiKeyboardState& state;
    std::vector<int> notes;
};

/** The note-ons (+note) and note-offs (-note) of a MIDI file, in order. */
std::vector<int> notesOf (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    std::vector<int> notes;

    if (! in.openedOk() || ! midi.readFrom (in))
        return notes;

    juce::MidiMessageSequence all;

    for (int t = 0; t < midi.getNumTracks(); ++t)
        all.addSequence (*midi.getTrack (t), 0.0);

    all.sort();

    for (const auto* event : all)
        if (event->message.isNoteOn())
            notes.push_back (event->message.getNoteNumber());
        else if (event->message.isNoteOff())
            notes.push_back (-event->message.getNoteNumber());

    return notes;
}

/** Whether each of the notes is struck once and let go once after, and nothing else sounds.
    Notes that reached one block together share a time, so only each note's own order counts. */
bool eachStruckOnce (const std::vector<int>& notes, const std::vector<int>& expected)
{
    if (notes.size() != 2 * expected.size())
        return false;

    for (auto n : expected)
    {
        const auto on = std::find (notes.begin(), notes.end(), n), off = std::find (notes.begin(), notes.end(), -n);

        if (std::count (notes.begin(), notes.end(), n) != 1 || std::count (notes.begin(), notes.end(), -n) != 1 || on > off)
            return false;
    }

    return true;
}

juce::String describe (const std::vector<int>& notes)
{
    juce::StringArray parts;

    for (auto n : notes)
        parts.add (juce::String (n));

    return parts.joinIntoString (" ");
}

/** The plug-in editor in a window on screen, recording MIDI takes into its folder. */
struct OnScreenEditor
{
    OnScreenEditor()
    {
        harness.skipFactoryLayouts();
        harness.recordIntoFolder (video, freeBytes);
        harness.openEditor();
        harness.processor->recordFormat = 2;
        window.show (editor());

        // Clicks go where the window is once the window manager has mapped it and given it the
        // focus, as it does a newly opened window.
        runMessagesUntil ([&] { return editor().isShowing() && window.isActiveWindow(); }, 10000);

        // A window manager may still move the window once its frame is on: clicks wait until it
        // has rested for a moment.
        auto last = editor().getScreenPosition();
        auto restingSince = juce::Time::getMillisecondCounter();
        runMessagesUntil ([&]
        {
            const auto now = editor().getScreenPosition();

            if (now != last)
            {
                last = now;
                restingSince = juce::Time::getMillisecondCounter();
            }

            return juce::Time::getMillisecondCounter() - restingSince >= 400;
        }, 10000);
    }

    ~OnScreenEditor()
    {
        window.clearContentComponent();
        harness.closeEditor();
    }

    TonefoldEditor& editor()   { return *harness.editor; }

    juce::Point<int> recordButton()
    {
        // The left part starts and stops; the right end opens the format menu.
        auto& control = editor().statusBar.getRecordControl();
        return control.getScreenBounds().withTrimmedRight (RecordControl::formatZoneWidth).getCentre();
    }

    bool clickRecordAndWaitFor (bool recording)
    {
        return clickAt (recordButton())
            && runMessagesUntil ([&] { return harness.processor->midiRecorder.isRecording() == recording; }, 10000);
    }

    FakeVideoRecorder* video = nullptr;
    juce::int64 freeBytes = 100'000'000'000;
    EditorHarness harness;
    TestDocumentWindow window { false };
};

/** The user clicks Record, types a C major triad on the computer keyboard and clicks Record again:
    the take holds the three notes and nothing else. Returns 0, or the step that failed. */
const ChildRoutine typedNotesIntoATake ("typed-notes-into-a-midi-take", [] (const juce::String&)
{
    prepareVirtualDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI gui;
    OnScreenEditor rig;
    AudioPump pump (*rig.harness.processor);
    NoteLog log (rig.harness.processor->keyboardState);

    if (! rig.clickRecordAndWaitFor (true))
        return 1;

    if (! xdotool ({ "key", "--delay", "120", "a", "d", "g" }))
        return 2;

    if (! log.waitForRelease (79) || ! pump.waitForTwoBlocks())
        return 5;

    if (! rig.clickRecordAndWaitFor (false))
        return 3;

    const auto notes = notesOf (rig.harness.processor->midiRecorder.getLastFile());
    std::cout << "take: " << describe (notes) << std::endl;
    return eachStruckOnce (notes, { 72, 76, 79 }) ? 0 : 4;
});

/** The user holds a triad for a second and a half, well past the server's repeat delay, in a take:
    each key sounds once and is released once. The argument says whether the server marks its
    repeats ("marked") or sends a key-up before each ("unmarked"). Returns 0, or the step that
    failed. */
const ChildRoutine heldKeysStrikeOnce ("held-keys-strike-once", [] (const juce::String& how)
{
    prepareVirtualDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI gui;

    if (! turnServerKeyRepeatOn())
        return 1;

    OnScreenEditor rig;
    AudioPump pump (*rig.harness.processor);
    NoteLog log (rig.harness.processor->keyboardState);

    if (how == "unmarked")
    {
        if (! KeyAutoRepeat::setDetectableRepeat (false))
            return 2;

        rig.editor().typingKeyboard.setRepeatWindowMs (15);
    }
    else if (rig.editor().typingKeyboard.getRepeatWindowMs() != 0)
    {
        return 3;   // the server here marks its repeats, and the editor should have asked it to
    }

    if (! rig.clickRecordAndWaitFor (true))
        return 4;

    if (! xdotool ({ "keydown", "a", "keydown", "d", "keydown", "g", "sleep", "1.5", "keyup", "g", "keyup", "d", "keyup", "a" }))
        return 5;

    // A ghost of a repeat would come after the release: one more key struck after it marks the
    // point by which any ghost has been played.
    if (! xdotool ({ "key", "k" }) || ! log.waitForRelease (84) || ! pump.waitForTwoBlocks())
        return 8;

    if (! rig.clickRecordAndWaitFor (false))
        return 6;

    const auto notes = notesOf (rig.harness.processor->midiRecorder.getLastFile());
    std::cout << how << " take: " << describe (notes) << std::endl;

    // The triad struck once and let go once, and the marking key.
    return eachStruckOnce (notes, { 72, 76, 79, 84 }) ? 0 : 7;
});

/** The application's window named after a loaded file carries its em dash to the desktop as
    UTF-8, where xprop reads it. Returns 0, or the step that failed. */
const ChildRoutine windowTitleInUtf8 ("window-title-in-utf8", [] (const juce::String&)
{
    prepareVirtualDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI gui;
    EditorHarness harness (juce::AudioProcessor::wrapperType_Standalone);
    harness.skipFactoryLayouts();
    auto& editor = harness.openEditor();
    TestDocumentWindow window (false);
    window.show (editor);

    if (! runMessagesUntil ([&] { return editor.isShowing(); }, 10000))
        return 1;

    editor.loadMidiFile (writeHeldNoteMidiFile (harness.file ("Blues 120 bpm.mid")));
    const auto expected = juce::String (juce::CharPointer_UTF8 ("Tonefold \xe2\x80\x94 Blues 120 bpm.mid"));

    if (window.getName() != expected)
        return 2;

    if (! runMessagesUntil ([&] { return Utf8WindowTitle::readName (window) == expected; }, 10000))
        return 3;

    // As another program on the desktop reads it.
    const auto id = juce::String ((juce::int64) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle());
    juce::ChildProcess xprop;

    if (! xprop.start (juce::StringArray { "xprop", "-id", id, "_NET_WM_NAME" }))
        return 4;

    const auto answer = xprop.readAllProcessOutput();
    std::cout << answer << std::endl;

    if (! answer.contains ("UTF8_STRING") || ! answer.contains (expected))
        return 5;

    // Ejecting the file names the window plainly again.
    editor.ejectMidiFile();
    const auto back = runMessagesUntil ([&] { return Utf8WindowTitle::readName (window) == "Tonefold"; }, 10000);
    window.clearContentComponent();
    harness.closeEditor();
    return back ? 0 : 6;
});

/** The item of the open pop-up menu that reads the text, or nullptr. */
juce::Component* openMenuItem (const juce::String& text)
{
    if (auto* menu = openMenuWindow(); menu != nullptr && menu->isShowing())
        for (auto* item : menu->getChildren())
            if (auto* handler = item->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
                return item;

    return nullptr;
}

/** The user opens the Layout menu, picks "Save as new..." and types the name straight away, then
    Return: each time the layout is saved under the whole name typed, and no letter plays a note.
    Returns 0, or the step that failed. */
const ChildRoutine layoutNamedAfterTheMenu ("layout-named-after-the-menu", [] (const juce::String&)
{
    prepareVirtualDisplayForWindows();
    juce::ScopedJuceInitialiser_GUI gui;
    OnScreenEditor rig;
    auto& editor = rig.editor();
    NoteLog log (rig.harness.processor->keyboardState);

    for (const auto* name : { "Night", "Morning", "Evening", "Dusk" })
    {
        if (! clickAt (editor.layoutButton.getScreenBounds().getCentre()))
            return 1;

        juce::Component* item = nullptr;

        if (! runMessagesUntil ([&] { return (item = openMenuItem ("Save as new...")) != nullptr; }, 10000))
            return 2;

        const auto where = item->getScreenBounds().getCentre();

        // The pointer rests on the item for a moment, as a hand does, so the menu has lit it
        // when the click comes.
        if (! xdotool ({ "mousemove", "--sync", juce::String (where.x), juce::String (where.y), "sleep", "0.3",
                         "click", "1", "type", "--delay", "40", name })
            || ! xdotool ({ "key", "Return" }))
            return 3;

        // Every key went into the card: none of the letters played a note.
        if (! runMessagesUntil ([&] { return editor.activePresetName == name && ! editor.promptDialog.isVisible(); }, 10000)
            || ! log.notes.empty())
        {
            auto* field = dynamic_cast<juce::TextEditor*> (editor.promptDialog.findChildWithID ("textField"));
            std::cout << "typed \"" << name << "\": the layout is \"" << editor.activePresetName << "\", the card "
                      << (editor.promptDialog.isVisible() ? "shows \"" + (field != nullptr ? field->getText() : juce::String()) + "\""
                                                          : juce::String ("is closed"))
                      << ", the layouts are " << WidgetCanvas::listPresets().joinIntoString (", ")
                      << ", the notes played " << describe (log.notes) << std::endl;
            return 4;
        }
    }

    return 0;
});

constexpr PrivateDisplay::Managers withWindowManager { false, true };
} // namespace

TEST (EditorOnScreenKeysTest, NotesTypedAfterClickingRecordAreTheTakeWhereverTheFocusIs)
{
    juce::String output;
    EXPECT_EQ (runChildRoutineOnPrivateDisplay ("typed-notes-into-a-midi-take", withWindowManager, output), 0) << output;
}

TEST (EditorOnScreenKeysTest, HeldKeysStrikeOnceWhetherOrNotTheServerMarksItsRepeatsWhereverTheFocusIs)
{
    for (const auto* how : { "marked", "unmarked" })
    {
        SCOPED_TRACE (how);
        juce::String output;
        EXPECT_EQ (runChildRoutineOnPrivateDisplay ("held-keys-strike-once", withWindowManager, output, 120000, how), 0)
            << output;
    }
}

TEST (EditorOnScreenKeysTest, TheWindowTitleReachesTheDesktopAsUtf8)
{
    juce::String output;
    EXPECT_EQ (runChildRoutineOnPrivateDisplay ("window-title-in-utf8", withWindowManager, output), 0) << output;
}

TEST (EditorOnScreenKeysTest, ANameTypedAsTheLayoutMenuClosesIsTakenWhole)
{
    juce::String output;
    EXPECT_EQ (runChildRoutineOnPrivateDisplay ("layout-named-after-the-menu", withWindowManager, output), 0) << output;
}
