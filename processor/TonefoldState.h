#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <memory>

/** The processor's saved state: one "TonefoldState" element with the engine, look, recording,
    video, metronome and player settings. The processor copies its settings into one of these to
    write the element, and reads an element in two halves around the preferences file, as a
    restore requires (the app-wide keys first, so the preferences can override them). */
class TonefoldState final
{
public:
    static constexpr int currentSchemaVersion = 1;
    static constexpr const char* tagName = "TonefoldState";

    // The settings, in attribute order, with the values a new processor has.
    int soundSource = 0;
    float synthVolume = 0.7f;
    juce::String internalInstrument { "cp80" };
    juce::String hardwareMidiOutId;
    juce::String hardwareMidiOutName;
    int themeMode = 0;
    juce::uint32 accentColour = 0xFFFF5B5B;
    juce::String accentPaint;
    juce::uint32 canvasBgColour = 0;
    bool canvasTransparent = false;
    juce::String canvasBgImage;
    int canvasBgFit = 0;
    float canvasBgDim = 0.35f;
    juce::Array<juce::uint32> savedAccents;
    bool glowEnabled = true;
    float glowAmount = 1.0f;
    juce::String globalFont;
    int vizColorMap = -1;
    int noteNames = 0;
    int globalKeyIndex = 0;
    bool statusBarVisible = true;
    std::array<bool, 7> statusBarItems { { true, true, true, true, true, true, true } };
    bool sustainEnabled = false;
    int analysisSource = 0;
    bool passInputToOutput = false;
    float srcAppGain = 1.0f;
    float srcDesktopGain = 1.0f;
    float srcInputGain = 1.0f;
    int srcAppTracks = 1;
    int srcDesktopTracks = 1;
    int srcInputTracks = 1;
    juce::String inputDevice;
    bool inputMono = true;
    double recClipSeconds = 15.0;
    int recBitDepth = 32;
    juce::String recSaveDir;
    int videoRes = 0;
    int videoFps = 60;
    int videoFormat = 1;
    int videoMaxSizeMB = 0;
    int videoTargetSeconds = 60;
    bool videoAlpha = false;
    int videoAlphaCodec = 1;
    juce::String videoSaveDir;
    bool syphonEnabled = false;
    int syphonAlphaMode = 1;
    bool copyRecordingToClipboard = true;
    int captureSyncMs = 0;
    int recordFormat = 0;
    double metroBpm = 120.0;
    int metroNum = 4;
    int metroDen = 4;
    int metroSubdiv = 1;
    float metroVolume = 0.7f;
    int metroSound = 0;
    bool metroAccent = true;
    bool metroAudible = true;
    bool metroInCapture = false;
    bool metroHostSync = true;
    juce::String playerFile;
    double playerTempoScale = 1.0;
    bool playerLoop = false;
    int playerTrackMute = 0;
    int playerTrackSolo = 0;
    bool playerMuteCh10 = true;
    bool playerProgramChanges = false;
    bool playerSyncMetronomeTempo = true;
    bool playerSendToPluginOut = false;
    bool playerInMidiTakes = false;

    /** The element with every attribute whatever its value; the hosted instrument's element, when
        given, is appended as a copy (only the plug-in passes one). */
    std::unique_ptr<juce::XmlElement> toXml (const juce::XmlElement* externalInstrument = nullptr) const;

    /** Reads a state block in the framework's binary XML form (magic number, length, UTF-8 text),
        refusing text that is not well-formed UTF-8; null for anything unreadable. */
    static std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes);

    /** True for a "TonefoldState" element; anything else is ignored by a restore. */
    static bool isStateElement (const juce::XmlElement* element);

    /** Logs once when the element was written by a newer schema; it is still read as far as
        understood. */
    static void noteSchemaVersion (const juce::XmlElement& element);

    /** The keys read before the preferences file: sound source to record format. Absent keys get
        their fixed default or keep the current value, then the limits apply. */
    void readLeadingKeys (const juce::XmlElement& element);

    /** The keys read after the preferences file, from the colour map to the player's flags.
        Folders are replaced only by an absolute path; playerFile is left to restoreMidiFile. */
    void readRemainingKeys (const juce::XmlElement& element);

    /** A saved path made safe for this platform: the full path when it is absolute by the
        platform's rule, otherwise empty (with a log line for a refused non-empty text). */
    static juce::String guardAbsolutePath (const juce::String& text);

    /** Loads the saved MIDI file when its path is usable; logs why when it is not. The loader
        returns success and may fill an error text. */
    using MidiFileLoader = std::function<bool (const juce::File&, juce::String&)>;
    static void restoreMidiFile (const juce::String& attributeText, const MidiFileLoader& load);

private:
    JUCE_LEAK_DETECTOR (TonefoldState)
};
