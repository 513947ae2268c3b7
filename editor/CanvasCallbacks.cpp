#include "editor/TonefoldEditor.h"

#include "canvas/WidgetCatalogue.h"
#include "theory/ActiveChordDefinitions.h"

namespace
{
constexpr int confirmationToastMs = 3000;
} // namespace

//==============================================================================
void TonefoldEditor::attachCanvasCallbacks()
{
    // The three layout callbacks are attached before the first layout is read (attachLayoutLook).
    canvas->onKeyChosen = [this] (int key) { setGlobalKey (key); };

    // The computer keyboard plays in a widget's own window as in the main one.
    canvas->onPopOutOpened = [this] (juce::Component& window) { window.addKeyListener (&typingKeyboard); };

    canvas->onChordLabelRequest = [this] (const VizWidget::ChordLabelRequest& request)
    {
        handleChordLabelRequest (request);
    };

    canvas->onSaveWidgetDefaults = [this] (const juce::String& typeId, const juce::XmlElement& settings)
    {
        // An unknown type is stored all the same; only the notice shows its raw id.
        processor.setWidgetDefaults (typeId, settings);
        processor.savePrefs();

        const auto* entry = findWidgetCatalogueEntry (typeId);
        const auto name = entry != nullptr ? entry->displayName.toLowerCase() : typeId;
        noticeLayer().showMessage ("Saved as the default " + name, confirmationToastMs);
    };

    canvas->getWidgetDefaults = [this] (const juce::String& typeId) -> const juce::XmlElement*
    {
        if (processor.widgetDefaults == nullptr)
            return nullptr;

        // Compared by hand: getChildByName asserts in debug builds on a match that differs in case.
        for (auto* child : processor.widgetDefaults->getChildIterator())
            if (child->getTagName().equalsIgnoreCase (typeId))
                return child;

        return nullptr;
    };

    canvas->onEditModeChanged = [this] (bool editing)
    {
        const juce::String caption (editing ? "DONE" : "EDIT");

        if (editButton.getButtonText() != caption)
            editButton.setButtonText (caption);

        editButton.setStyle (editing ? IconTextButton::accentFill : IconTextButton::field);
        editButton.repaint();

        if (! editing || focusApplied)
        {
            editBar.setVisible (false);

            if (! editing)
                setEditMode (false);
        }
        else
        {
            editBar.setVisible (true);
        }

        resized();
    };

    canvas->onLayoutChanged = [this] { markLayoutDirty (true); };

    // The inspector opens only from a frame's gear; once open it follows the selection.
    canvas->onSelectionChanged = [this] (VizWidget* widget, const juce::String& typeId, const juce::String& fontName)
    {
        if (inspector.isVisible())
            showWidgetInspector (widget, typeId, fontName);
    };

    canvas->onWidgetSettingsRequested = [this] (VizWidget* widget, const juce::String& typeId, const juce::String& fontName)
    {
        if (! inspector.isVisible())
        {
            showWidgetInspector (widget, typeId, fontName);
            return;
        }

        inspector.clearTarget();
        resized();
    };

    canvas->onSelectionCleared = [this]
    {
        inspector.clearTarget();
        resized();
    };
}

//==============================================================================
void TonefoldEditor::handleChordLabelRequest (const VizWidget::ChordLabelRequest& request)
{
    switch ((int) request.action)
    {
        case VizWidget::ChordLabelRequest::AddLabel:
            openChordLabelDialog (request.notes);
            break;

        case VizWidget::ChordLabelRequest::EditLabel:
        {
            // Only a label in force can be edited; without one the request is dropped.
            if (auto existing = findActiveChordDefinition (request.notes))
                openChordLabelDialog (request.notes, existing);

            break;
        }

        case VizWidget::ChordLabelRequest::UseReading:
        {
            auto list = processor.prefs.chordDefinitions;
            upsertChordDefinition (list, request.definition);
            applyChordDefinitions (std::move (list));
            break;
        }

        case VizWidget::ChordLabelRequest::UseDetected:
        {
            // The definitions stay stored; the built-in reading names the shape again.
            auto list = processor.prefs.chordDefinitions;
            disableChordDefinitionsWithMask (list, request.definition.mask);
            applyChordDefinitions (std::move (list));
            break;
        }

        case VizWidget::ChordLabelRequest::GoToDefinitions:
            openOptionsWindow();

            optionsPanel.showChordDefinitionsPage();
            break;

        default:
            break;
    }
}

void TonefoldEditor::applyChordDefinitions (ChordDefinitionList list)
{
    processor.prefs.chordDefinitions = list;
    setActiveChordDefinitions (list);
    processor.savePrefs();
    optionsPanel.setChordDefinitions (std::move (list));
}
