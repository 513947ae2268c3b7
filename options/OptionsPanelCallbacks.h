#pragma once

#include "theory/ChordDefinition.h"
#include "ui/AccentPaint.h"

#include <JuceHeader.h>

#include <functional>
#include <vector>

/** What the options panel tells its owner: one member per event, which the editor assigns when
    it builds the panel. The panel calls a member only when it is set; the three queries have
    fallbacks for an empty member (OptionsPanel::queryMidiInputListening and its neighbours).

    The options panel derives from this first, so these members outlive every control, and a
    control torn down during destruction cannot reach a destroyed callback. Colours are ARGB.
    Message thread only. */
struct OptionsPanelCallbacks
{
    // Interface page
    std::function<void (int mode)> onThemeModeChanged;              // 0 "Dark", 1 "Light"

    /** A new accent colour (opaque ARGB), live while the user picks it. */
    std::function<void (juce::uint32 argb)> onAccentColourChanged;

    std::function<void (juce::uint32 argb)> onBackdropColourChanged; // 0: no backdrop colour

    /** The editor answers with setTransparentBackground carrying what it could apply. */
    std::function<void (bool on)> onTransparentBackgroundChanged;

    std::function<void()> onEnterFocusMode;

    // Devices page
    std::function<void()> onResetStuckNotes;
    std::function<void (const juce::String& identifier, bool enabled)> onMidiInputEnabledChanged;

    /** Whether a MIDI input is listening (drawn ticked). */
    std::function<bool (const juce::String& identifier, const juce::String& name)> isMidiInputListening;

    /** Whether a listening input is silenced: it drives the widgets but not the instrument. */
    std::function<bool (const juce::String& identifier, const juce::String& name)> isMidiInputSilenced;

    std::function<void (const juce::MidiDeviceInfo& device, bool silenced)> onMidiInputSilencedChanged;

    // Video & streaming page
    std::function<void (bool on)> onLiveOutputEnabledChanged;
    std::function<void (int mode)> onLiveOutputAlphaModeChanged;    // 0 straight, 1 premultiplied, 2 both

    // Interface page
    std::function<void (const juce::String& path)> onBackdropPictureChanged; // "" for none
    std::function<void (int fit)> onBackdropFitChanged;             // 0 fill, 1 fit, 2 stretch, 3 tile
    std::function<void (float dim)> onBackdropDimChanged;           // 0..0.8

    /** The whole list of saved accent colours after a change, newest first. */
    std::function<void (const std::vector<juce::uint32>& colours)> onSavedColoursChanged;

    /** commit is false for live edits in the gradient editor, true once a paint is applied. */
    std::function<void (const AccentPaint& paint, bool commit)> onAccentPaintChanged;

    std::function<void (const std::vector<SavedGradient>& gradients)> onSavedGradientsChanged;
    std::function<void (bool on)> onGlowEnabledChanged;
    std::function<void (float amount)> onGlowAmountChanged;         // 0.2..1

    // Meter gradient page
    std::function<void (int index)> onMeterGradientChanged;         // -1: each widget keeps its own

    // Text & notes page
    std::function<void (const juce::String& family)> onInterfaceFontChanged;

    // Devices page
    std::function<void (const juce::String& identifier)> onMidiOutChanged; // "" for none
    std::function<void (int source, bool on)> onSourceEnabledChanged;      // 0 app, 1 desktop, 2 input
    std::function<void (int source, float gain)> onSourceGainChanged;

    /** Bit k: record track k + 1. The editor answers with setRecordTrackSummary. */
    std::function<void (int source, int mask)> onSourceTracksChanged;

    std::function<void (int source, bool mono)> onSourceMonoChanged;
    std::function<void (const juce::String& name)> onInputDeviceChanged;

    /** "" for the system default. The editor answers with setAudioOutputDeviceName. */
    std::function<void (const juce::String& name)> onOutputDeviceChanged;

    std::function<void (const juce::String& typeName)> onAudioDriverChanged;

    // Detection page
    std::function<void (bool on)> onSustainPedalChanged;
    std::function<void (bool on)> onHoldLastChordChanged;
    std::function<void (bool on)> onHoldLabelOnlyChanged;
    std::function<void (bool on)> onFadeHeldNotesChanged;
    std::function<void (bool on)> onKeepBassNoteChanged;

    // Chord definitions page
    std::function<void (const std::vector<ChordDefinition>& definitions)> onChordDefinitionsChanged;

    /** While armed the editor hands the next caught chord to setCapturedChord. */
    std::function<void (bool listening)> onChordCaptureArmed;

    // Status bar page
    std::function<void (bool visible)> onStatusBarVisibleChanged;

    /** Items 0 Record, 1 Grab clip, 2 Sustain, 3 MIDI in, 4 Key, 5 Metronome, 6 Player. */
    std::function<void (int item, bool shown)> onStatusBarItemChanged;

    // Text & notes page
    std::function<void (const juce::String& family)> onWidgetFontChanged;

    // Metronome page
    std::function<void (bool on)> onFollowMidiFileTempoChanged;

    // Text & notes and Layout pages
    std::function<void (int style)> onNoteNamesChanged;             // a NoteNamingStyle
    std::function<void (int size)> onUiSizeChanged;                 // 0..2
    std::function<void (int px)> onCanvasGutterChanged;

    // Audio recording page
    /** The editor answers with setAudioRecordingState. */
    std::function<void()> onToggleAudioRecording;

    /** Writes the latest clip and returns its files (one per record track). */
    std::function<juce::Array<juce::File>()> getClipFilesForDrag;

    std::function<void (juce::Array<juce::File> files)> onClipFilesDragged;
    std::function<void (int seconds)> onClipLengthChanged;
    std::function<void (int bits)> onRecordBitDepthChanged;
    std::function<void (bool on)> onCopyToClipboardChanged;

    /** The editor answers with setGrabClipSeconds carrying the new folder. */
    std::function<void()> onChooseRecordingsFolder;

    std::function<void()> onRevealRecordingsFolder;

    // Video & streaming page
    /** The editor answers with setVideoRecordingState. */
    std::function<void()> onToggleVideoRecording;

    std::function<void (int resolution)> onVideoResolutionChanged;  // 0 window, 1 1080p, 2 720p
    std::function<void (int fps)> onVideoFrameRateChanged;
    std::function<void (int format)> onVideoFormatChanged;          // 0 .mov, 1 .mp4
    std::function<void (bool on)> onVideoAlphaChanged;
    std::function<void (int codecId)> onVideoAlphaCodecChanged;
    std::function<void (int megabytes)> onVideoMaxSizeChanged;      // 0: unlimited
    std::function<void (int seconds)> onVideoTargetLengthChanged;

    /** The editor answers with setVideoOptions carrying the new folder. */
    std::function<void()> onChooseVideoFolder;

    std::function<void()> onRevealVideoFolder;

    // Audio recording page
    std::function<void (int ms)> onCaptureSyncChanged;

    // Footer and Support page
    /** The update button was pressed; the button already reads "Checking..." and is disabled until
        setUpdateState or refreshUpdateButton. */
    std::function<void()> onCheckForUpdates;

    std::function<void()> onReportBug;

    /** "Done" or "Cancel": the editor closes the window. */
    std::function<void()> onClose;
};

/** Calls a callback member when it is set. */
template <typename Callback, typename... Args>
void callIfSet (const Callback& callback, Args&&... args)
{
    if (callback != nullptr)
        callback (std::forward<Args> (args)...);
}
