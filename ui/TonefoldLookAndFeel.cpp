/*
 * Paints the framework's controls in a flat style and picks their fonts. Colours reach the screen
 * by two routes: some methods read ThemePalette at the moment they paint, others ask findColour,
 * which answers from the table that refreshColours last filled. After a palette change the two
 * routes agree again only once refreshColours has run. Fonts follow a similar path: refreshColours
 * sets the default sans-serif name, and getTypefaceForFont turns that default, or an embedded
 * family name, into a face held in memory. Sizes that use uiScale are worked out at each call, so
 * no scaled size is kept here.
 */
#include "ui/TonefoldLookAndFeel.h"

#include "ui/ColourContrast.h"

#include "platform/DesktopWindowStacking.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

namespace
{
    // Opacity factor for a control's drawing. isEnabled is also false when a parent is disabled,
    // so toggles and button outlines fade together with a disabled group.
    float enabledAlpha (const juce::Component& c)
    {
        return c.isEnabled() ? 1.0f : 0.4f;
    }

    /** Minimise, maximise and close, drawn flat in the palette's colours. */
    class TitleBarButton final : public juce::Button
    {
    public:
        explicit TitleBarButton (int type) : juce::Button ("titleButton"), buttonType (type) {}

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override
        {
            const auto w = (float) getWidth();
            const auto h = (float) getHeight();
            const auto isClose = buttonType == juce::DocumentWindow::closeButton;

            if (highlighted || down)
            {
                g.setColour (isClose ? ThemePalette::alert : ThemePalette::hoverBackground);
                g.fillRoundedRectangle (juce::Rectangle<float> (0.0f, 0.0f, w, h).reduced (0.16f * w), 3.0f);
            }

            g.setColour (isClose && (highlighted || down) ? juce::Colours::white : ThemePalette::textSecondary);
            // Taking 36 percent off each side leaves the middle 28 percent for the glyph: 8.4 px
            // in a 30 px button.
            const auto box = juce::Rectangle<float> (0.0f, 0.0f, w, h).reduced (0.36f * w, 0.36f * h);

            if (isClose)
            {
                g.drawLine ({ box.getTopLeft(), box.getBottomRight() }, 1.4f);
                g.drawLine ({ box.getBottomLeft(), box.getTopRight() }, 1.4f);
            }
            else if (buttonType == juce::DocumentWindow::minimiseButton)
            {
                g.drawLine (box.getX(), box.getCentreY(), box.getRight(), box.getCentreY(), 1.4f);
            }
            else
            {
                g.drawRoundedRectangle (box, 1.0f, 1.2f);
            }
        }

    private:
        int buttonType;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TitleBarButton)
    };
}

//==============================================================================
TonefoldLookAndFeel::TonefoldLookAndFeel()
{
    // The fonts are loaded before a family name is set. refreshColours then replaces that name if
    // an interface font override exists, and fills the colour table, so the object can paint once
    // construction ends.
    loadEmbeddedFonts();
    setDefaultSansSerifTypefaceName (sansFamilyName());
    refreshColours();
}

void TonefoldLookAndFeel::refreshColours()
{
    const auto chosen = getUiFontOverride();
    setDefaultSansSerifTypefaceName (chosen.isNotEmpty() ? chosen : sansFamilyName());

    using namespace ThemePalette;
    // The nine scheme colours go by position, and setColourScheme rewrites the framework's own
    // colour ids from them. It must run before the table below is applied, or it would overwrite
    // those entries.
    setColourScheme ({ windowBackground, controlBackground, menuBackground, outline, textPrimary, accent,
                       juce::Colour (0xFFFFFFFFu), accent, textPrimary });

    const juce::Colour transparent (0x00000000u);
    const std::pair<int, juce::Colour> ids[] {
        { juce::TextButton::buttonColourId, controlBackground },
        // A tip is drawn on the accent: its text must stay readable on a white or pale one.
        { juce::TooltipWindow::textColourId, readableOn (accent, juce::Colours::white) },
        { juce::TextButton::textColourOffId, textSecondary },
        { juce::TextButton::textColourOnId, textSecondary },
        { juce::ToggleButton::textColourId, textSecondary },
        { juce::ToggleButton::tickColourId, accent },
        { juce::ToggleButton::tickDisabledColourId, disabled },
        { juce::Slider::backgroundColourId, outline },
        { juce::Slider::trackColourId, accent },
        { juce::Slider::thumbColourId, textPrimary },
        { juce::Slider::textBoxTextColourId, textSecondary },
        { juce::Slider::textBoxBackgroundColourId, transparent },
        { juce::Slider::textBoxOutlineColourId, transparent },
        { juce::ComboBox::backgroundColourId, fieldBackground },
        { juce::ComboBox::outlineColourId, fieldOutline },
        { juce::ComboBox::textColourId, textPrimary },
        { juce::ComboBox::arrowColourId, iconMuted },
        { juce::ListBox::backgroundColourId, menuBackground },
        { juce::ListBox::outlineColourId, outline },
        { juce::TextEditor::backgroundColourId, controlBackground },
        { juce::TextEditor::outlineColourId, outline },
        { juce::TextEditor::focusedOutlineColourId, accent },
        { juce::TextEditor::textColourId, textPrimary },
        { juce::PopupMenu::backgroundColourId, menuBackground },
        { juce::PopupMenu::highlightedBackgroundColourId, menuHighlight },
        { juce::PopupMenu::textColourId, textPrimary },
        { juce::PopupMenu::highlightedTextColourId, textPrimary },
        { juce::Label::textColourId, textPrimary },
        { juce::TabbedButtonBar::tabOutlineColourId, transparent },
        { juce::TabbedComponent::outlineColourId, transparent },
        { juce::ScrollBar::thumbColourId, scrollbarThumb },
        { juce::MidiKeyboardComponent::keyDownOverlayColourId, keyDownOverlay },
        { juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, keyHoverOverlay },
        { juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xFFE0E0E0u) },
        { juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour (0xFF1A1A1Au) },
        { juce::MidiKeyboardComponent::keySeparatorLineColourId, juce::Colour (0xFF8A8A8Cu) },
    };

    // These are defaults for the whole look: a component that has called setColour on itself for
    // an id still gets its own colour from findColour.
    for (const auto& [id, colour] : ids)
        setColour (id, colour);
}

juce::Typeface::Ptr TonefoldLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // A font that names no typeface stands for the interface font; the chosen interface font
    // may itself be one of the embedded families, which the system cannot find by name.
    auto name = font.getTypefaceName();

    if (name == juce::Font::getDefaultSansSerifFontName())
    {
        const auto chosen = getUiFontOverride();
        name = chosen.isNotEmpty() ? chosen : sansFamilyName();
    }

    const auto weight = font.isBold() ? 700 : 400;

    // A null face is not returned: control falls through to the next test and finally to the
    // framework's lookup, so the text still gets a typeface.
    if (name == sansFamilyName() || name == "IBM Plex Sans")
        if (auto typeface = EmbeddedFonts::get().sansForWeight (weight))
            return typeface;

    if (name == monoFamilyName() || name == "IBM Plex Mono")
        if (auto typeface = EmbeddedFonts::get().monoForWeight (weight))
            return typeface;

    // The original font is passed on, not the resolved name. For the default font the base class
    // substitutes the name given to setDefaultSansSerifTypefaceName, which is how a chosen system
    // font takes effect, so refreshColours must follow a change of override.
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

//==============================================================================
void TonefoldLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                         bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                         bool isMouseOver, bool isMouseDown)
{
    g.setColour (ThemePalette::scrollbarThumb.withAlpha (isMouseOver || isMouseDown ? 0.7f : 0.4f));

    // The thumb is at most 6 px thick and centred across the bar: in the default 8 px width it
    // starts 1 px in. A corner radius of half the thickness rounds its ends.
    const auto t = (float) juce::jmin (6, isScrollbarVertical ? width : height);
    const auto thumb = isScrollbarVertical
        ? juce::Rectangle<float> ((float) x + ((float) width - t) * 0.5f, (float) thumbStartPosition, t, (float) thumbSize)
        : juce::Rectangle<float> ((float) thumbStartPosition, (float) y + ((float) height - t) * 0.5f, (float) thumbSize, t);

    g.fillRoundedRectangle (thumb, t * 0.5f);
}

int TonefoldLookAndFeel::getDefaultScrollbarWidth()
{
    return 8;
}

// A null outline means that no focus ring is drawn. Text editors still show their focus, by the
// colour and thickness chosen in drawTextEditorOutline.
std::unique_ptr<juce::FocusOutline> TonefoldLookAndFeel::createFocusOutlineForComponent (juce::Component&)
{
    return nullptr;
}

// The background colour passed in is ignored. At rest the button has no fill, so what lies behind
// it shows inside the outline; hovering and pressing add a fill of different strength.
void TonefoldLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool highlighted, bool down)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    if (highlighted || down)
    {
        g.setColour (ThemePalette::controlBackground.withAlpha (down ? 0.9f : 0.5f));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 1.5f);
    }

    g.setColour (ThemePalette::outline.withMultipliedAlpha (enabledAlpha (button)));
    // The half-pixel inset keeps the 1 px stroke wholly inside the bounds, and jmax stops a tiny
    // button from giving a negative size.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 1.5f, 1.0f);
}

// The text follows the button's height up to a scaled cap: at scale 1 a 20 px button gets 12 px
// text, a 30 px one 14 instead of 18.
juce::Font TonefoldLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return uiFont (juce::jmin (0.6f * (float) buttonHeight, 14.0f * uiScale), 500);
}

// Track and knob have fixed pixel sizes and are centred vertically, so the button needs 17 px of
// height to show them whole. Only the caption follows the height, up to 13 px.
void TonefoldLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto alpha = enabledAlpha (button);
    const auto on = button.getToggleState();
    const auto h = (float) button.getHeight();
    const auto y0 = (h - 17.0f) / 2.0f;

    auto track = on ? ThemePalette::accent : ThemePalette::toggleTrackOff;

    if (highlighted && button.isEnabled())
        track = track.brighter (0.08f);

    g.setColour (track.withMultipliedAlpha (alpha));
    g.fillRoundedRectangle (4.0f, y0, 30.0f, 17.0f, 4.0f);

    if (! on)
    {
        g.setColour (ThemePalette::disabled.withMultipliedAlpha (alpha));
        g.drawRoundedRectangle (4.5f, y0 + 0.5f, 29.0f, 16.0f, 4.0f, 1.0f);
    }

    // Both positions leave 2 px between the knob and the ends of the track, which spans x 4 to 34:
    // off covers 6 to 19, on covers 19 to 32.
    const auto knobX = on ? 19.0f : 6.0f;
    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.fillRoundedRectangle (knobX, y0 + 2.0f, 13.0f, 13.0f, 3.0f);

    if (! on)
    {
        g.setColour (ThemePalette::outline.withMultipliedAlpha (alpha));
        g.drawRoundedRectangle (knobX + 0.5f, y0 + 2.5f, 12.0f, 12.0f, 3.0f, 1.0f);
    }

    g.setColour (button.findColour (juce::ToggleButton::textColourId).withMultipliedAlpha (alpha));
    g.setFont (juce::Font (juce::jmin (0.6f * h, 13.0f)));
    g.drawText (button.getButtonText(),
                juce::Rectangle<int> (40, 0, juce::jmax (0, button.getWidth() - 40), button.getHeight()),
                juce::Justification::centredLeft, true);
}

void TonefoldLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 1.0f);
}

void TonefoldLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true counts a focused child component as well. Focus then shows in both the colour
    // and the stroke's thickness.
    const auto focused = editor.hasKeyboardFocus (true);
    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId
                                            : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f), juce::jmax (0.0f, (float) height - 1.0f),
                            1.0f, focused ? 1.5f : 1.0f);
}

void TonefoldLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int, int, const juce::PopupMenu::Options&)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

// The submenu flag, shortcut text and icon are not used, so an item shows only its text, highlight
// and tick.
void TonefoldLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                             bool isActive, bool isHighlighted, bool isTicked, bool,
                                             const juce::String& text, const juce::String&, const juce::Drawable*,
                                             const juce::Colour* textColour)
{
    if (isSeparator)
    {
        const auto bar = area.reduced (4, 0);
        g.setColour (ThemePalette::outline);
        // The line sits just above the middle: an item 10 px high at y 0 gets it at y 4. The menu
        // background stays visible around it.
        g.fillRect (bar.getX(), area.getY() + area.getHeight() / 2 - 1, bar.getWidth(), 1);
        return;
    }

    g.setColour (isHighlighted ? ThemePalette::menuHighlight : ThemePalette::menuBackground);
    g.fillRect (area);

    // A colour given with the item wins even when the item is inactive; otherwise inactive text
    // takes the scrollbar thumb's colour.
    g.setColour (textColour != nullptr ? *textColour
                                       : (isActive ? ThemePalette::textPrimary : ThemePalette::scrollbarThumb));
    g.setFont (uiFont (14.0f, 400));
    g.drawText (text, area.reduced (12, 0), juce::Justification::centredLeft, true);

    if (isTicked)
    {
        // The tick is a dot with 6 px margins: a 24 px item gets a 12 px dot that ends 6 px before
        // the right edge. At a height of 12 px or less it vanishes.
        const auto side = (float) juce::jmax (0, area.getHeight() - 12);
        g.setColour (ThemePalette::accent);
        g.fillEllipse ((float) (area.getRight() - area.getHeight() + 6), (float) (area.getY() + 6), side, side);
    }
}

juce::Font TonefoldLookAndFeel::getPopupMenuFont()
{
    return uiFont (14.0f * uiScale, 500);
}

void TonefoldLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                        juce::ComboBox& box)
{
    const auto w = (float) width;
    const auto h = (float) height;
    const auto s = uiScale;

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 4.0f, 1.0f);

    // At scale 1 the arrow is 8 by 5 px and ends 8 px before the right edge. In a 24 px box it
    // runs from y 9.5 to 14.5.
    const auto x0 = w - 16.0f * s;
    const auto y0 = (h - 5.0f * s) / 2.0f;
    juce::Path arrow;
    arrow.addTriangle (x0, y0, x0 + 8.0f * s, y0, x0 + 4.0f * s, y0 + 5.0f * s);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrow);
}

juce::Font TonefoldLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return uiFont (juce::jmin (0.7f * (float) box.getHeight(), 15.0f * uiScale), 500);
}

juce::Font TonefoldLookAndFeel::getLabelFont (juce::Label& label)
{
    // Only the height of the label's own font survives; its typeface and its bold or italic style
    // give way to the interface font.
    return uiFont (label.getFont().getHeight(), 500);
}

void TonefoldLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float minSliderPos, float maxSliderPos,
                                            juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only the horizontal style with one thumb is drawn here; the base class draws the others,
    // using the slider colours set in refreshColours.
    if (style != juce::Slider::LinearHorizontal)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                                style, slider);
        return;
    }

    const auto cy = (float) y + (float) height / 2.0f;

    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.fillRoundedRectangle ((float) x, cy - 1.5f, (float) width, 3.0f, 1.5f);

    g.setColour (slider.findColour (juce::Slider::trackColourId));
    // sliderPos is a position, not a length, so x is subtracted: with x at 8, a position of 58
    // fills 50 px. jmax covers a position left of the track.
    g.fillRoundedRectangle ((float) x, cy - 1.5f, juce::jmax (0.0f, sliderPos - (float) x), 3.0f, 1.5f);

    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (sliderPos - 5.0f, cy - 5.0f, 10.0f, 10.0f);
}

// Only the strip is filled; the window's title and icon are not drawn.
void TonefoldLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics& g, int w, int h, int, int,
                                                      const juce::Image*, bool)
{
    g.setColour (ThemePalette::chromeBackground);
    g.fillRect (0, 0, w, h);
}

// The caller takes ownership of the returned button.
juce::Button* TonefoldLookAndFeel::createDocumentWindowButton (int buttonType)
{
    return new TitleBarButton (buttonType);
}

void TonefoldLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool)
{
    const auto area = button.getActiveArea();
    const auto front = button.isFrontTab();

    g.setColour (front ? ThemePalette::textPrimary
                       : (isMouseOver ? ThemePalette::textSecondary : ThemePalette::scrollbarThumb));
    g.setFont (juce::Font (15.0f));
    g.drawText (button.getButtonText(), area, juce::Justification::centred, true);

    if (front)
    {
        g.setColour (ThemePalette::accent);
        g.fillRect (area.getX(), area.getBottom() - 2, area.getWidth(), 2);
    }
}

void TonefoldLookAndFeel::drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics&) {}

void TonefoldLookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics& g, int w, int h)
{
    if (w <= 0)
        return;

    g.setColour (ThemePalette::outline);
    // This area lies behind the front tab, so that tab's accent underline is not hidden by the
    // line.
    g.fillRect (0, h - 1, w, 1);
}

// Neither the outline path nor the cached image is used, so the box gets no arrow and no shadow.
void TonefoldLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path&, juce::Image&)
{
    // The content draws its own panel. A box that is a window of its own, where windows cannot be
    // see-through, shows black wherever the content leaves a pixel clear (its rounded corners,
    // its anti-aliased edge): it is filled with the panel colour under the content instead.
    if (box.isOnDesktop() && ! DesktopWindowStacking::canShowTranslucentWindows())
        g.fillAll (ThemePalette::panelBackground);
}

// With no shadow or frame painted, no margin is asked for on their account.
int TonefoldLookAndFeel::getCallOutBoxBorderSize (const juce::CallOutBox&)
{
    return 0;
}
