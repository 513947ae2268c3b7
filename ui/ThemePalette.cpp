/*
 * Holds the theme state and derives the colour roles from it. applyTheme stores mode and accent,
 * copies the fixed roles from a table of dark and light values, then computes the roles that
 * follow the accent. It repaints nothing itself, so visible components need a repaint afterwards.
 * accentColourAt reads the stored accent paint directly, not the single representative colour that
 * the roles use.
 */
#include "ui/ThemePalette.h"

#include "ui/WidgetPaintStyle.h"

namespace
{
    struct FixedRole
    {
        juce::Colour* role;
        juce::uint32 dark, light;
    };

    // Each row points at the role it sets. A role that differs between themes but is missing here
    // and not computed in applyTheme would keep its old colour after a switch.
    const FixedRole fixedRoles[] {
        { &ThemePalette::divider, 0x1AFFFFFFu, 0x2A000000u },
        { &ThemePalette::canvasBackground, 0xFF0B0B0Du, 0xFFFFFFFFu },
        { &ThemePalette::scrollbarThumb, 0xFF62626Bu, 0xFF87878Fu },
        { &ThemePalette::menuBackground, 0xFF161619u, 0xFFFFFFFFu },
        { &ThemePalette::subtleFill, 0x0FFFFFFFu, 0x1F000000u },
        { &ThemePalette::textPrimary, 0xFFEDEDF0u, 0xFF1A1A1Eu },
        { &ThemePalette::canvasEditBackground, 0xFF0C0C0Fu, 0xFFF7F7F9u },
        { &ThemePalette::chromeBackground, 0xFF0E0E11u, 0xFFF4F4F6u },
        { &ThemePalette::textMuted, 0xFF7A7A83u, 0xFF6C6C74u },
        { &ThemePalette::wellBackground, 0xFF0A0A0Cu, 0xFFEDEDEFu },
        { &ThemePalette::controlBackground, 0xFF1D1D21u, 0xFFF7F7F9u },
        { &ThemePalette::textSecondary, 0xFF9A9AA3u, 0xFF5C5C66u },
        { &ThemePalette::outline, 0x16FFFFFFu, 0x2E000000u },
        { &ThemePalette::iconMuted, 0xFF5A5A63u, 0xFF7C7C84u },
        { &ThemePalette::hoverBackground, 0xFF26262Bu, 0xFFEAEAEEu },
        { &ThemePalette::panelBackground, 0xFF101014u, 0xFFFFFFFFu },
        { &ThemePalette::fieldBackground, 0xFF000000u, 0xFFFFFFFFu },
        { &ThemePalette::fieldOutline, 0x1FFFFFFFu, 0x3D000000u },
        { &ThemePalette::panelBorder, 0x24FFFFFFu, 0x33000000u },
        { &ThemePalette::controlBorder, 0x17FFFFFFu, 0x2E000000u },
        { &ThemePalette::iconColour, 0xFFB8B8C0u, 0xFF56565Eu },
        { &ThemePalette::controlSelected, 0xFF26262Cu, 0xFFE0E0E6u },
        { &ThemePalette::selectedRowFill, 0x12FFFFFFu, 0x0E000000u },
        { &ThemePalette::toggleTrackOff, 0xFF2A2A30u, 0xFFBFC1C9u },
        { &ThemePalette::previewTitleTop, 0xFF1A1A1Eu, 0xFFF7F7F9u },
        { &ThemePalette::buttonBorderStrong, 0x3AFFFFFFu, 0x30000000u },
        { &ThemePalette::disabled, 0x40FFFFFFu, 0x55000000u },
        { &ThemePalette::previewTitleBottom, 0xFF141417u, 0xFFEDEDEFu },
        { &ThemePalette::keyShadow, 0x38000000u, 0x14000000u },
        { &ThemePalette::menuHighlight, 0xFF2E2E34u, 0xFFE0E0E6u },
        { &ThemePalette::windowBackground, 0xFF0D0D0Fu, 0xFFFFFFFFu },
        { &ThemePalette::frameBorder, 0x17FFFFFFu, 0x2E000000u },
    };
}

void applyTheme (int mode, const AccentPaint& paint)
{
    themeMode = mode;
    appAccentPaint = paint;

    // Any mode other than 0 selects the light values, while themeMode keeps the number as given.
    const auto light = mode != 0;
    const juce::Colour rep (appAccentPaint.representativeColour());

    for (const auto& fixed : fixedRoles)
        *fixed.role = juce::Colour (light ? fixed.light : fixed.dark);

    ThemePalette::accent = rep;
    ThemePalette::alert = rep;
    ThemePalette::beatHighlight = rep;

    // A failure must never read as a success, whatever accent the user chose.
    ThemePalette::errorText = looksLikeSuccess (rep) ? juce::Colour (0xFFFF5B5Bu) : rep;

    ThemePalette::keyPressedFill = withAlpha (rep, 0xBB);
    ThemePalette::keyDownOverlay = withAlpha (rep, 0xBB);
    ThemePalette::keyHoverOverlay = withAlpha (rep, 0x33);

    // The tint sits on the selected-control grey in the light theme and on the menu grey in the
    // dark one; the light theme needs a stronger wash to read as coloured.
    const auto base = juce::Colour (light ? 0xFFE0E0E6u : 0xFF161619u);
    // Gives an alpha of 56 in the light theme and 41 in the dark one. The base is opaque, so the
    // resulting tint is opaque too.
    const auto tintAlpha = (juce::uint8) juce::roundToInt ((light ? 0.22f : 0.16f) * 255.0f);
    ThemePalette::accentTint = base.overlaidWith (withAlpha (rep, tintAlpha));
}

bool looksLikeSuccess (juce::Colour colour)
{
    // Hue means little for a grey or near-black colour, so these are ruled out before it is
    // compared.
    if (colour.getSaturation() < 0.25f || colour.getBrightness() < 0.25f)
        return false;

    // Hue is a circle from 0 to 1, so the shorter way round counts: 0.95 and 0.05 are 0.1 apart,
    // not 0.9. The success green lies near 149 degrees, so a clear colour at 90 degrees matches
    // and a red at 0 does not.
    const auto distance = std::abs (colour.getHue() - ThemePalette::successText.getHue());
    return juce::jmin (distance, 1.0f - distance) * 360.0f <= 65.0f;
}

void applyThemeSolid (int mode, juce::Colour accent)
{
    AccentPaint paint;
    paint.colour = accent.withAlpha ((juce::uint8) 0xFF).getARGB();
    applyTheme (mode, paint);
}

int getThemeMode()
{
    return themeMode;
}

const AccentPaint& getAppAccentPaint()
{
    return appAccentPaint;
}

juce::Colour withAlpha (juce::Colour colour, juce::uint8 alpha)
{
    // Replaces the alpha instead of scaling it: 0x80FF5B5B with 0x33 becomes 0x33FF5B5B.
    return juce::Colour (((juce::uint32) alpha << 24) | (colour.getARGB() & 0x00FFFFFFu));
}

juce::Colour accentColourAt (float position)
{
    const auto& paint = WidgetPaintStyle::isActive() ? WidgetPaintStyle::widgetPaintOverride : appAccentPaint;
    return juce::Colour (colourAtPosition (paint, position));
}
