#pragma once

#include "platform/Clipboard.h"

namespace tonefold::test
{
/** A clipboard that another program can keep busy for a number of attempts (or for good) and
    whose steps can be made to fail; it records what was placed and every call. */
class FakeClipboard final : public Clipboard
{
public:
    bool open() override
    {
        calls.add ("open");
        ++openAttempts;

        if (alwaysBusy || busyAttempts > 0)
        {
            --busyAttempts;
            return false;
        }

        return true;
    }

    bool empty() override
    {
        calls.add ("empty");
        return ! failEmpty;
    }

    bool setFileList (const juce::MemoryBlock& block, const juce::StringArray& paths) override
    {
        calls.add ("files");
        if (failFileList)
            return false;

        fileBlock = block;
        files = paths;
        return true;
    }

    bool setText (const juce::String& newText) override
    {
        calls.add ("text");
        if (failText)
            return false;

        text = newText;
        return true;
    }

    void close() override { calls.add ("close"); }

    bool alwaysBusy = false;
    int busyAttempts = 0;
    bool failEmpty = false, failFileList = false, failText = false;

    int openAttempts = 0;
    juce::StringArray calls;
    juce::MemoryBlock fileBlock;
    juce::StringArray files;
    juce::String text;
};
} // namespace tonefold::test
