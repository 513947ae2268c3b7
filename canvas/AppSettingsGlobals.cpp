/*
 * Pushes one processor's stored settings into process-wide setters and globals in a single pass,
 * writing nothing back to the processor.
 */
#include "canvas/AppSettingsGlobals.h"

#include "theory/ActiveChordDefinitions.h"
#include "theory/HoldSettings.h"
#include "theory/NoteNames.h"
#include "ui/AccentPaint.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

void applyAppSettingsToGlobals (const TonefoldProcessor& processor,
                                const std::optional<juce::String>& widgetFontName)
{
    setSavedGradients (processor.prefs.gradients);

    // The plain accent colour goes along as the paint to use in place of the stored accent text.
    AccentPaint fallback;
    fallback.colour = processor.accentColour;
    applyTheme (processor.themeMode, parseAccentPaint (processor.accentPaint, fallback));

    appGlowEnabled = processor.glowEnabled;
    appGlowAmount = processor.glowAmount;

    // An empty choice makes no call, so an override set earlier in the process stays in force.
    if (processor.globalFont.isNotEmpty())
        setUiFontOverride (processor.globalFont);

    if (widgetFontName.has_value())
        setWidgetFontOverride (*widgetFontName);

    // Out-of-range stored values are pulled to the nearest end: 7 becomes 2 and -1 becomes 0.
    setAppNoteNaming (juce::jlimit (0, 2, processor.noteNames));

    // The two label flags move the hold generation only when they change.
    setHoldLastChord (processor.prefs.holdLastChord);
    setHoldLabelOnly (processor.prefs.holdLabelOnly);
    setHoldFadeHeld (processor.prefs.holdFadeHeld);
    setKeepBassNote (processor.prefs.keepBassNote);

    setActiveChordDefinitions (processor.prefs.chordDefinitions);
}
