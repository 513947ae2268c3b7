/*
 * Plays one region's sample by stepping a fractional position through it and adding the
 * interpolated, enveloped result to the output. start turns the region's settings into per-frame
 * values, so the audio loop needs no region; render then advances envelope and position together,
 * one output frame at a time. enterStage moves the envelope on and skips stages of no length,
 * while nextEnvelopeLevel counts down the current one. The voice ends when stage becomes done,
 * through the envelope, the end of the sample or kill. It holds a bare pointer to the sample,
 * which must outlive the playing voice.
 */
#include "instruments/SfzVoice.h"

#include <cmath>

namespace
{
// Exponential stages end when they have fallen by 80 dB; the rest is cut, which is inaudible.
constexpr double envelopeFloor = 1.0e-4;

// Rounds to the nearest frame: 0.001 s at 48000 Hz gives 48.
juce::int64 framesOf (float seconds, double rate) noexcept
{
    return (juce::int64) std::llround ((double) seconds * rate);
}

// Cubic interpolation between x0 and x1, with the outer two points shaping the slopes. It gives
// exactly x0 at t = 0 and x1 at t = 1, so neighbouring segments join without a step.
float hermite (float xm1, float x0, float x1, float x2, float t) noexcept
{
    auto c1 = 0.5f * (x1 - xm1);
    auto c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    auto c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
    return ((c3 * t + c2) * t + c1) * t + x0;
}
} // namespace

void SfzVoice::start (const SfzRegion& region, const SfzSample& newSample, int newNote, int velocity,
                      double outputRate, float bendCents, juce::uint64 order, bool byRelease) noexcept
{
    sample = &newSample;
    note = newNote;
    startOrder = order;
    releaseTriggered = byRelease;
    released = false;
    numFrames = newSample.getNumFrames();

    auto mode = region.loopMode;

    // From here on the mode is definite: unset has become a loop or no loop, depending on the
    // file.
    if (mode == SfzRegion::LoopMode::unset)
        mode = newSample.hasFileLoop() ? SfzRegion::LoopMode::loopContinuous : SfzRegion::LoopMode::noLoop;

    // Each loop point is settled separately: the region's own value first, then the file's, then
    // the edge of the sample. A region may thus give only loop_end and keep the file's start.
    loopStart = region.loopStart >= 0 ? region.loopStart : (newSample.hasFileLoop() ? newSample.getFileLoopStart() : 0);
    loopEnd = region.loopEnd >= 0 ? region.loopEnd : (newSample.hasFileLoop() ? newSample.getFileLoopEnd() : numFrames - 1);
    // loopEnd is itself played, so the last frame is its highest valid value. A larger one would
    // make a looping voice read past the audio.
    loopEnd = juce::jmin (loopEnd, numFrames - 1);

    auto loops = mode == SfzRegion::LoopMode::loopContinuous || mode == SfzRegion::LoopMode::loopSustain;

    // An empty loop cannot be played; a release sample loops no more than once through.
    if ((loops && loopStart >= loopEnd) || (byRelease && mode == SfzRegion::LoopMode::loopContinuous))
        mode = SfzRegion::LoopMode::noLoop;

    loopMode = mode;

    // An offset at or past the end leaves nothing to play, and the voice is inactive straight
    // away.
    if (region.offset >= numFrames)
    {
        stage = Stage::done;
        return;
    }

    position = (double) region.offset;

    auto semitones = (double) (newNote - region.pitchKeycenter + region.transpose) + region.tune / 100.0;
    // Source frames per output frame. A 44100 Hz sample played an octave above its root at 48000
    // Hz gives 0.91875 * 2 = 1.8375. It must be set before setBend, which multiplies it.
    baseIncrement = newSample.getSampleRate() / outputRate * std::exp2 (semitones / 12.0);
    setBend (bendCents);

    // -144 dB, the lowest volume a region accepts, counts as true silence and gives a gain of 0.
    auto gain = juce::Decibels::decibelsToGain (region.volume, -144.0f) * region.velocityGain (velocity);
    auto pan = region.pan / 100.0f;
    // Panning only turns down the far side: pan 50 halves the left and leaves the right as it is,
    // and in the centre both play at full gain.
    gainLeft = gain * juce::jmin (1.0f, 1.0f - pan);
    gainRight = gain * juce::jmin (1.0f, 1.0f + pan);

    attackFrames = framesOf (region.ampegAttack, outputRate);
    holdFrames = framesOf (region.ampegHold, outputRate);
    decayFrames = framesOf (region.ampegDecay, outputRate);
    // At least one frame, because releaseFactor divides by this count.
    releaseFrames = juce::jmax ((juce::int64) 1, framesOf (region.ampegRelease, outputRate));
    sustainLevel = region.ampegSustain / 100.0f;
    attackStep = attackFrames > 0 ? 1.0f / (float) attackFrames : 0.0f;
    // The factor that, applied decayFrames times, shrinks the distance to the sustain level to
    // 1/10000. Without a decay the stage is skipped and the 0 is never used.
    decayFactor = decayFrames > 0 ? (float) std::exp (std::log (envelopeFloor) / (double) decayFrames) : 0.0f;
    releaseFactor = (float) std::exp (std::log (envelopeFloor) / (double) releaseFrames);

    // A restarted voice still holds its old level, and the attack adds to whatever is there.
    level = 0.0f;
    enterStage (Stage::attack);
}

// A second call during the release is ignored; it would refill the frame count and draw the fade
// out.
void SfzVoice::release() noexcept
{
    if (stage == Stage::done || stage == Stage::release || releaseTriggered)
        return;

    if (loopMode == SfzRegion::LoopMode::oneShot)
        return;

    // Besides marking the note as ended, this stops a loop_sustain region from looping, so it
    // plays on past the loop's end during the fade.
    released = true;
    enterStage (Stage::release);
}

void SfzVoice::setBend (float bendCents) noexcept
{
    // 1200 cents double the speed. Working from baseIncrement each time keeps successive wheel
    // moves from piling up.
    increment = baseIncrement * std::exp2 ((double) bendCents / 1200.0);
}

// Loops until it reaches a stage that lasts. With no attack, hold or decay, a new note passes
// through all three in one call and settles in sustain.
void SfzVoice::enterStage (Stage next) noexcept
{
    for (;;)
    {
        stage = next;

        switch (next)
        {
            case Stage::attack:
                if (attackFrames > 0)
                {
                    stageFramesLeft = attackFrames;
                    return;
                }

                next = Stage::hold;
                break;

            case Stage::hold:
                // Set outright, so rounding errors from the added attack steps don't last, and a
                // note without an attack starts at full level.
                level = 1.0f;

                if (holdFrames > 0)
                {
                    stageFramesLeft = holdFrames;
                    return;
                }

                next = Stage::decay;
                break;

            case Stage::decay:
                // Also skipped when the sustain is at full level, as there is nothing to fall to.
                if (decayFrames > 0 && sustainLevel < 1.0f)
                {
                    stageFramesLeft = decayFrames;
                    return;
                }

                next = Stage::sustain;
                break;

            case Stage::sustain:
                // The decay only comes close to the sustain level, and this closes the small
                // remaining gap.
                level = sustainLevel;

                // A note that has decayed to nothing is over, even while its key is held.
                if (sustainLevel <= (float) envelopeFloor)
                {
                    next = Stage::done;
                    break;
                }

                return;

            case Stage::release:
                // The level is left alone, so the fade starts from wherever the note was, even
                // halfway through its attack.
                stageFramesLeft = releaseFrames;
                return;

            case Stage::done:
            default:
                level = 0.0f;
                return;
        }
    }
}

// Moves the level before returning it: an attack of 4 frames gives 0.25, 0.5, 0.75 and 1. The
// frame that ends a stage already gets the level set by the next one.
float SfzVoice::nextEnvelopeLevel() noexcept
{
    switch (stage)
    {
        case Stage::attack:
            level += attackStep;

            if (--stageFramesLeft <= 0)
                enterStage (Stage::hold);
            break;

        case Stage::hold:
            if (--stageFramesLeft <= 0)
                enterStage (Stage::decay);
            break;

        case Stage::decay:
            level = sustainLevel + (level - sustainLevel) * decayFactor;

            if (--stageFramesLeft <= 0)
                enterStage (Stage::sustain);
            break;

        case Stage::release:
            level *= releaseFactor;

            if (--stageFramesLeft <= 0)
                enterStage (Stage::done);
            break;

        case Stage::sustain:
        case Stage::done:
        default:
            break;
    }

    return level;
}

float SfzVoice::readFrame (const float* channel, juce::int64 index) const noexcept
{
    // Folds frames past the loop's end back to its start. With a loop of 100..199, index 200 reads
    // frame 100 and 201 reads 101. The loop must not be empty, which start ensures for looping
    // modes.
    if (index > loopEnd)
        index = loopStart + (index - loopEnd - 1) % (loopEnd - loopStart + 1);

    return channel[index];
}

void SfzVoice::render (float* left, float* right, int frames) noexcept
{
    if (stage == Stage::done)
        return;

    const auto* sourceLeft = sample->getChannel (0);
    const auto* sourceRight = sample->getChannel (1);
    const bool stereo = sample->getNumChannels() > 1;
    const auto loopLength = (double) (loopEnd - loopStart + 1);

    for (int i = 0; i < frames; ++i)
    {
        auto envelope = nextEnvelopeLevel();
        auto index = (juce::int64) position;
        auto fraction = (float) (position - (double) index);
        const bool looping = loopMode == SfzRegion::LoopMode::loopContinuous
                          || (loopMode == SfzRegion::LoopMode::loopSustain && ! released);

        float valueLeft, valueRight;

        // Only near the loop's end can the four points cross the seam, so other frames skip the
        // wrapping reads.
        if (looping && index + 2 > loopEnd)
        {
            valueLeft = hermite (readFrame (sourceLeft, index - 1), readFrame (sourceLeft, index),
                                 readFrame (sourceLeft, index + 1), readFrame (sourceLeft, index + 2), fraction);
            valueRight = stereo ? hermite (readFrame (sourceRight, index - 1), readFrame (sourceRight, index),
                                           readFrame (sourceRight, index + 1), readFrame (sourceRight, index + 2), fraction)
                                : valueLeft;
        }
        else
        {
            // The sample's padding makes the frames around its start and end readable.
            valueLeft = hermite (sourceLeft[index - 1], sourceLeft[index], sourceLeft[index + 1], sourceLeft[index + 2], fraction);
            valueRight = stereo ? hermite (sourceRight[index - 1], sourceRight[index], sourceRight[index + 1], sourceRight[index + 2], fraction)
                                : valueLeft;
        }

        left[i] += valueLeft * gainLeft * envelope;
        right[i] += valueRight * gainRight * envelope;

        position += increment;

        // The loop spans loopEnd - loopStart + 1 frames: with 100..199, position 200.5 becomes
        // 100.5. fmod also copes with a step longer than the whole loop.
        if (looping && position >= (double) loopEnd + 1.0)
            position = (double) loopStart + std::fmod (position - (double) loopStart, loopLength);
        else if (position >= (double) numFrames)
            stage = Stage::done;

        // Checked after the output is written, so the last frame is still added.
        if (stage == Stage::done)
            break;
    }
}
