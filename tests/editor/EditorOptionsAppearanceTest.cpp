/*
 * Checks that each appearance callback of the options panel puts its value in the right places:
 * the processor or editor, the process-wide look, layout.xml, prefs.xml and the unsaved-changes
 * marker. Most of it is a table of rows, each run on a freshly settled editor, checked at once and
 * on disk, and in most cases again after the editor and processor have been rebuilt. The separate
 * tests cover what needs a setup of its own, such as widgets on the canvas, a real window or no
 * canvas. Because the look values are process-wide, each rig holds a scope object for them that
 * outlives its editor.
 */
#include "editor/EditorHarness.h"
#include "editor/LookGlobalsScope.h"

#include "processor/SettingValueForms.h"
#include "processor/TonefoldPrefs.h"
#include "support/LogCapture.h"
#include "support/RepaintCounter.h"
#include "support/TranslucentWindowsSwitch.h"
#include "theory/NoteNames.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"
#include "widgets/analysis/SpectrogramWidget.h"

#include <gtest/gtest.h>

using namespace tonefold::test;
using settingforms::colourText;
using settingforms::flagText;
using settingforms::numberText;

namespace
{
using Editor = TonefoldEditor;
using Processor = TonefoldProcessor;

/** An editor in a fresh folder with its working layout written and nothing pending: no
    preferences file, the active preset clean, no deferred save. */
struct AppearanceRig
{
    // The wrapper type is kept as well as passed to the harness, because reopen() has to build its
    // second processor as the same kind. VST3 is the default, so a test about the application must
    // ask for Standalone.
    explicit AppearanceRig (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_VST3)
        : wrapperType (wrapper), harness (wrapper)
    {
        // Has to come before the editor opens, since it concerns what the opening editor finds.
        harness.skipFactoryLayouts();
        harness.openEditor();
        settle();
    }

    // Sets the zero point for the later checks. The layout is written first, then the dirty flag
    // and the pending save are cleared, so a marker file, an armed save or a changed layout seen
    // afterwards comes from the callback under test.
    void settle()
    {
        editor().canvas->saveWorkingLayout();
        editor().markLayoutDirty (false);
        editor().pendingLayoutSaveAt = 0;
        // With the file gone, its mere existence later proves that a callback wrote the
        // preferences.
        prefsFile().deleteFile();
        // Read last, so that it holds the text just written; rows that must not touch the layout
        // compare against it character for character.
        layoutBefore = layoutText();
    }

    /** As a host does: the state is kept, the editor and processor go, a new processor on the same
        folder takes the state back and opens its editor (which reads the working layout). */
    void reopen()
    {
        juce::MemoryBlock state;
        // Taken while the old processor is still alive; this block and the files in the folder are
        // all that passes to the new one.
        harness.processor->getStateInformation (state);
        // The editor refers to its processor, so it has to go first. The processor is then reset
        // explicitly: assigning the new one directly would construct it while the old one still
        // existed on the same folder.
        harness.closeEditor();
        harness.processor.reset();

        // JUCE's processor constructor picks its wrapper type up from this setting, so it must be
        // set before construction. It is put back to undefined straight afterwards so that
        // processors made later do not inherit it.
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapperType);
        harness.processor = std::make_unique<Processor> (harness.folder.get());
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        // Must precede openEditor(), so that the editor is built on the restored state rather than
        // on a new processor's defaults.
        harness.processor->setStateInformation (state.getData(), (int) state.getSize());
        harness.openEditor();
    }

    // These accessors go through the harness on every call, so they stay right after reopen(). A
    // reference kept from before reopen() would dangle, as both objects are replaced.
    Editor& editor()             { return *harness.editor; }
    Processor& processor()       { return *harness.processor; }
    OptionsPanel& panel()        { return harness.editor->optionsPanel; }
    juce::File prefsFile() const { return harness.file ("prefs.xml"); }
    juce::File marker() const    { return harness.file ("active-preset-dirty"); }
    juce::String layoutText() const   { return harness.file ("layout.xml").loadFileAsString(); }

    // Parses the file anew on each call and gives null if it is missing or not valid XML, which is
    // why callers assert on the result before reading attributes.
    std::unique_ptr<juce::XmlElement> layout() const   { return juce::parseXML (harness.file ("layout.xml")); }
    std::unique_ptr<juce::XmlElement> prefsXml() const { return juce::parseXML (prefsFile()); }

    const juce::AudioProcessor::WrapperType wrapperType;
    // Members are destroyed in reverse order, so this one, declared before the harness, outlives
    // the editor and processor. Moving it below the harness would end the scope while they still
    // exist.
    LookGlobalsScope globals;
    EditorHarness harness;
    LogCapture log;
    juce::String layoutBefore;
};

// Two stops make this a real gradient; a paint with one stop is treated as a plain colour. The
// grey base colour differs from both stops, so a mix-up between them would show.
AccentPaint gradientPaint()
{
    AccentPaint paint;
    paint.colour = 0xff808080;
    paint.stops = { { 0.0f, 0xff204060 }, { 1.0f, 0xffff2010 } };
    return paint;
}

/** One callback fired with one value, and where the result must land. */
struct LookRow
{
    const char* name;
    // A std::function rather than a plain function pointer, so that a row can capture its gradient
    // or path by value.
    std::function<void (OptionsPanel&)> fire;

    /** The settings right after the call (processor, editor and process-wide values). */
    std::function<void (AppearanceRig&)> expectNow;

    /** The layout attribute written and its text; nullptr: layout.xml is left as it was. */
    const char* layoutKey;
    // Compared as text, so it has to be in the exact form the layout uses; the colourText,
    // flagText and numberText helpers supply that for values that are not plain integers or
    // strings.
    juce::String layoutValue;

    bool dirty;      // the active preset shows unsaved changes (and the marker file exists)
    bool deferred;   // a deferred layout save is armed
    bool prefs;      // prefs.xml is written

    /** The preferences file read back; only when prefs. */
    std::function<void (const TonefoldPrefs&, const juce::XmlElement&)> expectPrefs;

    /** The settings once the editor and processor were closed and made again; null: not checked. */
    std::function<void (AppearanceRig&)> expectReopened;
};

// Fires the row's callback on a new rig, then compares memory, layout, flags and preferences with
// the row, and rebuilds the editor last. A fatal assertion in here ends only this row, and the
// caller goes on with the next.
void runRow (const LookRow& row)
{
    SCOPED_TRACE (row.name);
    AppearanceRig rig;
    // Calls the callback directly, with no control being operated, so values that a control might
    // not offer, such as a size of -1, can be sent too.
    row.fire (rig.panel());

    row.expectNow (rig);

    if (row.layoutKey == nullptr)
    {
        // Compares the whole file, not one attribute, so a write of some other setting fails the
        // row as well.
        EXPECT_EQ (rig.layoutText(), rig.layoutBefore) << "layout.xml";
    }
    else
    {
        auto layout = rig.layout();
        ASSERT_NE (layout, nullptr);
        EXPECT_EQ (layout->getStringAttribute (row.layoutKey), row.layoutValue) << row.layoutKey;
    }

    EXPECT_EQ (rig.editor().activePresetDirty, row.dirty);
    // The marker file must agree with the flag in memory in both directions: present when the
    // preset is dirty, absent when it is not.
    EXPECT_EQ (rig.marker().existsAsFile(), row.dirty);
    // Zero means that no save is waiting. The time itself is not compared, as it depends on when
    // the row runs.
    EXPECT_EQ (rig.editor().pendingLayoutSaveAt != 0, row.deferred);
    EXPECT_EQ (rig.prefsFile().existsAsFile(), row.prefs);

    if (row.prefs && row.expectPrefs != nullptr)
    {
        // A new object is loaded from disk, so nothing still held by the processor can satisfy the
        // check. The raw XML goes along with it because the reader may alter a value: the note
        // naming row finds 7 in the file but 2 after loading.
        TonefoldPrefs prefs;
        ASSERT_EQ (prefs.load (rig.prefsFile()), TonefoldPrefs::LoadResult::loaded);
        auto xml = rig.prefsXml();
        ASSERT_NE (xml, nullptr);
        row.expectPrefs (prefs, *xml);
    }

    if (row.expectReopened != nullptr)
    {
        // Comes last because it replaces the editor whose flags were read above.
        rig.reopen();
        row.expectReopened (rig);
    }
}
} // namespace

//==============================================================================
TEST (EditorOptionsAppearanceTest, EachLookCallbackStoresItsSettingWhereItBelongs)
{
    // Only a path is formed here and no picture is created, so the rows that use it are about
    // storing the path and not about loading an image.
    const auto picture = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tonefold-backdrop.png");
    const auto gradient = gradientPaint();

    // The base colour is green and the single stop blue, so the row can tell which one becomes the
    // accent: the expected result is the green 0xff00ff00.
    AccentPaint oneStop;
    oneStop.colour = 0xff00ff00;
    oneStop.stops = { { 0.5f, 0xff0000ff } };

    SavedGradient saved;
    saved.id = "g-1";
    saved.name = "Dusk";
    saved.stops = gradient.stops;

    // The values follow the order of LookRow's fields, and the three flags are dirty, deferred and
    // prefs. A setting of the preset reads true, false, false; one kept in the preferences reads
    // false, false, true; the backdrop picture sets all three, because its path goes to both
    // files. Out-of-range values are limited at different points: fit 7 and dim 0.95 are stored as
    // sent and become 3 and 0.8 only on reopening, whereas size 5 becomes 2 and gutter 40 becomes
    // 24 at once.
    const std::vector<LookRow> rows {
        { "theme: light",
          [] (OptionsPanel& p) { p.onThemeModeChanged (1); },
          [] (AppearanceRig& r) { EXPECT_EQ (r.processor().themeMode, 1); EXPECT_EQ (getThemeMode(), 1); },
          "themeMode", "1", true, false, false, nullptr,
          [] (AppearanceRig& r) { EXPECT_EQ (r.processor().themeMode, 1); EXPECT_EQ (getThemeMode(), 1); } },

        { "accent colour: translucent, stored as sent, themed opaque",
          [] (OptionsPanel& p) { p.onAccentColourChanged (0x80123456); },
          [] (AppearanceRig& r)
          {
              // The alpha survives in the stored value but not in the theme: 0x80123456 is kept
              // and written as it is, while the process-wide paint gets 0xff123456.
              EXPECT_EQ (r.processor().accentColour, 0x80123456u);
              EXPECT_TRUE (r.processor().accentPaint.isEmpty());
              EXPECT_EQ (getAppAccentPaint().colour, 0xff123456u);
              EXPECT_FALSE (getAppAccentPaint().isGradient());
          },
          "accentColour", colourText (0x80123456), true, false, false, nullptr,
          [] (AppearanceRig& r) { EXPECT_EQ (r.processor().accentColour, 0x80123456u); } },

        { "accent paint: gradient, committed",
          [gradient] (OptionsPanel& p) { p.onAccentPaintChanged (gradient, true); },
          [gradient] (AppearanceRig& r)
          {
              EXPECT_EQ (r.processor().accentPaint, gradient.toString());
              // Committing a gradient also sets the plain accent colour, to one that stands for
              // the gradient, so the two fields change together.
              EXPECT_EQ (r.processor().accentColour, gradient.representativeColour());
              EXPECT_EQ (getAppAccentPaint().toString(), gradient.toString());
          },
          "accentPaint", gradient.toString(), true, false, false, nullptr,
          [gradient] (AppearanceRig& r) { EXPECT_EQ (r.processor().accentPaint, gradient.toString()); } },

        { "accent paint: one stop is a plain colour, the paint's own",
          [oneStop] (OptionsPanel& p) { p.onAccentPaintChanged (oneStop, true); },
          [] (AppearanceRig& r)
          {
              // An empty paint text means that the plain colour applies. The single stop is not
              // kept, and the paint's base colour moves into accentColour.
              EXPECT_TRUE (r.processor().accentPaint.isEmpty());
              EXPECT_EQ (r.processor().accentColour, 0xff00ff00u);
          },
          "accentPaint", "", true, false, false, nullptr,
          [] (AppearanceRig& r) { EXPECT_EQ (r.processor().accentColour, 0xff00ff00u); } },

        { "accent paint: a live edit themes only",
          [gradient] (OptionsPanel& p) { p.onAccentPaintChanged (gradient, false); },
          [gradient] (AppearanceRig& r)
          {
              // The processor takes the paint in memory even for an uncommitted edit. What the
              // false argument holds back is the layout write and the dirty mark, so a drag across
              // many colours does not touch the disk.
              EXPECT_EQ (r.processor().accentPaint, gradient.toString());
              EXPECT_TRUE (getAppAccentPaint().isGradient());
          },
          nullptr, {}, false, false, false, nullptr, nullptr },

        { "saved colours",
          [] (OptionsPanel& p) { p.onSavedColoursChanged ({ 0xff112233, 0x80445566 }); },
          [] (AppearanceRig& r) { EXPECT_EQ (r.processor().savedAccents, juce::Array<juce::uint32> ({ 0xff112233, 0x80445566 })); },
          nullptr, {}, false, false, true,
          [] (const TonefoldPrefs& p, const juce::XmlElement&) { EXPECT_EQ (p.savedAccents, juce::Array<juce::uint32> ({ 0xff112233, 0x80445566 })); },
          [] (AppearanceRig& r) { EXPECT_EQ (r.processor().savedAccents.size(), 2); } },

        { "saved gradients",
          [saved] (OptionsPanel& p) { p.onSavedGradientsChanged ({ saved }); },
          [] (AppearanceRig& r)
          {
              // The list lives both in the preferences object and in a process-wide copy, and both
              // must be updated. The sizes are asserted first because front() on an empty list is
              // undefined.
              ASSERT_EQ (r.processor().prefs.gradients.size(), 1u);
              ASSERT_EQ (savedGradients().size(), 1u);
              EXPECT_EQ (savedGradients().front().name, juce::String ("Dusk"));
          },
          nullptr, {}, false, false, true,
          [] (const TonefoldPrefs& p, const juce::XmlElement&)
          {
              ASSERT_EQ (p.gradients.size(), 1u);
              EXPECT_EQ (p.gradients.front().name, juce::String ("Dusk"));
              EXPECT_EQ (p.gradients.front().stops.size(), 2u);
          },
          [] (AppearanceRig& r) { EXPECT_EQ (r.processor().prefs.gradients.size(), 1u); } },

        { "backdrop colour",
          [] (OptionsPanel& p) { p.onBackdropColourChanged (0xff202830); },
          [] (AppearanceRig& r) { EXPECT_EQ (r.processor().canvasBgColour, 0xff202830u); },
          "canvasBgColour", colourText (0xff202830), true, false, false, nullptr,
          [] (AppearanceRig& r) { EXPECT_EQ (r.processor().canvasBgColour, 0xff202830u); } },

        { "transparent background in the plug-in: refused, stored off, toggle unavailable",
          [] (OptionsPanel& p) { p.onTransparentBackgroundChanged (true); },
          [] (AppearanceRig& r)
          {
              // The default rig is a VST3 plug-in, where the request is turned down. The refusal
              // still counts as a change: "off" is written to the layout, the preset is marked and
              // a deferred save is armed, as the row's flags show.
              EXPECT_FALSE (r.processor().canvasTransparent);
              EXPECT_FALSE (r.panel().transparentBackgroundSwitch.isOn());
              EXPECT_FALSE (r.panel().transparentAvailable);
          },
          "canvasTransparent", flagText (false), true, true, false, nullptr,
          [] (AppearanceRig& r) { EXPECT_FALSE (r.processor().canvasTransparent); } },

        { "backdrop picture: chosen, and the chooser starts there next",
          [picture] (OptionsPanel& p) { p.onBackdropPictureChanged (picture.getFullPathName()); },
          [picture] (AppearanceRig& r)
          {
              // One path ends up in three places: the picture setting, which belongs to the
              // layout, and the chooser's starting point in the preferences and in the panel.
              EXPECT_EQ (r.processor().canvasBgImage, picture.getFullPathName());
              EXPECT_EQ (r.processor().prefs.imageBrowsePath, picture.getFullPathName());
              EXPECT_EQ (r.panel().getImageBrowsePath(), picture.getFullPathName());
          },
          "canvasBgImage", picture.getFullPathName(), true, true, true,
          [picture] (const TonefoldPrefs& p, const juce::XmlElement&) { EXPECT_EQ (p.imageBrowsePath, picture.getFullPathName()); },
          [picture] (AppearanceRig& r) { EXPECT_EQ (r.processor().prefs.imageBrowsePath, picture.getFullPathName()); } },

        { "backdrop fit: stored as given",
          [] (OptionsPanel& p) { p.onBackdropFitChanged (3); },
          [] (AppearanceRig& r) { EXPECT_EQ (r.processor().canvasBgFit, 3); },
          "canvasBgFit", "3", true, true, false, nullptr,
          [] (AppearanceRig& r) { EXPECT_EQ (r.processor().canvasBgFit, 3); } },

        { "backdrop fit: out of range is stored, and a reopened layout clamps it",
          [] (OptionsPanel& p) { p.onBackdropFitChanged (7); },
          [] (AppearanceRig& r) { EXPECT_EQ (r.processor().canvasBgFit, 7); },
          "canvasBgFit", "7", true, true, false, nullptr,
          [] (AppearanceRig& r) { EXPECT_EQ (r.processor().canvasBgFit, 3); } },

        { "backdrop dim",
          [] (OptionsPanel& p) { p.onBackdropDimChanged (0.5f); },
          [] (AppearanceRig& r) { EXPECT_FLOAT_EQ (r.processor().canvasBgDim, 0.5f); },
          "canvasBgDim", numberText (0.5f), true, true, false, nullptr,
          [] (AppearanceRig& r) { EXPECT_FLOAT_EQ (r.processor().canvasBgDim, 0.5f); } },

        { "backdrop dim: above the window's range is stored, and a reopened layout clamps it",
          [] (OptionsPanel& p) { p.onBackdropDimChanged (0.95f); },
          [] (AppearanceRig& r) { EXPECT_FLOAT_EQ (r.processor().canvasBgDim, 0.95f); },
          "canvasBgDim", numberText (0.95f), true, true, false, nullptr,
          [] (AppearanceRig& r) { EXPECT_FLOAT_EQ (r.processor().canvasBgDim, 0.8f); } },

        { "glow off",
          [] (OptionsPanel& p) { p.onGlowEnabledChanged (false); },
          [] (AppearanceRig& r) { EXPECT_FALSE (r.processor().glowEnabled); EXPECT_FALSE (appGlowEnabled); },
          nullptr, {}, false, false, true,
          [] (const TonefoldPrefs& p, const juce::XmlElement&) { EXPECT_FALSE (p.glowEnabled); },
          [] (AppearanceRig& r) { EXPECT_FALSE (r.processor().glowEnabled); EXPECT_FALSE (appGlowEnabled); } },

        { "glow amount",
          [] (OptionsPanel& p) { p.onGlowAmountChanged (0.4f); },
          [] (AppearanceRig& r) { EXPECT_FLOAT_EQ (r.processor().glowAmount, 0.4f); EXPECT_FLOAT_EQ (appGlowAmount, 0.4f); },
          nullptr, {}, false, false, true,
          [] (const TonefoldPrefs& p, const juce::XmlElement&) { EXPECT_FLOAT_EQ (p.glowAmount, 0.4f); },
          [] (AppearanceRig& r) { EXPECT_FLOAT_EQ (r.processor().glowAmount, 0.4f); } },

        { "meter gradient: saved with the layout, the preset not marked",
          [] (OptionsPanel& p) { p.onMeterGradientChanged (3); },
          [] (AppearanceRig& r) { EXPECT_EQ (r.processor().vizColorMap, 3); EXPECT_EQ (r.editor().canvas->colourMap, 3); },
          "vizColorMap", "3", false, false, false, nullptr,
          [] (AppearanceRig& r) { EXPECT_EQ (r.processor().vizColorMap, 3); } },

        { "interface font",
          [] (OptionsPanel& p) { p.onInterfaceFontChanged ("IBM Plex Mono"); },
          [] (AppearanceRig& r)
          {
              // The interface font is a preference and leaves the preset clean, whereas the widget
              // font below is written to the layout as noteFont and marks the preset.
              EXPECT_EQ (r.processor().globalFont, juce::String ("IBM Plex Mono"));
              EXPECT_EQ (getUiFontOverride(), juce::String ("IBM Plex Mono"));
          },
          nullptr, {}, false, false, true,
          [] (const TonefoldPrefs& p, const juce::XmlElement&) { EXPECT_EQ (p.globalFont, juce::String ("IBM Plex Mono")); },
          [] (AppearanceRig& r) { EXPECT_EQ (r.processor().globalFont, juce::String ("IBM Plex Mono")); } },

        { "widget font",
          [] (OptionsPanel& p) { p.onWidgetFontChanged ("IBM Plex Mono"); },
          [] (AppearanceRig& r)
          {
              // Held by the editor and not by the processor, so the check after reopening reads it
              // from the new editor.
              EXPECT_EQ (r.editor().noteFont, juce::String ("IBM Plex Mono"));
              EXPECT_EQ (getWidgetFontOverride(), juce::String ("IBM Plex Mono"));
          },
          "noteFont", "IBM Plex Mono", true, false, false, nullptr,
          [] (AppearanceRig& r) { EXPECT_EQ (r.editor().noteFont, juce::String ("IBM Plex Mono")); } },

        { "note names",
          [] (OptionsPanel& p) { p.onNoteNamesChanged (1); },
          [] (AppearanceRig& r)
          {
              EXPECT_EQ (r.processor().noteNames, 1);
              EXPECT_EQ (getAppNoteNaming(), 1);
              // The status bar keeps its own copy of the style, which has to be updated apart from
              // the process-wide one.
              EXPECT_EQ (r.editor().statusBar.getNamingStyle(), 1);
          },
          nullptr, {}, false, false, true,
          [] (const TonefoldPrefs& p, const juce::XmlElement&) { EXPECT_EQ (p.noteNames, 1); },
          [] (AppearanceRig& r) { EXPECT_EQ (r.processor().noteNames, 1); EXPECT_EQ (getAppNoteNaming(), 1); } },

        { "note names: an unknown style is stored as sent, the process-wide one clamped",
          [] (OptionsPanel& p) { p.onNoteNamesChanged (7); },
          [] (AppearanceRig& r)
          {
              // The same 7 is treated in two ways: the processor, the status bar and the file keep
              // it, while the process-wide style is clamped to 2. After reopening the processor
              // holds 2 as well, since the value then comes through the preferences reader.
              EXPECT_EQ (r.processor().noteNames, 7);
              EXPECT_EQ (getAppNoteNaming(), 2);
              EXPECT_EQ (r.editor().statusBar.getNamingStyle(), 7);
          },
          nullptr, {}, false, false, true,
          [] (const TonefoldPrefs& p, const juce::XmlElement& xml)
          {
              EXPECT_EQ (xml.getStringAttribute ("noteNames"), juce::String ("7"));
              EXPECT_EQ (p.noteNames, 2);   // the reader keeps to the known styles
          },
          [] (AppearanceRig& r) { EXPECT_EQ (r.processor().noteNames, 2); } },

        { "interface size: below the steps",
          [] (OptionsPanel& p) { p.onUiSizeChanged (-1); },
          [] (AppearanceRig& r) { EXPECT_EQ (r.editor().uiSize, 0); EXPECT_FLOAT_EQ (r.editor().uiScale, 0.9f); EXPECT_FLOAT_EQ (::uiScale, 0.9f); },
          "uiSize", "0", true, false, false, nullptr,
          [] (AppearanceRig& r) { EXPECT_EQ (r.editor().uiSize, 0); EXPECT_FLOAT_EQ (r.editor().uiScale, 0.9f); } },

        { "interface size: normal",
          [] (OptionsPanel& p) { p.onUiSizeChanged (1); },
          [] (AppearanceRig& r) { EXPECT_EQ (r.editor().uiSize, 1); EXPECT_FLOAT_EQ (r.editor().uiScale, 1.0f); },
          "uiSize", "1", true, false, false, nullptr, nullptr },

        { "interface size: above the steps",
          [] (OptionsPanel& p) { p.onUiSizeChanged (5); },
          [] (AppearanceRig& r) { EXPECT_EQ (r.editor().uiSize, 2); EXPECT_FLOAT_EQ (r.editor().uiScale, 1.1f); EXPECT_FLOAT_EQ (::uiScale, 1.1f); },
          "uiSize", "2", true, false, false, nullptr,
          [] (AppearanceRig& r) { EXPECT_EQ (r.editor().uiSize, 2); EXPECT_FLOAT_EQ (r.editor().uiScale, 1.1f); } },

        { "gutter",
          [] (OptionsPanel& p) { p.onCanvasGutterChanged (10); },
          [] (AppearanceRig& r) { EXPECT_EQ (r.editor().canvas->getGutter(), 10); },
          "canvasGutter", "10", true, false, false, nullptr,
          [] (AppearanceRig& r) { EXPECT_EQ (r.editor().canvas->getGutter(), 10); } },

        { "gutter: the canvas clamps it",
          [] (OptionsPanel& p) { p.onCanvasGutterChanged (40); },
          [] (AppearanceRig& r) { EXPECT_EQ (r.editor().canvas->getGutter(), 24); },
          "canvasGutter", "24", true, false, false, nullptr, nullptr },
    };

    // Each row gets its own rig and folder, so the rows do not depend on their order and a value
    // left by one cannot make another pass.
    for (const auto& row : rows)
        runRow (row);
}

TEST (EditorOptionsAppearanceTest, RemovingThePictureKeepsTheChooserFolderAndWritesNoPreferences)
{
    AppearanceRig rig;
    // Set directly on the objects and not through the callback, which would itself write
    // preferences and spoil the check that removal writes none.
    rig.processor().canvasBgImage = "/pictures/old.png";
    rig.processor().prefs.imageBrowsePath = "/pictures/old.png";
    rig.panel().setImageBrowsePath ("/pictures/old.png");

    // An empty path stands for "no picture". It clears the picture but must not replace the
    // remembered folder, or the chooser would lose its starting point.
    rig.panel().onBackdropPictureChanged ({});

    EXPECT_TRUE (rig.processor().canvasBgImage.isEmpty());
    EXPECT_EQ (rig.processor().prefs.imageBrowsePath, juce::String ("/pictures/old.png"));
    EXPECT_EQ (rig.panel().getImageBrowsePath(), juce::String ("/pictures/old.png"));
    EXPECT_FALSE (rig.prefsFile().existsAsFile());

    auto layout = rig.layout();
    ASSERT_NE (layout, nullptr);
    // The fallback text tells an attribute that is present but empty from one that is missing:
    // without it both would read as an empty string. Removal has to write the empty value.
    EXPECT_EQ (layout->getStringAttribute ("canvasBgImage", "<absent>"), juce::String());
    EXPECT_TRUE (rig.editor().activePresetDirty);
    EXPECT_NE (rig.editor().pendingLayoutSaveAt, 0u);
}

TEST (EditorOptionsAppearanceTest, TheMeterGradientReachesTheWidgetsOnlyForARealIndex)
{
    AppearanceRig rig;
    auto* widget = dynamic_cast<SpectrogramWidget*> (rig.editor().canvas->addWidget ("spectrogram", 0, 0, 6, 4, {}));
    ASSERT_NE (widget, nullptr);
    // Starts the widget on a map that neither call below sends, so it is clear whether a call
    // reached it.
    widget->setColourMap (2);

    // A negative index is stored by the processor, the canvas and the layout, but not handed to
    // the widget, which stays on 2. The 4 sent afterwards does arrive.
    rig.panel().onMeterGradientChanged (-1);
    EXPECT_EQ (rig.processor().vizColorMap, -1);
    EXPECT_EQ (rig.editor().canvas->colourMap, -1);
    EXPECT_EQ (widget->colorMap, 2);
    EXPECT_EQ (rig.layout()->getStringAttribute ("vizColorMap"), juce::String ("-1"));
    EXPECT_FALSE (rig.editor().activePresetDirty);

    rig.panel().onMeterGradientChanged (4);
    EXPECT_EQ (widget->colorMap, 4);
    EXPECT_FALSE (rig.editor().activePresetDirty);
}

TEST (EditorOptionsAppearanceTest, TheStatusBarRelaysOutOnlyForANewNamingStyle)
{
    AppearanceRig rig;
    auto& bar = rig.editor().statusBar;
    auto& repaints = RepaintCounter::installOn (bar);
    // The first call below is a no-change case only if the bar already has style 0, so that is
    // made certain here.
    ASSERT_EQ (bar.getNamingStyle(), 0);

    rig.panel().onNoteNamesChanged (0);
    // Choosing the current style again must not cause any repaint of the bar, although the
    // callback runs in full otherwise.
    EXPECT_EQ (repaints.take(), 0);
    EXPECT_TRUE (rig.prefsFile().existsAsFile());   // the preference is written all the same

    rig.panel().onNoteNamesChanged (2);
    EXPECT_EQ (bar.getNamingStyle(), 2);
    EXPECT_GT (repaints.take(), 0);
}

TEST (EditorOptionsAppearanceTest, WidgetsHearOfFontAndNamingChanges)
{
    AppearanceRig rig;
    auto& canvas = *rig.editor().canvas;
    auto* widget = canvas.addWidget ("chordName", 0, 0, 6, 3, {});
    ASSERT_NE (widget, nullptr);
    // Installed after the widget is on the canvas and before the first change, so that each count
    // belongs to the callbacks.
    auto& repaints = RepaintCounter::installOn (*widget);

    rig.panel().onWidgetFontChanged ("IBM Plex Mono");
    EXPECT_GT (repaints.take(), 0);
    EXPECT_EQ (rig.layout()->getStringAttribute ("noteFont"), juce::String ("IBM Plex Mono"));

    // Note naming and glow are preferences and do not go into the layout, yet the widgets draw
    // with them, so both have to trigger a repaint just as the layout's font does.
    rig.panel().onNoteNamesChanged (1);
    EXPECT_GT (repaints.take(), 0);

    rig.panel().onGlowAmountChanged (0.5f);
    EXPECT_GT (repaints.take(), 0);
}

TEST (EditorOptionsAppearanceTest, TheApplicationWindowGoesSeeThroughAndTheToggleFollows)
{
    // Declared ahead of the rig so that the setting is already in force while the editor opens,
    // and still is while it closes.
    TranslucentWindowsSwitch translucent (true);
    AppearanceRig rig (juce::AudioProcessor::wrapperType_Standalone);

    // No window around the editor yet: refused, though the toggle is available.
    rig.panel().onTransparentBackgroundChanged (true);
    EXPECT_FALSE (rig.processor().canvasTransparent);
    EXPECT_FALSE (rig.panel().transparentBackgroundSwitch.isOn());
    // Refused and unavailable are separate states. Here the toggle falls back to off but stays
    // usable, because the same request can succeed once there is a window.
    EXPECT_TRUE (rig.panel().transparentAvailable);
    EXPECT_TRUE (rig.editor().activePresetDirty);
    EXPECT_NE (rig.editor().pendingLayoutSaveAt, 0u);

    // Declared after the rig, so it is destroyed before the editor it shows.
    juce::DocumentWindow window ("Tonefold", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar (false);
    // Non-owned, since the harness keeps ownership of the editor and would otherwise delete it a
    // second time. The true makes the window take its size from the editor.
    window.setContentNonOwned (&rig.editor(), true);
    window.setVisible (true);

    // The same call as before, and this time it is granted: the only difference is the visible
    // window around the editor.
    rig.panel().onTransparentBackgroundChanged (true);
    EXPECT_TRUE (rig.editor().transparentBackground);
    EXPECT_TRUE (rig.processor().canvasTransparent);
    EXPECT_TRUE (rig.panel().transparentBackgroundSwitch.isOn());
    EXPECT_EQ (rig.layout()->getStringAttribute ("canvasTransparent"), flagText (true));

    rig.panel().onTransparentBackgroundChanged (false);
    EXPECT_FALSE (rig.editor().transparentBackground);
    EXPECT_FALSE (rig.processor().canvasTransparent);
    EXPECT_FALSE (rig.panel().transparentBackgroundSwitch.isOn());

    // Where windows cannot be see-through the switch is not offered; the row says why.
    translucent.available = false;
    rig.panel().onTransparentBackgroundChanged (true);
    // The window is still in place and was see-through a moment ago, so the refusal now comes from
    // the platform switch alone. Unlike the first refusal, it also makes the toggle unavailable.
    EXPECT_FALSE (rig.editor().transparentBackground);
    EXPECT_FALSE (rig.processor().canvasTransparent);
    EXPECT_FALSE (rig.panel().transparentAvailable);
    EXPECT_TRUE (rig.panel().transparentUnavailableExplained);

    // Detaches the editor while both it and the window are alive; the rig then closes it as usual.
    window.clearContentComponent();
}

TEST (EditorOptionsAppearanceTest, WithoutACanvasOnlyTheSettingsChange)
{
    AppearanceRig rig;
    // From here on each callback meets a null canvas and must skip its canvas part. The gutter
    // call has no value to check afterwards, as the gutter is read from the canvas; it only has to
    // return.
    rig.editor().canvas.reset();

    rig.panel().onCanvasGutterChanged (12);
    rig.panel().onMeterGradientChanged (2);
    rig.panel().onWidgetFontChanged ("IBM Plex Sans");
    rig.panel().onNoteNamesChanged (1);
    rig.panel().onGlowEnabledChanged (false);
    rig.panel().onThemeModeChanged (1);

    EXPECT_EQ (rig.processor().vizColorMap, 2);
    EXPECT_EQ (rig.editor().noteFont, juce::String ("IBM Plex Sans"));
    EXPECT_EQ (rig.processor().themeMode, 1);
    // With a canvas, the gradient, font and theme calls would each have written the layout, and
    // the last two would have marked the preset. Without one the file keeps its old text and no
    // marker appears.
    EXPECT_EQ (rig.layoutText(), rig.layoutBefore);
    EXPECT_FALSE (rig.marker().existsAsFile());
}
