#pragma once

#include "support/PollUntil.h"
#include "support/TempFolder.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>

namespace tonefold::test
{
/** An xdg-open of its own first on the PATH for its lifetime: it records the arguments it was
    started with and does nothing else. */
class FakeDesktopOpener final
{
public:
    FakeDesktopOpener() : previousPath (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
    {
        const auto bin = folder / "bin";
        bin.createDirectory();
        const auto opener = bin.getChildFile ("xdg-open");

        // One argument count, then one argument a line; written aside and renamed, so a reader
        // never sees half of it.
        opener.replaceWithText ("#!/bin/sh\n"
                                "printf '%s\\n' \"$#\" \"$@\" > '" + record().getFullPathName() + ".tmp'\n"
                                "mv '" + record().getFullPathName() + ".tmp' '" + record().getFullPathName() + "'\n",
                                false, false, "\n");
        opener.setExecutePermission (true);
        setPath (bin.getFullPathName() + ":" + previousPath);
    }

    ~FakeDesktopOpener() { setPath (previousPath); }

    /** Puts only these folders on the PATH (an opener in none of them is no opener). */
    void setPath (const juce::String& path) { ::setenv ("PATH", path.toRawUTF8(), 1); }

    /** The arguments of the opener's next start, waited for up to timeoutMs; nothing when it was
        not started. */
    std::optional<juce::StringArray> waitForArguments (int timeoutMs = 10000)
    {
        if (! pollUntil ([this] { return record().existsAsFile(); }, timeoutMs))
            return std::nullopt;

        juce::StringArray lines;
        lines.addLines (record().loadFileAsString());
        record().deleteFile();

        const auto count = lines.isEmpty() ? -1 : lines[0].getIntValue();
        lines.remove (0);

        while (lines.size() > count && lines[lines.size() - 1].isEmpty())
            lines.remove (lines.size() - 1);

        return lines;
    }

    const juce::File& get() const noexcept { return folder.get(); }

private:
    juce::File record() const { return folder / "arguments.txt"; }

    TempFolder folder;
    juce::String previousPath;

    JUCE_DECLARE_NON_COPYABLE (FakeDesktopOpener)
};
} // namespace tonefold::test
