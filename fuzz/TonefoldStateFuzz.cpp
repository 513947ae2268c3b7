#include "platform/XmlText.h"
#include "processor/TonefoldState.h"

#include <cmath>
#include <initializer_list>

namespace
{
bool allFinite (std::initializer_list<float> values)
{
    for (auto v : values)
        if (! std::isfinite (v))
            return false;

    return true;
}
} // namespace

// The input is taken as the text of a saved processor state. Whatever it holds, reading it must
// neither crash nor hang, and every setting must come out inside its limits and finite.
extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    auto element = platform::parseXmlText (data, size);

    if (! TonefoldState::isStateElement (element.get()))
        return 0;

    TonefoldState state;
    TonefoldState::noteSchemaVersion (*element);
    state.readLeadingKeys (*element);
    state.readRemainingKeys (*element);
    TonefoldState::restoreMidiFile (element->getStringAttribute ("playerFile"),
                                    [] (const juce::File&, juce::String& error)
                                    {
                                        error = "not loaded while fuzzing";
                                        return false;
                                    });

    if (! std::isfinite (state.metroBpm) || state.metroBpm < 20.0 || state.metroBpm > 400.0
        || ! allFinite ({ state.synthVolume, state.glowAmount, state.canvasBgDim, state.srcAppGain,
                          state.srcDesktopGain, state.srcInputGain, state.metroVolume,
                          (float) state.recClipSeconds, (float) state.metroBpm, (float) state.playerTempoScale })
        || state.metroNum < 1 || state.metroNum > 16 || state.srcAppTracks < 0 || state.srcAppTracks > 15
        || state.recClipSeconds < 1.0 || state.recClipSeconds > 300.0
        || (state.recBitDepth != 16 && state.recBitDepth != 24 && state.recBitDepth != 32))
        __builtin_trap();

    // Writing back what was read must work too.
    juce::ignoreUnused (state.toXml()->toString());
    return 0;
}
