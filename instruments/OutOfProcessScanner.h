#pragma once

#include "instruments/ScannerSuperprocess.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in list's custom scanner: scans through which the list itself looks into a file go to
    a scan worker process, or run in this process when the worker executable is missing. */
class OutOfProcessScanner final : public juce::KnownPluginList::CustomScanner
{
public:
    /** replyBudgetMs bounds the wait for one reply: a worker that stays connected but never
        answers is ended when it runs out, and the file counts as failed. */
    explicit OutOfProcessScanner (juce::File scannerExecutable = scannerExecutablePath(), int replyBudgetMs = 30000);
    ~OutOfProcessScanner() override;

    bool findPluginTypesFor (juce::AudioPluginFormat& format,
                             juce::OwnedArray<juce::PluginDescription>& result,
                             const juce::String& fileOrIdentifier) override;
    void scanFinished() override;

private:
    const juce::File executable;
    const bool executableExists;
    const int replyBudgetMs;
    std::unique_ptr<ScannerSuperprocess> worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutOfProcessScanner)
};
