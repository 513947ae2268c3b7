#include "editor/EditorHarness.h"
#include "platform/X11ErrorGuard.h"

#include "tests/instruments/HostTestSupport.h"

#include "support/MessagePump.h"
#include "support/X11Probe.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

// The hosted plug-in makes a helper window inside the window the framework embeds it in and
// destroys it at once: the framework then works on a window that is gone, and the X server
// answers with errors. They must not reach the host's handler.
TEST (EditorHostedPluginWindowTest, AnEmbeddedWindowThatIsGoneRaisesNoXErrorInTheHost)
{
    const ScopedHostXErrorHandler hostHandler (ScopedHostXErrorHandler::Counted::frameworkConnection);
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

    EXPECT_TRUE (runMessagesUntil ([&] { return X11ErrorGuard::droppedErrorCount() > droppedBefore || hostHandler.errors() > 0; }))
        << "the embedding never met the window that is gone";

    editor.hostedPluginWindow.reset();
    external.unloadPlugin();

    EXPECT_EQ (hostHandler.errors(), 0);
    EXPECT_GT (X11ErrorGuard::droppedErrorCount(), droppedBefore);
}
