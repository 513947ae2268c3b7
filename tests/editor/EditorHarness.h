#pragma once

#include "canvas/AppSettingsGlobals.h"
#include "canvas/WidgetCanvas.h"
#include "editor/TonefoldEditor.h"
#include "processor/TonefoldProcessor.h"

#include "support/FakeCapture.h"
#include "support/ScopedLayoutFolder.h"
#include "support/TempFolder.h"

#include <functional>
#include <memory>
#include <vector>

namespace tonefold::test
{
/** A processor of the chosen wrapper in a fresh application-data folder, and the editor built on
    it on demand. The canvas's layout folder is put back as it was when the harness goes. */
class EditorHarness
{
public:
    using Wrapper = juce::AudioProcessor::WrapperType;

    /** prepareDataFolder, when given, fills the application-data folder before the processor
        reads it. */
    explicit EditorHarness (Wrapper wrapper = juce::AudioProcessor::wrapperType_VST3,
                            const std::function<void (const juce::File&)>& prepareDataFolder = {})
    {
        if (prepareDataFolder != nullptr)
            prepareDataFolder (folder.get());

        // The wrapper type is taken from a process-wide value when the processor is built.
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        processor = std::make_unique<TonefoldProcessor> (folder.get());
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    ~EditorHarness()
    {
        editor.reset();
        processor.reset();
    }

    TonefoldEditor& openEditor (EditorClocks clocks = EditorClocks::system())
    {
        editor = std::make_unique<TonefoldEditor> (*processor, std::move (clocks));
        return *editor;
    }

    void closeEditor()   { editor.reset(); }

    /** Keeps the factory layouts from being seeded, so the folder holds no preset at all. */
    void skipFactoryLayouts() const
    {
        folder.get().getChildFile (".factory-seeded-v2").replaceWithText ("1");
    }

    /** Switches the open editor to a theme (0 dark, 1 light) as the options do. */
    void applyTheme (int theme)
    {
        processor->themeMode = theme;
        applyAppSettingsToGlobals (*processor, editor->noteFont);
        editor->refreshLookAndFeel();
    }

    /** Gives the processor fake capture back-ends, plenty of disk space and a videos folder of
        its own; call before the editor is opened. */
    void useFakeCapture (FakeCaptureBackends& fakes)
    {
        fakes.install (processor->captureBackends);
        processor->freeDiskSpace = [] (const juce::File&) { return (juce::int64) 100'000'000'000; };
        processor->videoSaveDir = file ("videos").getFullPathName();
    }

    /** Sets the processor up for the recording tests; call before the editor is opened. Audio
        and MIDI takes go into recordings(), window video into "videos" through fake recorders
        (`video` is set to the newest), free space is read from `freeBytes`, and takes are not
        copied to the system clipboard. */
    void recordIntoFolder (FakeVideoRecorder*& video, const juce::int64& freeBytes)
    {
        processor->captureBackends.createVideoRecorder = [&video]
        {
            auto fake = std::make_unique<FakeVideoRecorder>();
            video = fake.get();
            return std::unique_ptr<VideoRecorder> (std::move (fake));
        };
        processor->freeDiskSpace = [&freeBytes] (const juce::File&) { return freeBytes; };
        processor->videoSaveDir = file ("videos").getFullPathName();
        processor->recorder.setOutputFolder (recordings());
        processor->copyRecordingToClipboard = false;
    }

    /** Makes every write of the next audio takes fail once their files exist, as a full disk would. */
    void failAudioWrites()
    {
        struct RefusingWriter final : public juce::AudioFormatWriter
        {
            explicit RefusingWriter (double rate) : juce::AudioFormatWriter (nullptr, "refusing", rate, 2, 16) {}
            bool write (const int**, int) override { return false; }
        };

        processor->recorder.writerFactory = [] (const juce::File& target, double rate, int)
        {
            target.getParentDirectory().createDirectory();
            target.replaceWithText ("header");
            return std::unique_ptr<juce::AudioFormatWriter> (std::make_unique<RefusingWriter> (rate));
        };
    }

    /** Hands the audio recorder one stereo block of 512 samples. */
    void pushStereoBlock()
    {
        std::vector<float> left (512, 0.25f), right (512, -0.25f);
        const float* channels[] = { left.data(), right.data() };
        processor->recorder.pushTracks (channels, 2, 512);
    }

    /** Two blocks of 256 samples through the processor (prepared for them): the first presses
        the notes, the second lets them sound on. */
    void pressNotes (std::initializer_list<int> notes)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (auto note : notes)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        processor->processBlock (buffer, midi);
        midi.clear();
        processor->processBlock (buffer, midi);
    }

    juce::File recordings() const                      { return file ("recordings"); }
    juce::File file (const juce::String& name) const   { return folder.get().getChildFile (name); }

    /** A file with some content in the folder. */
    juce::File existingFile (const juce::String& name) const
    {
        auto result = file (name);
        result.replaceWithText ("take");
        return result;
    }

    TempFolder folder;
    ScopedLayoutFolder layoutFolder { folder.get() };
    std::unique_ptr<TonefoldProcessor> processor;
    std::unique_ptr<TonefoldEditor> editor;
};

/** An editor on a layout folder without presets, in a theme (0 dark, 1 light). */
struct ThemedEditor
{
    explicit ThemedEditor (int theme, EditorHarness::Wrapper wrapper = juce::AudioProcessor::wrapperType_VST3)
        : harness (wrapper)
    {
        harness.skipFactoryLayouts();
        harness.openEditor();
        harness.applyTheme (theme);
    }

    TonefoldEditor& editor()   { return *harness.editor; }

    EditorHarness harness;
};

/** What a processor reads back from this one's saved state (in a folder of its own). */
struct Reloaded
{
    explicit Reloaded (TonefoldProcessor& source)
    {
        juce::MemoryBlock block;
        source.getStateInformation (block);
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    TempFolder folder;
    TonefoldProcessor processor { folder.get() };
};

/** The theme's word in picture names. */
inline juce::String themeName (int theme)   { return theme == 0 ? "dark" : "light"; }

/** A millisecond counter that moves only when the test says. */
struct ManualMillisecondCounter
{
    juce::uint32 now = 1000;

    EditorClocks clocks()
    {
        auto c = EditorClocks::system();
        c.millisecondCounter = [this] { return now; };
        return c;
    }
};
} // namespace tonefold::test
