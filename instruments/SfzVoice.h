#pragma once

#include "instruments/SfzRegion.h"
#include "instruments/SfzSample.h"

/** One sounding region: reads its sample at the note's pitch, follows the region's loop mode and
    shapes it with the amplitude envelope. Everything here runs on the audio thread and never
    allocates. */
class SfzVoice final
{
public:
    SfzVoice() = default;

    /** Starts (or restarts, when stolen) the voice. bendCents is the pitch wheel's current offset;
        a voice started by a key's release plays its sample through and ignores note-offs. */
    void start (const SfzRegion& region, const SfzSample& sample, int note, int velocity,
                double outputRate, float bendCents, juce::uint64 startOrder, bool releaseTriggered) noexcept;

    /** The key (and the pedal) let go: enters the release, unless the region plays one-shot. */
    void release() noexcept;

    /** Silence at once. */
    void kill() noexcept   { stage = Stage::done; }

    void setBend (float bendCents) noexcept;

    /** Adds the voice into both channels; the voice becomes inactive when it has finished. */
    void render (float* left, float* right, int numFrames) noexcept;

    bool isActive() const noexcept             { return stage != Stage::done; }
    bool isReleased() const noexcept           { return stage == Stage::release || released; }
    bool isReleaseTriggered() const noexcept   { return releaseTriggered; }
    int getNote() const noexcept               { return note; }
    juce::uint64 getStartOrder() const noexcept { return startOrder; }
    float getLevel() const noexcept            { return level; }

private:
    enum class Stage { attack, hold, decay, sustain, release, done };

    void enterStage (Stage next) noexcept;
    float nextEnvelopeLevel() noexcept;
    float readFrame (const float* channel, juce::int64 index) const noexcept;

    const SfzSample* sample = nullptr;
    SfzRegion::LoopMode loopMode = SfzRegion::LoopMode::noLoop;
    juce::int64 loopStart = 0, loopEnd = 0, numFrames = 0;

    double position = 0.0;          // in frames of the sample
    double baseIncrement = 1.0;     // frames per output frame, without the pitch wheel
    double increment = 1.0;
    float gainLeft = 1.0f, gainRight = 1.0f;

    // Envelope: level 0..1, frames left in the current stage, per-frame step or factor.
    Stage stage = Stage::done;
    float level = 0.0f;
    juce::int64 stageFramesLeft = 0;
    float attackStep = 0.0f, decayFactor = 0.0f, releaseFactor = 0.0f, sustainLevel = 1.0f;
    juce::int64 attackFrames = 0, holdFrames = 0, decayFrames = 0, releaseFrames = 0;

    int note = -1;
    bool released = false;
    bool releaseTriggered = false;
    juce::uint64 startOrder = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SfzVoice)
};
