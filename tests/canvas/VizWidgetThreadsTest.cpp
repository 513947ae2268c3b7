// A widget polls its own device on the message thread while the device's MIDI thread writes.
// Run under ThreadSanitizer by scripts/tsan-tests.sh.

#include "canvas/VizWidget.h"

#include "support/FakeWidgetMidiSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

using tonefold::test::ScopedFakeWidgetMidiSources;

namespace
{
    class LiveWidget final : public VizWidget
    {
    public:
        void chordChanged (const ChordSnapshot& snapshot) override
        {
            // The counters are plain, not atomic, so chordChanged must run on the thread that
            // later reads them: the test's own thread, through pollOwnMidi.
            ++snapshots;
            ordered = ordered && std::is_sorted (snapshot.soundingNotes.begin(), snapshot.soundingNotes.end());
            last = snapshot.soundingNotes;
        }

        bool wantsHeldChord() const override   { return false; }

        int snapshots = 0;
        bool ordered = true;
        std::vector<int> last;
    };
}

TEST (VizWidgetThreads, OwnDevicePollReadsWhileTheMidiThreadWrites)
{
    ScopedFakeWidgetMidiSources sources;
    LiveWidget widget;
    widget.setMidiInput ("dev", "Keys");
    auto& device = sources.last();

    constexpr int events = 20000;
    std::set<int> expected;

    // Works out on one thread which notes must be held at the end, so the note and on/off formulas
    // here must stay the same as in midiThread. For i = 7 the note is 36 + 49 % 48 = 37 and goes
    // on; for i = 8 it is 44 and goes off.
    for (int i = 0; i < events; ++i)
    {
        const auto note = 36 + (i * 7) % 48;

        if (i % 3 == 2)
            expected.erase (note);
        else
            expected.insert (note);
    }

    std::atomic<bool> done { false }, reading { false };

    std::thread midiThread ([&]
    {
        // An optimised writer can finish before the reader is scheduled at all: start together.
        while (! reading.load())
            std::this_thread::yield();

        for (int i = 0; i < events; ++i)
        {
            const auto note = 36 + (i * 7) % 48;

            // The velocity runs from 1 to 127 and never reaches 0, which MIDI would take as a
            // note-off.
            if (i % 3 == 2)
                device.noteOff (note);
            else
                device.noteOn (note, 1 + i % 127);

            device.setWheels (i % 16384 - 8192, i % 128);

            if (i % 1000 == 0)
                std::this_thread::yield();
        }

        done.store (true);
    });

    int polls = 0;

    // The first poll comes before the writer is let go, so polls is at least 1 however the threads
    // are scheduled.
    do
    {
        widget.pollOwnMidi();
        widget.setWheels (device.getPitchBend(), device.getModWheel());
        ++polls;
        reading.store (true);
    }
    while (! done.load());

    // Events written after the loop's last poll are still unread, so one more poll follows the
    // join, when nothing writes any longer.
    midiThread.join();
    widget.pollOwnMidi();

    EXPECT_GT (polls, 0);
    EXPECT_GT (widget.snapshots, 0);
    EXPECT_TRUE (widget.ordered);
    EXPECT_EQ (widget.getOwnHeldNotes(), std::vector<int> (expected.begin(), expected.end()));
    EXPECT_EQ (widget.last, widget.getOwnHeldNotes());
}
