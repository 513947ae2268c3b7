/*
 * Destroys an editor in different situations and checks what its teardown leaves behind: a layout
 * save still waiting, the processor's callbacks, a running live output, the shutdown panel and a
 * MIDI take in progress. The tests share one path: a harness without factory layouts opens an
 * editor, one piece of state is arranged, and closeEditor() destroys the editor. The processor
 * belongs to the harness and outlives the editor, so callbacks and outputs can be inspected after
 * the close. A reference to a closed editor must not be used again; reopening gives a new one.
 */
#include "editor/EditorHarness.h"

#include "ui/ShutdownScreen.h"

#include "support/FakeCapture.h"
#include "support/ForegroundSwitch.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

TEST (EditorShutdownTest, APendingSaveIsWrittenByTheDestructor)
{
    EditorHarness harness;
    harness.skipFactoryLayouts();
    // The editor takes its time from this counter, which moves only when the test adds to it, so
    // the save time cannot arrive by accident on a slow machine.
    ManualMillisecondCounter counter;
    auto& editor = harness.openEditor (counter.clocks());

    // Stores a baseline first, so that the count read next is also the count on disk.
    ASSERT_TRUE (editor.canvas->saveWorkingLayout());
    const auto before = editor.canvas->getNumFrames();

    // A change 200 ms before closing: the frame timer never reached the save time.
    editor.canvas->addWidget ("chordName", 0, 0, 4, 2, {});
    // Adding a widget directly to the canvas does not request a save, as the next test relies on,
    // so the request is made here by hand.
    editor.scheduleLayoutSave();
    counter.now += 200;
    harness.closeEditor();

    // The new editor starts from the stored layout, so the additional frame is found only if the
    // close wrote it.
    auto& reopened = harness.openEditor();
    EXPECT_EQ (reopened.canvas->getNumFrames(), before + 1);
}

TEST (EditorShutdownTest, WithoutAPendingSaveTheWorkingLayoutIsLeftAlone)
{
    EditorHarness harness;
    harness.skipFactoryLayouts();
    auto& editor = harness.openEditor();
    ASSERT_TRUE (editor.canvas->saveWorkingLayout());
    const auto before = editor.canvas->getNumFrames();

    // Zero means that no save is waiting. The widget added next therefore exists only on the open
    // canvas and must be gone after reopening.
    editor.pendingLayoutSaveAt = 0;
    editor.canvas->addWidget ("chordName", 0, 0, 4, 2, {});
    harness.closeEditor();

    EXPECT_EQ (harness.openEditor().canvas->getNumFrames(), before);
}

TEST (EditorShutdownTest, BothLogLinesAndNoCallbackReachesTheEditorAfterwards)
{
    EditorHarness harness;
    harness.skipFactoryLayouts();
    auto& p = *harness.processor;
    harness.openEditor();

    // Whatever the processor's objects hold when the editor goes is cleared.
    int calls = 0;
    // Assigned after openEditor(), so these replace the handlers the editor installed. The
    // teardown has to clear the slots whatever they contain, and each handler counts its calls in
    // the local variable.
    p.sampledInstrument.onLoadFinished = [&] (const juce::String&, bool) { ++calls; };
    p.externalInstrument.onScanFinished = [&] { ++calls; };
    p.externalInstrument.onPluginLoaded = [&] { ++calls; };
    p.externalInstrument.onNotice = [&] (const juce::String&) { ++calls; };
    p.externalInstrument.onBeforeUnload = [&] { ++calls; };
    p.externalInstrument.onScanProgress = [&] (int, int, const juce::String&) { ++calls; };

    LogCapture log;
    harness.closeEditor();

    const auto lines = log.lines();
    // indexOf() gives -1 for a missing line, so begin >= 0 proves the first line exists, and done
    // > begin proves both the second line and the order.
    const auto begin = lines.indexOf ("shutdown: editor teardown begin");
    const auto done = lines.indexOf ("shutdown: editor teardown done");
    EXPECT_GE (begin, 0);
    EXPECT_GT (done, begin);

    // A std::function equals nullptr when it is empty. The zero count further down adds that no
    // handler ran during the teardown itself.
    EXPECT_EQ (p.sampledInstrument.onLoadFinished, nullptr);
    EXPECT_EQ (p.externalInstrument.onScanFinished, nullptr);
    EXPECT_EQ (p.externalInstrument.onPluginLoaded, nullptr);
    EXPECT_EQ (p.externalInstrument.onNotice, nullptr);
    EXPECT_EQ (p.externalInstrument.onBeforeUnload, nullptr);
    EXPECT_EQ (p.externalInstrument.onScanProgress, nullptr);
    EXPECT_EQ (calls, 0);

    // A new editor builds and tears down again on the same processor.
    harness.openEditor();
    harness.closeEditor();
    // The same capture is still running, so two lines mean one completed teardown for each of the
    // two closes.
    EXPECT_EQ (log.count ("shutdown: editor teardown done"), 2);
}

TEST (EditorShutdownTest, AHeldLiveOutputIsStoppedInBothWrappers)
{
    for (const auto wrapper : { juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_VST3 })
    {
        EditorHarness harness (wrapper);
        harness.skipFactoryLayouts();
        auto& p = *harness.processor;

        // Only observes the fake, whose ownership passes to the processor. It stays null until the
        // factory runs, and the checks after the close need the processor to keep the stopped
        // object alive.
        FakeLiveOutput* live = nullptr;
        p.captureBackends.isLiveOutputSupported = [] { return true; };
        p.captureBackends.createLiveOutput = [&live]
        {
            auto fake = std::make_unique<FakeLiveOutput>();
            live = fake.get();
            return std::unique_ptr<LiveOutput> (std::move (fake));
        };

        auto& editor = harness.openEditor();

        if (wrapper == juce::AudioProcessor::wrapperType_Standalone)
        {
            juce::DocumentWindow window ("Tonefold", juce::Colours::black, 0);
            window.setContentNonOwned (&editor, true);
            // startLiveOutput() is given a native peer, which a JUCE window has only once it is on
            // the desktop.
            window.addToDesktop();
            juce::String error;
            ASSERT_TRUE (p.startLiveOutput (window.getPeer(), 0, error)) << error;
            ASSERT_NE (live, nullptr);
            ASSERT_TRUE (live->isRunning());

            // With the application not in front no shutdown panel appears, as the cases of the
            // panel test show, so none is left over from here.
            ForegroundSwitch foreground (false);
            // The window does not own the editor, so it lets go of it before the harness destroys
            // it.
            window.clearContentComponent();
            harness.closeEditor();
            EXPECT_FALSE (live->isRunning());
            // Exactly one stop: the teardown must not stop the same output twice.
            EXPECT_EQ (live->stops, 1);
        }
        else
        {
            // The plug-in never starts one; closing its editor with none held is harmless.
            harness.closeEditor();
            // Still null means the factory was never called.
            EXPECT_EQ (live, nullptr);
        }
    }
}

TEST (EditorShutdownTest, TheShutdownPanelShowsOnlyForTheApplicationInFront)
{
    // The panel needs all three conditions at once. The first case meets them, and each of the
    // other three takes away just one: the foreground, the window or the standalone wrapper.
    struct Case { juce::AudioProcessor::WrapperType wrapper; bool inFront; bool inWindow; bool panel; };
    const Case cases[] {
        { juce::AudioProcessor::wrapperType_Standalone, true, true, true },
        { juce::AudioProcessor::wrapperType_Standalone, false, true, false },
        { juce::AudioProcessor::wrapperType_Standalone, true, false, false },
        { juce::AudioProcessor::wrapperType_VST3, true, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.wrapper) + " " + juce::String ((int) c.inFront) + " " + juce::String ((int) c.inWindow));
        // The panel outlives its editor and is reached through a static function, so one case
        // could leak into the next. It is removed before and after each.
        ShutdownScreen::removeForTesting();
        EditorHarness harness (c.wrapper);
        harness.skipFactoryLayouts();
        auto& editor = harness.openEditor();
        ForegroundSwitch foreground (c.inFront);

        // Declared outside the branch because its bounds are still compared after the editor has
        // gone.
        juce::DocumentWindow window ("Tonefold", juce::Colours::black, 0);

        if (c.inWindow)
        {
            window.setContentNonOwned (&editor, true);
            window.setBounds (100, 100, 800, 600);
        }

        LogCapture log;
        harness.closeEditor();

        EXPECT_EQ (ShutdownScreen::getPanel() != nullptr, c.panel);
        EXPECT_TRUE (log.contains ("shutdown: editor teardown begin"));
        EXPECT_TRUE (log.contains ("shutdown: editor teardown done"));

        if (auto* panel = ShutdownScreen::getPanel())
        {
            // The panel has to cover exactly the area of the window that held the editor.
            EXPECT_EQ (panel->getBounds(), window.getScreenBounds());
        }

        // A second editor in the same process shows no second panel.
        if (c.panel)
        {
            // The foreground and the window still meet the conditions at the second close, so an
            // unchanged pointer shows that the existing panel was kept and not replaced.
            auto* first = ShutdownScreen::getPanel();
            auto& second = harness.openEditor();
            window.setContentNonOwned (&second, true);
            harness.closeEditor();
            EXPECT_EQ (ShutdownScreen::getPanel(), first);
        }

        ShutdownScreen::removeForTesting();
    }
}

TEST (EditorShutdownTest, QuittingDuringAMidiTakeWritesIt)
{
    EditorHarness harness (juce::AudioProcessor::wrapperType_Standalone);
    harness.skipFactoryLayouts();
    auto& p = *harness.processor;
    p.recorder.setOutputFolder (harness.recordings());
    p.copyRecordingToClipboard = false;
    p.recordFormat = 2;
    auto& editor = harness.openEditor();
    LogCapture log;   // after the processor, which installs the program's own log on first use
    p.prepareToPlay (48000.0, 256);

    // The shortcut goes through the editor's own key handling, and the next check confirms that
    // the chosen format made it start the MIDI recorder.
    ASSERT_TRUE (editor.keyPressed (juce::KeyPress ('r', juce::ModifierKeys::ctrlModifier, 0)));
    ASSERT_TRUE (p.midiRecorder.isRecording());

    // A chord is played, and the application is closed while it is still held.
    harness.pressNotes ({ 60, 64, 67 });

    // The order of a quit: editor, audio resources, processor. The folder is searched only after
    // all three, so the take counts whichever step writes it.
    harness.closeEditor();
    p.releaseResources();
    harness.processor.reset();

    const auto takes = harness.recordings().findChildFiles (juce::File::findFiles, false, "*.mid");
    // No file would mean a lost take, two a take written twice.
    ASSERT_EQ (takes.size(), 1);
    EXPECT_TRUE (log.contains ("MIDI take saved: " + takes[0].getFileName()));

    juce::FileInputStream in (takes[0]);
    juce::MidiFile file;
    ASSERT_TRUE (file.readFrom (in));
    auto noteOns = 0, unended = 0;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        // getTrack() gives read-only access, while updateMatchedPairs() changes the sequence by
        // linking each note-on to its note-off, so a copy is used.
        juce::MidiMessageSequence track (*file.getTrack (t));
        track.updateMatchedPairs();

        for (const auto* event : track)
        {
            noteOns += event->message.isNoteOn() ? 1 : 0;
            // A note-on without a linked note-off would sound on. Three note-ons and none unended
            // mean that the take closed 60, 64 and 67 although no key was released.
            unended += event->message.isNoteOn() && event->noteOffObject == nullptr ? 1 : 0;
        }
    }

    EXPECT_EQ (noteOns, 3);
    EXPECT_EQ (unended, 0) << "the chord still held at the quit ends there";
}
