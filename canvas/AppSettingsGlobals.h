#pragma once

#include "processor/TonefoldProcessor.h"

#include <optional>

/** Copies the processor's application-wide settings into the process-wide values that paint code
    and widgets read: the saved gradients, the theme with its accent, the glow switch and amount,
    the interface font (only a non-empty choice), the widget font when one is given, the note
    naming, the chord-hold flags and the user's chord definitions. The editor runs it before it
    builds its look and feel; a layout's look runs it again with the layout's widget font.
    Message thread. */
void applyAppSettingsToGlobals (const TonefoldProcessor& processor,
                                const std::optional<juce::String>& widgetFontName = std::nullopt);
