/*
 * Drives AudioRecorder along its two ways of saving: takes, fed by pushTracks between startTake
 * and stopTake, and clips, cut by grabClip from audio already written to an AudioRing. Results are
 * judged from disk, as readWav loads a saved WAV back so that its format, length and sample values
 * can be compared with what was pushed. TrackBlock gives each track its own constant level, so a
 * single sample tells which track and side it came from. Failures are provoked by replacing
 * writerFactory before a take starts. The kill test lets a child process die in the middle of a
 * take and then inspects the file left behind.
 */
#include "capture/AudioRecorder.h"
#include "engine/AudioRing.h"
#include "support/ChildRoutines.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace
{
constexpr double rate = 48000.0;

struct WavInfo
{
    // Stays false when the file cannot be opened as a WAV; the other fields then keep their zeros,
    // so a length of 0 can also mean "not readable yet".
    bool readable = false;
    int channels = 0;
    int bits = 0;
    bool isFloat = false;
    juce::int64 length = 0;
    double sampleRate = 0.0;
    juce::AudioBuffer<float> audio;
};

WavInfo readWav (const juce::File& file)
{
    WavInfo info;
    juce::WavAudioFormat wav;
    // The stream is released because the reader takes it over; the final true has it deleted if no
    // reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return info;

    info.readable = true;
    info.channels = (int) reader->numChannels;
    info.bits = (int) reader->bitsPerSample;
    info.isFloat = reader->usesFloatingPointData;
    info.length = reader->lengthInSamples;
    info.sampleRate = reader->sampleRate;
    // The buffer must have its size before the read, which fills existing storage. The whole file
    // is held in memory and its length is narrowed to int, which suits recordings of a few
    // seconds.
    info.audio.setSize (info.channels, (int) info.length);
    // Integer files are converted to float here, so 16 and 24-bit takes can be compared with the
    // same levels as float ones.
    reader->read (&info.audio, 0, (int) info.length, 0, true, true);
    return info;
}

/** Record-track blocks of a recognisable constant level per channel: track t carries
    0.1 × (t + 1) on the left and the negative on the right. */
struct TrackBlock
{
    // Track t fills channels 2t and 2t + 1, so two tracks give the levels 0.1, -0.1, 0.2 and -0.2.
    // This is why callers pass twice the track count as the number of channels. The buffer starts
    // uninitialised, and the loop sets every channel.
    explicit TrackBlock (int tracks, int samples) : audio (2 * tracks, samples)
    {
        for (int t = 0; t < tracks; ++t)
        {
            juce::FloatVectorOperations::fill (audio.getWritePointer (2 * t), 0.1f * (float) (t + 1), samples);
            juce::FloatVectorOperations::fill (audio.getWritePointer (2 * t + 1), -0.1f * (float) (t + 1), samples);
        }
    }

    juce::AudioBuffer<float> audio;
};

juce::String timestampOf (const juce::File& file)
{
    // "Tonefold Recording 2025-03-07 21-04-55..." -> the 19 characters of the time
    auto name = file.getFileNameWithoutExtension();
    // The space before the year is the first " 20" in the name, so prefixes of different lengths
    // work. In "Tonefold Recording 2025-03-07 21-04-55_T1" it is at index 18 and characters 19 to
    // 37 are returned, which leaves out track suffixes and "_2" endings.
    auto start = name.indexOf (" 20");
    return name.substring (start + 1, start + 20);
}

/** Records three seconds of a take into the folder and is killed (SIGKILL, as by a power cut or an
    out-of-memory kill) without stopping the take; it waits up to ten seconds first for the file's
    header to count at least the first two seconds (it is brought up to date about once a second). */
const tonefold::test::ChildRoutine killedMidTake ("killedMidWavTake", [] (const juce::String& folder)
{
    AudioRing ring;
    AudioRecorder recorder (&ring, juce::File (folder));

    // The return codes 2, 4 and 3 tell a refused start, an unexpected number of files and a
    // survived kill apart. The parent expects death by signal, so each of them fails its test.
    if (! recorder.startTake (rate, { 0 }, 1))
        return 2;

    TrackBlock block (1, 480);

    // 300 blocks of 480 samples are 144,000 samples, three seconds at 48 kHz. That is more than a
    // take writer buffers, so the short sleep gives the writer time to drain between pushes.
    for (int i = 0; i < 300; ++i)
    {
        recorder.pushTracks (block.audio.getArrayOfReadPointers(), 2, 480);
        juce::Thread::sleep (2);
    }

    const auto files = juce::File (folder).findChildFiles (juce::File::findFiles, false, "*.wav");

    if (files.size() != 1)
        return 4;

    // The take is still open, so the length read here is what the header on disk claims at that
    // moment. Running out of time is not reported here; the parent notices it because the file is
    // then shorter than two seconds.
    for (int waited = 0; waited < 10000 && readWav (files[0]).length < 2 * 48000; waited += 50)
        juce::Thread::sleep (50);

    // SIGKILL cannot be caught, so no destructor runs and nothing can complete the file on the way
    // out.
    std::raise (SIGKILL);
    return 3;
});

class AudioRecorderTest : public ::testing::Test
{
protected:
    // The order of these members matters: the recorder is built from the ring's address and the
    // folder, and being declared last it is destroyed first, while both still exist.
    tonefold::test::TempFolder temp;
    AudioRing ring;
    AudioRecorder recorder { &ring, temp.get() };
};
} // namespace

TEST_F (AudioRecorderTest, SingleTrackTakeWritesOneFileWithoutSuffixThatReadsBack)
{
    ASSERT_TRUE (recorder.startTake (rate, { 0 }, 1));
    EXPECT_TRUE (recorder.isTakeRunning());

    TrackBlock block (1, 480);

    // 100 blocks of 480 samples make exactly one second. The 48,000 samples fit in the writer's
    // buffer as a whole, so even a slow disk cannot cause a gap although the loop does not pause.
    for (int i = 0; i < 100; ++i)
        recorder.pushTracks (block.audio.getArrayOfReadPointers(), 2, 480);

    recorder.stopTake();
    EXPECT_FALSE (recorder.isTakeRunning());

    auto files = recorder.lastSavedFiles();
    ASSERT_EQ (files.size(), 1);
    EXPECT_TRUE (files[0].getFileName().startsWith ("Tonefold Recording "));
    EXPECT_FALSE (files[0].getFileName().contains ("_T"));
    EXPECT_EQ (files[0].getFileExtension(), ".wav");
    EXPECT_EQ (files[0].getParentDirectory(), temp.get());

    auto wav = readWav (files[0]);
    ASSERT_TRUE (wav.readable);
    EXPECT_EQ (wav.channels, 2);
    EXPECT_EQ (wav.bits, 32);
    EXPECT_TRUE (wav.isFloat);
    EXPECT_EQ (wav.length, 48000);
    EXPECT_DOUBLE_EQ (wav.sampleRate, rate);
    EXPECT_FLOAT_EQ (wav.audio.getSample (0, 12345), 0.1f);
    EXPECT_FLOAT_EQ (wav.audio.getSample (1, 12345), -0.1f);
    EXPECT_FALSE (recorder.lastTakeReport().hasGaps());
}

TEST_F (AudioRecorderTest, MultiTrackTakesNameEveryStemWithOneTimestampAndTheTrackNumber)
{
    // Track ids count from zero and file suffixes from one, so id 3 becomes "_T4".
    struct Case { juce::Array<int> ids; int count; juce::StringArray suffixes; };
    const Case cases[] = {
        { { 0, 1, 2, 3 }, 4, { "_T1", "_T2", "_T3", "_T4" } },
        { { 1, 3 }, 2, { "_T2", "_T4" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.suffixes.joinIntoString (","));
        ASSERT_TRUE (recorder.startTake (rate, c.ids, c.count));

        TrackBlock block (c.count, 256);
        recorder.pushTracks (block.audio.getArrayOfReadPointers(), 2 * c.count, 256);
        recorder.stopTake();

        auto files = recorder.lastSavedFiles();
        ASSERT_EQ (files.size(), c.suffixes.size());

        for (int i = 0; i < files.size(); ++i)
        {
            // Both cases record into the same folder and share "_T2" and "_T4". If they fall in
            // the same second a number may be added to the name, so the suffix is looked for
            // anywhere in it.
            EXPECT_TRUE (files[i].getFileNameWithoutExtension().contains (c.suffixes[i])) << files[i].getFileName();
            EXPECT_EQ (timestampOf (files[i]), timestampOf (files[0]));

            auto wav = readWav (files[i]);
            ASSERT_TRUE (wav.readable);
            EXPECT_EQ (wav.length, 256);
            // Audio is matched by position in the pushed block, not by track id. In the second
            // case id 3 is the second entry, so its file holds 0.2 rather than 0.4.
            EXPECT_FLOAT_EQ (wav.audio.getSample (0, 100), 0.1f * (float) (i + 1));
        }
    }
}

TEST_F (AudioRecorderTest, TrackCountIsClampedToOneToFour)
{
    // Pairs of the count asked for and the files expected. Four ids are passed each time, so the
    // number of files depends on the count alone.
    const std::pair<int, int> cases[] = { { 0, 1 }, { -3, 1 }, { 7, 4 } };

    for (auto [asked, made] : cases)
    {
        SCOPED_TRACE (asked);
        ASSERT_TRUE (recorder.startTake (rate, { 0, 1, 2, 3 }, asked));
        recorder.stopTake();
        EXPECT_EQ (recorder.lastSavedFiles().size(), made);
    }
}

TEST_F (AudioRecorderTest, ASecondTakeInTheSameSecondGetsANumberedName)
{
    // Retried so that a second boundary between the two takes cannot make the check vacuous. Each
    // attempt records into a folder of its own: a retry can fall in the second of the attempt
    // before, whose files would rightly push its names on to "_2" and "_3".
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        // The test does not create this folder itself, so a successful start also shows that a
        // missing output folder is made on demand.
        recorder.setOutputFolder (temp.get().getChildFile ("attempt " + juce::String (attempt)));
        ASSERT_TRUE (recorder.startTake (rate, { 0 }, 1));
        recorder.stopTake();
        auto first = recorder.lastSavedFiles()[0];

        ASSERT_TRUE (recorder.startTake (rate, { 0 }, 1));
        recorder.stopTake();
        auto second = recorder.lastSavedFiles()[0];

        if (timestampOf (first) == timestampOf (second))
        {
            EXPECT_EQ (second.getFileNameWithoutExtension(), first.getFileNameWithoutExtension() + "_2");
            // The first file must survive: a name clash leads to a new name, not to overwriting.
            EXPECT_TRUE (first.existsAsFile());
            return;
        }
    }

    FAIL() << "the clock kept ticking between the takes";
}

TEST_F (AudioRecorderTest, StartingATakeWhileOneRunsEndsTheFirst)
{
    ASSERT_TRUE (recorder.startTake (rate, { 0 }, 1));
    ASSERT_TRUE (recorder.startTake (rate, { 0, 1 }, 2));
    // The list describes the last finished take, so while the two-track take runs it still holds
    // the single file of the first.
    auto firstTake = recorder.lastSavedFiles();
    ASSERT_EQ (firstTake.size(), 1);
    EXPECT_TRUE (firstTake[0].existsAsFile());
    EXPECT_TRUE (recorder.isTakeRunning());

    recorder.stopTake();
    EXPECT_EQ (recorder.lastSavedFiles().size(), 2);
}

TEST_F (AudioRecorderTest, AZeroSampleRateIsRefusedAfterStoppingTheRunningTake)
{
    ASSERT_TRUE (recorder.startTake (rate, { 0 }, 1));
    // A false result does not mean that nothing changed: the running take has ended by then and
    // its file counts as saved.
    EXPECT_FALSE (recorder.startTake (0.0, { 0 }, 1));
    EXPECT_FALSE (recorder.isTakeRunning());
    EXPECT_EQ (recorder.lastSavedFiles().size(), 1);
}

TEST_F (AudioRecorderTest, StopWithoutATakeKeepsTheLastFiles)
{
    ASSERT_TRUE (recorder.startTake (rate, { 0 }, 1));
    recorder.stopTake();
    auto before = recorder.lastSavedFiles();

    // A second stop is harmless and does not clear the list, so callers need not ask first whether
    // a take is running.
    recorder.stopTake();
    EXPECT_EQ (recorder.lastSavedFiles(), before);
}

TEST_F (AudioRecorderTest, AFileThatCannotBeCreatedRemovesEveryFileOfThatTake)
{
    int made = 0;
    recorder.writerFactory = [&made] (const juce::File& file, double sampleRate, int bits) -> std::unique_ptr<juce::AudioFormatWriter>
    {
        // Failing on the third of four files means two already exist and have to be cleaned up.
        // The later check that made is still 3 shows that startTake gives up at the first failure
        // without asking for the fourth.
        if (++made == 3)
            return {};

        return AudioRecorder::createWavWriter (file, sampleRate, bits);
    };

    EXPECT_FALSE (recorder.startTake (rate, { 0, 1, 2, 3 }, 4));
    EXPECT_FALSE (recorder.isTakeRunning());
    EXPECT_EQ (made, 3);
    EXPECT_TRUE (temp.get().findChildFiles (juce::File::findFiles, false).isEmpty());
    EXPECT_TRUE (recorder.lastSavedFiles().isEmpty());
}

TEST_F (AudioRecorderTest, BitDepthChoosesIntegerOrFloatSamples)
{
    struct Case { int depth; bool isFloat; };
    const Case cases[] = { { 16, false }, { 24, false }, { 32, true } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.depth);
        // The depth is changed between takes and applies to the next one started.
        recorder.setBitDepth (c.depth);
        ASSERT_TRUE (recorder.startTake (rate, { 0 }, 1));
        TrackBlock block (1, 1000);
        recorder.pushTracks (block.audio.getArrayOfReadPointers(), 2, 1000);
        recorder.stopTake();

        auto wav = readWav (recorder.lastSavedFiles()[0]);
        ASSERT_TRUE (wav.readable);
        EXPECT_EQ (wav.bits, c.depth);
        EXPECT_EQ (wav.isFloat, c.isFloat);
        EXPECT_EQ (wav.length, 1000);
        // 0.1 has no exact 16-bit value: 0.1 × 32768 is 3276.8, so the stored sample is off by up
        // to about 0.00003. The tolerance allows for that, while float takes are compared more
        // tightly elsewhere.
        EXPECT_NEAR (wav.audio.getSample (0, 500), 0.1f, 1.0e-3f);
    }
}

TEST_F (AudioRecorderTest, ABlockLargerThanTheWriterBufferIsCountedAsAGap)
{
    // Created before the take so that it is in place when the gap message is logged.
    tonefold::test::LogCapture log;
    ASSERT_TRUE (recorder.startTake (rate, { 0, 1 }, 2));

    TrackBlock small (2, 512);
    TrackBlock huge (2, 70000);  // more than the 65,536 samples a take writer buffers
    recorder.pushTracks (small.audio.getArrayOfReadPointers(), 4, 512);
    // A block that does not fit is dropped whole, not split, so each file keeps just the 512
    // samples of the small block. One call with four channels counts as two dropped blocks because
    // each track has its own writer.
    recorder.pushTracks (huge.audio.getArrayOfReadPointers(), 4, 70000);
    recorder.stopTake();

    auto report = recorder.lastTakeReport();
    EXPECT_EQ (report.droppedBlocks, 2);  // one per track
    EXPECT_EQ (report.failedWrites, 0);
    EXPECT_TRUE (report.hasGaps());
    EXPECT_EQ (AudioRecorder::describeGaps (report), "Saved, but the take has gaps: 2 blocks of audio could not be written.");
    EXPECT_EQ (readWav (report.files[0]).length, 512);
    EXPECT_TRUE (log.contains ("Audio take: 2 blocks dropped (writer buffer full), 0 disk writes failed -- the take has gaps."));

    // A take with no audio is enough to show that the counts start again from zero.
    ASSERT_TRUE (recorder.startTake (rate, { 0 }, 1));
    recorder.stopTake();
    EXPECT_FALSE (recorder.lastTakeReport().hasGaps()) << "counts belong to one take";
    EXPECT_TRUE (AudioRecorder::describeGaps (recorder.lastTakeReport()).isEmpty());
}

namespace
{
/** A disk with room for the small header writes but none for a block of audio. */
class FullDiskStream final : public juce::OutputStream
{
public:
    bool write (const void*, size_t bytes) override
    {
        // The limit separates header writes from audio: 512 stereo samples at 32 bits are 512 × 2
        // × 4 = 4096 bytes and are refused. Accepted bytes are only counted, not stored.
        if (bytes > 1000)
            return false;

        position += (juce::int64) bytes;
        return true;
    }

    void flush() override {}
    juce::int64 getPosition() override { return position; }
    // Seeking has to succeed because the WAV writer goes back to the start to rewrite its header.
    bool setPosition (juce::int64 newPosition) override { position = newPosition; return true; }

private:
    juce::int64 position = 0;
};
} // namespace

TEST_F (AudioRecorderTest, FailedDiskWritesAreCountedPerTake)
{
    recorder.writerFactory = [] (const juce::File&, double sampleRate, int bits) -> std::unique_ptr<juce::AudioFormatWriter>
    {
        juce::WavAudioFormat wav;
        // The writer owns the stream from here on. The file argument is ignored, so this take puts
        // nothing in the folder.
        return std::unique_ptr<juce::AudioFormatWriter> (wav.createWriterFor (new FullDiskStream(), sampleRate, 2, bits, {}, 0));
    };

    ASSERT_TRUE (recorder.startTake (rate, { 0 }, 1));
    TrackBlock block (1, 512);
    recorder.pushTracks (block.audio.getArrayOfReadPointers(), 2, 512);
    recorder.stopTake();

    auto report = recorder.lastTakeReport();
    // At least one failure is asked for rather than an exact number, since the test leaves open
    // how many write attempts a block leads to.
    EXPECT_GE (report.failedWrites, 1);
    EXPECT_TRUE (report.hasGaps());
}

TEST_F (AudioRecorderTest, AClipBeforeAnythingWasWrittenSavesNothing)
{
    // The ring has storage but no audio, so the clip must come back empty without leaving an empty
    // file behind.
    ring.swapIn (AudioRing::allocate (rate, 60.0, 2), rate);
    EXPECT_TRUE (recorder.grabClip (15.0, { 0 }, 1).isEmpty());
    EXPECT_TRUE (temp.get().findChildFiles (juce::File::findFiles, false).isEmpty());
}

TEST_F (AudioRecorderTest, AClipIsAsLongAsTheRingHoldsAndCarriesTheLatestAudio)
{
    ring.swapIn (AudioRing::allocate (rate, 60.0, 4), rate);

    // Four seconds of two tracks: track 0 at 0.1/-0.1, track 1 at 0.2/-0.2.
    TrackBlock block (2, 4800);

    // 40 × 4800 = 192,000 samples, four seconds. The clip asks for 15 seconds and gets what there
    // is.
    for (int i = 0; i < 40; ++i)
        ring.write (block.audio.getArrayOfReadPointers(), 4, 4800);

    // Ids decide the names and positions decide the audio: id 2 gives "_T3", but its file holds
    // the second channel pair, at 0.2 and -0.2.
    auto files = recorder.grabClip (15.0, { 0, 2 }, 2);
    ASSERT_EQ (files.size(), 2);
    EXPECT_TRUE (files[0].getFileNameWithoutExtension().startsWith ("Tonefold Clip "));
    EXPECT_TRUE (files[0].getFileNameWithoutExtension().endsWith ("_T1"));
    EXPECT_TRUE (files[1].getFileNameWithoutExtension().endsWith ("_T3"));
    EXPECT_EQ (recorder.lastSavedFiles(), files);

    auto first = readWav (files[0]);
    auto second = readWav (files[1]);
    EXPECT_EQ (first.length, 4 * 48000);
    EXPECT_FLOAT_EQ (first.audio.getSample (0, 1000), 0.1f);
    EXPECT_FLOAT_EQ (second.audio.getSample (1, 1000), -0.2f);

    // A shorter clip takes the newest seconds.
    auto shortClip = recorder.grabClip (1.5, { 0 }, 1);
    ASSERT_EQ (shortClip.size(), 1);
    // 1.5 s × 48,000 = 72,000 samples, less than the four seconds available, so here the request
    // sets the length.
    EXPECT_EQ (readWav (shortClip[0]).length, 72000);
}

TEST_F (AudioRecorderTest, ClipTracksTheRingLacksAreSilent)
{
    ring.swapIn (AudioRing::allocate (rate, 60.0, 2), rate);
    TrackBlock block (1, 4800);
    ring.write (block.audio.getArrayOfReadPointers(), 2, 4800);

    // The ring has one stereo pair, so the second track has no source. It still gets a file as
    // long as the first, here 4800 samples although a whole second was asked for, which keeps the
    // stems aligned.
    auto files = recorder.grabClip (1.0, { 0, 1 }, 2);
    ASSERT_EQ (files.size(), 2);
    auto missing = readWav (files[1]);
    EXPECT_EQ (missing.length, 4800);
    EXPECT_EQ (missing.audio.getMagnitude (0, (int) missing.length), 0.0f);
}

TEST_F (AudioRecorderTest, AnEmptyFolderIsIgnored)
{
    // An empty path leaves the current folder in place, so a blank setting cannot leave the
    // recorder without somewhere to save.
    recorder.setOutputFolder ({});
    EXPECT_EQ (recorder.getOutputFolder(), temp.get());
    EXPECT_EQ (AudioRecorder::defaultFolder().getFileName(), "Tonefold Recordings");
}

TEST_F (AudioRecorderTest, TakesStartAndStopWhileAudioThreadsPush)
{
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([this, &running, &blocks]
    {
        TrackBlock block (4, 256);

        while (running.load())
        {
            // The take can end between this check and the push, so pushTracks has to cope with no
            // take running. It also gets eight channels each time, although the takes use from one
            // to four tracks.
            if (recorder.isTakeRunning())
                recorder.pushTracks (block.audio.getArrayOfReadPointers(), 8, 256);

            // Counts passes of the loop, including those made while no take was running.
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    for (int take = 0; take < 10; ++take)
    {
        ASSERT_TRUE (recorder.startTake (rate, { 0, 1, 2, 3 }, 1 + take % 4));
        juce::Thread::sleep (5);
        recorder.stopTake();
    }

    // Has to be cleared before the join, as the thread leaves its loop on this flag alone.
    running = false;
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (recorder.lastSavedFiles().size(), 2);   // the tenth take had two tracks

    for (auto& file : recorder.lastSavedFiles())
        EXPECT_EQ (readWav (file).length % 256, 0) << "only whole blocks reach a file";
}

TEST (AudioRecorderKillTest, ATakeCutShortByAKillIsAFileEveryReaderPlaysUpToTheLastSecond)
{
    tonefold::test::TempFolder folder;
    juce::String output;
    // The routine is found by the name it was registered under, so both strings must match. 128
    // plus the signal number, 137 for SIGKILL, stands for a death by signal; a normal return code
    // fails and prints the child's output.
    EXPECT_EQ (tonefold::test::runChildRoutine ("killedMidWavTake", folder.get().getFullPathName(), 60000, &output), 128 + SIGKILL)
        << output;

    const auto files = folder.get().findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_EQ (files.size(), 1);

    const auto wav = readWav (files[0]);
    ASSERT_TRUE (wav.readable);
    EXPECT_GE (wav.length, 2 * 48000) << "the header counts what reached the disk, up to about a second ago";
    // The child pushed 144,000 samples in all, so a larger count would mean a header promising
    // audio that does not exist.
    EXPECT_LE (wav.length, 3 * 48000);
    // The length check above does not end the test when it fails, and an empty file would make the
    // index below -1.
    ASSERT_GT (wav.length, 0);
    // The very last sample counted must hold the pushed level, which shows that the header does
    // not run ahead of the audio data.
    EXPECT_FLOAT_EQ (wav.audio.getSample (0, (int) wav.length - 1), 0.1f);
    EXPECT_FLOAT_EQ (wav.audio.getSample (1, (int) wav.length - 1), -0.1f);
}
