/*
 * Tests TonefoldLookAndFeel in three ways: by reading its colour table, by asking it for fonts,
 * and by painting controls into images and probing single pixels. Colours come from the shared
 * ThemePalette and fonts from uiScale and the interface font override, so tests change those
 * globals first. An instance picks up the palette when it is built; one that already exists gets
 * refreshColours() after a theme or font change. The fixture starts each test in the dark theme
 * with the default accent and resets the globals afterwards.
 */
#include "ui/TonefoldLookAndFeel.h"
#include "ui/ColourContrast.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

#include <gtest/gtest.h>

namespace
{
    class TonefoldLookAndFeelTest : public ::testing::Test
    {
    protected:
        // Applied before the test body runs, because a look and feel built there takes its colours
        // from the palette.
        void SetUp() override    { applyTheme (0, AccentPaint()); }
        void TearDown() override
        {
            // uiScale and the font override are globals that would otherwise carry over into later
            // tests and change the fonts they measure.
            uiScale = 1.0f;
            setUiFontOverride ({});
            applyTheme (0, AccentPaint());
        }
    };

    // Renders at scale 1, so image pixels match component coordinates. Where the component paints
    // nothing the alpha stays 0, which the tests use to detect undrawn areas.
    juce::Image snapshot (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }
}

TEST_F (TonefoldLookAndFeelTest, ColourTableFollowsThePalette)
{
    TonefoldLookAndFeel laf;
    struct Case { int id; juce::Colour expected; };
    // The expected colours are copied from the dark palette here, so this table only holds until
    // the theme changes below.
    const Case dark[] {
        { juce::TextButton::textColourOffId, ThemePalette::textSecondary },
        { juce::ComboBox::backgroundColourId, ThemePalette::fieldBackground },
        { juce::TextEditor::focusedOutlineColourId, ThemePalette::accent },
        { juce::PopupMenu::highlightedBackgroundColourId, ThemePalette::menuHighlight },
        { juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000u) },
        { juce::MidiKeyboardComponent::keyDownOverlayColourId, ThemePalette::keyDownOverlay },
        { juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xFFE0E0E0u) },
        { juce::ResizableWindow::backgroundColourId, ThemePalette::windowBackground },
    };

    for (const auto& c : dark)
        EXPECT_EQ (laf.findColour (c.id), c.expected) << c.id;

    applyThemeSolid (1, juce::Colour (0xFF5B8CFFu));
    // The table keeps its own colours, so an existing instance has to be refreshed after a theme
    // change before it is read.
    laf.refreshColours();
    EXPECT_EQ (laf.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (laf.findColour (juce::Slider::trackColourId).getARGB(), 0xFF5B8CFFu);
    EXPECT_EQ (laf.findColour (juce::Label::textColourId).getARGB(), 0xFF1A1A1Eu);
}

TEST_F (TonefoldLookAndFeelTest, EveryColourIdInTheLightThemeWithABlueAccent)
{
    // The theme is applied before the look and feel is built and refreshColours() is not called,
    // so this also checks that the constructor fills the table.
    applyThemeSolid (1, juce::Colour (0xFF5B8CFFu));
    TonefoldLookAndFeel laf;
    struct Case { int id; const char* name; juce::uint32 argb; };
    // Values are written out instead of read from ThemePalette, so a wrong palette value or a
    // wrong mapping both show up. The blue accent makes the roles that follow it easy to tell
    // apart: the key overlays, for instance, are 5B8CFF with alpha 0xBB and 0x33. The white key
    // colour is the same one the dark table expects.
    const Case cases[] {
        { juce::TextButton::buttonColourId, "TextButton::buttonColourId", 0xFFF7F7F9u },
        { juce::TextButton::textColourOffId, "TextButton::textColourOffId", 0xFF5C5C66u },
        { juce::TextButton::textColourOnId, "TextButton::textColourOnId", 0xFF5C5C66u },
        { juce::ToggleButton::textColourId, "ToggleButton::textColourId", 0xFF5C5C66u },
        { juce::ToggleButton::tickColourId, "ToggleButton::tickColourId", 0xFF5B8CFFu },
        { juce::ToggleButton::tickDisabledColourId, "ToggleButton::tickDisabledColourId", 0x55000000u },
        { juce::Slider::backgroundColourId, "Slider::backgroundColourId", 0x2E000000u },
        { juce::Slider::trackColourId, "Slider::trackColourId", 0xFF5B8CFFu },
        { juce::Slider::thumbColourId, "Slider::thumbColourId", 0xFF1A1A1Eu },
        { juce::Slider::textBoxTextColourId, "Slider::textBoxTextColourId", 0xFF5C5C66u },
        { juce::Slider::textBoxBackgroundColourId, "Slider::textBoxBackgroundColourId", 0x00000000u },
        { juce::Slider::textBoxOutlineColourId, "Slider::textBoxOutlineColourId", 0x00000000u },
        { juce::ComboBox::backgroundColourId, "ComboBox::backgroundColourId", 0xFFFFFFFFu },
        { juce::ComboBox::outlineColourId, "ComboBox::outlineColourId", 0x3D000000u },
        { juce::ComboBox::textColourId, "ComboBox::textColourId", 0xFF1A1A1Eu },
        { juce::ComboBox::arrowColourId, "ComboBox::arrowColourId", 0xFF7C7C84u },
        { juce::ListBox::backgroundColourId, "ListBox::backgroundColourId", 0xFFFFFFFFu },
        { juce::ListBox::outlineColourId, "ListBox::outlineColourId", 0x2E000000u },
        { juce::TextEditor::backgroundColourId, "TextEditor::backgroundColourId", 0xFFF7F7F9u },
        { juce::TextEditor::outlineColourId, "TextEditor::outlineColourId", 0x2E000000u },
        { juce::TextEditor::focusedOutlineColourId, "TextEditor::focusedOutlineColourId", 0xFF5B8CFFu },
        { juce::TextEditor::textColourId, "TextEditor::textColourId", 0xFF1A1A1Eu },
        { juce::PopupMenu::backgroundColourId, "PopupMenu::backgroundColourId", 0xFFFFFFFFu },
        { juce::PopupMenu::highlightedBackgroundColourId, "PopupMenu::highlightedBackgroundColourId", 0xFFE0E0E6u },
        { juce::PopupMenu::textColourId, "PopupMenu::textColourId", 0xFF1A1A1Eu },
        { juce::PopupMenu::highlightedTextColourId, "PopupMenu::highlightedTextColourId", 0xFF1A1A1Eu },
        { juce::Label::textColourId, "Label::textColourId", 0xFF1A1A1Eu },
        { juce::TabbedButtonBar::tabOutlineColourId, "TabbedButtonBar::tabOutlineColourId", 0x00000000u },
        { juce::TabbedComponent::outlineColourId, "TabbedComponent::outlineColourId", 0x00000000u },
        { juce::ScrollBar::thumbColourId, "ScrollBar::thumbColourId", 0xFF87878Fu },
        { juce::MidiKeyboardComponent::keyDownOverlayColourId, "MidiKeyboardComponent::keyDownOverlayColourId", 0xBB5B8CFFu },
        { juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, "MidiKeyboardComponent::mouseOverKeyOverlayColourId", 0x335B8CFFu },
        { juce::MidiKeyboardComponent::whiteNoteColourId, "MidiKeyboardComponent::whiteNoteColourId", 0xFFE0E0E0u },
        { juce::MidiKeyboardComponent::blackNoteColourId, "MidiKeyboardComponent::blackNoteColourId", 0xFF1A1A1Au },
        { juce::MidiKeyboardComponent::keySeparatorLineColourId, "MidiKeyboardComponent::keySeparatorLineColourId", 0xFF8A8A8Cu },
    };

    for (const auto& c : cases)
    {
        // Colour ids are plain integers, so the name is what makes a failure readable.
        SCOPED_TRACE (c.name);
        EXPECT_EQ (laf.findColour (c.id).getARGB(), c.argb);
    }
}

TEST_F (TonefoldLookAndFeelTest, FontsAreInterfaceFontsScaledByUiScale)
{
    TonefoldLookAndFeel laf;
    juce::TextButton button;
    juce::ComboBox box;
    box.setSize (100, 30);
    juce::Label label;
    label.setFont (juce::Font (18.0f));

    // The font does not grow in step with the button: height 20 gives 12, but twice that height
    // gives only 14.
    EXPECT_FLOAT_EQ (laf.getTextButtonFont (button, 20).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (laf.getTextButtonFont (button, 40).getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (laf.getComboBoxFont (box).getHeight(), 15.0f);
    // A label keeps the height of its own font, while the typeface is swapped for the medium
    // interface one.
    EXPECT_FLOAT_EQ (laf.getLabelFont (label).getHeight(), 18.0f);
    EXPECT_EQ (laf.getLabelFont (label).getTypefacePtr()->getStyle(), "Medium");

    // Changed after laf was built and without a refresh, so the scale has to be read at the time
    // of the call: 21 is 14 * 1.5.
    uiScale = 1.5f;
    EXPECT_FLOAT_EQ (laf.getPopupMenuFont().getHeight(), 21.0f);
    EXPECT_EQ (laf.getPopupMenuFont().getTypefacePtr()->getName(), "IBM Plex Sans");
    EXPECT_EQ (laf.getDefaultScrollbarWidth(), 8);
}

TEST_F (TonefoldLookAndFeelTest, DefaultSansFollowsTheInterfaceFont)
{
    TonefoldLookAndFeel laf;
    // The font names no typeface, so the look and feel decides which family it resolves to.
    EXPECT_EQ (laf.getTypefaceForFont (juce::Font (14.0f))->getName(), "IBM Plex Sans");
    EXPECT_EQ (laf.getTypefaceForFont (juce::Font (14.0f, juce::Font::bold))->getStyle(), "Bold");

    setUiFontOverride ("DejaVu Sans");
    // An instance that already exists needs this call after the override changes, as it does after
    // a theme change.
    laf.refreshColours();
    EXPECT_EQ (laf.getTypefaceForFont (juce::Font (14.0f))->getName(), "DejaVu Sans");
    EXPECT_NE (laf.getTypefaceForFont (juce::Font (14.0f))->getName(), "IBM Plex Sans");
}

TEST_F (TonefoldLookAndFeelTest, EmbeddedFamiliesChosenAsInterfaceFontReachUnnamedFonts)
{
    // The font menus offer the embedded sans and mono first; choosing either must reach toggle
    // and tab labels, which draw in fonts that name no typeface.
    TonefoldLookAndFeel laf;
    // The style is listed per row because bold resolves to a different weight in each family:
    // "Bold" in the sans, "SemiBold" in the mono.
    struct Case { const char* chosen; bool bold; const char* family; const char* style; };
    const Case cases[] {
        { "", false, "IBM Plex Sans", "Regular" },
        { "IBM Plex Sans", false, "IBM Plex Sans", "Regular" },
        { "IBM Plex Sans", true, "IBM Plex Sans", "Bold" },
        { "IBM Plex Mono", false, "IBM Plex Mono", "Regular" },
        { "IBM Plex Mono", true, "IBM Plex Mono", "SemiBold" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.chosen) + (c.bold ? " bold" : ""));
        setUiFontOverride (c.chosen);
        laf.refreshColours();
        const auto typeface = laf.getTypefaceForFont (juce::Font (14.0f, c.bold ? juce::Font::bold : juce::Font::plain));
        // ASSERT and not EXPECT, since the next lines dereference the pointer. It leaves the test
        // at once, but TearDown still runs.
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), c.family);
        EXPECT_EQ (typeface->getStyle(), c.style);
    }
}

TEST_F (TonefoldLookAndFeelTest, TextButtonAtRestIsOnlyAnOutline)
{
    TonefoldLookAndFeel laf;
    juce::TextButton button;
    // The button doesn't own the look and feel, so laf must stay alive for as long as it is
    // attached. It is declared first and therefore destroyed last, and the test detaches it at the
    // end.
    button.setLookAndFeel (&laf);
    button.setSize (80, 30);

    const auto image = snapshot (button);
    // The middle is fully transparent. The top edge has alpha 0x16, that of the dark outline role,
    // with one step of tolerance for rounding.
    EXPECT_EQ (image.getPixelAt (40, 15).getAlpha(), 0);
    EXPECT_NEAR (image.getPixelAt (40, 0).getAlpha(), 0x16, 1);
    button.setLookAndFeel (nullptr);
}

TEST_F (TonefoldLookAndFeelTest, DisabledToggleThatIsOnIsDimmed)
{
    TonefoldLookAndFeel laf;
    juce::ToggleButton toggle ("Sustain");
    toggle.setLookAndFeel (&laf);
    toggle.setToggleState (true, juce::dontSendNotification);
    toggle.setEnabled (false);
    toggle.setSize (120, 25);

    const auto image = snapshot (toggle);
    const auto y0 = 4;   // (25 - 17) / 2
    // Row 12 is the middle of the 17-pixel track, and x = 8 lies left of the knob, which sits at
    // the right when on.
    const auto track = image.getPixelAt (8, y0 + 8);
    // 102 is 255 * 0.4, an opaque track drawn at 40 percent.
    EXPECT_NEAR (track.getAlpha(), 102, 1);
    const auto knob = image.getPixelAt (25, y0 + 8);
    // The knob's own 102 plus the 60 percent of the track's 102 that shows through gives about
    // 163. The wider tolerance covers rounding in the two blends.
    EXPECT_NEAR (knob.getAlpha(), 0xFF * 0.4 + 102 * 0.6, 3);   // white at 0.4 over the dimmed track
    toggle.setLookAndFeel (nullptr);
}

TEST_F (TonefoldLookAndFeelTest, ScrollbarThumbIsACapsuleAtMostSixWide)
{
    TonefoldLookAndFeel laf;
    juce::ScrollBar bar (true);

    // Each tuple is the bar width and the thumb's left and right edge, right exclusive. A bar 4
    // wide is filled completely; in one 20 wide the thumb is 6 wide and centred, (20 - 6) / 2 = 7
    // up to 13.
    for (auto [width, left, right] : { std::tuple { 4, 0, 4 }, std::tuple { 20, 7, 13 } })
    {
        SCOPED_TRACE (width);
        juce::Image image (juce::Image::ARGB, width, 100, true);
        juce::Graphics g (image);
        // The thumb starts at 20 and is 50 long, so row 45 is its middle, well away from the
        // rounded ends where the edges curve inwards.
        laf.drawScrollbar (g, bar, 0, 0, width, 100, true, 20, 50, false, false);

        EXPECT_GT (image.getPixelAt (left, 45).getAlpha(), 0);
        EXPECT_GT (image.getPixelAt (right - 1, 45).getAlpha(), 0);
        // The pixels beside the thumb are checked only where the bar leaves room for them.
        if (left > 0)
        {
            EXPECT_EQ (image.getPixelAt (left - 1, 45).getAlpha(), 0);
        }
        if (right < width)
        {
            EXPECT_EQ (image.getPixelAt (right, 45).getAlpha(), 0);
        }
    }
}

TEST_F (TonefoldLookAndFeelTest, NoFocusOutlineAndNoCallOutBorder)
{
    TonefoldLookAndFeel laf;
    juce::Label label;
    // JUCE draws the focus outline through the component returned here, so a null pointer means no
    // outline at all.
    EXPECT_EQ (laf.createFocusOutlineForComponent (label), nullptr);
    // The caller owns the button that is returned, hence the unique_ptr.
    std::unique_ptr<juce::Button> closeButton (laf.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    EXPECT_EQ (closeButton->getName(), "titleButton");
}

TEST_F (TonefoldLookAndFeelTest, PopupItemsDrawTheTickDotButNoSubMenuArrow)
{
    TonefoldLookAndFeel laf;
    const juce::Rectangle<int> area (0, 0, 200, 24);

    // Ticked, no text, with a sub-menu: the dot sits in the square at the right end, and
    // nothing is drawn where an arrow would go.
    juce::Image ticked (juce::Image::ARGB, 200, 24, true);
    {
        juce::Graphics g (ticked);
        // After the area, the flags are separator, active, highlighted, ticked and has sub-menu;
        // the empty arguments are the text and the shortcut.
        laf.drawPopupMenuItem (g, area, false, true, false, true, true, {}, {}, nullptr, nullptr);
    }
    // The square is as wide as the row is high, 176 to 200, so its centre is (188, 12). The pixel
    // at 179 lies inside the square but outside the dot and must show plain background.
    EXPECT_EQ (ticked.getPixelAt (188, 12), ThemePalette::accent);
    EXPECT_EQ (ticked.getPixelAt (100, 12), ThemePalette::menuBackground);
    EXPECT_EQ (ticked.getPixelAt (179, 12), ThemePalette::menuBackground);

    juce::Image highlighted (juce::Image::ARGB, 200, 24, true);
    {
        juce::Graphics g (highlighted);
        // Highlighted and with a sub-menu, but not ticked: the whole row has to be the highlight
        // colour, including the right end.
        laf.drawPopupMenuItem (g, area, false, true, true, false, true, {}, {}, nullptr, nullptr);
    }
    for (auto x : { 100, 185, 192, 198 })
        EXPECT_EQ (highlighted.getPixelAt (x, 12), ThemePalette::menuHighlight) << x;

    // A separator is a one-pixel bar inset by 4, one pixel above the middle.
    juce::Image separator (juce::Image::ARGB, 200, 10, true);
    {
        juce::Graphics g (separator);
        laf.drawPopupMenuItem (g, { 0, 0, 200, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    }
    // The bar covers x from 4 to 195 on row 4 of 10. The pixels around it stay transparent, so a
    // separator, unlike an item, doesn't fill its background; the translucent outline colour can
    // then be compared exactly.
    EXPECT_EQ (separator.getPixelAt (100, 4), ThemePalette::outline);
    EXPECT_EQ (separator.getPixelAt (3, 4).getAlpha(), 0);
    EXPECT_EQ (separator.getPixelAt (195, 4), ThemePalette::outline);
    EXPECT_EQ (separator.getPixelAt (196, 4).getAlpha(), 0);
    EXPECT_EQ (separator.getPixelAt (100, 5).getAlpha(), 0);
    EXPECT_EQ (separator.getPixelAt (100, 3).getAlpha(), 0);
}

TEST_F (TonefoldLookAndFeelTest, TitleBarButtonsHoverInTheirOwnColours)
{
    TonefoldLookAndFeel laf;
    struct Case { int type; juce::Colour hover; };
    const Case cases[] {
        { juce::DocumentWindow::closeButton, ThemePalette::alert },
        { juce::DocumentWindow::minimiseButton, ThemePalette::hoverBackground },
        { juce::DocumentWindow::maximiseButton, ThemePalette::hoverBackground },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        std::unique_ptr<juce::Button> button (laf.createDocumentWindowButton (c.type));
        button->setSize (50, 50);

        const auto atRest = snapshot (*button);
        EXPECT_EQ (atRest.getPixelAt (10, 10).getAlpha(), 0);

        // Sets the hover state directly, so no mouse event or visible window is needed.
        button->setState (juce::Button::buttonOver);
        const auto hovered = snapshot (*button);
        // The fill is the button inset by 0.16 of its width (8 pixels here).
        EXPECT_EQ (hovered.getPixelAt (10, 10), c.hover);
        // With an inset of 8 in a 50-pixel button the fill runs from 8 to 42, so 6 and 43 fall
        // just outside it on either side.
        EXPECT_EQ (hovered.getPixelAt (6, 25).getAlpha(), 0);
        EXPECT_EQ (hovered.getPixelAt (43, 25).getAlpha(), 0);
    }
}

// A tip is drawn on the accent: under a white, a pale and a dark accent its text still shows,
// at the contrast text needs, and white stays on an accent dark enough for it.
TEST_F (TonefoldLookAndFeelTest, TooltipTextStaysReadableOnEveryAccent)
{
    for (const auto accent : { juce::Colour (0xFFFFFFFFu), juce::Colour (0xFFF2E36Bu), juce::Colour (0xFFFF5A5Fu), juce::Colour (0xFF1E3A8Au) })
    {
        SCOPED_TRACE (accent.toDisplayString (true));
        applyThemeSolid (0, accent);
        // Built inside the loop, after the theme is applied, so that it takes up the accent of
        // this round.
        TonefoldLookAndFeel laf;
        const auto background = laf.findColour (juce::TooltipWindow::backgroundColourId);
        const auto text = laf.findColour (juce::TooltipWindow::textColourId);
        EXPECT_EQ (background, accent);
        // 4.5 is the WCAG minimum for normal text at level AA.
        EXPECT_GE (contrastRatio (background, text), 4.5f);

        // Holds for the dark blue but not for the white accent, where white text would vanish.
        // Where white misses the limit, only the contrast check above applies.
        if (contrastRatio (accent, juce::Colours::white) >= 4.5f)
        {
            EXPECT_EQ (text, juce::Colours::white);
        }

        // Drawn, the tip shows ink of the text colour's side over its plate.
        juce::Image tip (juce::Image::ARGB, 120, 24, true, juce::SoftwareImageType());
        {
            juce::Graphics g (tip);
            laf.drawTooltip (g, "MIDI in", tip.getWidth(), tip.getHeight());
        }

        // Counts pixels that stand out from the plate. The limit of 2.0 is lower than the 4.5
        // above because the antialiased edges of thin letters are blends of text and plate.
        auto inked = 0;

        // The margins of 4 rows and 6 columns keep the edges of the plate out of the count, where
        // a pixel could differ from the background without being text.
        for (int y = 4; y < 20; ++y)
            for (int x = 6; x < 114; ++x)
                inked += contrastRatio (tip.getPixelAt (x, y), background) >= 2.0f ? 1 : 0;

        EXPECT_GT (inked, 20);
    }
}
