#include "tests/plugin/BuiltPlugin.h"

#include "support/MessagePump.h"
#include "support/TestDocumentWindow.h"
#include "support/X11Probe.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

using namespace tonefold::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** An instance of the built plug-in, prepared, with its editor in a window of the host's. */
struct HostedInstance
{
    HostedInstance (juce::VST3PluginFormat& format, const juce::PluginDescription& description, juce::Point<int> topLeft)
        : window (false, topLeft)
    {
        juce::String error;
        instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

        if (instance == nullptr)
            return;

        instance->enableAllBuses();
        instance->prepareToPlay (sampleRate, blockSize);
        editor.reset (instance->createEditorIfNeeded());

        if (editor != nullptr)
            window.show (*editor);
    }

    ~HostedInstance()
    {
        closeEditor();

        if (instance != nullptr)
            instance->releaseResources();
    }

    void closeEditor()
    {
        window.clearContentComponent();
        editor.reset();
    }

    /** Blocks of audio with these notes pressed in the first one. */
    void play (std::initializer_list<int> notes, int blocks = 8)
    {
        const auto channels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, blockSize);

        for (int block = 0; block < blocks; ++block)
        {
            buffer.clear();
            juce::MidiBuffer midi;

            if (block == 0)
                for (const auto note : notes)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

            instance->processBlock (buffer, midi);
        }
    }

    TestDocumentWindow window;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

juce::PluginDescription describeBuiltPlugin (juce::VST3PluginFormat& format)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, builtPlugin().getFullPathName());
    return types.isEmpty() ? juce::PluginDescription() : *types[0];
}

} // namespace

// A run loop that the host shares between editors (the framework's host has one for all) must
// keep serving the editors that stay when one goes. Reads pixels off the screen, so it runs on a
// display of its own, where no other test's window can cover the one it reads.
TEST (Vst3HostedEditorsTest, RemovingOneEditorKeepsTheOtherTickingAndPaintingOnItsOwnDisplay)
{
    ASSERT_TRUE (builtPlugin().isDirectory()) << "the VST3 plug-in was not built";
    ScopedPluginHome home;
    juce::VST3PluginFormat format;
    const auto description = describeBuiltPlugin (format);
    ASSERT_EQ (description.name, "Tonefold");

    auto first = std::make_unique<HostedInstance> (format, description, juce::Point<int> { 0, 0 });
    HostedInstance second (format, description, { 700, 300 });
    ASSERT_NE (first->editor, nullptr);
    ASSERT_NE (second.editor, nullptr);

    ASSERT_TRUE (runMessagesUntil ([&] { return screenDigestOf (second.window) != 0; }, 60000))
        << "the second editor never painted";

    first.reset();

    // Whatever the editor was still drawing settles; then it must still follow what it is played.
    juce::uint64 before = 0;
    runMessagesUntil ([&]
    {
        const auto now = screenDigestOf (second.window);
        const auto settled = now == before;
        before = now;
        return settled && now != 0;
    }, 2000);

    second.play ({ 60, 64, 67 });
    EXPECT_TRUE (runMessagesUntil ([&] { return screenDigestOf (second.window) != before; }, 60000))
        << "the editor that stayed no longer ticks and paints";
}

// A host may destroy its own window, with the plug-in's window inside it, before it lets the
// plug-in remove its editor; the plug-in's X requests on its gone window must not reach the
// host's X error handler.
TEST (Vst3HostedEditorsTest, AnEditorWhoseWindowTheHostDestroyedFirstRaisesNoXErrorInTheHost)
{
    ASSERT_TRUE (builtPlugin().isDirectory()) << "the VST3 plug-in was not built";
    ScopedPluginHome home;
    const ScopedHostXErrorHandler hostHandler (ScopedHostXErrorHandler::Counted::otherConnections);
    juce::VST3PluginFormat format;
    const auto description = describeBuiltPlugin (format);

    HostedInstance hosted (format, description, { 100, 100 });
    ASSERT_NE (hosted.editor, nullptr);

    // The plug-in's window is inside the host's embedding window, a child of the editor's window.
    ASSERT_TRUE (runMessagesUntil ([&] { return destroyEmbeddingWindow (hosted.window); }, 60000))
        << "the plug-in's window never appeared in the host's";

    hosted.closeEditor();
    hosted.instance.reset();

    EXPECT_EQ (hostHandler.errors(), 0);
}
