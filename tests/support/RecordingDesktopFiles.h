#pragma once

#include "platform/DesktopFiles.h"

#include <utility>
#include <vector>

namespace tonefold::test
{
/** Records every file handed to the desktop instead of starting a program, for its lifetime. */
class RecordingDesktopFiles final
{
public:
    RecordingDesktopFiles()
    {
        setDesktopFileHandlerForTesting ([this] (DesktopFileAction action, const juce::File& file)
                                         { calls.emplace_back (action, file); });
    }

    ~RecordingDesktopFiles() { setDesktopFileHandlerForTesting ({}); }

    std::vector<std::pair<DesktopFileAction, juce::File>> calls;

    JUCE_DECLARE_NON_COPYABLE (RecordingDesktopFiles)
};
} // namespace tonefold::test
