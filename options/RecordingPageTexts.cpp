/*
 * Builds the lines of text for recorded files and record tracks, and turns a typed sync offset
 * into milliseconds. lastTakeText() relies on takeLineNamesAFile() for its choice of text, so a
 * caller that asks the same question gets a matching answer. No state is kept, but the file checks
 * read the disk at each call.
 */
#include "options/RecordingPageTexts.h"

namespace RecordingPageTexts
{
namespace
{
// Paths of this length or longer lose their start.
constexpr int longestShownPath = 52;
} // namespace

juce::String shortenedPath (const juce::String& path)
{
    // A path of 52 characters stays whole; one of 53 loses its first character and, with the
    // ellipsis, is still 53 long.
    if (path.length() <= longestShownPath)
        return path;

    return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")) + path.getLastCharacters (longestShownPath);
}

bool takeLineNamesAFile (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

juce::String lastTakeText (const juce::File& file, int extraStems)
{
    if (! takeLineNamesAFile (file))
        return juce::CharPointer_UTF8 ("click to save \xc2\xb7 drag into a DAW");

    const auto suffix = extraStems > 0 ? " +" + juce::String (extraStems) + " stems" : juce::String();
    return "Saved to " + shortenedPath (file.getFullPathName()) + suffix;
}

juce::String recordTrackSummary (const juce::Array<int>& tracks)
{
    if (tracks.size() >= 2)
    {
        juce::StringArray names;

        for (const auto track : tracks)
            names.add ("T" + juce::String (track + 1));

        return juce::String (tracks.size()) + juce::String (juce::CharPointer_UTF8 (" tracks \xc2\xb7 "))
               + names.joinIntoString (", ") + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 one file each"));
    }

    // An empty selection reads as the first track, T1; a single index 2 reads as T3.
    const auto number = tracks.isEmpty() ? 1 : tracks.getFirst() + 1;
    return "1 track (T" + juce::String (number) + juce::String (juce::CharPointer_UTF8 (") \xc2\xb7 one file per take"));
}

int parseCaptureSyncText (const juce::String& typed, int currentValue)
{
    // The second trim removes the space left in front of "ms": " -20 ms " becomes "-20". The match
    // is case-sensitive, so "20 MS" keeps the current value.
    const auto text = typed.trim().replace ("ms", {}).trim();

    if (text.isEmpty() || ! text.containsOnly ("-+0123456789"))
        return currentValue;

    auto p = text.getCharPointer();
    auto negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    // Saturates well past the range, so no run of digits can overflow.
    constexpr int saturation = 1000000;
    int magnitude = 0;

    while (*p >= '0' && *p <= '9')
    {
        // The cap applies after every digit, so the largest product is 10,000,009, well inside an
        // int. "+250" reaches 250 here and is clamped to 200 below; a sign with no digits gives 0.
        magnitude = juce::jmin (saturation, magnitude * 10 + (int) (*p - '0'));
        ++p;
    }

    return juce::jlimit (minCaptureSyncMs, maxCaptureSyncMs, negative ? -magnitude : magnitude);
}
} // namespace RecordingPageTexts
