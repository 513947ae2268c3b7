#pragma once

#include "theory/ChordDefinition.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <vector>

// Declared only: the accent paint header brings the whole framework namespace into scope, which
// this header must not do to everything that includes the processor.
struct SavedGradient;

/** The user's preferences file: what belongs to the user rather than to a project. One XML file,
    root "TonefoldPrefs", shared by the application and the plug-in; the processor holds one of
    these as its preference settings. Message thread only. */
class TonefoldPrefs final
{
public:
    TonefoldPrefs();
    ~TonefoldPrefs();
    TonefoldPrefs (const TonefoldPrefs& other);
    TonefoldPrefs& operator= (const TonefoldPrefs& other);

    // Attributes, in the order they are written. The first four, noteNames and recordFormat
    // mirror keys of the processor state; on a state restore the values here win.
    juce::Array<juce::uint32> savedAccents;
    bool glowEnabled = true;
    float glowAmount = 1.0f;
    juce::String globalFont;
    juce::String audioOutputDevicePin;
    juce::String audioOutputDeviceType;
    double audioOutputRate = 0.0;
    int audioOutputBuffer = 0;
    int noteNames = 0;
    bool holdLastChord = false;
    bool editSnap = true;
    int editGridPx = 24;
    bool holdLabelOnly = false;
    bool holdFadeHeld = false;
    bool keepBassNote = false;
    int recordFormat = 0;
    juce::String midiBrowsePath;
    juce::String imageBrowsePath;
    /** The ffmpeg program to use for video, as an absolute path; empty: look for it beside the
        program and on PATH. */
    juce::String ffmpegPath;
    /** Where the options window was last: its content's bounds on the screen, in the desktop's
        logical pixels; empty until it was first closed. */
    juce::Rectangle<int> optionsWindowBounds;

    /** Set when a file without "audioOutputDevicePin" was read (one from before the pin existed);
        never written. */
    bool adoptAudioOutputPin = false;

    juce::Array<juce::MidiDeviceInfo> silentMidiInputs;
    juce::Array<juce::MidiDeviceInfo> disabledMidiInputs;

    /** One child per widget type id holding that type's default settings; null when none. */
    std::unique_ptr<juce::XmlElement> widgetDefaults;

    ChordDefinitionList chordDefinitions;

    std::vector<SavedGradient> gradients;

    /** Adds or replaces the defaults of one widget type (a copy of the element, re-tagged). */
    void setWidgetDefaults (const juce::String& typeId, const juce::XmlElement& settings);

    /** The one rule for storing a widget type's defaults, shared with the processor: creates the
        "WidgetDefaults" element when there is none, removes every child whose tag equals the type
        id ignoring case, and appends a copy of the settings tagged with the type id. A type id
        that cannot be a tag changes nothing. */
    static void putWidgetDefaults (std::unique_ptr<juce::XmlElement>& defaults, const juce::String& typeId,
                                   const juce::XmlElement& settings);

    /** The whole document, every attribute whatever its value, children only when they hold something. */
    std::unique_ptr<juce::XmlElement> toXml() const;

    /** Reads a "TonefoldPrefs" element: what is absent stays as it is; limits are applied. */
    void readFrom (const juce::XmlElement& root);

    enum class LoadResult
    {
        loaded,
        missing,     // nothing there, or nothing a file is read from (a folder, a pipe, a device;
                     // logged): the caller writes the file from the current values
        unreadable   // not a preferences file, or one that cannot be read (no permission, an I/O
                     // error, over maxFileBytes): nothing read, the file was moved aside
    };

    /** The largest preferences file read. */
    static constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;

    /** Reads the file. An unreadable, oversized or foreign file is renamed to "prefs.xml.bad" (or a numbered
        sibling) with a log line, so the next save cannot destroy what it held. */
    LoadResult load (const juce::File& file);

    /** Writes the whole document through a temporary file that then replaces the target, so no
        reader sees half a file. A failure is logged once until a write succeeds again. */
    bool save (const juce::File& file);

    /** prefs.xml in the folder "Tonefold" of the given application data folder (created when missing). */
    static juce::File prefsFile (const juce::File& applicationDataFolder
                                     = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));

    static void setMidiInputListed (juce::Array<juce::MidiDeviceInfo>& list, const juce::MidiDeviceInfo& input, bool listed);

    /** Matches by identifier, or by name when the entry has no identifier or its identifier is
        not among the available inputs. */
    static bool isMidiInputListed (const juce::Array<juce::MidiDeviceInfo>& list,
                                   const juce::String& identifier,
                                   const juce::String& name,
                                   const juce::Array<juce::MidiDeviceInfo>& availableInputs);

    /** As above, against the MIDI inputs the framework lists now. */
    static bool isMidiInputListed (const juce::Array<juce::MidiDeviceInfo>& list,
                                   const juce::String& identifier,
                                   const juce::String& name);

private:
    bool lastWriteFailed = false;

    JUCE_LEAK_DETECTOR (TonefoldPrefs)
};
