/*
 * Turns the text of SFZ opcodes into typed, bounded fields of a region, and works out the level at
 * which a velocity plays. applyOpcode picks the field by name and hands the text to a reader for
 * that kind of value; plain numbers go through readNumber, and keys through parseKey, which also
 * takes note names. A reader stores its result only once the text has passed, so a bad value
 * leaves the region as it was and is reported to the caller. Opcodes applied later override
 * earlier ones that set the same field.
 */
#include "instruments/SfzRegion.h"

#include "platform/NumbersFromText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
// Reads the whole text as a number; anything left over (other than spaces) makes it unreadable.
bool readNumber (const juce::String& text, double& result)
{
    auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return false;

    // The string needs a name of its own because end still points into it after strtod returns.
    auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    // strtod sets errno on overflow but never clears it, so an old ERANGE would make a good number
    // look bad.
    errno = 0;
    auto value = std::strtod (utf8.c_str(), &end);

    // The first test catches text with no number at all, the second a tail as in "12abc". isfinite
    // is needed because strtod also accepts "inf" and "nan".
    if (end == utf8.c_str() || *end != '\0' || errno == ERANGE || ! std::isfinite (value))
        return false;

    result = value;
    return true;
}

// A number outside the limits is pulled to the nearest one, not refused: volume "30" is stored as
// 24. Only unreadable text fails.
bool readFloat (const juce::String& text, float& result, float minimum, float maximum)
{
    double value = 0.0;

    if (! readNumber (text, value))
        return false;

    result = (float) juce::jlimit ((double) minimum, (double) maximum, value);
    return true;
}

bool readInt (const juce::String& text, int& result, int minimum, int maximum)
{
    double value = 0.0;

    if (! readNumber (text, value))
        return false;

    // Limiting happens in double, before the cast, because converting an out-of-range double to
    // int is undefined. A seq_length of "2.6" becomes 3 and "0" becomes 1.
    result = (int) juce::jlimit ((double) minimum, (double) maximum, std::round (value));
    return true;
}

// Negative counts are refused, so the -1 that marks loopStart and loopEnd as not given can't come
// from the file. A fraction is cut off: "12.7" gives 12.
bool readFrames (const juce::String& text, juce::int64& result)
{
    double value = 0.0;

    if (! readNumber (text, value) || value < 0.0)
        return false;

    // Beyond any sample that fits in memory; keeps the conversion defined.
    result = (juce::int64) juce::jmin (value, 1.0e15);
    return true;
}

bool readKey (const juce::String& text, int& result)
{
    auto key = SfzRegion::parseKey (text);

    // -1 is a legal value meaning no key, so only the -2 of unreadable text counts as a failure.
    if (key < -1)
        return false;

    result = key;
    return true;
}

// Unlike the limiting readers, this one refuses numbers outside 0..127. Fractions round to the
// nearest step, so "63.5" gives 64.
bool readVelocity (const juce::String& text, int& result)
{
    double value = 0.0;

    if (! readNumber (text, value) || value < 0.0 || value > 127.0)
        return false;

    result = (int) std::round (value);
    return true;
}

// Seconds of an envelope stage; an hour is far beyond any instrument and keeps sample counts small.
bool readSeconds (const juce::String& text, float& result)
{
    return readFloat (text, result, 0.0f, 3600.0f);
}

// Backslashes become slashes first, so that paths written with Windows separators resolve on other
// platforms too. An absolute path ignores the folder.
juce::File resolveSample (const juce::String& text, const juce::File& folder)
{
    auto path = text.trim().replaceCharacter ('\\', '/');

    if (juce::File::isAbsolutePath (path))
        return juce::File (path);

    return folder.getChildFile (path);
}
} // namespace

// Tries the text as a number first, then as letter, optional accidental and octave. For "F#3" the
// letter gives 5, the sharp makes it 6, and (3 + 1) * 12 + 6 is 54.
int SfzRegion::parseKey (const juce::String& text)
{
    auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return -2;

    double number = 0.0;

    if (readNumber (trimmed, number))
    {
        if (number < -1.0 || number > 127.0)
            return -2;

        return (int) std::round (number);
    }

    static constexpr int semitoneOfLetter[] = { 9, 11, 0, 2, 4, 5, 7 };   // a b c d e f g
    auto letter = juce::CharacterFunctions::toLowerCase (trimmed[0]);

    if (letter < 'a' || letter > 'g')
        return -2;

    // The table runs from a, but octaves start at c, which is why a and b hold the highest
    // semitones. The range check above keeps the index within 0..6.
    auto semitone = semitoneOfLetter[letter - 'a'];
    int index = 1;

    if (trimmed[index] == '#')
    {
        ++semitone;
        ++index;
    }
    else if (trimmed[index] == 'b' || trimmed[index] == 'B')
    {
        // "b" right after the letter is a flat only when an octave number follows it.
        if (index + 1 < trimmed.length())
        {
            --semitone;
            ++index;
        }
    }

    auto octaveText = trimmed.substring (index);

    // A name without an octave, such as "c" or "f#", is not a key. The length limit keeps the
    // octave small enough for the multiplication below.
    if (octaveText.isEmpty() || ! octaveText.trimCharactersAtStart ("-").containsOnly ("0123456789")
        || octaveText.length() > 3)
        return -2;

    // c4 is middle C (60), so octave -1 starts at 0.
    auto note = ((int) platform::integerFromText (octaveText).value_or (0) + 1) * 12 + semitone;

    // The accidental can push a note over either edge: "g9" is 127 but "g#9" is 128. "cb-1" comes
    // to -1 and must fail here, or it would be taken for the no-key value.
    if (note < 0 || note > 127)
        return -2;

    return note;
}

// Names are compared exactly, including case. An unlisted name changes nothing and gives unknown,
// which callers can tell apart from a known name with a bad value.
SfzRegion::OpcodeResult SfzRegion::applyOpcode (const juce::String& name, const juce::String& value, const juce::File& sampleFolder)
{
    auto ok = [] (bool readable) { return readable ? OpcodeResult::applied : OpcodeResult::badValue; };

    if (name == "sample")
    {
        if (value.trim().isEmpty())
            return OpcodeResult::badValue;

        sampleText = value.trim();
        sample = resolveSample (value, sampleFolder);
        return OpcodeResult::applied;
    }

    if (name == "key")
    {
        // Read into a local first, so that the three fields change together or not at all.
        int key = 0;

        if (! readKey (value, key))
            return OpcodeResult::badValue;

        // One opcode sets the range and the root, so the sample plays untransposed on its own key.
        // A later lokey, hikey or pitch_keycenter can still change each one separately.
        loKey = hiKey = pitchKeycenter = key;
        return OpcodeResult::applied;
    }

    if (name == "lokey")            return ok (readKey (value, loKey));
    if (name == "hikey")            return ok (readKey (value, hiKey));
    if (name == "pitch_keycenter")  return ok (readKey (value, pitchKeycenter));
    if (name == "lovel")            return ok (readVelocity (value, loVel));
    if (name == "hivel")            return ok (readVelocity (value, hiVel));
    if (name == "lorand")           return ok (readFloat (value, loRand, 0.0f, 1.0f));
    if (name == "hirand")           return ok (readFloat (value, hiRand, 0.0f, 1.0f));
    if (name == "seq_length")       return ok (readInt (value, seqLength, 1, 100));
    if (name == "seq_position")     return ok (readInt (value, seqPosition, 1, 100));
    if (name == "transpose")        return ok (readInt (value, transpose, -127, 127));
    if (name == "tune")             return ok (readFloat (value, tune, -9600.0f, 9600.0f));
    if (name == "volume")           return ok (readFloat (value, volume, -144.0f, 24.0f));
    if (name == "pan")              return ok (readFloat (value, pan, -100.0f, 100.0f));
    if (name == "amp_veltrack")     return ok (readFloat (value, ampVeltrack, -100.0f, 100.0f));
    if (name == "ampeg_attack")     return ok (readSeconds (value, ampegAttack));
    if (name == "ampeg_hold")       return ok (readSeconds (value, ampegHold));
    if (name == "ampeg_decay")      return ok (readSeconds (value, ampegDecay));
    if (name == "ampeg_sustain")    return ok (readFloat (value, ampegSustain, 0.0f, 100.0f));
    if (name == "ampeg_release")    return ok (readSeconds (value, ampegRelease));
    if (name == "offset")           return ok (readFrames (value, offset));
    if (name == "loop_start")       return ok (readFrames (value, loopStart));
    if (name == "loop_end")         return ok (readFrames (value, loopEnd));

    if (name == "loop_mode")
    {
        auto mode = value.trim();

        if (mode == "no_loop")               loopMode = LoopMode::noLoop;
        else if (mode == "one_shot")         loopMode = LoopMode::oneShot;
        else if (mode == "loop_continuous")  loopMode = LoopMode::loopContinuous;
        else if (mode == "loop_sustain")     loopMode = LoopMode::loopSustain;
        else                                 return OpcodeResult::badValue;

        return OpcodeResult::applied;
    }

    if (name == "trigger")
    {
        auto kind = value.trim();

        if (kind == "attack")            trigger = Trigger::attack;
        else if (kind == "first")        trigger = Trigger::first;
        else if (kind == "legato")       trigger = Trigger::legato;
        else if (kind == "release")      trigger = Trigger::release;
        else if (kind == "release_key")  trigger = Trigger::releaseKey;
        else                             return OpcodeResult::badValue;

        return OpcodeResult::applied;
    }

    return OpcodeResult::unknown;
}

// With amp_veltrack 100, velocity 64 gives v of about 0.504 and a gain of about 0.254. With 50 the
// result lies halfway between that and full level, about 0.627.
float SfzRegion::velocityGain (int velocity) const noexcept
{
    auto v = juce::jlimit (0.0f, 1.0f, (float) velocity / 127.0f);
    auto tracking = ampVeltrack / 100.0f;

    // Negative tracking turns the curve round: soft notes play loudest.
    auto curve = tracking >= 0.0f ? v * v : (1.0f - v) * (1.0f - v);
    auto amount = std::abs (tracking);

    // Blends full level with the curve. As amount stays within 0..1, thanks to the limits on
    // amp_veltrack, the gain does too.
    return (1.0f - amount) + amount * curve;
}
