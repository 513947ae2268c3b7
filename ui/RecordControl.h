#pragma once

#include <JuceHeader.h>

/** The status bar's combined record button: its larger left part starts or stops a take, the
    26-pixel zone at its right end (marked by a chevron) opens the record-format menu. Idle it
    reads "Record" with the format as a badge; while a take runs it is tinted, reads "Stop" and
    shows the elapsed time; while a stopped take is still being written it reads "Saving" with the
    format. It only reports clicks; the owner decides. Message thread only. */
class RecordControl final : public juce::Component,
                            public juce::SettableTooltipClient
{
public:
    RecordControl() = default;

    std::function<void()> onRecordClicked;
    std::function<void()> onFormatClicked;

    /** Width of the format zone at the right end. */
    static constexpr int formatZoneWidth = 26;

    void setRecording (bool isRecording);
    /** A stopped take whose file is still being written. */
    void setSaving (bool isSaving);
    /** 0 audio, 1 video, 2 MIDI; other values are clamped. */
    void setFormat (int newFormat);
    /** Taken only while recording. */
    void setElapsedSeconds (int seconds);

    bool isRecording() const noexcept      { return recording; }
    bool isSaving() const noexcept         { return saving; }
    int getFormat() const noexcept         { return format; }
    int getElapsedSeconds() const noexcept { return elapsedSeconds; }

    int getIdealWidth() const;
    juce::String badgeText() const;
    juce::String captionText() const;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    bool recording = false;
    bool saving = false;
    int format = 0;
    int elapsedSeconds = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordControl)
};
