/*
 * Turns one mouse press into either a click that hands over the files or a drag of them to another
 * application, depending on how far the pointer travels. dragStarted carries that decision from
 * mouseDown through mouseDrag to mouseUp. Both outcomes ask getFiles for the files at that moment,
 * then pass them to onClicked or startExternalDrag.
 */
#include "options/ClipDragButton.h"

#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

ClipDragButton::ClipDragButton()
{
    startExternalDrag = [this] (const juce::StringArray& paths)
    {
        // The button is named as the drag's source: X11 starts the drag from its window, which
        // then need not be found from the pointer.
        juce::DragAndDropContainer::performExternalDragDropOfFiles (paths, false, this, nullptr);
    };
}

ClipDragButton::~ClipDragButton() = default;

void ClipDragButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void ClipDragButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void ClipDragButton::mouseDown (const juce::MouseEvent&)
{
    dragStarted = false;
}

void ClipDragButton::mouseDrag (const juce::MouseEvent& e)
{
    if (dragStarted || getFiles == nullptr || e.getDistanceFromDragStart() <= dragThreshold)
        return;

    // Set before the files are asked for, so later moves of the same press return early and
    // getFiles runs once per drag. A distance of 7 is not yet a drag; 8 is.
    dragStarted = true;

    juce::StringArray paths;

    for (const auto& file : getFiles())
        if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
            paths.add (file.getFullPathName());

    if (! paths.isEmpty() && startExternalDrag != nullptr)
        startExternalDrag (paths);
}

void ClipDragButton::mouseUp (const juce::MouseEvent& e)
{
    // A press that JUCE counts as dragged but that stayed within the threshold is neither a click
    // nor a drag. A click passes on even an empty file list.
    if (! dragStarted && ! e.mouseWasDraggedSinceMouseDown() && getFiles != nullptr)
    {
        auto files = getFiles();

        if (onClicked != nullptr)
            onClicked (std::move (files));
    }

    dragStarted = false;
}

void ClipDragButton::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (ThemePalette::controlBackground.withMultipliedAlpha (hovered ? 1.0f : 0.85f));
    g.fillRoundedRectangle (bounds, 1.0f);

    g.setColour (ThemePalette::accent.withMultipliedAlpha (hovered ? 0.9f : 0.6f));
    g.drawRoundedRectangle (bounds.reduced (0.7f), 1.0f, 1.2f);

    g.setColour (ThemePalette::textPrimary);
    g.setFont (uiFont (13.0f, 600));
    g.drawText (caption, getLocalBounds(), juce::Justification::centred, true);
}

std::unique_ptr<ClipDragButton> createClipDragButton()
{
    auto button = std::make_unique<ClipDragButton>();
    button->caption = "Grab last 15s";
    return button;
}
