// The framework's X11 declarations are wanted here, for a host's X error handler.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/EditorHarness.h"
#include "platform/X11ErrorGuard.h"

#include "tests/instruments/HostTestSupport.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace tonefold::test;

namespace
{
/** The X error handler of a host that ends on any X error, installed before the plug-in exists. */
std::atomic<int> hostXErrors { 0 };

int countHostXError (::Display*, XErrorEvent*)
{
    ++hostXErrors;
    return 0;
}

class ScopedHostXErrorHandler
{
public:
    ScopedHostXErrorHandler() : previous (XSetErrorHandler (countHostXError)) { hostXErrors = 0; }
    ~ScopedHostXErrorHandler() { XSetErrorHandler (previous); }

private:
    XErrorHandler previous;
};
} // namespace

// The hosted plug-in makes a helper window inside the window the framework embeds it in and
// destroys it at once: the framework then works on a window that is gone, and the X server
// answers with errors. They must not reach the host's handler.
TEST (EditorHostedPluginWindowTest, AnEmbeddedWindowThatIsGoneRaisesNoXErrorInTheHost)
{
    const ScopedHostXErrorHandler hostHandler;
    TempFolder plugins;
    const auto bundle = copyTestPlugin ("ToneTestView", plugins.get());

    EditorHarness harness;
    harness.skipFactoryLayouts();
    auto& editor = harness.openEditor();

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    ASSERT_EQ (types.size(), 1);

    auto& external = harness.processor->externalInstrument;
    external.getKnownPlugins().addType (*types[0]);

    bool loaded = false;
    const auto editorsCallback = external.onPluginLoaded;
    external.onPluginLoaded = [&]
    {
        editorsCallback();
        loaded = true;
    };

    external.selectPlugin (*types[0]);
    ASSERT_TRUE (runMessagesUntil ([&] { return loaded; }));

    const auto droppedBefore = X11ErrorGuard::droppedErrorCount();
    editor.openHostedPluginWindow();
    ASSERT_NE (editor.hostedPluginWindow, nullptr);

    EXPECT_TRUE (runMessagesUntil ([&] { return X11ErrorGuard::droppedErrorCount() > droppedBefore || hostXErrors > 0; }))
        << "the embedding never met the window that is gone";

    editor.hostedPluginWindow.reset();
    external.unloadPlugin();

    EXPECT_EQ (hostXErrors.load(), 0);
    EXPECT_GT (X11ErrorGuard::droppedErrorCount(), droppedBefore);
}
