#pragma once

#include "ui/AccentPaint.h"

/** The process-wide colour roles every paint reads at paint time (never cached, so a theme or
    accent change needs only a repaint). Written only by applyTheme, on the message thread. */
namespace ThemePalette
{
    inline juce::Colour accent { 0xFFFF5B5Bu };
    inline juce::Colour divider { 0x1AFFFFFFu };
    inline juce::Colour canvasBackground { 0xFF0B0B0Du };
    inline juce::Colour scrollbarThumb { 0xFF5C5C66u };
    inline juce::Colour menuBackground { 0xFF161619u };
    inline juce::Colour subtleFill { 0x0FFFFFFFu };
    inline juce::Colour textPrimary { 0xFFE8E8ECu };
    inline juce::Colour canvasEditBackground { 0xFF0C0C0Fu };
    inline juce::Colour chromeBackground { 0xFF0E0E11u };
    inline juce::Colour textMuted { 0xFF7A7A83u };
    inline juce::Colour wellBackground { 0xFF0A0A0Cu };
    inline juce::Colour controlBackground { 0xFF1D1D21u };
    inline juce::Colour alert { 0xFFFF5B5Bu };
    inline juce::Colour textSecondary { 0xFF8B8B94u };
    inline juce::Colour outline { 0x16FFFFFFu };
    inline juce::Colour iconMuted { 0xFF5A5A63u };
    inline juce::Colour hoverBackground { 0xFF26262Bu };
    inline juce::Colour panelBackground { 0xFF101014u };
    inline juce::Colour fieldBackground { 0xFF000000u };
    inline juce::Colour fieldOutline { 0x1FFFFFFFu };
    inline juce::Colour panelBorder { 0x24FFFFFFu };
    inline juce::Colour controlBorder { 0x17FFFFFFu };
    inline juce::Colour iconColour { 0xFFB8B8C0u };
    inline juce::Colour controlSelected { 0xFF26262Cu };
    inline juce::Colour beatHighlight { 0xFFFF5B5Bu };
    inline juce::Colour keyPressedFill { 0xBBFF5B5Bu };
    inline juce::Colour selectedRowFill { 0x12FFFFFFu };
    inline juce::Colour accentTint { 0xFF2A1618u };
    inline juce::Colour toggleTrackOff { 0xFF2A2A30u };
    inline juce::Colour previewTitleTop { 0xFF1A1A1Eu };
    inline juce::Colour buttonBorderStrong { 0x3AFFFFFFu };
    inline juce::Colour disabled { 0x40FFFFFFu };
    inline juce::Colour previewTitleBottom { 0xFF141417u };
    inline juce::Colour keyHoverOverlay { 0x33FF5B5Bu };
    inline juce::Colour keyShadow { 0x38000000u };
    inline juce::Colour keyDownOverlay { 0xBBFF5B5Bu };
    inline juce::Colour menuHighlight { 0xFF2E2E34u };
    inline juce::Colour windowBackground { 0xFF0D0D0Fu };
    inline juce::Colour frameBorder { 0x17FFFFFFu };

    /** Text that reports success, the same green in both themes. */
    inline juce::Colour successText { 0xFF3DDC8Au };

    /** Text that reports an error: the accent, or the red accent when the accent is a colour a
        reader would take for the success green. */
    inline juce::Colour errorText { 0xFFFF5B5Bu };
}

/** 0 dark, 1 light. */
inline int themeMode = 0;

/** The application's accent; its stops stay available to accentColourAt. */
inline AccentPaint appAccentPaint;

/** Interface scale factor set by the editor's layout; font sizes and control geometry multiply
    by it, line widths do not. */
inline float uiScale = 1.0f;

/** Stores the theme mode and accent and recomputes every role from those two alone. */
void applyTheme (int mode, const AccentPaint& paint);

/** Whether a colour reads as the success green: a clear colour (not a grey) whose hue is within
    65 degrees of it. */
bool looksLikeSuccess (juce::Colour colour);

/** applyTheme with a plain, opaque accent colour. */
void applyThemeSolid (int mode, juce::Colour accent);

int getThemeMode();
const AccentPaint& getAppAccentPaint();

/** The colour's red, green and blue with the given alpha byte. */
juce::Colour withAlpha (juce::Colour colour, juce::uint8 alpha);

/** The accent at a position 0..1: of the painting widget's own accent while one is published,
    else of the application's. */
juce::Colour accentColourAt (float position);
