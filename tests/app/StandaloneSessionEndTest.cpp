// The end of a desktop session as the application meets it: a logout, a shutdown or a kill sends
// SIGTERM (or SIGHUP), or the display goes away, in the middle of a take. The application runs on
// a display with a window manager and with a sound server of the test's own, and is driven with
// xdotool as a user would: a click on the Record button, the mouse held down on a key.

#include "tests/app/ApplicationRun.h"

#include "support/PollUntil.h"
#include "support/PrivateDisplay.h"
#include "support/PrivatePulseServer.h"
#include "support/TempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tonefold::test;

namespace
{
constexpr int startBudgetMs = 90000;   // a sanitised build on a loaded machine starts slowly
constexpr auto startLine = "--- Tonefold starting (format: Standalone) ---";

enum class Format { wav = 0, video = 1, midi = 2 };

/** A home with the record format chosen and a layout of one keyboard over the whole canvas, so
    that the middle of the window's lower half is a white key. */
void prepareHome (const juce::File& home, Format format)
{
    const auto config = home.getChildFile (".config/Tonefold");
    config.createDirectory();
    config.getChildFile (".factory-seeded-v2").replaceWithText ("1");
    config.getChildFile ("prefs.xml").replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TonefoldPrefs recordFormat=\""
                                                      + juce::String ((int) format) + "\"/>\n");
    config.getChildFile ("layout.xml").replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<TonefoldLayout schemaVersion=\"1\" cols=\"24\" rows=\"12\">\n"
        "  <Widget type=\"keyboard\" gx=\"0\" gy=\"0\" gw=\"24\" gh=\"12\" uid=\"k1\"/>\n"
        "</TonefoldLayout>\n");
}

juce::File recordings (const juce::File& home)   { return home.getChildFile ("Music/Tonefold Recordings"); }
juce::File videos (const juce::File& home)       { return home.getChildFile ("Videos/Tonefold"); }

juce::Array<juce::File> filesIn (const juce::File& folder, const juce::String& pattern)
{
    return folder.findChildFiles (juce::File::findFiles, false, pattern);
}

/** One run of the application on a display of the test's own. */
struct Run
{
    Run (const juce::File& homeFolder, PrivateDisplay& displayToUse) : home (homeFolder), display (displayToUse)
    {
        pid = startApplication (builtApplication(), home, withTheTestsSoundServer ({ display.environment() }));
    }

    /** The application is otherwise kept from every sound server: it is given the one the test
        started. */
    static juce::StringArray withTheTestsSoundServer (juce::StringArray environment)
    {
        for (const auto* name : { "PULSE_SERVER", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH" })
            if (const auto* value = std::getenv (name))
                environment.add (juce::String (name) + "=" + juce::String::fromUTF8 (value));

        return environment;
    }

    ~Run()
    {
        if (pid > 0 && waitForExit (pid, 0) == -1)
        {
            kill (pid, SIGKILL);
            waitForExit (pid, 10000);
        }
    }

    /** Up with its window on screen and its sound running. */
    bool waitUntilUp()
    {
        // The window is listed a moment before it is mapped and viewable.
        return waitForText (pid, home, startLine, startBudgetMs) && waitForMainWindow (startBudgetMs, display.environment())
            && pollUntil ([this] { return ! window().isEmpty(); }, startBudgetMs);
    }

    juce::String tool (const juce::StringArray& command)   { return toolOutputOn (display.environment(), command).trim(); }

    juce::String window()
    {
        return windowIdsIn (tool ({ "xdotool", "search", "--onlyvisible", "--name", "^Tonefold" }))[0];
    }

    /** The main window's place and size on the screen. */
    juce::Rectangle<int> windowArea()
    {
        const auto geometry = tool ({ "xdotool", "getwindowgeometry", "--shell", window() });
        juce::StringPairArray values;

        for (const auto& line : juce::StringArray::fromLines (geometry))
            values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

        return { values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue() };
    }

    /** True once the window has kept its place and size for half a second: the window manager
        places it a moment after it first shows. */
    bool waitUntilSettled()
    {
        auto last = windowArea();

        for (int waited = 0; waited < 30000; waited += 500)
        {
            juce::Thread::sleep (500);
            const auto now = windowArea();

            if (now == last && ! now.isEmpty())
                return true;

            last = now;
        }

        return false;
    }

    /** Clicks the Record button, at the left end of the status bar along the window's foot. */
    void clickRecord()
    {
        const auto area = windowArea();
        tool ({ "xdotool", "mousemove", juce::String (area.getX() + 60), juce::String (area.getBottom() - 28), "click", "1" });
    }

    /** Presses the mouse on a white key in the middle of the keyboard and keeps it down. */
    void holdAKey()
    {
        // The pointer comes onto the key first, as a hand does, and then presses it.
        const auto area = windowArea();
        tool ({ "xdotool", "mousemove", "--sync", juce::String (area.getCentreX()), juce::String (area.getY() + area.getHeight() * 3 / 4) });
        juce::Thread::sleep (300);
        tool ({ "xdotool", "mousedown", "1" });
    }

    /** The exit status once it ended within the time, -1 otherwise. */
    int waitForEnd (int timeoutMs = 60000)   { return waitForExit (pid, timeoutMs); }

    juce::String text() const   { return textOf (home); }

    juce::File home;
    PrivateDisplay& display;
    pid_t pid = -1;
};

/** A second start after the first run ended: it must not take the end for a crash. */
void expectTheNextStartIsAnOrdinaryOne (const juce::File& home)
{
    PrivateDisplay display ({ false, true });
    ASSERT_TRUE (display.isReady()) << display.failure();

    const auto before = logIn (home).loadFileAsString().length();
    Run next (home, display);
    ASSERT_TRUE (next.waitUntilUp()) << next.text();
    ASSERT_TRUE (waitForText (next.pid, home, "Audio output: ", 30000)) << next.text();

    const auto thisRun = logIn (home).loadFileAsString().substring (before);
    EXPECT_FALSE (thisRun.contains ("The last run ended unexpectedly.")) << thisRun;
    EXPECT_FALSE (thisRun.contains ("Offering a report of the unexpected quit."));

    kill (next.pid, SIGTERM);
    EXPECT_EQ (next.waitForEnd(), 0) << next.text();
}

/** The notes of a MIDI file with their start and end, in seconds. */
struct MidiNotes
{
    int notes = 0, unended = 0;
    double length = 0.0;
    double firstStart = -1.0;   // the first note's start; -1 without notes
};

MidiNotes readNotes (const juce::File& file)
{
    MidiNotes result;
    juce::FileInputStream in (file);
    juce::MidiFile midi;

    if (! in.openedOk() || ! midi.readFrom (in))
        return result;

    midi.convertTimestampTicksToSeconds();

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        juce::MidiMessageSequence track (*midi.getTrack (t));
        track.updateMatchedPairs();

        for (const auto* holder : track)
        {
            if (holder->message.isNoteOn())
            {
                ++result.notes;
                result.unended += holder->noteOffObject == nullptr ? 1 : 0;

                if (result.firstStart < 0.0 || holder->message.getTimeStamp() < result.firstStart)
                    result.firstStart = holder->message.getTimeStamp();
            }

            result.length = juce::jmax (result.length, holder->message.getTimeStamp());
        }
    }

    return result;
}

/** What ffprobe reads of a movie's first video stream: its length in seconds and the frames it
    decodes (both 0 when it finds none, or cannot read the file). */
struct MovieStream
{
    double seconds = 0.0;
    int frames = 0;
};

MovieStream probeVideo (const juce::File& movie)
{
    const auto text = outputOf ({ "ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                  "-show_entries", "stream=duration,nb_read_frames", "-of", "default=noprint_wrappers=1",
                                  movie.getFullPathName() });
    MovieStream result;

    for (const auto& line : juce::StringArray::fromLines (text))
    {
        if (line.startsWith ("duration="))
            result.seconds = line.fromFirstOccurrenceOf ("=", false, false).getDoubleValue();
        else if (line.startsWith ("nb_read_frames="))
            result.frames = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
    }

    return result;
}

juce::int64 wavLength (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    return reader != nullptr ? reader->lengthInSamples : -1;
}

/** Sets up a private display and sound server and starts the application with a take of the
    format running (a key held down for a MIDI take); the test then ends the session its way. */
struct TakeUnderWay
{
    explicit TakeUnderWay (Format format)
    {
        prepareHome (home.get(), format);
    }

    void start (Format format)
    {
        ASSERT_TRUE (builtApplication().existsAsFile()) << "the standalone application was not built";
        ASSERT_TRUE (display.isReady()) << display.failure();
        ASSERT_TRUE (pulse.problem.isEmpty()) << pulse.problem;

        run = std::make_unique<Run> (home.get(), display);
        ASSERT_TRUE (run->waitUntilUp()) << run->text();

        // The sound must be running for anything to be recorded.
        ASSERT_TRUE (waitForText (run->pid, home.get(), "Audio output: ", 30000)) << run->text();

        ASSERT_TRUE (run->waitUntilSettled()) << run->text();
        run->clickRecord();

        if (format == Format::wav)
        {
            // The file is made once the first sound of the take reaches the writer. A machine loaded
            // enough to stall the sound server for seconds gets the device reopened first, which
            // takes the watchdog a few tries.
            ASSERT_TRUE (pollUntil ([this] { return ! filesIn (recordings (home.get()), "*.wav").isEmpty(); }, 60000))
                << "the click on Record started no take\n" << run->text();

            // The header is brought up to date while the take runs: once it counts more than a
            // second, that much sound is on the disk whatever ends the session (a loaded machine
            // may take longer to get there).
            ASSERT_TRUE (pollUntil ([this]
            {
                const auto files = filesIn (recordings (home.get()), "*.wav");
                return ! files.isEmpty() && wavLength (files[0]) > 48000;
            }, 30000)) << "the take never held a second of sound\n" << run->text();
        }
        else if (format == Format::video)
        {
            ASSERT_TRUE (pollUntil ([this] { return ! filesIn (videos (home.get()), "Tonefold_*.mp4").isEmpty(); }, 20000))
                << "the click on Record started no video take\n" << run->text();

            // The movie is written in pieces of about a second as the take runs: once a reader
            // finds more than a second of picture in it, the take is well under way.
            ASSERT_TRUE (pollUntil ([this]
            {
                const auto files = filesIn (videos (home.get()), "Tonefold_*.mp4");
                return ! files.isEmpty() && probeVideo (files[0]).seconds > 1.0;
            }, 30000)) << "the take never held a second of picture\n" << run->text();
        }
        else
        {
            run->holdAKey();
            juce::Thread::sleep (2500);
        }
    }

    PrivatePulseServer pulse;
    PrivateDisplay display { { false, true } };
    TempFolder home;
    std::unique_ptr<Run> run;
};
/** What the take left once the application has ended: the file is there and plays. */
void expectTheTakeKept (Format format, const juce::File& home, const juce::String& text)
{
    if (format == Format::midi)
    {
        EXPECT_TRUE (text.contains ("MIDI take saved: ")) << text;
        const auto files = filesIn (recordings (home), "*.mid");
        ASSERT_EQ (files.size(), 1) << text;
        const auto notes = readNotes (files[0]);
        EXPECT_GE (notes.notes, 1);
        EXPECT_EQ (notes.unended, 0) << "the held key ends where the take ended";
        // The take's clock runs with the sound, so how long the key sounds in the take depends on
        // how much sound a loaded machine played while it was held (a stalled device plays none):
        // what holds whatever the load is that it ends after it starts, where the take ended.
        EXPECT_GT (notes.length, notes.firstStart) << "the held key sounds to the quit";
    }
    else if (format == Format::wav)
    {
        EXPECT_TRUE (text.contains ("Audio take saved: ")) << text;
        const auto files = filesIn (recordings (home), "*.wav");
        ASSERT_EQ (files.size(), 1) << text;
        EXPECT_GT (wavLength (files[0]), 48000) << "more than a second of sound";
    }
    else
    {
        EXPECT_TRUE (text.contains ("Video: take saved: ")) << text;
        const auto files = filesIn (videos (home), "Tonefold_*.mp4");
        ASSERT_EQ (files.size(), 1) << text;
        const auto stream = probeVideo (files[0]);
        EXPECT_GT (stream.seconds, 1.0) << "the picture lasts to the quit";
        EXPECT_GT (stream.frames, 0) << "the picture decodes";
    }
}

/** A take of the format runs; the signal comes; the application closes in order within the
    time, keeps the take and starts the next time without taking it for a crash. With
    brokenPipeFirst, a SIGPIPE comes just before it, as the kernel sends one to a thread that
    wrote into a connection whose other end had gone (the display server's, as it went away). */
void signalDuringATake (Format format, int signal, const juce::String& name, bool brokenPipeFirst = false)
{
    TakeUnderWay take (format);
    take.start (format);
    ASSERT_FALSE (::testing::Test::HasFatalFailure());

    if (brokenPipeFirst)
        kill (take.run->pid, SIGPIPE);

    kill (take.run->pid, signal);
    EXPECT_EQ (take.run->waitForEnd (120000), 0) << take.run->text();

    const auto text = take.run->text();
    EXPECT_TRUE (text.contains ("Session end: " + name + " -- closing as from the close button")) << text;
    EXPECT_TRUE (text.contains ("shutdown: editor teardown done")) << text;
    EXPECT_FALSE (text.contains ("!! CRASH")) << text;
    expectTheTakeKept (format, take.home.get(), text);

    expectTheNextStartIsAnOrdinaryOne (take.home.get());
}

/** As above, but the display goes away: the shutdown runs without it. */
void displayLostDuringATake (Format format)
{
    TakeUnderWay take (format);
    take.start (format);
    ASSERT_FALSE (::testing::Test::HasFatalFailure());

    take.display.endServer();
    EXPECT_EQ (take.run->waitForEnd (120000), 0) << take.run->text();

    const auto text = take.run->text();
    EXPECT_TRUE (text.contains ("Session end: the X display connection was lost -- closing as from the close button")) << text;
    EXPECT_TRUE (text.contains ("shutdown: editor teardown done")) << text;
    EXPECT_FALSE (text.contains ("!! CRASH")) << text;
    expectTheTakeKept (format, take.home.get(), text);

    expectTheNextStartIsAnOrdinaryOne (take.home.get());
}
} // namespace

TEST (StandaloneSessionEndTest, SigtermDuringAMidiTakeWithAKeyHeld)   { signalDuringATake (Format::midi, SIGTERM, "SIGTERM"); }
TEST (StandaloneSessionEndTest, SigtermDuringAWavTake)                { signalDuringATake (Format::wav, SIGTERM, "SIGTERM"); }
TEST (StandaloneSessionEndTest, SighupDuringAWavTake)                 { signalDuringATake (Format::wav, SIGHUP, "SIGHUP"); }
TEST (StandaloneSessionEndTest, ABrokenPipeThenSigtermDuringAWavTake)  { signalDuringATake (Format::wav, SIGTERM, "SIGTERM", true); }
TEST (StandaloneSessionEndTest, TheDisplayGoingAwayDuringAMidiTake)   { displayLostDuringATake (Format::midi); }
TEST (StandaloneSessionEndTest, TheDisplayGoingAwayDuringAWavTake)    { displayLostDuringATake (Format::wav); }
TEST (StandaloneSessionEndTest, SigtermDuringAVideoTake)              { signalDuringATake (Format::video, SIGTERM, "SIGTERM"); }
TEST (StandaloneSessionEndTest, TheDisplayGoingAwayDuringAVideoTake)  { displayLostDuringATake (Format::video); }

TEST (StandaloneSessionEndTest, AWavTakeCutShortBySigkillStillPlays)
{
    TakeUnderWay take (Format::wav);
    take.start (Format::wav);
    ASSERT_FALSE (HasFatalFailure());

    kill (take.run->pid, SIGKILL);
    take.run->waitForEnd();

    const auto files = filesIn (recordings (take.home.get()), "*.wav");
    ASSERT_EQ (files.size(), 1) << take.run->text();
    EXPECT_GT (wavLength (files[0]), 0) << "the header counts the sound written up to the last second";
}
