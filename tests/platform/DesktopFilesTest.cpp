#include "platform/DesktopFiles.h"
#include "platform/DesktopOpener.h"

#include "support/FakeDesktopOpener.h"
#include "support/MessagePump.h"
#include "support/TempFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** The folder work happens in for its lifetime, so a command smuggled into a name would leave
    its file here. */
class ScopedWorkingFolder final
{
public:
    explicit ScopedWorkingFolder (const juce::File& folder) : previous (juce::File::getCurrentWorkingDirectory())
    {
        folder.setAsCurrentWorkingDirectory();
    }

    ~ScopedWorkingFolder() { previous.setAsCurrentWorkingDirectory(); }

private:
    juce::File previous;
};

juce::AlertWindow* shownAlert()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            return alert;

    return nullptr;
}

juce::StringArray oneArgument (const juce::File& file)
{
    return juce::StringArray (file.getFullPathName());
}
} // namespace

TEST (DesktopFilesTest, RevealAndOpenHandTheOpenerOnePathWhateverTheNameHolds)
{
    FakeDesktopOpener opener;
    TempFolder work;
    ScopedWorkingFolder inWork (work.get());

    const char* const names[] {
        "Songs $(touch x)",
        "Say \"hi\"",
        "Back`touch y`tick",
        "it's; touch z &",
        "-n",
    };

    for (const auto* name : names)
    {
        SCOPED_TRACE (name);
        const auto folder = work / name;
        ASSERT_TRUE (folder.createDirectory().wasOk());
        const auto take = folder.getChildFile ("take.wav");
        ASSERT_TRUE (take.replaceWithText ("RIFF"));

        // A file is shown in its folder, a folder as itself.
        ASSERT_TRUE (handFileToDesktop (DesktopFileAction::reveal, take).wasOk());
        EXPECT_EQ (opener.waitForArguments(), oneArgument (folder));

        ASSERT_TRUE (handFileToDesktop (DesktopFileAction::reveal, folder).wasOk());
        EXPECT_EQ (opener.waitForArguments(), oneArgument (folder));

        ASSERT_TRUE (handFileToDesktop (DesktopFileAction::open, take).wasOk());
        EXPECT_EQ (opener.waitForArguments(), oneArgument (take));
    }

    // No command hidden in a name ran, here or in the folders.
    for (const auto* made : { "x", "y", "z" })
    {
        EXPECT_FALSE ((work / made).exists()) << made;

        for (const auto* name : names)
            EXPECT_FALSE ((work / name).getChildFile (made).exists()) << name << "/" << made;
    }
}

TEST (DesktopFilesTest, OpeningAnExecutableFileHandsItToTheOpenerAndNeverRunsIt)
{
    FakeDesktopOpener opener;
    TempFolder work;

    // As any file on a stick formatted for another system is: every execute bit set.
    const auto marker = work / "it-ran";
    const auto file = work / "notes.txt";
    ASSERT_TRUE (file.replaceWithText ("#!/bin/sh\ntouch '" + marker.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (file.setExecutePermission (true));

    ASSERT_TRUE (handFileToDesktop (DesktopFileAction::open, file).wasOk());
    EXPECT_EQ (opener.waitForArguments(), oneArgument (file));

    // Had the file been started, it would have run beside the opener.
    EXPECT_FALSE (runMessagesUntil ([&] { return marker.exists(); }, 500));
}

TEST (DesktopFilesTest, WithoutAnOpenerTheUserIsToldWhatIsMissing)
{
    FakeDesktopOpener opener;
    TempFolder work;
    ScopedWorkingFolder inWork (work.get());

    // An opener only in the current folder, which a relative or empty PATH entry would name.
    ASSERT_TRUE ((work / "xdg-open").replaceWithText ("#!/bin/sh\ntouch '" + (work / "it-ran").getFullPathName() + "'\n",
                                                      false, false, "\n"));
    ASSERT_TRUE ((work / "xdg-open").setExecutePermission (true));
    opener.setPath ((work / "empty").getFullPathName() + "::.:bin");

    EXPECT_EQ (platform::findDesktopOpener(), juce::File());

    const auto folder = work / "Songs";
    folder.createDirectory();
    const auto result = handFileToDesktop (DesktopFileAction::reveal, folder);
    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("xdg-open")) << result.getErrorMessage();
    EXPECT_TRUE (result.getErrorMessage().contains ("xdg-utils")) << result.getErrorMessage();

    // Said in a message box.
    ASSERT_TRUE (runMessagesUntil ([] { return shownAlert() != nullptr; }, 5000));
    auto* alert = shownAlert();
    EXPECT_EQ (alert->getName(), "Can't show the folder");
    alert->exitModalState (0);
    runMessagesUntil ([] { return shownAlert() == nullptr; }, 5000);

    EXPECT_FALSE ((work / "it-ran").exists());
    EXPECT_FALSE (opener.waitForArguments (200).has_value());
}
