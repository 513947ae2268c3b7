#include "platform/XmlText.h"
#include "ui/AccentPaint.h"

#include <cmath>

// The input is taken as the saved gradients of the preferences (a Gradients element). Reading must
// neither crash nor hang; every gradient keeps two or more finite stops inside 0..1, paints, and
// writes back to a list that reads as itself.
extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    const auto element = platform::parseXmlText (data, size);

    if (element == nullptr)
        return 0;

    const auto list = readSavedGradients (*element);

    for (const auto& gradient : list)
    {
        if (gradient.stops.size() < 2)
            __builtin_trap();

        for (const auto& stop : gradient.stops)
            if (! std::isfinite (stop.position) || stop.position < 0.0f || stop.position > 1.0f)
                __builtin_trap();

        AccentPaint paint;
        paint.stops = gradient.stops;
        const auto text = paint.toString();
        const auto parsed = parseAccentPaint (text, {});

        if (parsed.toString() != text)
            __builtin_trap();

        juce::ignoreUnused (colourAtPosition (paint, 0.5f), paint.representativeColour(), paint.hash());
    }

    const auto written = writeSavedGradients (list);
    const auto reread = readSavedGradients (*written);

    if (reread.size() != list.size())
        __builtin_trap();

    for (size_t i = 0; i < list.size(); ++i)
    {
        if (reread[i].id != list[i].id || reread[i].name != list[i].name || reread[i].stops.size() != list[i].stops.size())
            __builtin_trap();

        for (size_t s = 0; s < list[i].stops.size(); ++s)
            if (reread[i].stops[s].colour != list[i].stops[s].colour
                || std::abs (reread[i].stops[s].position - list[i].stops[s].position) > 1.0e-4f)
                __builtin_trap();
    }

    return 0;
}
