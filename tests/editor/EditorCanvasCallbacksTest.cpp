/*
 * Exercises what the editor does when its canvas, edit bar, palette and inspector report a user
 * action, by invoking their callbacks or clicking, then checks the canvas, the processor's
 * preferences and the files on disk. A test builds a rig that owns processor and editor and starts
 * with a clean dirty flag; most then enter edit mode before they touch frames. Tests about undo
 * replace the canvas's millisecond counter with a variable they advance, so the grouping of
 * changes depends on exact intervals. Active chord definitions are reached through free functions,
 * outside the rig, and must be cleared by the test that sets them.
 */
#include "editor/EditorHarness.h"

#include "canvas/SettingsStack.h"
#include "canvas/WidgetCatalogue.h"
#include "processor/TonefoldPrefs.h"
#include "support/LogCapture.h"
#include "support/MessagePump.h"
#include "theory/ActiveChordDefinitions.h"
#include "widgets/music/KeyboardWidget.h"
#include "ui/ToggleSwitch.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** A plug-in editor with the default widget set and no presets. */
struct CallbacksRig
{
    CallbacksRig()
    {
        harness.skipFactoryLayouts();
        harness.openEditor();

        // The host's size: a layout change like any resize, which the tests start without.
        editor().setSize (1200, 800);
        // Both are reset after the resize, so that a dirty flag seen later comes from the action
        // under test and no save time noted for the resize is left over.
        editor().markLayoutDirty (false);
        editor().pendingLayoutSaveAt = 0;
    }

    // The accessors look the object up on each call, without a null check, so they need an open
    // editor. A reference taken from them does not follow a reopened editor.
    TonefoldEditor& editor()   { return *harness.editor; }
    WidgetCanvas& canvas()                      { return *harness.editor->canvas; }
    TonefoldProcessor& processor()      { return *harness.processor; }

    // Dereferences the canvas's answer directly: the index must be below getNumFrames().
    WidgetFrame& frame (int i)   { return *canvas().getFrame (i); }

    // The button toggles the mode, so it is clicked only when edit mode is off. A triggered click
    // is delivered through the message queue, hence the wait of up to 2000 ms. Running out of time
    // is not reported here; the caller's own checks have to notice it.
    void enterEditMode()
    {
        if (! canvas().isInEditMode())
            editor().editButton.triggerClick();

        runMessagesUntil ([&] { return canvas().isInEditMode(); }, 2000);
    }

    // Calls the frame's callback directly and leaves the selection to the caller. Pressing the
    // gear toggles the inspector, so a test has to know whether it is open at that moment.
    void pressGear (int i)   { frame (i).onSettingsRequested (&frame (i)); }

    EditorHarness harness;
    // Members are built before the constructor body runs, so the capture already exists while the
    // editor opens.
    LogCapture log;
};

// Builds a stored definition from its parts. normalise() comes last, when the fields it may work
// on have their final values.
ChordDefinition definition (const char* id, PitchClassMask mask, ChordQuality quality, bool on)
{
    ChordDefinition d;
    d.id = id;
    d.mask = mask;
    d.quality = quality;
    d.on = on;
    d.normalise();
    return d;
}

// C, E, G above the lowest note.
constexpr PitchClassMask majorTriad = (1u << 0) | (1u << 4) | (1u << 7);
// Bit n stands for n semitones above the lowest note: 0, 3 and 7 give 1 + 8 + 128 = 137, while the
// major triad gives 1 + 16 + 128 = 145. The notes 60, 63, 67 therefore have this mask.
constexpr PitchClassMask minorTriad = (1u << 0) | (1u << 3) | (1u << 7);

// Loads the file into fresh preferences, so the result shows what was written to disk and not what
// the processor holds in memory.
ChordDefinitionList definitionsInFile (const TonefoldProcessor& p)
{
    TonefoldPrefs prefs;
    prefs.load (p.prefsFile());
    return prefs.chordDefinitions;
}
} // namespace

//==============================================================================
TEST (EditorCanvasCallbacksTest, TheEditButtonSwitchesCaptionBarsAndPalette)
{
    CallbacksRig rig;
    auto& e = rig.editor();
    ASSERT_TRUE (e.editButton.isEnabled());

    rig.enterEditMode();
    EXPECT_EQ (e.editButton.getButtonText(), "DONE");
    EXPECT_EQ (e.editButton.getStyle(), IconTextButton::accentFill);
    EXPECT_TRUE (e.editBar.isVisible());
    // The bar sits directly on top of the canvas: with a canvas at y = 100 and a bar 40 high it
    // would start at 60.
    EXPECT_EQ (e.editBar.getBounds().getY(), e.canvas->getY() - e.editBar.getHeight());

    e.editBar.onAddWidget();
    ASSERT_TRUE (e.palette.isVisible());

    // Leaving edit mode with the palette still open has to close it too. The flag paletteShown is
    // checked besides the visibility, so a palette that is merely hidden but still remembered as
    // shown would fail.
    e.editButton.triggerClick();
    runMessagesUntil ([&] { return ! rig.canvas().isInEditMode(); }, 2000);
    EXPECT_EQ (e.editButton.getButtonText(), "EDIT");
    EXPECT_EQ (e.editButton.getStyle(), IconTextButton::field);
    EXPECT_FALSE (e.editBar.isVisible());
    EXPECT_FALSE (e.palette.isVisible());
    EXPECT_FALSE (e.paletteShown);

    // With focus mode applied, edit mode shows neither the edit bar nor the palette.
    e.focusMode = true;
    e.applyFocusMode();
    // The mode is set on the canvas and not through the button, yet the button's text must follow:
    // the editor reacts to the canvas's mode, whoever changed it.
    rig.canvas().setEditMode (true);
    EXPECT_EQ (e.editButton.getButtonText(), "DONE");
    EXPECT_FALSE (e.editBar.isVisible());
    EXPECT_FALSE (e.palette.isVisible());
}

TEST (EditorCanvasCallbacksTest, TheInspectorOpensFromTheGearAndFollowsTheSelection)
{
    CallbacksRig rig;
    auto& e = rig.editor();
    // The test uses frames 0 and 1, and removes one of them at the end.
    ASSERT_GE (rig.canvas().getNumFrames(), 2);
    rig.enterEditMode();

    // A selection alone does not open it.
    rig.canvas().selectOnly (&rig.frame (0));
    EXPECT_FALSE (e.inspector.isVisible());

    rig.pressGear (0);
    ASSERT_TRUE (e.inspector.isVisible());
    // The title is the catalogue's display name, or the raw type id for a type the catalogue does
    // not know.
    const auto* entry = findWidgetCatalogueEntry (rig.frame (0).typeId);
    EXPECT_EQ (e.inspector.getTitleLabel().getText(), entry != nullptr ? entry->displayName : rig.frame (0).typeId);
    EXPECT_FALSE (e.inspector.getBounds().isEmpty());

    // Open, it follows the selection.
    rig.canvas().selectOnly (&rig.frame (1));
    EXPECT_TRUE (e.inspector.isVisible());
    const auto* second = findWidgetCatalogueEntry (rig.frame (1).typeId);
    EXPECT_EQ (e.inspector.getTitleLabel().getText(), second != nullptr ? second->displayName : rig.frame (1).typeId);

    // Any frame's gear closes it again.
    rig.pressGear (0);
    // Frame 1 is the selected one here, so the gear of an unselected frame closes the inspector
    // too, and does not switch it to that frame.
    EXPECT_FALSE (e.inspector.isVisible());

    rig.pressGear (1);
    ASSERT_TRUE (e.inspector.isVisible());
    rig.canvas().clearSelection();
    EXPECT_FALSE (e.inspector.isVisible());

    rig.pressGear (1);
    e.inspector.onClose();
    EXPECT_FALSE (e.inspector.isVisible());

    // Removing the selected widget empties the selection, which closes it.
    rig.canvas().selectOnly (&rig.frame (1));
    rig.pressGear (1);
    // Counted just before the removal, which acts on the selected frame 1.
    const auto frames = rig.canvas().getNumFrames();
    e.inspector.onRemove();
    EXPECT_EQ (rig.canvas().getNumFrames(), frames - 1);
    EXPECT_FALSE (e.inspector.isVisible());
    EXPECT_TRUE (e.activePresetDirty);
}

TEST (EditorCanvasCallbacksTest, StyleChangesNeedOneSelectedFrameAndCoalesce)
{
    CallbacksRig rig;
    auto& e = rig.editor();
    juce::uint32 now = 100000;
    // The counter reads the variable by reference, so time passes for the canvas only when the
    // test adds to it.
    rig.canvas().setMillisecondCounter ([&] { return now; });
    rig.enterEditMode();
    rig.canvas().saveWorkingLayout();   // the snapshot a style step goes back to

    // Two selected frames: nothing changes and no undo step is recorded.
    rig.canvas().selectAll();
    rig.canvas().syncSelection();
    e.inspector.onGlowChanged (1, 0.5f);
    EXPECT_EQ (rig.canvas().getNumUndoSteps(), 0);
    // -1 is the value the widget has before any override; the last undo of this test returns to
    // it.
    EXPECT_EQ (rig.frame (0).getWidget()->getGlowMode(), -1);
    EXPECT_FALSE (e.activePresetDirty);

    // Three quick amount changes are one undo step, and the values are clamped.
    rig.canvas().selectOnly (&rig.frame (0));
    e.inspector.onGlowChanged (1, 0.4f);
    // The three changes happen at 100000, 100500 and 101000 ms. Gaps of 500 ms still belong to the
    // same undo step.
    now += 500;
    e.inspector.onGlowChanged (1, 0.6f);
    now += 500;
    // Both arguments are out of range: mode 5 ends as 1 and amount 9.0 as 2.0.
    e.inspector.onGlowChanged (5, 9.0f);
    EXPECT_EQ (rig.canvas().getNumUndoSteps(), 1);
    EXPECT_EQ (rig.frame (0).getWidget()->getGlowMode(), 1);
    EXPECT_FLOAT_EQ (rig.frame (0).getWidget()->getGlowAmount(), 2.0f);
    EXPECT_TRUE (e.activePresetDirty);

    // The working layout holds it at once.
    EXPECT_TRUE (rig.harness.file ("layout.xml").loadFileAsString().contains ("glowAmount=\"2"));

    // The clock moves from 101000 to 103000, and the next change is recorded as a second step. Its
    // value is limited as well: 7 ends as 2.
    now += 2000;
    e.inspector.onNoteNamesChanged (7);
    EXPECT_EQ (rig.canvas().getNumUndoSteps(), 2);
    EXPECT_EQ (rig.frame (0).getWidget()->getNoteNames(), 2);

    // The first undo takes back the note names, the second the whole run of glow changes at once,
    // back to the snapshot saved at the start.
    rig.canvas().undo();
    rig.canvas().undo();
    // The frame is asked for again by index. Do not hold on to a widget pointer across an undo,
    // which may put another widget in its place.
    EXPECT_EQ (rig.canvas().getFrame (0)->getWidget()->getGlowMode(), -1);
}

TEST (EditorCanvasCallbacksTest, SaveAsDefaultStoresItQuietly)
{
    // The type is the key under which the settings are stored; the notice shows a readable name
    // that can differ from it, as "now playing" does for notePills.
    struct Case
    {
        const char* type;
        const char* toast;
    };

    for (const auto& c : { Case { "notePills", "Saved as the default now playing" },
                           Case { "chordName", "Saved as the default chord name" } })
    {
        SCOPED_TRACE (c.type);
        // A new rig for each case, so the defaults stored by the first cannot satisfy the checks
        // of the second.
        CallbacksRig rig;
        auto& e = rig.editor();
        rig.enterEditMode();
        auto* widget = rig.canvas().addWidget (c.type, 0, 0, 2, 2, {});
        ASSERT_NE (widget, nullptr);
        // An added widget gets the last frame, at index count - 1. The inspector's command acts on
        // the selection, so that frame must be the only one selected.
        rig.canvas().selectOnly (&rig.frame (rig.canvas().getNumFrames() - 1));
        // Adding the widget changed the layout and the undo history. The flag is cleared and the
        // steps are counted only now, so the checks below measure the save alone.
        e.markLayoutDirty (false);
        const auto undoSteps = rig.canvas().getNumUndoSteps();

        e.inspector.onSaveAsDefault();

        EXPECT_EQ (e.recordOverlay.getToast().getText(), c.toast);
        EXPECT_FALSE (e.activePresetDirty);
        EXPECT_EQ (rig.canvas().getNumUndoSteps(), undoSteps);
        ASSERT_NE (rig.processor().widgetDefaults, nullptr);
        EXPECT_NE (rig.processor().widgetDefaults->getChildByName (c.type), nullptr);
        // Looks for the opening of an element named after the type, which proves that the
        // preferences were written to disk and not just changed in memory.
        EXPECT_TRUE (rig.processor().prefsFile().loadFileAsString().contains ("<" + juce::String (c.type)));
    }
}

TEST (EditorCanvasCallbacksTest, WidgetDefaultsAreFoundIgnoringCaseAndUnknownTypesStored)
{
    CallbacksRig rig;
    auto& canvas = rig.canvas();

    EXPECT_EQ (canvas.getWidgetDefaults ("keyboard"), nullptr) << "none saved yet, and none created";
    EXPECT_EQ (rig.processor().widgetDefaults, nullptr);

    // The element's own name does not matter: the settings are stored and found under the type
    // passed with them.
    juce::XmlElement settings ("anything");
    settings.setAttribute ("font", "Mono");
    canvas.onSaveWidgetDefaults ("KeyBoard", settings);
    canvas.onSaveWidgetDefaults ("mysteryType", settings);

    const auto* found = canvas.getWidgetDefaults ("keyboard");
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (found->getStringAttribute ("font"), "Mono");
    EXPECT_EQ (canvas.getWidgetDefaults ("chordName"), nullptr);
    // The notices repeat the type just as it was passed. "KeyBoard" is found later as "keyboard",
    // but it is not turned into a display name as "chordName" is.
    EXPECT_EQ (noticesOf (rig.editor().recordOverlay.getToast()),
               juce::StringArray ({ "Saved as the default KeyBoard", "Saved as the default mysteryType" }))
        << "the second notice follows the first";
    EXPECT_NE (canvas.getWidgetDefaults ("MYSTERYTYPE"), nullptr);
}

TEST (EditorCanvasCallbacksTest, ChordRequestsReplaceTheDefinitionsEverywhere)
{
    CallbacksRig rig;
    auto& p = rig.processor();
    // Two definitions share the major shape with only the first of them on, and a third has
    // another shape. Writing the list directly does not put it in force, so the request below has
    // to publish the whole list, the minor one included.
    p.prefs.chordDefinitions = { definition ("major-a", majorTriad, ChordQuality::Major, true),
                                 definition ("major-b", majorTriad, ChordQuality::Sus2, false),
                                 definition ("minor", minorTriad, ChordQuality::Minor, true) };
    p.prefs.chordDefinitions[1].session = true;
    // Taken after the direct write, so the rise checked below comes from the request.
    const auto generation = chordDefinitionsGeneration();

    // Use a definition: it is the one in force for its shape; the others of the shape switch off.
    VizWidget::ChordLabelRequest use;
    use.action = VizWidget::ChordLabelRequest::UseReading;
    use.notes = { 60, 64, 67 };
    // The copy still has on = false: handling the request has to switch the definition on, not
    // merely store what it carries.
    use.definition = p.prefs.chordDefinitions[1];
    rig.canvas().onChordLabelRequest (use);

    EXPECT_GT (chordDefinitionsGeneration(), generation);
    auto inForce = findActiveChordDefinition ({ 60, 64, 67 });
    ASSERT_TRUE (inForce.has_value());
    EXPECT_EQ (inForce->id, "major-b");
    EXPECT_EQ (p.prefs.chordDefinitions.size(), 3u);

    // Read back from disk: the request also saves, and the definition marked for the session is
    // written along with the others.
    auto stored = definitionsInFile (p);
    ASSERT_EQ (stored.size(), 3u);

    // Use the built-in name: every definition of the shape is off, also one meant for the session.
    VizWidget::ChordLabelRequest builtIn;
    builtIn.action = VizWidget::ChordLabelRequest::UseDetected;
    builtIn.notes = { 60, 64, 67 };
    // No stored definition has this id. The built-in name is chosen for a shape, so both major
    // definitions go off whatever the id, and the one carried here is not added to the list.
    builtIn.definition = definition ("whatever", majorTriad, ChordQuality::Major, true);
    rig.canvas().onChordLabelRequest (builtIn);

    EXPECT_FALSE (findActiveChordDefinition ({ 60, 64, 67 }).has_value());
    EXPECT_TRUE (findActiveChordDefinition ({ 60, 63, 67 }).has_value()) << "another shape keeps its label";
    EXPECT_EQ (p.prefs.chordDefinitions.size(), 3u) << "the definitions stay stored";

    // on must be the opposite of "has the major shape": false for major-a and major-b, true for
    // minor.
    for (const auto& d : p.prefs.chordDefinitions)
        EXPECT_EQ (d.on, d.mask != majorTriad) << d.id;

    // The other actions and unknown ones change nothing here.
    const auto before = p.prefs.chordDefinitions;
    const auto generationBefore = chordDefinitionsGeneration();

    // Plain numbers are cast to the action type, so that a value without a name can be sent as
    // well.
    for (auto action : { 0, 1, 4, 9 })
    {
        VizWidget::ChordLabelRequest other;
        other.action = (VizWidget::ChordLabelRequest::Action) action;
        other.notes = { 60, 64, 67 };
        rig.canvas().onChordLabelRequest (other);
    }

    EXPECT_EQ (p.prefs.chordDefinitions, before);
    // The counter is compared besides the list, because publishing an identical list again would
    // leave the list equal and could still make its users refresh.
    EXPECT_EQ (chordDefinitionsGeneration(), generationBefore);

    // The active definitions outlive the rig; left in place they would name chords in the tests
    // that run afterwards in the same process.
    setActiveChordDefinitions ({});
}

TEST (EditorCanvasCallbacksTest, EditBarCommandsActOnTheCanvas)
{
    CallbacksRig rig;
    auto& e = rig.editor();
    auto& canvas = rig.canvas();
    rig.enterEditMode();

    // Arrange commands tolerate what does not suit them.
    canvas.clearSelection();
    const auto undoSteps = canvas.getNumUndoSteps();
    e.editBar.onAlign (0);
    EXPECT_EQ (canvas.getNumUndoSteps(), undoSteps) << "nothing selected";

    canvas.selectOnly (&rig.frame (0));
    e.editBar.onAlign (0);
    // A single selected frame has no other frame to line up with, so it goes to the canvas's edge
    // at column 0.
    EXPECT_EQ (rig.frame (0).gx, 0.0f);
    EXPECT_TRUE (e.activePresetDirty);

    e.editBar.onTidyUp();
    // One step for the align of the selected frame and one for tidying up; the align without a
    // selection added none.
    EXPECT_EQ (canvas.getNumUndoSteps(), undoSteps + 2);

    // Snap and grid are preferences, saved at once; the canvas clamps the grid, the file keeps it.
    e.editBar.onSnapChanged (false);
    EXPECT_FALSE (canvas.snap);
    EXPECT_FALSE (rig.processor().prefs.editSnap);
    e.editBar.onGridChanged (60);
    EXPECT_EQ (canvas.getGridPx(), 48);
    EXPECT_EQ (rig.processor().prefs.editGridPx, 60);

    // Parsed from the file, so a setter that only changed the preferences in memory would fail.
    // The switched-off snap is written as "0".
    const auto savedPrefs = juce::parseXML (rig.processor().prefsFile());
    ASSERT_NE (savedPrefs, nullptr);
    EXPECT_EQ (savedPrefs->getStringAttribute ("editSnap"), "0");
    EXPECT_EQ (savedPrefs->getStringAttribute ("editGridPx"), "60");

    // A palette tile of an unknown type adds nothing but marks the layout changed.
    e.markLayoutDirty (false);
    const auto frames = canvas.getNumFrames();
    e.palette.onWidgetChosen ("noSuchWidget");
    EXPECT_EQ (canvas.getNumFrames(), frames);
    EXPECT_TRUE (e.activePresetDirty);

    e.palette.onWidgetChosen ("keyBadge");
    EXPECT_EQ (canvas.getNumFrames(), frames + 1);
    // The new widget becomes the whole selection, replacing frame 0, so that inspector changes
    // made right after an add apply to it.
    ASSERT_EQ (canvas.getSelection().size(), 1u);
    EXPECT_EQ (canvas.getSelection().front()->typeId, "keyBadge");

    // The plug-in's editor takes a typed size within its limits.
    e.editBar.onSizeEntered (300, 200);
    // Both typed values are below the minimum and are raised to it: 300 to 460 and 200 to 300.
    EXPECT_EQ (e.getWidth(), 460);
    EXPECT_EQ (e.getHeight(), 300);

    // A chosen ratio is stored with the layout and makes it dirty.
    e.markLayoutDirty (false);
    e.editBar.onRatioChosen (16.0 / 9.0);
    EXPECT_NEAR (e.aspectRatio, 16.0 / 9.0, 1.0e-9);
    EXPECT_TRUE (e.activePresetDirty);
    // 16 / 9 is 1.777..., and only its beginning is compared, so the check does not depend on how
    // many digits are written.
    EXPECT_TRUE (rig.harness.file ("layout.xml").loadFileAsString().contains ("aspectRatio=\"1.77"));
}

TEST (EditorCanvasCallbacksTest, TheSettingsPageSavesAndMarksDirty)
{
    CallbacksRig rig;
    auto& e = rig.editor();
    rig.enterEditMode();

    bool found = false;

    // Searches for the first frame whose settings page contains a toggle, so the test does not
    // depend on which widgets the default set holds.
    for (int i = 0; i < rig.canvas().getNumFrames() && ! found; ++i)
    {
        rig.canvas().selectOnly (&rig.frame (i));
        rig.pressGear (i);

        if (e.inspector.getPage() == nullptr)
        {
            // A second press closes the inspector again. Left open, the next frame's press would
            // close it instead of showing that frame's page.
            rig.pressGear (i);
            continue;
        }

        found = true;

        // Any toggle of the hosted page reports through the change callback.
        juce::Array<ToggleSwitch*> toggles;
        // The function calls itself for nested children, which a plain auto lambda cannot do by
        // its own name; hence std::function. Toggles are gathered depth first.
        std::function<void (juce::Component&)> collect = [&] (juce::Component& parent)
        {
            for (auto* c : parent.getChildren())
            {
                if (auto* b = dynamic_cast<ToggleSwitch*> (c))
                    toggles.add (b);

                collect (*c);
            }
        };
        collect (*e.inspector.getPage());

        if (toggles.isEmpty())
        {
            // A page without a toggle does not count, so the search goes on, again with the
            // inspector closed.
            found = false;
            rig.pressGear (i);
            continue;
        }

        e.markLayoutDirty (false);
        // With the old file gone, its existence afterwards proves that the change saved the layout
        // anew.
        rig.harness.file ("layout.xml").deleteFile();
        // Setting the opposite of the current state makes this a real change whichever way the
        // toggle starts.
        toggles.getFirst()->setOn (! toggles.getFirst()->isOn(), true);
        runMessagesUntil ([&] { return e.activePresetDirty; }, 2000);
        EXPECT_TRUE (e.activePresetDirty);
        EXPECT_TRUE (rig.harness.file ("layout.xml").existsAsFile());
    }

    // Without this check the test would pass without having tested anything if no page had a
    // toggle.
    EXPECT_TRUE (found) << "a widget of the default set has a settings page with a toggle";
}

//==============================================================================
namespace
{
int countFramesOfType (const WidgetCanvas& canvas, const juce::String& typeId)
{
    auto count = 0;

    for (int i = 0; i < canvas.getNumFrames(); ++i)
        count += canvas.getFrame (i)->typeId == typeId ? 1 : 0;

    return count;
}

// Counts the saved widgets directly below the root element. A missing or unreadable file gives no
// element and counts as 0.
int countWidgetsInFile (const juce::File& layout, const juce::String& typeId)
{
    auto element = juce::parseXML (layout);
    auto count = 0;

    if (element != nullptr)
        for (auto* child : element->getChildWithTagNameIterator ("Widget"))
            count += child->getStringAttribute ("type") == typeId ? 1 : 0;

    return count;
}

// Gives the first match or -1, which callers must rule out before they use it as a frame index.
int indexOfFrameOfType (const WidgetCanvas& canvas, const juce::String& typeId)
{
    for (int i = 0; i < canvas.getNumFrames(); ++i)
        if (canvas.getFrame (i)->typeId == typeId)
            return i;

    return -1;
}

// The text character is 0, which JUCE ignores when it compares key presses, so only key and
// modifiers count.
const juce::KeyPress ctrlZ ('z', juce::ModifierKeys::ctrlModifier, 0);
} // namespace

TEST (EditorCanvasCallbacksTest, AWidgetAddedFromThePaletteIsSavedAndSurvivesARestart)
{
    for (const auto fromNewLayout : { false, true })
    {
        SCOPED_TRACE (fromNewLayout ? "a new, empty layout" : "the default set");
        CallbacksRig rig;
        auto& e = rig.editor();

        if (fromNewLayout)
            e.handleLayoutsMenuResult (TonefoldEditor::newLayoutItem, {}, {});

        // Counted after the choice of layout, because a new layout drops the default widgets.
        // Everything below is relative to this number.
        const auto before = countFramesOfType (rig.canvas(), "keyBadge");
        rig.enterEditMode();
        e.editBar.onAddWidget();
        ASSERT_TRUE (e.palette.isVisible());
        e.palette.onWidgetChosen ("keyBadge");

        const auto layout = rig.harness.file ("layout.xml");
        EXPECT_EQ (countFramesOfType (rig.canvas(), "keyBadge"), before + 1);
        // Checked while the editor is still open, which shows that the add itself saved the layout
        // and not the closing.
        EXPECT_EQ (countWidgetsInFile (layout, "keyBadge"), before + 1);

        // Quit without any other step, and start again.
        rig.harness.closeEditor();
        // The reference e belongs to the closed editor and must not be used from here on; the
        // reopened one is reached through the harness.
        rig.harness.openEditor();
        EXPECT_EQ (countFramesOfType (*rig.harness.editor->canvas, "keyBadge"), before + 1);
    }
}

TEST (EditorCanvasCallbacksTest, EachQuickClickOnAPaletteTileAddsOneWidgetSavedAndUndoneByItself)
{
    CallbacksRig rig;
    auto& e = rig.editor();
    rig.enterEditMode();
    e.editBar.onAddWidget();
    ASSERT_TRUE (e.palette.isVisible());

    // Borrowed from the palette, which owns its tiles.
    WidgetPalette::Tile* keyBadgeTile = nullptr;

    for (auto& tile : e.palette.getContent().tiles)
        if (tile->getButtonText() == "Key Badge")
            keyBadgeTile = tile.get();

    ASSERT_NE (keyBadgeTile, nullptr);

    const auto layout = rig.harness.file ("layout.xml");
    const auto before = countFramesOfType (rig.canvas(), "keyBadge");
    const auto stepsBefore = rig.canvas().getNumUndoSteps();

    // Two clicks in quick succession, as a double click delivers them: the palette stays open, so
    // each is an add of its own, saved at once and undone by itself.
    for (int click = 1; click <= 2; ++click)
    {
        SCOPED_TRACE (click);
        keyBadgeTile->triggerClick();
        // The click arrives through the message queue, so the count is awaited. It must be exactly
        // before + 1 after the first click and before + 2 after the second.
        ASSERT_TRUE (runMessagesUntil ([&] { return countFramesOfType (rig.canvas(), "keyBadge") == before + click; }, 5000));
        EXPECT_TRUE (e.palette.isVisible());
        EXPECT_EQ (countWidgetsInFile (layout, "keyBadge"), before + click);
        EXPECT_EQ (rig.canvas().getNumUndoSteps(), stepsBefore + click);
    }

    EXPECT_TRUE (e.keyPressed (ctrlZ));
    EXPECT_EQ (countFramesOfType (rig.canvas(), "keyBadge"), before + 1);
    EXPECT_TRUE (e.keyPressed (ctrlZ));
    EXPECT_EQ (countFramesOfType (rig.canvas(), "keyBadge"), before);
}

TEST (EditorCanvasCallbacksTest, UndoAfterAPaletteAddAndAnOverrideTakesBackOnlyTheOverride)
{
    CallbacksRig rig;
    auto& e = rig.editor();
    juce::uint32 now = 100000;
    rig.canvas().setMillisecondCounter ([&] { return now; });
    rig.enterEditMode();
    e.editBar.onAddWidget();

    const auto frames = rig.canvas().getNumFrames();
    e.palette.onWidgetChosen ("keyBadge");
    ASSERT_EQ (rig.canvas().getNumFrames(), frames + 1);
    // The new frame is the last one, so its index equals the old count: with 5 frames before, it
    // is frame 5.
    auto* added = rig.canvas().getFrame (frames)->getWidget();
    const auto fontBefore = added->getFontName();

    // A while later the new widget (still selected) gets a font of its own.
    now += 5000;
    e.inspector.onFontChanged ("IBM Plex Mono");
    ASSERT_EQ (added->getFontName(), "IBM Plex Mono");

    EXPECT_TRUE (e.keyPressed (ctrlZ));
    ASSERT_EQ (rig.canvas().getNumFrames(), frames + 1) << "the added widget stays";
    // Read through the canvas again and not through the pointer taken before the undo, which may
    // no longer be the frame's widget.
    EXPECT_EQ (rig.canvas().getFrame (frames)->getWidget()->getFontName(), fontBefore);

    // The next undo takes back the add.
    EXPECT_TRUE (e.keyPressed (ctrlZ));
    EXPECT_EQ (rig.canvas().getNumFrames(), frames);
}

TEST (EditorCanvasCallbacksTest, ASettingsPageChangeIsOneUndoStep)
{
    CallbacksRig rig;
    auto& e = rig.editor();
    juce::uint32 now = 100000;
    rig.canvas().setMillisecondCounter ([&] { return now; });
    rig.enterEditMode();

    const auto index = indexOfFrameOfType (rig.canvas(), "keyboard");
    ASSERT_GE (index, 0);
    auto& keyboardFrame = rig.frame (index);
    auto* keyboard = dynamic_cast<KeyboardWidget*> (keyboardFrame.getWidget());
    ASSERT_NE (keyboard, nullptr);
    // Both ends are included in the range: 21 to 108, for example, is 108 - 21 + 1 = 88 keys.
    ASSERT_EQ (keyboard->getHigh() - keyboard->getLow() + 1, 88);

    // An older step: the keyboard was moved.
    rig.canvas().beginGesture();
    keyboardFrame.gx += 1.0f;
    rig.canvas().saveWorkingLayout();
    rig.canvas().endGesture();
    const auto movedTo = keyboardFrame.gx;

    rig.canvas().selectOnly (&keyboardFrame);
    rig.pressGear (index);
    auto* page = dynamic_cast<SettingsStack*> (e.inspector.getPage());
    ASSERT_NE (page, nullptr);

    juce::ComboBox* keys = nullptr;

    // Rows may be absent or have no label, so both are checked before the text is read. A control
    // that is no combo box leaves the pointer null, which the assertion below catches.
    for (int row = 0; row < page->getNumRows(); ++row)
        if (const auto* r = page->getRow (row); r != nullptr && r->label != nullptr && r->label->getText() == "Keys")
            keys = dynamic_cast<juce::ComboBox*> (r->control);

    ASSERT_NE (keys, nullptr);

    // 88 -> 61 keys a while after the move, then 49 and back to 61 in quick succession: one step.
    const auto selectKeys = [&] (const juce::String& text)
    {
        for (int i = 0; i < keys->getNumItems(); ++i)
            if (keys->getItemText (i) == text)
                keys->setSelectedItemIndex (i, juce::sendNotificationSync);
    };

    now += 5000;
    selectKeys ("61 keys");
    ASSERT_EQ (keyboard->getHigh() - keyboard->getLow() + 1, 61);
    now += 400;
    selectKeys ("49 keys");
    now += 400;
    selectKeys ("61 keys");
    // The move is the first step. The choices at 105000, 105400 and 105800 ms together are the
    // second.
    EXPECT_EQ (rig.canvas().getNumUndoSteps(), 2);

    EXPECT_TRUE (e.keyPressed (ctrlZ));
    auto* restored = dynamic_cast<KeyboardWidget*> (rig.frame (index).getWidget());
    ASSERT_NE (restored, nullptr);
    // The undo goes back to the 88 keys from before the whole run, not to the 49 of the choice in
    // between.
    EXPECT_EQ (restored->getHigh() - restored->getLow() + 1, 88);
    EXPECT_FLOAT_EQ (rig.frame (index).gx, movedTo) << "the move is an older step";
}
