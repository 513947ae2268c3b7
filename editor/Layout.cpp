/*
 * Arranges the editor's child components and paints the backdrop, the top bar and the file-drop
 * hint. A normal layout fixes which top-bar buttons show, places them from the right edge inwards,
 * and gives the source controls the room left over. The edit bar then takes its height below the
 * top bar and the status bar takes its height at the bottom; the canvas gets the rest. Focus mode
 * skips all this and gives the canvas the whole window. Painting relies on the areas that the last
 * layout stored, and overlays are raised last so that they end up in front.
 */
#include "editor/TonefoldEditor.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/render/SoftwareBlend.h"

namespace
{
// Top bar: at most 46 px high; every control in it is 28 px high.
constexpr int topBarHeight = 46, controlHeight = 28;

// Width steps of the top bar: below compactWidth the wordmark and the settings and full-screen
// buttons give way to the "More" button; below narrowWidth the captioned buttons shrink to their
// dots and icons. The edit bar shows its wide-only items from wideEditBarWidth on.
constexpr int compactWidth = 620, narrowWidth = 1040, wideEditBarWidth = 920;

// Both are upper limits: a window too short for them gives the bars whatever height is left, down
// to zero.
constexpr int editBarHeight = 44, statusBarHeight = 48;

// The smallest room in which a source control is still worth showing.
constexpr int minSourceControlRoom = 34;

constexpr juce::uint32 liveDotColour = 0xff3ddc8a;
constexpr juce::uint32 missingDeviceDotColour = 0xffe5484d;
constexpr juce::uint32 loadedFileDotColour = 0xff5fd0bd;

const juce::String wordmarkText ("TONEFOLD");

/** The wordmark's font: the chosen interface family at weight 600, else the embedded mono in its
    heaviest loaded cut (SemiBold, then Medium, then Regular). */
juce::Font wordmarkFont()
{
    constexpr float height = 13.0f;
    const auto family = getUiFontOverride();

    if (family.isNotEmpty())
        return fontForFamily (family, height, 600);

    return fontFromTypeface (EmbeddedFonts::get().monoForWeight (600), height);
}

/** The caption hidden (only the dot, icon and chevron drawn) when compact. */
void setCompact (IconTextButton& button, bool compact)
{
    button.setIconOnly (compact);
}

// Places a control of the standard height and shows it. The source controls are hidden before each
// normal layout, so this call is what brings back those that fit. A negative width becomes 0.
void place (juce::Component& component, int x, int y, int width)
{
    component.setBounds (x, y, juce::jmax (0, width), controlHeight);
    component.setVisible (true);
}
} // namespace

//==============================================================================
int TonefoldEditor::wordmarkWidth() const
{
    // paint() draws no wordmark below this width, so only a small fixed offset stays and the
    // source switch moves left, to x = 8 + 25 = 33.
    if (getWidth() < compactWidth)
        return 8;

    // paint() starts the text at x = 27 and resized() puts the source switch at this width plus
    // 25. A text 80 px wide gives 95: the text ends at 107, the divider stands at 113 and the
    // switch starts at 120.
    return textWidth (wordmarkFont(), wordmarkText) + 15;
}

void TonefoldEditor::paint (juce::Graphics& g)
{
    const auto colour = juce::Colour (currentBackdropColour());

    // A transparent window gets no base fill at all, since any opaque fill here would cover what
    // should show through.
    if (! transparentBackground)
    {
        // The canvas's own opaque colour covers its area: the background is filled around it
        // only, so a widget repainting each frame costs one fill beneath it, not two.
        if (canvas != nullptr && colour.isOpaque())
        {
            // The saved state puts the clip back at the end of this block; without it the canvas
            // area would stay excluded and the backdrop fills below would draw nothing.
            juce::Graphics::ScopedSaveState state (g);
            g.excludeClipRegion (canvas->getBounds());
            g.fillAll (ThemePalette::canvasBackground);
        }
        else
        {
            g.fillAll (ThemePalette::canvasBackground);
        }
    }

    if (canvas != nullptr)
    {
        // The canvas is a child and draws itself after this method, so everything painted in its
        // area here lies beneath the widgets.
        const auto canvasArea = canvas->getBounds();

        if (transparentBackground)
        {
            // Nearly invisible, but enough for the see-through canvas to take clicks while editing.
            if (canvas->isInEditMode())
            {
                g.setColour (colour.withAlpha ((juce::uint8) 1));
                g.fillRect (canvasArea);
            }
        }
        else
        {
            // Beneath every widget that repaints: straight into a software target where it can.
            g.setColour (colour);

            // A false result means that nothing was filled this way, so the ordinary fill does the
            // work.
            if (! SoftwareBlend::fillRectangle (g, canvasArea))
                g.fillRect (canvasArea);

            // One picture pixel per device pixel: the cache is drawn at the context's pixel scale.
            const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
            updateBackdropImageCache (scale);
            const auto& picture = backdropCache.getScaledPicture();

            // The picture is in device pixels, so it is shrunk by the scale first and moved
            // afterwards, which keeps the offset in logical pixels. At scale 2, a picture 1600 px
            // wide covers 800 logical px from the canvas's left edge.
            if (picture.isValid() && ! g.getClipBounds().isEmpty())
                g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / scale)
                                                     .translated ((float) canvasArea.getX(), (float) canvasArea.getY()));
        }
    }

    // Focus mode empties topBarArea, so painting ends here and no bar is drawn over the full-size
    // canvas.
    if (topBarArea.getWidth() <= 0 || topBarArea.getHeight() <= 0)
        return;

    const auto bar = topBarArea;
    g.setColour (ThemePalette::chromeBackground);
    g.fillRect (bar);

    g.setColour (ThemePalette::subtleFill);
    g.fillRect (bar.getX(), bar.getBottom() - 1, bar.getWidth(), 1);

    g.setColour (ThemePalette::accent);
    g.fillRoundedRectangle ((float) bar.getX() + 12.0f, (float) bar.getY() + (float) bar.getHeight() / 2.0f - 4.0f,
                            8.0f, 8.0f, 2.0f);

    if (getWidth() >= compactWidth)
    {
        g.setColour (ThemePalette::textPrimary);
        g.setFont (wordmarkFont().withExtraKerningFactor (0.02f));
        g.drawText (wordmarkText, bar.getX() + 27, bar.getY(), juce::jmax (0, bar.getWidth() - 39), bar.getHeight(),
                    juce::Justification::centredLeft, false);
    }

    g.setColour (ThemePalette::divider);
    const auto dividerTop = bar.getY() + bar.getHeight() / 2 - 9;

    // Each divider stands 7 px left of its control and is drawn only while that control shows.
    for (auto* control : { static_cast<juce::Component*> (&sourceSwitch), static_cast<juce::Component*> (&focusButton) })
        if (control->isVisible())
            g.fillRect (control->getX() - 7, dividerTop, 1, 18);
}

// Without a canvas the cache is given an empty area. paint() calls this before each drawing of the
// picture, so changes to the image, fit, dim, size or scale reach the cache without a separate
// notification.
void TonefoldEditor::updateBackdropImageCache (float scale)
{
    backdropCache.update (processor.canvasBgImage, canvas != nullptr ? canvas->getBounds() : juce::Rectangle<int>(),
                          processor.canvasBgFit, processor.canvasBgDim, scale);
}

// JUCE calls this after the children have painted, so the hint lies over the canvas and the bars.
// The drag callbacks set the flag and repaint.
void TonefoldEditor::paintOverChildren (juce::Graphics& g)
{
    if (! dragHintVisible)
        return;

    const auto area = getLocalBounds().reduced (6).toFloat();
    g.setColour (ThemePalette::accent.withAlpha ((juce::uint8) 26));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (ThemePalette::accent);
    g.drawRoundedRectangle (area, 6.0f, 2.0f);
    g.setFont (uiFont (15.0f, 600));
    g.drawText ("Drop a MIDI file to load it", getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
void TonefoldEditor::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto compact = w < compactWidth;
    const auto narrow = w < narrowWidth;

    // The interface scale is process-wide; the aspect lock measures the window's frame afresh.
    ::uiScale = uiScale;
    aspectConstrainer.chromeHeight = windowChromeHeight();
    aspectConstrainer.chromeWidth = windowChromeWidth();

    // This tests the applied state, not the requested one: applyFocusMode() copies focusMode into
    // focusApplied before it calls resized().
    if (focusApplied)
    {
        layoutFocusMode (w, h);
        return;
    }

    if (floatingControls != nullptr)
        floatingControls->hideControls();

    // In a window at least 46 px high the controls start at y = (46 - 28) / 2 = 9. In a lower one
    // y shrinks and can go negative, which keeps them centred on the bar.
    const auto t = juce::jmin (h, topBarHeight);
    topBarArea = { 0, 0, w, t };
    const auto y = (t - controlHeight) / 2;

    // Visibility, icons and compact state are settled before layoutTopBarRight(), which skips
    // hidden buttons and asks the others for their ideal width.
    settingsButton.setVisible (! compact);
    fullScreenButton.setVisible (isStandaloneEditor() && ! compact);
    focusButton.setVisible (true);
    moreButton.setVisible (compact);
    saveLayoutButton.setVisible (activePresetDirty && ! focusApplied);
    saveLayoutButton.setIcon (compact ? IconTextButton::save : IconTextButton::none);
    setCompact (saveLayoutButton, compact);
    layoutButton.setIcon (narrow ? IconTextButton::squareOutline : IconTextButton::none);
    setCompact (layoutButton, narrow);

    // x is a cursor that moves from right to left. After the call it marks the right-hand limit
    // for the source controls.
    int x = 0;
    layoutTopBarRight (w, y, compact, narrow, x);

    // Cleared for each layout and set again only if no source control fits. The "More" menu's
    // state takes it over.
    sourceControlsOverflow = false;

    // All are hidden first, so a control left from another source mode or a wider window cannot
    // stay on the bar; layoutSourceControls() shows the ones that fit.
    for (auto* control : std::initializer_list<juce::Component*> { &instrumentKindSwitch, &volumeSlider, &instrumentButton,
                                                                   &pluginButton, &openPluginButton, &scanButton, &midiInButton,
                                                                   &audioButton, &midiFileButton, &ejectButton })
        control->setVisible (false);

    place (sourceSwitch, wordmarkWidth() + 25, y, 140);

    // The styles come before the placing, because the placing asks the buttons for their ideal
    // widths.
    refreshButtonStyles (narrow);
    layoutSourceControls (y, narrow, x);

    auto workingTop = t;
    auto workingBottom = h;

    if (canvas != nullptr && canvas->isInEditMode())
        layoutEditBar (w, t, h - t, compact, workingTop);
    else
    {
        editBarArea = {};
        editBar.setVisible (false);
    }

    if (processor.statusBarVisible)
    {
        // The status bar gets only what the bars above it leave. With h = 80 and no edit bar, 34
        // px remain and it takes them all, so the canvas height is 0.
        const auto s = juce::jmin (juce::jmax (0, workingBottom - workingTop), statusBarHeight);
        statusBarArea = { 0, workingBottom - s, w, s };
        statusBar.setBounds (statusBarArea);
        statusBar.setVisible (true);
        workingBottom -= s;
    }
    else
    {
        statusBarArea = {};
        statusBar.setVisible (false);
    }

    const juce::Rectangle<int> working (0, workingTop, w, juce::jmax (0, workingBottom - workingTop));
    recordOverlay.attachTo (this, working, 0);

    if (canvas != nullptr)
        canvas->setBounds (working);

    trackUserResize();

    if (palette.isVisible())
    {
        // 14 px stay free above and below. A working area lower than 28 px would give a negative
        // height, which is raised to 0.
        const auto height = juce::jmin (working.getHeight() - 28, palette.getPreferredHeight());
        palette.setBounds (14, working.getY() + 14, 210, juce::jmax (0, height));
        palette.toFront (false);
    }

    if (inspector.isVisible())
    {
        // A compact window shows the inspector as a sheet along the bottom, with 10 px margins and
        // about 62 % of the working height offered to it. Otherwise it is a 360 px column, 14 px
        // from the right edge.
        if (compact)
        {
            const auto height = inspector.preferredHeight ((int) (working.getHeight() * 0.62));
            inspector.setBounds (10, working.getBottom() - height - 10, juce::jmax (w - 20, 180), height);
        }
        else
        {
            inspector.setBounds (w - 374, working.getY() + 14, 360, inspector.preferredHeight (working.getHeight() - 28));
        }

        inspector.toFront (false);
    }

    // This comes last, so that the cards rise above the palette and the inspector raised just
    // before.
    layoutCoveringCards (w, h);
}

// Gives the canvas the whole window. The emptied areas matter as much as the bounds: paint() reads
// topBarArea to decide whether there is a bar to draw.
void TonefoldEditor::layoutFocusMode (int w, int h)
{
    topBarArea = {};
    editBarArea = {};
    statusBarArea = {};
    statusBar.setVisible (false);

    if (canvas != nullptr)
        canvas->setBounds (0, 0, w, h);

    // applyFocusMode() hides the full-screen button when focus mode is on, which makes the focus
    // button the one in the corner, as the way back.
    auto& corner = fullScreenButton.isVisible() ? fullScreenButton : focusButton;

    if (floatingControls != nullptr)
    {
        // The application shows the way back in a small window of its own over the corner.
        corner.setVisible (false);
        floatingControls->showFor (this, { 0, 0, w, h });
    }
    else
    {
        corner.setBounds (w - 40, 8, controlHeight, controlHeight);
        corner.toFront (false);
    }

    recordOverlay.attachTo (this, { 0, 0, w, h }, 36);

    trackUserResize();

    layoutCoveringCards (w, h);
}

// Places the right-hand buttons from the edge inwards and returns in x where the next item to the
// left must end. Hidden buttons take no room.
void TonefoldEditor::layoutTopBarRight (int w, int y, bool compact, bool narrow, int& x)
{
    // At 24 px or less the positions stop following the width and keep their values for w = 24,
    // such as 24 - 40 = -16 for the "More" button.
    const auto noRoom = w - 24 <= 0;

    if (moreButton.isVisible())
    {
        moreButton.setBounds (noRoom ? -16 : w - 40, y, controlHeight, controlHeight);
        x = noRoom ? -22 : w - 46;
    }
    else
    {
        x = noRoom ? 12 : w - 12;
    }

    // Each step is 28 px of button and a 6 px gap. With w = 1200 and all three visible they start
    // at 1160, 1126 and 1092, and x ends at 1086.
    for (auto* button : { &settingsButton, &fullScreenButton, &focusButton })
    {
        if (button->isVisible())
        {
            button->setBounds (x - controlHeight, y, controlHeight, controlHeight);
            x -= 34;
        }
    }

    // With the focus button at 1092, x becomes 1079: the next button ends there and the divider at
    // 1085 has 6 px on either side.
    x -= 7;   // the gap that the divider marks

    const auto placeLeftOfCursor = [&x, y] (IconTextButton& button, int width)
    {
        button.setBounds (x - width, y, width, controlHeight);
        x -= width + 6;
    };

    if (editButton.isVisible())
        placeLeftOfCursor (editButton, juce::jmax (editButton.getIdealWidth(), 56));

    if (saveLayoutButton.isVisible())
        placeLeftOfCursor (saveLayoutButton, juce::jmax (saveLayoutButton.getIdealWidth(), compact ? 30 : 52));

    if (layoutButton.isVisible())
    {
        const auto wanted = juce::jmax (layoutButton.getIdealWidth(), narrow ? 40 : 110);
        // The button gives way when space is short, but not below 40 px. In a compact window, with
        // a wordmark width of 8, x = 451 leaves 451 - 12 - 261 = 178 px.
        const auto room = juce::jmax (40, x - 12 - (wordmarkWidth() + (compact ? 253 : 97)));
        placeLeftOfCursor (layoutButton, juce::jmin (wanted, room));
    }
}

// Runs in each normal layout, so a changed theme, device state or loaded file shows in the dots
// after the next resized().
void TonefoldEditor::refreshButtonStyles (bool narrow)
{
    setCompact (pluginButton, narrow);
    pluginButton.setIcon (IconTextButton::none);
    pluginButton.setDotColour (narrow ? liveDotColour : 0);

    setCompact (midiInButton, narrow);
    midiInButton.setDotColour (liveDotColour);
    setCompact (audioButton, narrow);
    audioButton.setDotColour (audioDeviceMissing ? missingDeviceDotColour : liveDotColour);

    // A reported update marks the settings button, in the accent of the theme in force.
    settingsButton.setDotColour (updateAvailable ? ThemePalette::accent.getARGB() : 0);

    setCompact (midiFileButton, narrow);
    midiFileButton.setDotColour (processor.player.loaded.load() ? loadedFileDotColour
                                                                 : ThemePalette::scrollbarThumb.getARGB());
}

void TonefoldEditor::layoutSourceControls (int y, bool narrow, int x)
{
    const auto wm = wordmarkWidth();
    // The source switch covers 140 px from wordmark width + 25, so the controls start 8 px after
    // its end.
    const auto sx = wm + 173;
    const auto room = x - sx - 8;

    // Places the single button of a source mode: its ideal width, raised to the minimum, then cut
    // to the room. An ideal of 90, a minimum of 150 and a room of 120 give 120. The result is
    // false if it did not fit.
    const auto placeAlone = [&] (IconTextButton& button, int wideMinimum, int narrowMinimum)
    {
        if (room < minSourceControlRoom)
        {
            sourceControlsOverflow = true;
            return false;
        }

        place (button, sx, y, juce::jmin (juce::jmax (button.getIdealWidth(), narrow ? narrowMinimum : wideMinimum), room));
        return true;
    };

    switch (sourceMode)
    {
        case 0:
            placeAlone (midiInButton, 150, 44);
            break;

        case 1:
            placeAlone (audioButton, 160, 44);
            break;

        case 3:
            // The eject button needs its 4 px gap, its 26 px and 8 px before the right-hand group.
            // It is considered only once the file button has been placed and a file is loaded.
            if (placeAlone (midiFileButton, 160, 44) && processor.player.loaded.load()
                && sx + midiFileButton.getWidth() + 30 <= x - 8)
                place (ejectButton, sx + midiFileButton.getWidth() + 4, y, 26);
            break;

        case 2:
        // A mode outside 0 to 3 is laid out like mode 2.
        default:
        {
            const auto minimum = narrow ? 34 : 120;
            const auto extW = juce::jmax (pluginButton.getIdealWidth(), minimum);
            const auto intW = juce::jmax (instrumentButton.getIdealWidth(), minimum);
            const auto sliderMax = narrow ? 64 : 160;
            const auto external = pluginMode == 1;
            // The 80 px are the 72 px kind switch and its 8 px gap. With buttons at their minimum,
            // the internal layout needs 120 + 160 + 8 + 80 = 368 px, or 186 px when narrow.
            const auto need = (external ? extW : intW + sliderMax + 8) + 80;

            if (room >= need)
            {
                place (instrumentKindSwitch, sx, y, 72);
                const auto bx = wm + 253;
                const auto bRoom = juce::jmax (24, x - bx - 8);

                if (external)
                {
                    place (pluginButton, bx, y, juce::jmin (extW, bRoom));

                    const auto ow = juce::jmax (openPluginButton.getIdealWidth(), 46);
                    const auto scw = juce::jmax (scanButton.getIdealWidth(), 40);
                    const auto openX = bx + pluginButton.getWidth() + 8;

                    // These two are shown together or not at all, and only beside a captioned
                    // plugin button.
                    if (! narrow && openX + ow + 8 + scw <= x)
                    {
                        place (openPluginButton, openX, y, ow);
                        place (scanButton, openX + ow + 8, y, scw);
                    }
                }
                else
                {
                    place (instrumentButton, bx, y, juce::jmin (intW, bRoom));
                    const auto sliderX = bx + instrumentButton.getWidth() + 8;
                    place (volumeSlider, sliderX, y, juce::jmin (sliderMax, juce::jmax (24, x - sliderX - 8)));
                }
            }
            else if (room >= minSourceControlRoom)
            {
                // Too tight for the whole row: the kind switch and the slider are dropped, and the
                // button alone takes the switch's place.
                if (external)
                    place (pluginButton, sx, y, juce::jmin (extW, room));
                else
                    place (instrumentButton, sx, y, juce::jmin (intW, room));
            }
            else
            {
                sourceControlsOverflow = true;
            }

            break;
        }
    }
}

// Sizes the edit bar and moves workingTop below it. Ratio and size are handed over only when they
// differ, so a layout at an unchanged size does not refresh the size fields.
void TonefoldEditor::layoutEditBar (int w, int top, int workingHeight, bool compact, int& workingTop)
{
    const auto wide = w >= wideEditBarWidth;
    editBar.setLayoutOptions (wide, ! compact, wide, true);

    if (! juce::approximatelyEqual (editBar.getRatio(), aspectRatio))
    {
        editBar.setRatio (aspectRatio);
        editBar.updateRatioLabel();
    }

    const auto limits = currentDisplayArea();
    const auto minW = juce::jmax (1, limits.minWidth), minH = juce::jmax (1, limits.minHeight);
    // The limits are kept in order: each minimum is at least 1 and no maximum falls below its
    // minimum.
    editBar.setSizeLimits (minW, minH, juce::jmax (minW, limits.maxWidth), juce::jmax (minH, limits.maxHeight));

    if (editBar.getCurrentSize() != juce::Point<int> (w, getHeight()))
    {
        editBar.setCurrentSize (w, getHeight());
        editBar.updateSizeFields (false);
    }

    const auto e = juce::jmin (juce::jmax (0, workingHeight), editBarHeight);
    editBarArea = { 0, top, w, e };
    editBar.setBounds (editBarArea);
    editBar.setVisible (true);
    workingTop = top + e;
}

void TonefoldEditor::layoutCoveringCards (int w, int h)
{
    // Each card that shows covers the whole editor, the later ones above the earlier ones.
    if (labelDialog.isVisible())
    {
        labelDialog.setBounds (0, 0, w, h);
        labelDialog.toFront (false);
    }

    if (promptDialog.isVisible())
    {
        promptDialog.setBounds (0, 0, w, h);
        promptDialog.toFront (false);
    }

    // The update dialog may have another parent; its bounds are set here only while it is a child
    // of this editor.
    if (updateDialog.isVisible() && updateDialog.getParentComponent() == this)
    {
        updateDialog.setBounds (0, 0, w, h);
        updateDialog.toFront (false);
    }

    if (bugReportDialog.isVisible())
    {
        bugReportDialog.setBounds (0, 0, w, h);
        // The focus comes back to the panel, but a field being typed in keeps it; only what is on
        // the screen can take it.
        bugReportDialog.toFront (bugReportDialog.isShowing() && ! bugReportDialog.hasKeyboardFocus (true));
    }
}
