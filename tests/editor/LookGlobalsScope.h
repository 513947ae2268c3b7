/*
 * Saves the theme, accent, glow, fonts, note naming, gradients and scale when it is constructed
 * and sets them again when it goes out of scope, so it has to be declared before a test changes
 * any of them.
 */
#pragma once

#include "theory/NoteNames.h"
#include "ui/AccentPaint.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include <vector>

namespace tonefold::test
{
/** Puts the process-wide look back as it was, whatever a test did to it. */
struct LookGlobalsScope
{
    ~LookGlobalsScope()
    {
        applyTheme (mode, paint);
        appGlowEnabled = glowOn;
        appGlowAmount = glowAmount;
        setUiFontOverride (uiFont);
        setWidgetFontOverride (widgetFont);
        setAppNoteNaming (naming);
        setSavedGradients (gradients);
        ::uiScale = scale;
    }

    int mode = getThemeMode();
    AccentPaint paint = getAppAccentPaint();
    bool glowOn = appGlowEnabled;
    float glowAmount = appGlowAmount;
    juce::String uiFont = getUiFontOverride(), widgetFont = getWidgetFontOverride();
    int naming = getAppNoteNaming();
    // The vector is held by value, so later changes to the live list do not reach the saved one.
    std::vector<SavedGradient> gradients = savedGradients();
    float scale = ::uiScale;
};
} // namespace tonefold::test
