/*
 * Paints the chord label editor, the dialog around it and the options page for chord definitions
 * in many states and saves each one as a PNG picture. The states are reached through clicks,
 * handler calls and data set on the panel, in both themes and at several sizes. The pictures are
 * the result: apart from one check that a file exists, nothing is asserted here, so a wrong
 * drawing has to be spotted by eye.
 */
#include "OptionsPanelHarness.h"

#include "options/ChordLabelDialog.h"
#include "theory/ChordNamer.h"

#include "support/Gallery.h"
#include "support/MouseEvents.h"

using namespace tonefold::test;

namespace
{
    const char* themeName (int mode)
    {
        return mode == 0 ? "dark" : "light";
    }

    ChordDefinition storedDefinition (const juce::String& id, std::vector<int> notes, bool on = true, bool session = false)
    {
        // The notes are first recognised as a chord and the definition is built from that reading;
        // id, on and session are then set on top.
        auto definition = ChordDefinition::fromReading (ChordNamer::recognise (notes), notes);
        definition.id = id;
        definition.on = on;
        definition.session = session;
        return definition;
    }

    std::vector<ChordDefinition> sampleList()
    {
        // The five rows mix the flags: 1 and 4 are on and not tied to the session, 2 and 5 are on
        // for the session, and 3 is off.
        return { storedDefinition ("1", { 60, 64, 67, 71, 74 }), storedDefinition ("2", { 52, 55, 60 }, true, true),
                 storedDefinition ("3", { 62, 65, 69, 72 }, false), storedDefinition ("4", { 60, 63, 66, 69 }),
                 storedDefinition ("5", { 57, 64, 67, 72 }, true, true) };
    }

    /** C E G Bb with a #11: tones, an omission-free chord, a spelling to choose. */
    ChordDefinition sharpElevenDefinition()
    {
        ChordDefinition definition;
        definition.id = "sharp-eleven";
        definition.quality = ChordQuality::Dominant7;
        // Semitone steps: 4 is the major third, 10 the minor seventh, and the #11, 18 semitones
        // up, is folded into one octave as 18 - 12 = 6.
        definition.intervals = { 0, 4, 6, 10 };
        definition.root = 0;
        definition.slash = false;
        return definition;
    }

    // Takes the area by value, so it stays valid when the click rebuilds the cells or chips it was
    // read from.
    void clickEditor (ChordLabelEditor& editor, juce::Rectangle<int> area)
    {
        editor.mouseDown (mouseEventAt (editor, (float) area.getCentreX(), (float) area.getCentreY()));
    }

    /** An editor on a backdrop, as a host shows it. */
    struct EditorOnBackdrop final : public juce::Component
    {
        EditorOnBackdrop()
        {
            addAndMakeVisible (editor);
        }

        void paint (juce::Graphics& g) override { g.fillAll (ThemePalette::menuBackground); }

        // The editor's height depends on its content as well as on the width, and nothing in this
        // host listens for layout changes, so this has to be called again after each click that
        // may change the grid.
        void fitTo (int width)
        {
            setSize (width, editor.preferredHeight (width));
            editor.setBounds (getLocalBounds());
        }

        ChordLabelEditor editor;
    };
}

TEST (ChordLabelGalleryTest, EditorOnEachGrid)
{
    for (int mode : { 0, 1 })
    {
        for (bool rounded : { false, true })
        {
            ThemeScope theme (mode);
            EditorOnBackdrop host;
            auto& editor = host.editor;
            editor.setRoundedCorners (rounded);
            editor.loadCapture ({ 52, 60, 64, 66, 70 }, sharpElevenDefinition());
            const auto name = juce::String ("chord-label-editor-") + themeName (mode) + (rounded ? "-rounded-" : "-square-");

            // Root grid, with the label moved off the bass so the bass chip shows.
            host.fitTo (560);
            clickEditor (editor, editor.model.cells[8].bounds);
            host.fitTo (560);
            saveGallerySnapshot (host, name + "root.png", 1.0f);

            clickEditor (editor, editor.model.chips[1].bounds);
            host.fitTo (560);
            saveGallerySnapshot (host, name + "quality.png", 1.0f);

            // The tones grid with a tone selected and its spellings.
            clickEditor (editor, editor.layout.addChip);
            host.fitTo (560);

            for (const auto& cell : editor.model.cells)
                if (cell.kind == LabelEditorCellKind::tone && cell.value == 2)
                    clickEditor (editor, cell.bounds);

            host.fitTo (560);

            for (const auto& cell : editor.model.cells)
                if (cell.kind == LabelEditorCellKind::spelling && cell.value == 1)
                    clickEditor (editor, cell.bounds);

            host.fitTo (560);
            editor.scopeControl.setSelectedIndex (1, true);
            saveGallerySnapshot (host, name + "tones.png", 1.0f);

            EXPECT_TRUE (galleryFolder().getChildFile (name + "tones.png").existsAsFile());
        }
    }
}

TEST (ChordLabelGalleryTest, DialogNewAndEditing)
{
    struct Window
    {
        const char* name;
        int width, height;
    };

    // The low window is shorter than the editor wants to be: for a plain triad at 600 px wide its
    // layout already takes more than 282 px, against 250 here.
    const Window windows[] { { "wide", 1100, 760 }, { "narrow", 360, 720 }, { "low", 900, 250 } };

    for (int mode : { 0, 1 })
    {
        ThemeScope theme (mode);

        for (const auto& window : windows)
        {
            for (bool editing : { false, true })
            {
                juce::Component owner;
                owner.setSize (window.width, window.height);
                ChordLabelDialog dialog;
                owner.addChildComponent (dialog);
                dialog.setBounds (owner.getLocalBounds());

                std::optional<ChordDefinition> existing;

                if (editing)
                    existing = storedDefinition ("e", { 64, 67, 72 }, true, true);

                // The third argument follows the theme, 0 in dark and 1 in light, so the two sets
                // of pictures differ in it as well.
                dialog.open ({ 64, 67, 72 }, existing, mode == 0 ? 0 : 1, 0);
                saveGallerySnapshot (dialog,
                                     juce::String ("chord-label-dialog-") + themeName (mode) + "-" + window.name
                                         + (editing ? "-editing.png" : "-new.png"),
                                     1.0f);
            }
        }
    }
}

TEST (ChordLabelGalleryTest, DefinitionsPageInEachState)
{
    for (int mode : { 0, 1 })
    {
        for (int width : { 820, 660 })
        {
            PanelSetUp<> setUp (width, 640, mode);
            auto& panel = setUp.panel;
            // A clock that stands still, so whatever is drawn from it comes out the same in each
            // run.
            panel.captureClock = [] { return 0.3; };
            panel.selectPage (OptionsPageId::chordDefinitions);
            panel.setChordDefinitions (sampleList());

            const auto name = juce::String ("options-chord-definitions-") + themeName (mode) + "-" + juce::String (width) + "-";
            saveGallerySnapshot (panel, name + "idle.png", 1.0f);

            // The steps build on each other without a reset: listening, a captured chord, a new
            // label, then row 1 opened for editing with no cancel in between.
            panel.addDefinitionButton.onClick();
            saveGallerySnapshot (panel, name + "listening.png", 1.0f);

            panel.setCapturedChord ({ 52, 60, 64, 67, 71 });
            saveGallerySnapshot (panel, name + "captured.png", 1.0f);

            panel.addLabelButton.onClick();
            saveGallerySnapshot (panel, name + "editing-new.png", 1.0f);

            panel.chordDefListModel.onEditRow (1);
            saveGallerySnapshot (panel, name + "editing.png", 1.0f);

            panel.chordLabelEditor.onCancel();
            panel.setChordDefinitions ({});
            saveGallerySnapshot (panel, name + "empty.png", 1.0f);
        }
    }
}
