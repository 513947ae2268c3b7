/*
 * Checks that applying a theme sets the shared ThemePalette colours: the roles with a fixed value
 * per mode, the roles derived from the accent, and the accent lookup a widget uses while it
 * paints. The tests apply a theme and then read the palette's static colours, so a reading
 * reflects the latest call. WidgetPaintStyle lays a widget's own accent and glow over the
 * application's until it is cleared or a Scope ends. This state outlives a single test, so the
 * fixture puts it back afterwards.
 */
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include <gtest/gtest.h>

namespace
{
    // One row of the table below. A new role that ignores the accent needs a row there to be
    // covered by the fixed-role test.
    struct RoleCase
    {
        const char* name;
        // Held by reference so that the table, built once, reads the live colour after every
        // applyTheme. A copy would freeze the value the role had at start-up.
        const juce::Colour& role;
        // Expected values as ARGB with alpha in the top byte: 0x2A000000 is black at 42/255, about
        // 16 percent.
        juce::uint32 dark, light;
    };

    // Every role that does not follow the accent, with its value in each theme.
    const RoleCase fixedRoles[] {
        { "divider", ThemePalette::divider, 0x1AFFFFFF, 0x2A000000 },
        { "canvasBackground", ThemePalette::canvasBackground, 0xFF0B0B0D, 0xFFFFFFFF },
        { "scrollbarThumb", ThemePalette::scrollbarThumb, 0xFF62626B, 0xFF87878F },
        { "menuBackground", ThemePalette::menuBackground, 0xFF161619, 0xFFFFFFFF },
        { "subtleFill", ThemePalette::subtleFill, 0x0FFFFFFF, 0x1F000000 },
        { "textPrimary", ThemePalette::textPrimary, 0xFFEDEDF0, 0xFF1A1A1E },
        { "canvasEditBackground", ThemePalette::canvasEditBackground, 0xFF0C0C0F, 0xFFF7F7F9 },
        { "chromeBackground", ThemePalette::chromeBackground, 0xFF0E0E11, 0xFFF4F4F6 },
        { "textMuted", ThemePalette::textMuted, 0xFF7A7A83, 0xFF6C6C74 },
        { "wellBackground", ThemePalette::wellBackground, 0xFF0A0A0C, 0xFFEDEDEF },
        { "controlBackground", ThemePalette::controlBackground, 0xFF1D1D21, 0xFFF7F7F9 },
        { "textSecondary", ThemePalette::textSecondary, 0xFF9A9AA3, 0xFF5C5C66 },
        { "outline", ThemePalette::outline, 0x16FFFFFF, 0x2E000000 },
        { "iconMuted", ThemePalette::iconMuted, 0xFF5A5A63, 0xFF7C7C84 },
        { "hoverBackground", ThemePalette::hoverBackground, 0xFF26262B, 0xFFEAEAEE },
        { "panelBackground", ThemePalette::panelBackground, 0xFF101014, 0xFFFFFFFF },
        { "fieldBackground", ThemePalette::fieldBackground, 0xFF000000, 0xFFFFFFFF },
        { "fieldOutline", ThemePalette::fieldOutline, 0x1FFFFFFF, 0x3D000000 },
        { "panelBorder", ThemePalette::panelBorder, 0x24FFFFFF, 0x33000000 },
        { "controlBorder", ThemePalette::controlBorder, 0x17FFFFFF, 0x2E000000 },
        { "iconColour", ThemePalette::iconColour, 0xFFB8B8C0, 0xFF56565E },
        { "controlSelected", ThemePalette::controlSelected, 0xFF26262C, 0xFFE0E0E6 },
        { "selectedRowFill", ThemePalette::selectedRowFill, 0x12FFFFFF, 0x0E000000 },
        { "toggleTrackOff", ThemePalette::toggleTrackOff, 0xFF2A2A30, 0xFFBFC1C9 },
        { "previewTitleTop", ThemePalette::previewTitleTop, 0xFF1A1A1E, 0xFFF7F7F9 },
        { "buttonBorderStrong", ThemePalette::buttonBorderStrong, 0x3AFFFFFF, 0x30000000 },
        { "disabled", ThemePalette::disabled, 0x40FFFFFF, 0x55000000 },
        { "previewTitleBottom", ThemePalette::previewTitleBottom, 0xFF141417, 0xFFEDEDEF },
        { "keyShadow", ThemePalette::keyShadow, 0x38000000, 0x14000000 },
        { "menuHighlight", ThemePalette::menuHighlight, 0xFF2E2E34, 0xFFE0E0E6 },
        { "windowBackground", ThemePalette::windowBackground, 0xFF0D0D0F, 0xFFFFFFFF },
        { "frameBorder", ThemePalette::frameBorder, 0x17FFFFFF, 0x2E000000 },
    };

    // The text is a comma-separated list of position:AARRGGBB stops, so "0:FFFF0000,1:FF0000FF"
    // runs from opaque red to opaque blue.
    AccentPaint gradient (const char* text)
    {
        return parseAccentPaint (text, AccentPaint());
    }

    class ThemePaletteTest : public ::testing::Test
    {
    protected:
        // Runs after a failed test too, so a leftover widget style or light theme can't change the
        // outcome of the next test. It does not touch appGlowEnabled and appGlowAmount; a test
        // that changes those has to restore them itself.
        void TearDown() override
        {
            WidgetPaintStyle::clear();
            applyTheme (0, AccentPaint());
        }
    };
}

TEST_F (ThemePaletteTest, FixedRolesFollowTheThemeMode)
{
    for (int mode : { 0, 1 })
    {
        applyTheme (mode, AccentPaint());
        EXPECT_EQ (getThemeMode(), mode);

        for (const auto& role : fixedRoles)
        {
            // All rows share one EXPECT line, so the trace is what tells which role and mode
            // failed.
            SCOPED_TRACE (juce::String (role.name) + " mode " + juce::String (mode));
            EXPECT_EQ (role.role.getARGB(), mode == 0 ? role.dark : role.light);
        }
    }
}

// Covers the roles missing from the fixed table: three equal the accent itself, three are the
// accent with another alpha, and accentTint is a mix.
TEST_F (ThemePaletteTest, AccentRolesWithTheDefaultAccent)
{
    for (int mode : { 0, 1 })
    {
        SCOPED_TRACE (mode);
        applyTheme (mode, AccentPaint());

        for (auto* role : { &ThemePalette::accent, &ThemePalette::alert, &ThemePalette::beatHighlight })
            EXPECT_EQ (role->getARGB(), 0xFFFF5B5Bu);

        // The key overlays keep the accent's RGB and swap in their own alpha, 0xBB for a pressed
        // key and 0x33 for hover, the same in both modes.
        EXPECT_EQ (ThemePalette::keyPressedFill.getARGB(), 0xBBFF5B5Bu);
        EXPECT_EQ (ThemePalette::keyDownOverlay.getARGB(), 0xBBFF5B5Bu);
        EXPECT_EQ (ThemePalette::keyHoverOverlay.getARGB(), 0x33FF5B5Bu);

        const auto base = juce::Colour (mode == 0 ? 0xFF161619u : 0xFFE0E0E6u);
        // The tint is the accent laid over an opaque base at alpha 41 (dark) or 56 (light). In the
        // dark theme red goes from 22 to about 22 + 233 * 41 / 255 = 59, a brightness near 0.23,
        // which is why the limit below is 0.3.
        const auto expected = base.overlaidWith (juce::Colour (0xFFFF5B5Bu).withAlpha ((juce::uint8) (mode == 0 ? 41 : 56)));
        EXPECT_EQ (ThemePalette::accentTint.getARGB(), expected.getARGB());
        EXPECT_TRUE (ThemePalette::accentTint.isOpaque());

        // A dark red-brown on the dark theme, a pale pink on the light one.
        if (mode == 0)
            EXPECT_LT (ThemePalette::accentTint.getBrightness(), 0.3f);
        else
            EXPECT_GT (ThemePalette::accentTint.getBrightness(), 0.8f);

        EXPECT_GT (ThemePalette::accentTint.getRed(), ThemePalette::accentTint.getBlue());
    }
}

TEST_F (ThemePaletteTest, GradientAccentUsesItsMostVividStopButKeepsAllStops)
{
    // The outer stops are greys with no saturation, so the green in the middle has to be picked
    // wherever a role needs a single colour.
    applyTheme (1, gradient ("0:FF808080,0.5:FF3DDC8A,1:FF202020"));
    EXPECT_EQ (ThemePalette::accent.getARGB(), 0xFF3DDC8Au);
    EXPECT_EQ (ThemePalette::keyHoverOverlay.getARGB(), 0x333DDC8Au);
    EXPECT_EQ (getAppAccentPaint().stops.size(), 3u);
    // Position lookups still use the whole gradient, so the ends give the grey stops and not the
    // picked green.
    EXPECT_EQ (accentColourAt (0.0f).getARGB(), 0xFF808080u);
    EXPECT_EQ (accentColourAt (1.0f).getARGB(), 0xFF202020u);
}

TEST_F (ThemePaletteTest, TranslucentAccentKeepsItsAlphaOnlyWhereItShould)
{
    AccentPaint paint;
    // Half-transparent accent: the roles that equal the accent carry the 0x80 through, while
    // keyPressedFill replaces it with 0xBB.
    paint.colour = 0x80FF5B5B;
    applyTheme (0, paint);
    EXPECT_EQ (ThemePalette::accent.getARGB(), 0x80FF5B5Bu);
    EXPECT_EQ (ThemePalette::alert.getARGB(), 0x80FF5B5Bu);
    EXPECT_EQ (ThemePalette::beatHighlight.getARGB(), 0x80FF5B5Bu);
    EXPECT_EQ (ThemePalette::keyPressedFill.getARGB(), 0xBBFF5B5Bu);

    // applyThemeSolid differs from applyTheme here: it forces the colour opaque, 0x80 becoming
    // 0xFF, and stores a paint with no stops.
    applyThemeSolid (0, juce::Colour (0x805B8CFFu));
    EXPECT_EQ (ThemePalette::accent.getARGB(), 0xFF5B8CFFu);
    EXPECT_EQ (getAppAccentPaint().colour, 0xFF5B8CFFu);
    EXPECT_TRUE (getAppAccentPaint().stops.empty());
}

TEST_F (ThemePaletteTest, ApplyingTwiceChangesNothing)
{
    applyTheme (1, gradient ("0:FFFF0000,1:FF0000FF"));
    // These are copies, because auto drops the reference. With references, the checks after the
    // second call would compare each role with itself.
    const auto tint = ThemePalette::accentTint;
    const auto accent = ThemePalette::accent;
    applyTheme (1, gradient ("0:FFFF0000,1:FF0000FF"));
    EXPECT_EQ (ThemePalette::accentTint, tint);
    EXPECT_EQ (ThemePalette::accent, accent);
}

TEST_F (ThemePaletteTest, WithAlphaReplacesTheTopByte)
{
    // The old alpha 0x12 is replaced, not multiplied, and the lower three bytes stay as they are.
    EXPECT_EQ (withAlpha (juce::Colour (0x12345678u), 0xAB).getARGB(), 0xAB345678u);
    EXPECT_EQ (withAlpha (juce::Colour (0xFF000000u), 0).getARGB(), 0x00000000u);
}

TEST_F (ThemePaletteTest, AccentColourAtFollowsThePaintingWidget)
{
    applyThemeSolid (0, juce::Colour (0xFF5B8CFFu));
    // A solid accent gives the same colour at any position.
    EXPECT_EQ (accentColourAt (0.3f).getARGB(), 0xFF5B8CFFu);

    // While a widget's style is set, its gradient wins over the application's solid blue; after
    // clear() the blue is back.
    WidgetPaintStyle::set (true, 1.0f, gradient ("0:FFFF0000,1:FF00FF00"));
    EXPECT_EQ (accentColourAt (0.0f).getARGB(), 0xFFFF0000u);
    EXPECT_EQ (accentColourAt (1.0f).getARGB(), 0xFF00FF00u);

    WidgetPaintStyle::clear();
    EXPECT_EQ (accentColourAt (0.0f).getARGB(), 0xFF5B8CFFu);
}

TEST_F (ThemePaletteTest, PaintStyleScopeRestoresWhatItFound)
{
    // The outer style differs from the scope's in glow, amount and accent, so each check after the
    // block can tell a restored value from a leftover one.
    WidgetPaintStyle::set (false, 0.5f, gradient ("0:FFFF0000,1:FF00FF00"));
    {
        WidgetPaintStyle::Scope scope (true, 2.0f, AccentPaint());
        EXPECT_TRUE (WidgetPaintStyle::glowEnabled());
        EXPECT_FLOAT_EQ (WidgetPaintStyle::glowAmount(), 2.0f);
        EXPECT_EQ (accentColourAt (0.0f).getARGB(), 0xFFFF5B5Bu);
    }
    // Still active: the scope puts back the style it found instead of clearing it.
    EXPECT_TRUE (WidgetPaintStyle::isActive());
    EXPECT_FALSE (WidgetPaintStyle::glowEnabled());
    EXPECT_FLOAT_EQ (WidgetPaintStyle::glowAmount(), 0.5f);
    EXPECT_EQ (accentColourAt (0.0f).getARGB(), 0xFFFF0000u);

    // Without this, the glow queries would go on answering from the widget's style and not from
    // the application-wide values set next.
    WidgetPaintStyle::clear();
    appGlowEnabled = false;
    appGlowAmount = 0.25f;
    EXPECT_FALSE (WidgetPaintStyle::glowEnabled());
    EXPECT_FLOAT_EQ (WidgetPaintStyle::glowAmount(), 0.25f);
    // Restored by hand because TearDown leaves them alone. EXPECT macros don't return early, so
    // these lines run even after a failed check.
    appGlowEnabled = true;
    appGlowAmount = 1.0f;
}
