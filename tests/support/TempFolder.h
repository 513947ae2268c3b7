#pragma once

#include <juce_core/juce_core.h>

namespace tonefold::test
{
/** A fresh folder under the system's temporary directory, deleted with everything in it
    when the object goes away. */
class TempFolder final
{
public:
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      // A random name: test processes run in parallel, and two of them picking
                      // the same "next free" name would delete each other's files.
                      .getNonexistentChildFile ("tonefold-test-" + juce::Uuid().toString(), {}, false))
    {
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }
    juce::File operator/ (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TempFolder)
};
} // namespace tonefold::test
