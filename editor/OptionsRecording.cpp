#include "editor/TonefoldEditor.h"

#include "platform/DesktopFiles.h"

namespace
{
// Refusals and warnings stay 6 s, as on the record command.
constexpr int warningToastMs = 6000;

// The clip length the options may set, in seconds.
constexpr int minClipSeconds = 1;
constexpr int maxClipSeconds = 300;

juce::StringArray pathsOf (const juce::Array<juce::File>& files)
{
    juce::StringArray paths;

    for (const auto& file : files)
        paths.add (file.getFullPathName());

    return paths;
}

/** A folder is made when missing and shown in the file manager; one that cannot be made is
    still handed over (the file manager then says what it can). */
void revealFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        folder.createDirectory();

    handFileToDesktop (DesktopFileAction::reveal, folder);
}
} // namespace

//==============================================================================
// The Audio recording and Video & streaming pages. Every setting here is a processor setting that
// travels in the processor state: nothing writes the preferences or the layout.
void TonefoldEditor::attachRecordingOptionCallbacks()
{
    optionsPanel.onLiveOutputEnabledChanged = [this] (bool on)
    {
        processor.syphonEnabled = on;

        // Switching it on again after failed starts tries at once; the frame timer starts or
        // stops the output on its next tick.
        liveOutputFailures = 0;
        liveOutputRetryAtMs = 0;
        liveOutputError.clear();
        updateLiveOutputStatus();
    };

    optionsPanel.onLiveOutputAlphaModeChanged = [this] (int mode)
    {
        // A running output is restarted in the new mode by the frame timer.
        processor.syphonAlphaMode = juce::jlimit (0, 2, mode);
        updateLiveOutputStatus();
    };

    optionsPanel.onToggleAudioRecording = [this] { toggleAudioRecordingFromOptions(); };

    optionsPanel.getClipFilesForDrag = [this]
    {
        return processor.recorder.grabClip (processor.recorder.getClipSeconds(), appliedRecordTracks(),
                                            processor.recordTrackCount);
    };

    optionsPanel.onClipFilesDragged = [this] (juce::Array<juce::File> files)
    {
        announceSavedFiles (pathsOf (files), 0);

        if (! files.isEmpty() && files.getReference (0).existsAsFile())
            handFileToDesktop (DesktopFileAction::reveal, files.getReference (0));
    };

    optionsPanel.onClipLengthChanged = [this] (int seconds)
    {
        processor.recorder.setClipSeconds ((double) juce::jlimit (minClipSeconds, maxClipSeconds, seconds));
    };

    optionsPanel.onRecordBitDepthChanged = [this] (int bits) { processor.recorder.setBitDepth (bits); };
    optionsPanel.onCopyToClipboardChanged = [this] (bool on) { processor.copyRecordingToClipboard = on; };

    optionsPanel.onChooseRecordingsFolder = [this]
    {
        launchFolderChooser ("Choose recordings folder", processor.recorder.getOutputFolder(),
                             &TonefoldEditor::chooseRecordingsFolderResult);
    };

    optionsPanel.onRevealRecordingsFolder = [this] { revealFolder (processor.recorder.getOutputFolder()); };

    optionsPanel.onToggleVideoRecording = [this]
    {
        if (processor.isVideoTakeActive())
            processor.stopVideoRecording();
        else
            startVideoTake();   // a refusal is reported by the processor itself

        optionsPanel.setVideoRecordingState (processor.isVideoTakeActive());
    };

    // The video settings are used when the next window video take starts.
    optionsPanel.onVideoResolutionChanged = [this] (int index) { processor.videoRes = index; };
    optionsPanel.onVideoFrameRateChanged = [this] (int fps) { processor.videoFps = fps; };
    optionsPanel.onVideoFormatChanged = [this] (int index) { processor.videoFormat = index; };
    optionsPanel.onVideoAlphaChanged = [this] (bool on) { processor.videoAlpha = on; };
    optionsPanel.onVideoAlphaCodecChanged = [this] (int codecId) { processor.videoAlphaCodec = codecId; };
    optionsPanel.onVideoMaxSizeChanged = [this] (int megabytes) { processor.videoMaxSizeMB = juce::jmax (0, megabytes); };
    optionsPanel.onVideoTargetLengthChanged = [this] (int seconds) { processor.videoTargetSeconds = juce::jmax (1, seconds); };

    optionsPanel.onChooseVideoFolder = [this]
    {
        launchFolderChooser ("Choose video folder", processor.getVideoFolder(),
                             &TonefoldEditor::chooseVideoFolderResult);
    };

    optionsPanel.onRevealVideoFolder = [this] { revealFolder (processor.getVideoFolder()); };

    optionsPanel.onCaptureSyncChanged = [this] (int ms) { processor.captureSyncMs.store (ms); };
}

//==============================================================================
void TonefoldEditor::toggleAudioRecordingFromOptions()
{
    auto& recorder = processor.recorder;
    const auto wasRecording = recorder.isTakeRunning();

    if (wasRecording)
    {
        processor.stopAudioTake();
    }
    else if (! recorder.startTake (processor.getPreparedSampleRate(), appliedRecordTracks(), processor.recordTrackCount))
    {
        checkDiskSpaceForRecording();
    }

    optionsPanel.setAudioRecordingState (recorder.isTakeRunning());

    if (wasRecording && ! recorder.isTakeRunning())
    {
        announceSavedFiles (pathsOf (recorder.lastSavedFiles()), 0);

        // Lost audio is said after the saved report, as the record command does.
        const auto gaps = AudioRecorder::describeGaps (recorder.lastTakeReport());

        if (gaps.isNotEmpty())
            noticeLayer().showWarning (gaps, warningToastMs);
    }
}

void TonefoldEditor::launchFolderChooser (const juce::String& title, const juce::File& start,
                                          void (TonefoldEditor::*result) (const juce::File&))
{
    // Replacing the chooser closes one still open; only the new one answers.
    folderChooser = std::make_unique<juce::FileChooser> (title, start, juce::String(), true);

    SafePointer<TonefoldEditor> safeThis (this);

    folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [safeThis, result] (const juce::FileChooser& chooser)
                                {
                                    if (safeThis != nullptr)
                                        (safeThis.getComponent()->*result) (chooser.getResult());
                                });
}

void TonefoldEditor::chooseRecordingsFolderResult (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    auto& recorder = processor.recorder;
    recorder.setOutputFolder (chosen);
    optionsPanel.setGrabClipSeconds ((int) recorder.getClipSeconds(), recorder.getBitDepth(),
                                     recorder.getOutputFolder().getFullPathName());
}

void TonefoldEditor::chooseVideoFolderResult (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    processor.videoSaveDir = chosen.getFullPathName();
    optionsPanel.setVideoOptions (processor.videoRes, processor.videoFps, processor.videoFormat,
                                  processor.getVideoFolder().getFullPathName());
}
