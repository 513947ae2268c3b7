/*
 * Splits one press into either a click or a file drag. The dragging flag, cleared at each press,
 * decides: until it is set, events go on to the base class; afterwards further drag events are
 * ignored and the release is withheld, so no click follows.
 */
#include "ui/GrabClipButton.h"

GrabClipButton::GrabClipButton()
    : IconTextButton ("Grab")
{
    startExternalDrag = [this] (const juce::StringArray& paths)
    {
        // Files may not be moved: the receiver copies them, and the clip stays where it was saved.
        juce::DragAndDropContainer::performExternalDragDropOfFiles (paths, false, this, nullptr);
    };
}

GrabClipButton::~GrabClipButton()
{
    getFiles = nullptr;
}

void GrabClipButton::updateCaption (int clipSeconds)
{
    setButtonText ("Grab " + juce::String (clipSeconds) + " s");
}

void GrabClipButton::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    IconTextButton::mouseDown (e);
}

void GrabClipButton::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        return;

    if (e.getDistanceFromDragStart() < dragDistance)
    {
        IconTextButton::mouseDrag (e);
        return;
    }

    if (getFiles == nullptr)
    {
        // Without a file source the press stays an ordinary click, however far the pointer moves.
        IconTextButton::mouseDrag (e);
        return;
    }

    // Set before the files are fetched, so the release is swallowed even when none of them exists.
    dragging = true;

    juce::StringArray paths;
    for (const auto& file : getFiles())
    {
        const auto path = file.getFullPathName();
        if (path.isNotEmpty() && file.existsAsFile())
            paths.add (path);
    }

    if (! paths.isEmpty() && startExternalDrag != nullptr)
        startExternalDrag (paths);

    // The base class will not see the release, so the pressed look is ended here.
    setState (juce::Button::buttonNormal);
}

void GrabClipButton::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
    {
        dragging = false;
        return;
    }

    IconTextButton::mouseUp (e);
}
