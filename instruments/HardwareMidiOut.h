#pragma once

#include "instruments/MidiOutputDevices.h"
#include "platform/CrashSignals.h"

#include <atomic>
#include <functional>

/** Forwards the instrument MIDI to a hardware MIDI output port.

    The audio thread only appends to a small spin-locked queue (at most 512 messages); a 4 ms
    high-resolution timer hands the queue to the port, which sends from its own thread. A one-second
    device watch on the message thread closes the port when it disappears and reopens the chosen
    port when it comes back, also under a new identifier. */
class HardwareMidiOut final : private juce::Timer
{
public:
    explicit HardwareMidiOut (std::unique_ptr<MidiOutputDevices> devices = MidiOutputDevices::createSystemDevices());
    ~HardwareMidiOut() override;

    // Called by the device watch on the message thread, when set.
    std::function<void()> onDeviceLost;
    std::function<void()> onDevicesChanged;
    std::function<void()> onDeviceReopened;
    /** The chosen port was found under another identifier. */
    std::function<void (const juce::String& identifier)> onDeviceIdChanged;

    /** Message thread: reserves the queues and starts the drainer. */
    void prepare (double sampleRate);

    /** Stops the drainer, silences an open port and empties the queue. */
    void release();

    /** Message thread, or the host's thread when called from prepareToPlay. Chooses a port by
        identifier, or by name when the identifier is not listed; an empty name keeps the
        previously chosen one. */
    void openDevice (const juce::String& identifier, const juce::String& name);
    void closeDevice();

    /** Audio thread: queues the message (its raw bytes) while a port is open; dropped when 512
        are waiting or the queue's reserved room is full. */
    void enqueue (const juce::uint8* data, int numBytes) noexcept;
    void enqueue (const juce::MidiMessage& message) noexcept { enqueue (message.getRawData(), message.getRawDataSize()); }

    bool isOpen() const noexcept { return open.load(); }
    juce::String getDeviceName() const;

    /** The device watch, every 1000 ms. */
    void timerCallback() override;

    /** Moves the queue to the port; the drainer calls it every 4 ms. */
    void drain();

    static constexpr int maxQueuedMessages = 512;

    /** The queue's reserved room in bytes: 512 short messages with their headers, and long SysEx
        messages up to what is left. */
    static constexpr int queueCapacityBytes = 8192;

private:
    class Drainer final : public juce::HighResolutionTimer
    {
    public:
        explicit Drainer (HardwareMidiOut& ownerToUse) : owner (ownerToUse) {}
        ~Drainer() override { stopTimer(); }
        void hiResTimerCallback() override
        {
            platform::ensureAlternateSignalStack();
            owner.drain();
        }

    private:
        HardwareMidiOut& owner;
    };

    void sendAllNotesOff();
    void lockQueue() noexcept;
    void unlockQueue() noexcept { queueLock.store (0, std::memory_order_release); }

    std::unique_ptr<MidiOutputDevices> devices;
    Drainer drainer { *this };

    juce::CriticalSection lock; // guards the port and the open identifier
    std::unique_ptr<MidiOutputPort> port;
    juce::String openIdentifier;
    std::atomic<bool> open { false };

    // Serialises choosing a port: openDevice runs on the host's thread in the plug-in (from
    // prepareToPlay) while the device watch runs on the framework's message thread. Guards the
    // wanted port and the known device list; the audio thread never takes it.
    juce::CriticalSection choiceLock;
    juce::String wantedIdentifier, wantedName;
    juce::StringArray knownDevices;

    std::atomic<int> queueLock { 0 };
    juce::MidiBuffer queue; // every message at sample position 0, in arrival order
    int queuedCount = 0;
    int queuedBytes = 0;   // as the buffer stores them: position, size and data of each
    juce::MidiBuffer drainBuffer;
    std::atomic<double> sampleRate { 44100.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareMidiOut)
};
