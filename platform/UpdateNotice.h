#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** What the updater has to show the user after a check made with its dialog, or while it fetches
    an update: a higher layer draws it in the program's look. */
struct UpdateNotice
{
    enum class Kind
    {
        updateFound,      // version, releaseNotesUrl and download are set
        noUpdate,         // currentVersion is the newest
        checkFailed,      // detail says why
        downloading,      // version
        downloaded,       // file is the verified download
        downloadFailed    // detail says why; nothing was kept
    };

    Kind kind = Kind::checkFailed;
    juce::String version;
    juce::String currentVersion;
    juce::String releaseNotesUrl;
    juce::String detail;
    juce::File file;

    /** Fetches and verifies the update found; message thread. */
    std::function<void()> download;
};

/** Shows an update notice; called on the message thread. */
using UpdatePresenter = std::function<void (const UpdateNotice&)>;
