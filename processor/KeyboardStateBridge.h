#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

/** Connects the on-screen keyboard's state, which lives on the message thread, with the block
    callback without a lock on the audio thread.

    Clicks on the keyboard reach the audio thread through a lock-free queue and are injected into
    the block's MIDI; the audio thread keeps its own view of which notes the keyboard shows (it
    follows every note of the blocks it is given) and publishes it, and a message-thread timer
    applies that view to the keyboard state, so incoming MIDI and pedal-held notes appear on the
    keyboard. */
class KeyboardStateBridge final : private juce::MidiKeyboardState::Listener,
                                  private juce::Timer
{
public:
    static constexpr int queueCapacity = 256;
    static constexpr int syncIntervalMs = 16;

    explicit KeyboardStateBridge (juce::MidiKeyboardState& state);
    ~KeyboardStateBridge() override;

    /** Audio thread. Follows every note of buffer in the keyboard view; with injectClicks, first
        adds the queued keyboard clicks at startSample. Allocates nothing as long as buffer has
        room for the clicks. */
    void processNextMidiBuffer (juce::MidiBuffer& buffer, int startSample, int numSamples, bool injectClicks);

    /** Audio thread: the keyboard view shows the note on any channel. */
    bool isNoteShown (int note) const noexcept;

    /** Message thread: brings the keyboard state in line with what the audio thread published.
        The timer calls it; tests call it directly. */
    void syncKeyboardState();

private:
    struct Click
    {
        juce::uint8 bytes[3] {};
    };

    void handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void timerCallback() override;

    void pushClick (const juce::MidiMessage& message);
    void follow (const juce::uint8* data, int size) noexcept;
    void publish() noexcept;

    juce::MidiKeyboardState& keyboardState;

    juce::AbstractFifo clickFifo { queueCapacity };
    std::array<Click, queueCapacity> clicks;

    // Bit c of entry n: note n shown on channel c + 1.
    std::array<juce::uint16, 128> audioView {};
    std::array<std::atomic<juce::uint16>, 128> published {};
    std::array<juce::uint16, 128> applied {};

    // True while the message thread applies the audio view, so those calls are not taken for clicks.
    bool applying = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardStateBridge)
};
