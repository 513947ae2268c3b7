#include "options/RecordingPageTexts.h"
#include "platform/FolderNames.h"
#include "ui/AccentPaint.h"

#include <cmath>

// The input is taken as what a user types into the options panel: the capture-sync offset in
// milliseconds, a colour in hex, an accent in its text form. Each must come out in range, and a
// colour or accent that reads writes back to text that reads as itself.
extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    // Typed text reaches the panel as a string, which is always well-formed: bytes that are not
    // (over-long forms pass the framework's own check) make a string the framework itself
    // overflows on, and no user can type them.
    if (! platform::isValidUtf8 (reinterpret_cast<const char*> (data), size))
        return 0;

    const auto typed = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    const auto sync = RecordingPageTexts::parseCaptureSyncText (typed, 17);

    if (sync != 17 && (sync < RecordingPageTexts::minCaptureSyncMs || sync > RecordingPageTexts::maxCaptureSyncMs))
        __builtin_trap();

    juce::uint32 colour = 0;

    if (parseHexColour (typed, colour))
    {
        juce::uint32 again = 0;

        if (! parseHexColour (toHexString (colour), again) || again != colour)
            __builtin_trap();
    }

    AccentPaint fallback;
    fallback.colour = 0x12345678;
    const auto paint = parseAccentPaint (typed, fallback);

    for (const auto& stop : paint.stops)
        if (! std::isfinite (stop.position) || stop.position < 0.0f || stop.position > 1.0f)
            __builtin_trap();

    if (parseAccentPaint (paint.toString(), fallback).toString() != paint.toString())
        __builtin_trap();

    juce::ignoreUnused (colourAtPosition (paint, 0.25f), paint.representativeColour());
    return 0;
}
