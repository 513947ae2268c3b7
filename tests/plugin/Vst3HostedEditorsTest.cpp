// The framework's X11 declarations (its display connection) are wanted here, to tell the host's
// own X errors from the plug-in's.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "tests/plugin/BuiltPlugin.h"

#include "support/MessagePump.h"
#include "support/TestDocumentWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include <X11/Xutil.h>

using namespace tonefold::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** What a window shows, read back from the X server on a connection of the test's own. */
class WindowPictures
{
public:
    WindowPictures() : display (XOpenDisplay (nullptr)) {}
    ~WindowPictures()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** A digest of the window's pixels; 0 when it could not be read or shows one colour only. */
    juce::uint64 digest (juce::Component& window)
    {
        auto* peer = window.getPeer();

        if (display == nullptr || peer == nullptr)
            return 0;

        const auto handle = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, handle, &attributes) == 0)
            return 0;

        auto* image = XGetImage (display, handle, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                                 AllPlanes, ZPixmap);

        if (image == nullptr)
            return 0;

        juce::uint64 hash = 1469598103934665603ull;
        const auto first = XGetPixel (image, 0, 0);
        bool oneColour = true;

        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                oneColour = oneColour && pixel == first;
                hash = (hash ^ (juce::uint64) pixel) * 1099511628211ull;
            }

        XDestroyImage (image);
        return oneColour ? 0 : hash;
    }

private:
    ::Display* display = nullptr;
};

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

//==============================================================================
/** A host's X error handler, as a host that ends on any X error but its own has it. */
std::atomic<int> foreignXErrors { 0 };

int failOnForeignXError (::Display* display, XErrorEvent*)
{
    if (display != juce::XWindowSystem::getInstance()->getDisplay())
        ++foreignXErrors;

    return 0;
}

class ScopedHostXErrorHandler
{
public:
    ScopedHostXErrorHandler() : previous (XSetErrorHandler (failOnForeignXError)) { foreignXErrors = 0; }
    ~ScopedHostXErrorHandler() { XSetErrorHandler (previous); }

private:
    XErrorHandler previous;
};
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

    WindowPictures pictures;
    auto first = std::make_unique<HostedInstance> (format, description, juce::Point<int> { 0, 0 });
    HostedInstance second (format, description, { 700, 300 });
    ASSERT_NE (first->editor, nullptr);
    ASSERT_NE (second.editor, nullptr);

    ASSERT_TRUE (runMessagesUntil ([&] { return pictures.digest (second.window) != 0; }, 60000))
        << "the second editor never painted";

    first.reset();

    // Whatever the editor was still drawing settles; then it must still follow what it is played.
    juce::uint64 before = 0;
    runMessagesUntil ([&]
    {
        const auto now = pictures.digest (second.window);
        const auto settled = now == before;
        before = now;
        return settled && now != 0;
    }, 2000);

    second.play ({ 60, 64, 67 });
    EXPECT_TRUE (runMessagesUntil ([&] { return pictures.digest (second.window) != before; }, 60000))
        << "the editor that stayed no longer ticks and paints";
}

// A host may destroy its own window, with the plug-in's window inside it, before it lets the
// plug-in remove its editor; the plug-in's X requests on its gone window must not reach the
// host's X error handler.
TEST (Vst3HostedEditorsTest, AnEditorWhoseWindowTheHostDestroyedFirstRaisesNoXErrorInTheHost)
{
    ASSERT_TRUE (builtPlugin().isDirectory()) << "the VST3 plug-in was not built";
    ScopedPluginHome home;
    const ScopedHostXErrorHandler hostHandler;
    juce::VST3PluginFormat format;
    const auto description = describeBuiltPlugin (format);

    HostedInstance hosted (format, description, { 100, 100 });
    ASSERT_NE (hosted.editor, nullptr);

    // The plug-in's window is inside the host's embedding window, a child of the editor's window.
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto editorWindow = (::Window) (juce::pointer_sized_uint) hosted.window.getPeer()->getNativeHandle();
    ::Window embedding = 0;

    ASSERT_TRUE (runMessagesUntil ([&]
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        const juce::XWindowSystemUtilities::ScopedXLock lock;

        if (XQueryTree (display, editorWindow, &root, &parent, &children, &count) == 0)
            return false;

        for (unsigned int i = 0; i < count && embedding == 0; ++i)
        {
            ::Window innerRoot = 0, innerParent = 0, *inner = nullptr;
            unsigned int innerCount = 0;

            if (XQueryTree (display, children[i], &innerRoot, &innerParent, &inner, &innerCount) != 0 && innerCount > 0)
                embedding = children[i];

            if (inner != nullptr)
                XFree (inner);
        }

        if (children != nullptr)
            XFree (children);

        return embedding != 0;
    }, 60000)) << "the plug-in's window never appeared in the host's";

    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        XDestroyWindow (display, embedding);
        XSync (display, False);
    }

    hosted.closeEditor();
    hosted.instance.reset();

    EXPECT_EQ (foreignXErrors.load(), 0);
}
