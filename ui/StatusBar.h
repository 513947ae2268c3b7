#pragma once

#include "ui/GrabClipButton.h"
#include "ui/MenuModel.h"
#include "ui/MetronomeBar.h"
#include "ui/RecordControl.h"
#include "ui/TransportBar.h"

#include <array>

/** The text shortened from its start ("…" followed by its end) until it fits maxWidth in the
    font; unchanged when it fits or maxWidth is not above 0. A shortened path keeps its file name. */
juce::String ellipsizeFromStart (const juce::String& text, const juce::Font& font, int maxWidth);

/** The slim bar along the editor's bottom edge: record control, grab-clip button, sustain toggle,
    MIDI-in light, metronome strip, MIDI-file transport with a scrubbable progress strip along the
    top edge, the message about the last saved file with a reveal button, and the key at the right
    end. Items the user switched off are not shown; when the bar is too narrow it drops items in a
    fixed order, and a message that does not fit leaves room by showing only the record control
    and the transport while it lasts.

    It keeps no settings: the owner pushes every value through setters (each compares first and
    repaints only what changed, since they run every frame) and learns the user's actions through
    six callbacks. Message thread only. */
class StatusBar final : public juce::Component,
                        private juce::Timer
{
public:
    enum Item
    {
        recordItem = 0,
        grabItem = 1,
        sustainItem = 2,
        midiItem = 3,
        keyItem = 4,
        metronomeItem = 5,
        transportItem = 6,
        numItems = 7
    };

    /** How long a message stays after its latest update. */
    static constexpr int messageMs = 8000;

    StatusBar();
    ~StatusBar() override;

    std::function<void()> onToggleRecording;
    /** 0 audio, 1 video, 2 MIDI. */
    std::function<void (int)> onRecordFormatChanged;
    /** Saves the recent audio as a clip and returns the written files. */
    std::function<juce::Array<juce::File>()> getClipFilesForDrag;
    /** A clip was saved by a click on the grab button. */
    std::function<void (const juce::Array<juce::File>&)> onClipFilesDragged;
    /** The wanted sustain state; the bar shows it once the owner answers with setSustain. */
    std::function<void (bool)> onSustainToggled;
    /** An index into keyList. */
    std::function<void (int)> onKeyPicked;

    void setRecording (bool isRecording);
    /** A stopped take whose file is still being written: the record control says so. */
    void setSaving (bool isSaving);
    void setRecordFormat (int format);
    void setElapsedSeconds (int seconds);
    void setVideoAvailable (bool available);
    void setSustain (bool on);
    void setMidiActivity (bool active);
    void setClipSeconds (int seconds);
    void setKeyIndex (int index);
    void setNamingStyle (int style);
    void setItemVisible (int item, bool visible);
    void setTransportVisible (bool visible);
    /** Creates the transport strip on the first player; null is ignored. */
    void setMidiFilePlayer (MidiFilePlayer* player);
    /** Creates the metronome strip on the first metronome; null is ignored. */
    void setMetronome (Metronome* metronome);

    /** "Saved to " + path (+ " +N stems"), with the reveal button, for 8 seconds. */
    void showSavedToast (const juce::String& path, int stems);
    /** A short notice in the message place, for 8 seconds. */
    void showStatusText (const juce::String& text);

    /** Repaints the progress strip when its filled width changed by a whole pixel. */
    void updateProgress();

    /** Opens the "RECORD AS" menu below the record control. */
    void showRecordFormatMenu();
    MenuModel buildRecordFormatMenu() const;
    MenuModel buildKeyMenu() const;

    /** Places the message and the reveal button in area; false when the message does not fit. */
    bool layoutMessage (juce::Rectangle<int> area);

    /** The key as shown: the display name of the current key in the naming style. */
    juce::String keyText() const;

    // What the bar shows, for its owner's layout checks and for tests.
    bool isRecording() const noexcept                      { return recording; }
    int getRecordFormat() const noexcept                   { return recordFormat; }
    bool isVideoAvailable() const noexcept                 { return videoAvailable; }
    bool isSustainOn() const noexcept                      { return sustainOn; }
    bool isMidiActive() const noexcept                     { return midiActive; }
    int getClipSeconds() const noexcept                    { return clipSeconds; }
    int getKeyIndex() const noexcept                       { return keyIndex; }
    int getNamingStyle() const noexcept                    { return namingStyle; }
    bool isItemVisible (int item) const noexcept;
    bool isTransportVisible() const noexcept               { return transportVisible; }
    bool isScrubbing() const noexcept                      { return scrubbing; }
    bool isInMessageMode() const noexcept                  { return messageMode; }
    const juce::String& getSavedMessage() const noexcept   { return savedMessage; }
    const juce::String& getFittedMessage() const noexcept  { return fittedMessage; }
    const juce::String& getSavedFile() const noexcept      { return savedFile; }
    juce::Rectangle<int> getProgressArea() const noexcept  { return progressArea; }
    juce::Rectangle<int> getMidiArea() const noexcept      { return midiArea; }
    juce::Rectangle<int> getKeyArea() const noexcept       { return keyArea; }
    juce::Rectangle<int> getMessageArea() const noexcept   { return messageArea; }
    int getDividerX() const noexcept                       { return dividerX; }
    int getLastProgressPixels() const noexcept             { return lastProgressPixels; }
    bool isMessageTimerRunning() const noexcept            { return isTimerRunning(); }

    RecordControl& getRecordControl() noexcept             { return recordControl; }
    GrabClipButton& getGrabButton() noexcept               { return grabButton; }
    IconTextButton& getSustainButton() noexcept            { return sustainButton; }
    IconTextButton& getRevealButton() noexcept             { return revealButton; }
    MetronomeBar* getMetronomeBar() noexcept               { return metronomeBar.get(); }
    TransportBar* getTransportBar() noexcept               { return transportBar.get(); }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The message expired: clears it and lays the bar out again. */
    void timerCallback() override;

    /** Where the record format menu points, on the screen: the record control, from the bar's
        top edge down. */
    juce::Rectangle<int> recordFormatMenuAnchor() const;

private:
    struct Widths;

    void runGrab();
    void revealSavedFile();
    void seekTo (int x);
    void showKeyMenu();
    double progressFraction() const;
    void paintProgress (juce::Graphics&);
    void paintMidiIndicator (juce::Graphics&);
    void paintKey (juce::Graphics&);
    bool progressWanted() const;
    bool transportWanted() const;

    RecordControl recordControl;
    GrabClipButton grabButton;
    IconTextButton sustainButton { "Sustain" };
    IconTextButton revealButton { "Go" };

    bool recording = false;
    int recordFormat = 0;
    bool videoAvailable = false;
    bool sustainOn = false;
    bool midiActive = false;
    int clipSeconds = 15;
    int keyIndex = 0;
    int namingStyle = 0;
    std::array<bool, numItems> itemVisible { true, true, true, true, true, true, true };

    std::unique_ptr<MetronomeBar> metronomeBar;
    std::unique_ptr<TransportBar> transportBar;
    MidiFilePlayer* player = nullptr;
    bool transportVisible = false;

    juce::Rectangle<int> progressArea;
    bool scrubbing = false;
    int lastProgressPixels = -1;

    juce::String savedMessage;
    juce::String fittedMessage;
    juce::String savedFile;
    juce::Rectangle<int> midiArea, keyArea, messageArea;
    int dividerX = -1;
    bool messageMode = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusBar)
};
