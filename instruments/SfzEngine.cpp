/*
 * Turns queued note, controller and pitch-bend events into stereo audio by starting and releasing
 * voices that play the regions of a loaded SFZ instrument. Events wait in a queue until
 * renderBlock applies them in order, rendering the voices up to each event's frame first. A key
 * passes through three moments (pressed, let go, ended), and each starts the regions whose trigger
 * answers it. Voices play samples the engine owns, so a load silences them before it swaps the
 * data. The engine takes no lock of its own: loading or resizing the voice pool must not overlap
 * rendering.
 */
#include "instruments/SfzEngine.h"

#include "log/Log.h"
#include "instruments/SfzParser.h"

#include <cmath>
#include <map>

SfzEngine::SfzEngine()
    : voices (defaultNumVoices)
{
    // The queue never grows past eventCapacity and clearing it keeps its storage, so queueing an
    // event during playback does not allocate.
    events.reserve (eventCapacity);
}

SfzEngine::~SfzEngine() = default;

void SfzEngine::setSampleRate (float newSampleRate)
{
    // Zero, negative, infinite and NaN rates leave the previous one in force. A voice is handed
    // the rate when it starts, so a change reaches later notes.
    if (newSampleRate > 0.0f && std::isfinite (newSampleRate))
        sampleRate = newSampleRate;
}

void SfzEngine::setSamplesPerBlock (int newSamplesPerBlock)
{
    samplesPerBlock = juce::jmax (1, newSamplesPerBlock);
}

void SfzEngine::setNumVoices (int numVoices)
{
    numVoices = juce::jlimit (1, 1024, numVoices);

    // Replacing the pool drops every sounding note; an unchanged count leaves them playing.
    if (numVoices != (int) voices.size())
        voices = std::vector<SfzVoice> ((size_t) numVoices);
}

// Everything is built in local containers and swapped in at the end, so a failed or stopped load
// leaves the previous instrument playable and changes only lastError.
bool SfzEngine::loadSfzFile (const juce::String& path, const std::function<bool()>& shouldStop)
{
    auto sfzFile = juce::File (path);
    auto parsed = SfzParser::parseFile (sfzFile);

    for (auto& line : parsed.ignored)
        logLine ("SFZ: " + line);

    auto fail = [this] (const juce::String& message)
    {
        lastError = message;
        logLine ("SFZ load failed: " + message);
        return false;
    };

    if (! parsed.succeeded())
        return fail (parsed.error);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::vector<std::unique_ptr<SfzSample>> newSamples;
    std::vector<LoadedRegion> newRegions;
    // Regions that name the same file share one decoded sample. The raw pointers stay valid while
    // newSamples grows, because only the owning pointers move.
    std::map<juce::String, const SfzSample*> byPath;
    juce::int64 sampleBytes = 0;
    newRegions.reserve (parsed.regions.size());

    for (auto& region : parsed.regions)
    {
        auto key = region.sample.getFullPathName();
        auto found = byPath.find (key);
        const SfzSample* sample = nullptr;

        if (found != byPath.end())
        {
            sample = found->second;
        }
        else
        {
            // Asked before each file that still has to be decoded, the slow step. A stop sets
            // lastError but, unlike a failure, logs nothing.
            if (shouldStop != nullptr && shouldStop())
            {
                lastError = "loading " + sfzFile.getFullPathName() + " was stopped";
                return false;
            }

            juce::String error;
            auto decoded = SfzSample::load (region.sample, formats, sampleBytes, sampleMemoryLimit, error);

            if (decoded == nullptr)
                return fail (region.sourceFile + ", line " + juce::String (region.sourceLine) + ": " + error);

            sampleBytes += decoded->getMemoryBytes();
            sample = decoded.get();
            byPath[key] = sample;
            newSamples.push_back (std::move (decoded));
        }

        newRegions.push_back ({ region, sample, 0 });
    }

    // Must come before the swap: sounding voices were started on the old regions and samples,
    // which are destroyed by the next two lines. The pedal and bend states carry over to the new
    // instrument.
    cutEverything();
    regions = std::move (newRegions);
    samples = std::move (newSamples);
    lastError.clear();
    return true;
}

void SfzEngine::noteOn (int delay, int noteNumber, int velocity) noexcept
{
    // By MIDI convention a note-on with velocity 0 is a note-off.
    if (velocity <= 0)
        queue (EventType::noteOff, delay, noteNumber, 0);
    else
        queue (EventType::noteOn, delay, noteNumber, juce::jmin (127, velocity));
}

// The release velocity is queued but not used: release regions are matched against the velocity of
// the key's note-on.
void SfzEngine::noteOff (int delay, int noteNumber, int velocity) noexcept
{
    queue (EventType::noteOff, delay, noteNumber, velocity);
}

void SfzEngine::cc (int delay, int ccNumber, int ccValue) noexcept
{
    queue (EventType::controller, delay, ccNumber, ccValue);
}

void SfzEngine::pitchWheel (int delay, int pitch) noexcept
{
    queue (EventType::pitchWheel, delay, juce::jlimit (-8192, 8191, pitch), 0);
}

void SfzEngine::allSoundOff() noexcept
{
    // Placed after whatever is queued, so it silences the notes of the events before it and not
    // those that follow it.
    queue (EventType::allSoundOff, events.empty() ? 0 : events.back().delay, 0, 0);
}

void SfzEngine::queue (EventType type, int delay, int first, int second) noexcept
{
    // Note numbers index the 128-entry key arrays without further checks, so others are dropped
    // here.
    if ((type == EventType::noteOn || type == EventType::noteOff) && (first < 0 || first > 127))
        return;

    Event event { type, juce::jmax (0, delay), first, second };

    // A full queue loses the timing of further events, never the events themselves.
    if (events.size() >= (size_t) eventCapacity)
        apply (event);
    else
        events.push_back (event);
}

// Overwrites the output. With 512 frames and events at 100 and 300, the voices render frames 0 to
// 99, 100 to 299 and 300 to 511, with one event applied at each seam.
void SfzEngine::renderBlock (float* const* stereoOutput, int numFrames) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    auto* left = stereoOutput[0];
    auto* right = stereoOutput[1];
    numFrames = juce::jmax (0, numFrames);
    juce::FloatVectorOperations::clear (left, numFrames);
    juce::FloatVectorOperations::clear (right, numFrames);

    int done = 0;

    for (auto& event : events)
    {
        // Time never runs backwards: delays of 200 then 150 both take effect at 200. A delay
        // beyond the block is applied at its end, not carried into the next one.
        auto at = juce::jlimit (done, numFrames, event.delay);

        if (at > done)
        {
            renderVoices (left + done, right + done, at - done);
            done = at;
        }

        apply (event);
    }

    events.clear();

    if (done < numFrames)
        renderVoices (left + done, right + done, numFrames - done);
}

void SfzEngine::renderVoices (float* left, float* right, int numFrames) noexcept
{
    for (auto& voice : voices)
        if (voice.isActive())
            voice.render (left, right, numFrames);
}

int SfzEngine::getNumActiveVoices() const noexcept
{
    int active = 0;

    for (auto& voice : voices)
        active += voice.isActive() ? 1 : 0;

    return active;
}

void SfzEngine::apply (const Event& event) noexcept
{
    switch (event.type)
    {
        case EventType::noteOn:
            startNote (event.first, event.second);
            break;

        case EventType::noteOff:
            stopNote (event.first);
            break;

        case EventType::controller:
            // Controller 64 is the sustain pedal, down from value 64 upwards; other controllers
            // have no effect.
            if (event.first == 64)
            {
                auto down = event.second >= 64;

                if (sustainPedal && ! down)
                {
                    sustainPedal = false;

                    for (int n = 0; n < 128; ++n)
                    {
                        // Only keys let go while the pedal was down are marked, so keys still held
                        // keep sounding when it lifts.
                        if (keySustained[n])
                        {
                            keySustained[n] = false;
                            releaseKey (n);
                        }
                    }
                }

                sustainPedal = down;
            }
            break;

        case EventType::pitchWheel:
            // A pitch of 4096 gives half of bendRangeCents. The value is kept so that notes
            // started later begin with the same bend.
            bendCents = (float) event.first / 8192.0f * bendRangeCents;

            for (auto& voice : voices)
                if (voice.isActive())
                    voice.setBend (bendCents);
            break;

        case EventType::allSoundOff:
            cutEverything();
            break;

        default:
            break;
    }
}

void SfzEngine::startNote (int noteNumber, int velocity) noexcept
{
    // A repeated note-on of a key already down is not another held key for first and legato.
    if (! keyDown[noteNumber])
        ++keysDown;

    keyDown[noteNumber] = true;
    // A key struck again under the pedal is held once more, so lifting the pedal must not end it.
    keySustained[noteNumber] = false;
    keyVelocity[noteNumber] = velocity;
    triggerRegions (KeyMoment::pressed, noteNumber, velocity);
}

void SfzEngine::stopNote (int noteNumber) noexcept
{
    // Ignoring a note-off for a key that is not down keeps keysDown exact and stops release
    // regions from sounding twice.
    if (! keyDown[noteNumber])
        return;

    keyDown[noteNumber] = false;
    --keysDown;
    // This moment comes as the key rises, even under the pedal; the ended moment waits for the
    // pedal.
    triggerRegions (KeyMoment::letGo, noteNumber, keyVelocity[noteNumber]);

    if (sustainPedal)
        keySustained[noteNumber] = true;
    else
        releaseKey (noteNumber);
}

// Ends every voice of the note, repeated strikes included, but spares voices that a key release
// started, so their sound can play out.
void SfzEngine::releaseKey (int noteNumber) noexcept
{
    for (auto& voice : voices)
        if (voice.isActive() && voice.getNote() == noteNumber && ! voice.isReleaseTriggered())
            voice.release();

    triggerRegions (KeyMoment::ended, noteNumber, keyVelocity[noteNumber]);
}

bool SfzEngine::answers (SfzRegion::Trigger trigger, KeyMoment moment) const noexcept
{
    using Trigger = SfzRegion::Trigger;

    switch (moment)
    {
        // The pressed key is counted already: any other held key makes the note a legato one.
        case KeyMoment::pressed:  return trigger == Trigger::attack
                                         || (trigger == Trigger::first && keysDown == 1)
                                         || (trigger == Trigger::legato && keysDown > 1);
        case KeyMoment::letGo:    return trigger == Trigger::releaseKey;
        case KeyMoment::ended:    return trigger == Trigger::release;
    }

    return false;
}

void SfzEngine::triggerRegions (KeyMoment moment, int noteNumber, int velocity) noexcept
{
    // One random draw per key event, shared by every region, so lorand/hirand ranges that
    // split 0..1 pick exactly one of them.
    auto draw = random.nextFloat();

    for (auto& loaded : regions)
    {
        auto& region = loaded.region;

        if (! answers (region.trigger, moment) || ! region.enabled
            || ! region.matchesKey (noteNumber) || ! region.matchesVelocity (velocity))
            continue;

        // Each region counts the notes that reach it; it sounds on its own turn in the cycle.
        auto turn = (int) (loaded.sequenceCounter++ % (juce::uint64) region.seqLength);

        // With seqLength 3 and seqPosition 2, the region sounds on its second, fifth and eighth
        // matching note. The counter has already moved on, so a note refused by the random range
        // still uses up its turn.
        if (turn != region.seqPosition - 1 || ! region.matchesRandom (draw))
            continue;

        // One key event can start several voices, one for each matching region. The rising
        // notesStarted number is the age that findVoice compares.
        findVoice().start (region, *loaded.sample, noteNumber, velocity, sampleRate, bendCents,
                           ++notesStarted, moment != KeyMoment::pressed);
    }
}

SfzVoice& SfzEngine::findVoice() noexcept
{
    SfzVoice* oldestReleased = nullptr;
    SfzVoice* oldest = nullptr;

    for (auto& voice : voices)
    {
        if (! voice.isActive())
            return voice;

        // A lower start order means older. With all voices busy at orders 3 (held), 5 and 7 (both
        // released), order 5 is taken.
        if (voice.isReleased() && (oldestReleased == nullptr || voice.getStartOrder() < oldestReleased->getStartOrder()))
            oldestReleased = &voice;

        if (oldest == nullptr || voice.getStartOrder() < oldest->getStartOrder())
            oldest = &voice;
    }

    // All busy: a fading note is the least missed, then the note that has sounded longest.
    return oldestReleased != nullptr ? *oldestReleased : *oldest;
}

// Clearing the key states as well means that note-offs arriving later for the silenced keys do
// nothing.
void SfzEngine::cutEverything() noexcept
{
    for (auto& voice : voices)
        voice.kill();

    std::fill (std::begin (keyDown), std::end (keyDown), false);
    keysDown = 0;
    std::fill (std::begin (keySustained), std::end (keySustained), false);
}
