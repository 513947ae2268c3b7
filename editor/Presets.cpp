#include "editor/TonefoldEditor.h"

#include "canvas/WidgetCatalogue.h"
#include "log/Log.h"

namespace
{
// Notices about layouts that failed stay a little longer than confirmations.
constexpr int failureToastMs = 6000;
constexpr int trashNoticeMs = 4000;

const juce::String refusedNameMessage ("A layout name can't contain a slash, a backslash or \"..\".");

juce::String quoted (const juce::String& name)
{
    return "\"" + name + "\"";
}
} // namespace

//==============================================================================
juce::String TonefoldEditor::storablePresetName (const juce::String& name)
{
    const auto trimmed = name.trim();

    // A name is a file in the presets folder and nothing else: no way up, across or out of it.
    if (trimmed.isEmpty() || trimmed.containsChar ('/') || trimmed.containsChar ('\\') || trimmed.contains ("..")
        || juce::File::isAbsolutePath (trimmed))
        return {};

    return juce::File::createLegalFileName (trimmed).trim();
}

void TonefoldEditor::attachLayoutControls()
{
    layoutButton.setEnabled (true);
    layoutButton.onClick = [this] { showLayoutsMenu(); };

    saveLayoutButton.setEnabled (true);
    saveLayoutButton.onClick = [this] { saveActivePresetOrAsk(); };
}

//==============================================================================
MenuModel TonefoldEditor::buildLayoutsMenu (const juce::StringArray& presetNames,
                                            const juce::String& defaultName) const
{
    const auto hasActive = activePresetName.isNotEmpty();
    MenuModel menu;
    menu.addHeader ("Your layouts");

    for (int i = 0; i < presetNames.size(); ++i)
    {
        const auto& name = presetNames[i];
        const auto text = name == defaultName && defaultName.isNotEmpty() ? name + "   (default)" : name;
        menu.addItem (firstPresetItem + i, text, true, hasActive && name == activePresetName);
    }

    menu.addSeparator();
    menu.addItem (newLayoutItem, "New layout");
    menu.addItem (saveChangesItem, "Save changes", activePresetDirty && hasActive);
    menu.addItem (saveAsNewItem, "Save as new...");
    menu.addItem (renameItem, "Rename...", hasActive);
    menu.addItem (duplicateItem, "Duplicate", hasActive);
    menu.addItem (defaultItem, hasActive && activePresetName == defaultName ? "Unset as default" : "Set as default", hasActive);
    menu.addSeparator();
    menu.addItem (deleteItem, "Delete layout", hasActive);
    menu.addSeparator();
    menu.addItem (bringAllBackItem, "Bring all back", canvas != nullptr && canvas->hasPopOuts());
    return menu;
}

void TonefoldEditor::showLayoutsMenu()
{
    const auto names = WidgetCanvas::listPresets();
    const auto defaultName = storablePresetName (WidgetCanvas::readDefaultPresetName());

    // The handler keeps the names the menu showed: the folder may change while it is open.
    juce::Component::SafePointer<TonefoldEditor> safeThis (this);

    showMenuAsync (buildLayoutsMenu (names, defaultName), layoutButton, [safeThis, names, defaultName] (int result)
    {
        if (auto* editor = safeThis.getComponent())
            editor->handleLayoutsMenuResult (result, names, defaultName);
    });
}

void TonefoldEditor::handleLayoutsMenuResult (int result, const juce::StringArray& presetNames,
                                             const juce::String& defaultName)
{
    if (result <= 0)
        return;

    if (result >= firstPresetItem)
    {
        const auto index = result - firstPresetItem;

        if (juce::isPositiveAndBelow (index, presetNames.size()))
            openPreset (presetNames[index]);

        return;
    }

    const auto hasActive = activePresetName.isNotEmpty();

    switch (result)
    {
        case saveChangesItem:
            if (hasActive)
                saveActivePresetOrAsk();
            break;

        case saveAsNewItem:
            showSaveLayoutAsPrompt ({});
            break;

        case renameItem:
            if (hasActive)
                showRenameLayoutPrompt();
            break;

        case duplicateItem:
            if (hasActive)
                showSaveLayoutAsPrompt (activePresetName + " copy");
            break;

        case defaultItem:
            if (hasActive)
            {
                WidgetCanvas::writeDefaultPresetName (activePresetName == defaultName ? juce::String() : activePresetName);
                updateLayoutButton();
            }
            break;

        case deleteItem:
            if (hasActive)
                deleteActivePreset();
            break;

        case newLayoutItem:
            startNewLayout();
            break;

        case bringAllBackItem:
            if (canvas != nullptr)
                canvas->bringAllBack();
            break;

        default:
            break;
    }
}

//==============================================================================
void TonefoldEditor::openPreset (const juce::String& name)
{
    // A preset that went missing or no longer reads leaves the canvas and the active name alone.
    if (canvas != nullptr)
        adoptPreset (canvas->loadPreset (name), name, "open");
}

void TonefoldEditor::saveActivePresetOrAsk()
{
    if (activePresetName.isEmpty())
    {
        showSaveLayoutAsPrompt ({});
        return;
    }

    if (canvas == nullptr)
        return;

    if (! canvas->writePreset (activePresetName))
    {
        reportLayoutFailure ("Could not save the layout " + quoted (activePresetName) + ".");
        return;
    }

    markLayoutDirty (false);
}

void TonefoldEditor::showSaveLayoutAsPrompt (const juce::String& suggestion)
{
    promptDialog.onAccept = [this] (const juce::String& text) { saveLayoutAs (text); };
    promptDialog.onCancel = nullptr;
    promptDialog.showTextEntry ("Save Layout As", "Name this layout", suggestion.isNotEmpty() ? suggestion : juce::String ("My Layout"),
                                "Save");
    showPromptCard();
}

void TonefoldEditor::showRenameLayoutPrompt()
{
    const auto oldName = activePresetName;
    promptDialog.onAccept = [this, oldName] (const juce::String& text) { renameLayout (text, oldName); };
    promptDialog.onCancel = nullptr;
    promptDialog.showTextEntry ("Rename Layout", "New name for this layout", oldName, "Rename");
    showPromptCard();
}

void TonefoldEditor::saveLayoutAs (const juce::String& typedName)
{
    if (typedName.trim().isEmpty())
        return;

    const auto name = storablePresetName (typedName);

    if (name.isEmpty())
    {
        // The card shows again with what was typed, so the user can mend it.
        promptDialog.showTextEntry ("Save Layout As", refusedNameMessage, typedName, "Save");
        showPromptCard();
        return;
    }

    if (name != activePresetName && WidgetCanvas::presetExists (name))
    {
        confirmReplace (name, [this, name] { writeNamedPreset (name); });
        return;
    }

    writeNamedPreset (name);
}

void TonefoldEditor::renameLayout (const juce::String& typedName, const juce::String& oldName)
{
    if (typedName.trim().isEmpty() || typedName.trim() == oldName)
        return;

    const auto name = storablePresetName (typedName);

    if (name.isEmpty())
    {
        promptDialog.showTextEntry ("Rename Layout", refusedNameMessage, typedName, "Rename");
        showPromptCard();
        return;
    }

    if (name == oldName)
        return;

    if (WidgetCanvas::presetExists (name))
    {
        confirmReplace (name, [this, name] { writeNamedPreset (name); });
        return;
    }

    // The old preset's file stays, and the default name is not changed.
    writeNamedPreset (name);
}

void TonefoldEditor::confirmReplace (const juce::String& storedName, std::function<void()> replace)
{
    promptDialog.onConfirm = std::move (replace);
    promptDialog.onDismiss = nullptr;
    promptDialog.showConfirm ("Replace layout?", "A layout named " + quoted (storedName) + " already exists. Replace it?",
                              "Replace", "Cancel");
    showPromptCard();
}

void TonefoldEditor::writeNamedPreset (const juce::String& storedName)
{
    // A failed write keeps the active name and its unsaved changes.
    if (canvas != nullptr)
        adoptPreset (canvas->writePreset (storedName), storedName, "save");
}

/** After the canvas read or wrote a named preset: on success it becomes the active preset with
    nothing unsaved; a failure is reported and changes nothing. */
void TonefoldEditor::adoptPreset (bool canvasStepSucceeded, const juce::String& name,
                                  const juce::String& failedAction)
{
    if (! canvasStepSucceeded)
    {
        reportLayoutFailure ("Could not " + failedAction + " the layout " + quoted (name) + ".");
        return;
    }

    markLayoutDirty (false);
    setActivePresetName (name);
}

void TonefoldEditor::deleteActivePreset()
{
    if (canvas == nullptr || activePresetName.isEmpty())
        return;

    const auto name = activePresetName;
    const auto file = WidgetCanvas::presetFile (name);
    const auto hadFile = file != juce::File() && file.existsAsFile();

    // The preset's file still being there (or unreachable) means nothing was deleted.
    if (! WidgetCanvas::deletePreset (name) && (file == juce::File() || file.exists()))
    {
        reportLayoutFailure ("Could not delete the layout " + quoted (name) + ".");
        return;
    }

    canvas->addDefaultWidgets();
    markLayoutDirty (false);
    setActivePresetName ({});

    // Without this the deleted arrangement would come back from the working layout at the next start.
    canvas->saveWorkingLayout();

    // A mis-click loses nothing: the file can be brought back from the trash.
    if (hadFile)
        recordOverlay.showMessage ("Moved the layout " + quoted (name) + " to the trash.", trashNoticeMs);
}

void TonefoldEditor::startNewLayout()
{
    if (canvas == nullptr)
        return;

    canvas->clearUndoHistory();
    canvas->clearAll();

    // The new canvas takes the default preset's look; the audio settings stay as they are.
    canvas->applyPresetLook (storablePresetName (WidgetCanvas::readDefaultPresetName()));

    canvas->repaint();
    canvas->saveWorkingLayout();
    markLayoutDirty (false);
    setActivePresetName ({});
}

void TonefoldEditor::reportLayoutFailure (const juce::String& text)
{
    logLine ("Layouts: " + text);
    noticeLayer().showWarning (text, failureToastMs);
}

/** Lays the prompt card over the whole editor, in front, with the keyboard focus. */
void TonefoldEditor::showPromptCard()
{
    promptDialog.setBounds (getLocalBounds());
    promptDialog.toFront (true);
}

//==============================================================================
void TonefoldEditor::setActivePresetName (const juce::String& name)
{
    activePresetName = name;

    if (canvas != nullptr)
        WidgetCanvas::writeActivePresetName (name);

    updateLayoutButton();
}

void TonefoldEditor::setEditMode (bool on)
{
    const auto shown = on && canvas != nullptr && canvas->isInEditMode();

    paletteShown = shown;
    palette.setVisible (shown);
    editBar.setAddWidgetActive (shown);

    if (shown)
        palette.toFront (false);

    resized();
}

void TonefoldEditor::showWidgetInspector (VizWidget* widget, const juce::String& typeId,
                                         const juce::String& fontName)
{
    const auto* entry = findWidgetCatalogueEntry (typeId);
    std::unique_ptr<juce::Component> page;

    if (widget != nullptr)
    {
        juce::Component::SafePointer<TonefoldEditor> safeThis (this);

        // The page outlives nothing of ours: it is owned by the inspector, a member.
        page = widget->createSettingsPanel ([safeThis]
        {
            if (auto* editor = safeThis.getComponent(); editor != nullptr && editor->canvas != nullptr)
            {
                // One undo step per burst of changes (a slider drag is one step), recorded from
                // the layout saved before this change.
                editor->canvas->markEdit();
                editor->canvas->saveWorkingLayout();
                editor->markLayoutDirty (true);
            }
        });
    }

    inspector.setTarget (entry != nullptr ? entry->displayName : typeId, fontName, std::move (page), widget);
    inspector.setVisible (true);
    resized();
}
