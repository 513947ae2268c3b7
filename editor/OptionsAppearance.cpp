#include "editor/TonefoldEditor.h"

#include "canvas/LayoutLook.h"
#include "theory/NoteNames.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

//==============================================================================
// The look pages of the options: theme and accent, the canvas backdrop, glow, meter gradient,
// fonts, note names, interface size and gutter. Settings that belong to a layout are written into
// the working layout at once and mark the active preset changed; the app-wide ones go to the
// preferences file.
void TonefoldEditor::attachAppearanceOptionCallbacks()
{
    // The working layout takes the change now, and the active preset shows unsaved changes.
    const auto saveLayoutAndMarkDirty = [this]
    {
        if (canvas != nullptr)
            canvas->saveWorkingLayout();

        markLayoutDirty (true);
    };

    optionsPanel.onThemeModeChanged = [this, saveLayoutAndMarkDirty] (int mode)
    {
        processor.themeMode = mode;
        applyTheme (mode, currentAccentPaint());
        refreshLookAndFeel();
        saveLayoutAndMarkDirty();
    };

    // The colour is stored as sent; the theme always gets an opaque accent.
    optionsPanel.onAccentColourChanged = [this, saveLayoutAndMarkDirty] (juce::uint32 argb)
    {
        processor.accentColour = argb;
        processor.accentPaint = {};

        AccentPaint paint;
        paint.colour = argb | 0xff000000u;
        applyTheme (processor.themeMode, paint);
        refreshLookAndFeel();
        saveLayoutAndMarkDirty();
    };

    // While a gradient is being edited (commit false) only the theme follows; the layout and the
    // preset's changed state wait for the paint to be applied.
    optionsPanel.onAccentPaintChanged = [this, saveLayoutAndMarkDirty] (const AccentPaint& paint, bool commit)
    {
        processor.accentPaint = paint.isGradient() ? paint.toString() : juce::String();
        processor.accentColour = paint.representativeColour();
        applyTheme (processor.themeMode, paint);
        refreshLookAndFeel();

        if (commit)
            saveLayoutAndMarkDirty();
    };

    optionsPanel.onSavedColoursChanged = [this] (const std::vector<juce::uint32>& colours)
    {
        processor.savedAccents.clearQuick();

        for (auto colour : colours)
            processor.savedAccents.add (colour);

        processor.savePrefs();
    };

    optionsPanel.onSavedGradientsChanged = [this] (const std::vector<SavedGradient>& gradients)
    {
        processor.prefs.gradients = gradients;
        setSavedGradients (gradients);
        processor.savePrefs();
    };

    optionsPanel.onBackdropColourChanged = [this, saveLayoutAndMarkDirty] (juce::uint32 argb)
    {
        processor.canvasBgColour = argb;
        repaint();
        saveLayoutAndMarkDirty();
    };

    // The window may refuse (the plug-in, no window yet, a video take bound to it): the setting
    // then reads off and the panel's toggle follows.
    optionsPanel.onTransparentBackgroundChanged = [this, saveLayoutAndMarkDirty] (bool on)
    {
        const auto applied = setTransparentBackground (on);
        processor.canvasTransparent = on && applied;
        optionsPanel.setTransparentBackground (processor.canvasTransparent, transparentBackgroundAvailable(), isStandaloneEditor());
        saveLayoutAndMarkDirty();
        scheduleLayoutSave();
    };

    // The picture is loaded and scaled when the editor next paints. An empty path removes it and
    // keeps the folder the chooser starts in.
    optionsPanel.onBackdropPictureChanged = [this, saveLayoutAndMarkDirty] (const juce::String& path)
    {
        processor.canvasBgImage = path;

        if (path.isNotEmpty())
        {
            processor.prefs.imageBrowsePath = path;
            processor.savePrefs();
            optionsPanel.setImageBrowsePath (path);
        }

        repaint();
        saveLayoutAndMarkDirty();
        scheduleLayoutSave();
    };

    // Fit and dim are stored as given; the painter reads them within its own ranges.
    optionsPanel.onBackdropFitChanged = [this, saveLayoutAndMarkDirty] (int fit)
    {
        processor.canvasBgFit = fit;
        repaint();
        saveLayoutAndMarkDirty();
        scheduleLayoutSave();
    };

    optionsPanel.onBackdropDimChanged = [this, saveLayoutAndMarkDirty] (float dim)
    {
        processor.canvasBgDim = dim;
        repaint();
        saveLayoutAndMarkDirty();
        scheduleLayoutSave();
    };

    optionsPanel.onGlowEnabledChanged = [this] (bool on)
    {
        appGlowEnabled = on;
        processor.glowEnabled = on;

        if (canvas != nullptr)
            canvas->repaintAll();

        repaint();
        processor.savePrefs();
    };

    optionsPanel.onGlowAmountChanged = [this] (float amount)
    {
        appGlowAmount = amount;
        processor.glowAmount = amount;

        if (canvas != nullptr)
            canvas->repaintAll();

        repaint();
        processor.savePrefs();
    };

    // The canvas keeps the index with the layout and saves it; -1 leaves each widget its own map.
    // The preset is not marked changed for this.
    optionsPanel.onMeterGradientChanged = [this] (int index)
    {
        processor.vizColorMap = index;

        if (canvas != nullptr)
            canvas->setColourMapAll (index);
    };

    optionsPanel.onInterfaceFontChanged = [this] (const juce::String& family)
    {
        processor.globalFont = family;
        setUiFontOverride (family);
        refreshLookAndFeel();
        processor.savePrefs();
    };

    optionsPanel.onWidgetFontChanged = [this, saveLayoutAndMarkDirty] (const juce::String& family)
    {
        noteFont = family;
        setWidgetFontOverride (family);
        refreshLookAndFeel();

        if (canvas != nullptr)
            canvas->fontChangedAll();

        saveLayoutAndMarkDirty();
    };

    // The setting keeps the style as sent; the process-wide style is clamped to the known ones.
    optionsPanel.onNoteNamesChanged = [this] (int style)
    {
        processor.noteNames = style;
        setAppNoteNaming (style);

        if (canvas != nullptr)
            canvas->namingChangedAll();

        if (statusBar.getNamingStyle() != style)
        {
            statusBar.setNamingStyle (style);
            statusBar.repaint();
        }

        processor.savePrefs();
    };

    optionsPanel.onUiSizeChanged = [this, saveLayoutAndMarkDirty] (int step)
    {
        uiSize = juce::jlimit (0, 2, step);
        uiScale = interfaceScaleForSize (uiSize);
        refreshLookAndFeel();
        saveLayoutAndMarkDirty();
    };

    // The canvas clamps the gutter, lays its frames out again and saves the layout itself.
    optionsPanel.onCanvasGutterChanged = [this, saveLayoutAndMarkDirty] (int px)
    {
        if (canvas != nullptr)
            canvas->setGutter (px);

        saveLayoutAndMarkDirty();
    };
}
