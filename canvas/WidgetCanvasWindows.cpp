/*
 * Handles the stacking order of frames, their pop-out windows and the context menu that controls
 * both. The frames list is the stacking order, with index 0 at the back, and component order is
 * made to follow it. The menu is built from the frame and the clicked point, shown asynchronously,
 * and its result is carried out by handleFrameMenuResult, which works out the frames under the
 * point again. Windows are owned by popOuts, while each popped-out frame keeps a plain pointer to
 * its own.
 */
#include "canvas/WidgetCanvas.h"

#include <algorithm>

//==============================================================================
void WidgetCanvas::moveInZOrder (WidgetFrame* frame, int how)
{
    // A frame that isn't on the canvas gives a negative index and is left alone.
    const auto i = indexOfFrame (frame);
    const auto last = (int) frames.size() - 1;

    if (i < 0)
        return;

    int target;
    // With four frames, moving index 1 forward gives 2, to the front 3, and backward or to the
    // back 0. The limits keep a frame at either end where it is.
    switch (how)
    {
        case toFront:   target = last; break;
        case forward:   target = juce::jmin (i + 1, last); break;
        case backward:  target = juce::jmax (i - 1, 0); break;
        case toBack:    target = 0; break;
        default:        return;
    }

    // Returning here keeps a move that changes nothing from adding an undo step and clearing the
    // redo steps.
    if (target == i)
        return;

    // Taken before the list changes, because the layout is written in list order and the undo step
    // must hold the old one.
    pushUndoSnapshot();
    auto moving = std::move (frames[(size_t) i]);
    frames.erase (frames.begin() + i);
    // The target is the final index and needs no correction for the erase: moving A of A B C D to
    // 3 leaves B C D, and inserting at 3 gives B C D A.
    frames.insert (frames.begin() + target, std::move (moving));

    // The child order follows the list, so the front-most frame also paints and hits first.
    for (auto& f : frames)
        f->toFront (false);

    saveWorkingLayout();
    notifyLayoutChanged();
    repaint();
}

void WidgetCanvas::changeSelectionZOrder (int how)
{
    // Collected in stacking order rather than in the order of selection. Pointers are used because
    // indices shift with each move, while the frames themselves stay put and only their owning
    // pointers move.
    std::vector<WidgetFrame*> moving;

    for (auto& frame : frames)
        if (std::find (selection.begin(), selection.end(), frame.get()) != selection.end())
            moving.push_back (frame.get());

    // Each move takes the frames one by one, so the one that must end up nearest to where they
    // go moves last for a move to an end and first for a single step; that keeps the selected
    // frames in their order among themselves.
    if (how == forward || how == toBack)
        std::reverse (moving.begin(), moving.end());

    for (auto* frame : moving)
        moveInZOrder (frame, how);
}

//==============================================================================
void WidgetCanvas::popOut (WidgetFrame* frame)
{
    if (frame == nullptr || frame->isPoppedOut())
        return;

    // A popped-out frame leaves the selection first, so edits meant for the selection no longer
    // reach it.
    if (frame->isSelected())
    {
        selection.erase (std::remove (selection.begin(), selection.end(), frame), selection.end());
        syncSelection();
    }

    auto window = std::make_unique<WidgetPopOut> (frame->displayName, frame->getWidget(),
                                                  frame->getWidth(), frame->getHeight(), runningAsPlugin);

    // The window can report its closing at any later time, so both ends are held by pointers that
    // turn null if the canvas or the frame has been deleted.
    window->onClose = [safeCanvas = juce::Component::SafePointer<WidgetCanvas> (this),
                       safeFrame = juce::Component::SafePointer<WidgetFrame> (frame)]
    {
        if (safeCanvas != nullptr && safeFrame != nullptr)
            safeCanvas->popBack (safeFrame.getComponent());
    };

    // Moving the owning pointer into popOuts doesn't move the window, so the address given to the
    // frame stays valid.
    frame->setPoppedOut (window.get());
    popOuts.push_back (std::move (window));

    if (onPopOutOpened != nullptr)
        onPopOutOpened (*popOuts.back());
}

void WidgetCanvas::popBack (WidgetFrame* frame)
{
    // A frame that is on the canvas already is skipped, which lets bringAllBack call this for
    // every frame.
    if (frame == nullptr || ! frame->isPoppedOut())
        return;

    // The window is looked up before the frame is told to let go of it, and the frame lets go
    // before the erase below destroys the window.
    auto* window = frame->getPopOutWindow();
    frame->setPoppedBack();

    if (window != nullptr)
        popOuts.erase (std::remove_if (popOuts.begin(), popOuts.end(), [window] (auto& w) { return w.get() == window; }),
                       popOuts.end());

    // The canvas's edit mode may have changed while the frame was out, so the present one is
    // applied again.
    frame->setEditMode (editMode);
    frame->repaint();
}

void WidgetCanvas::bringAllBack()
{
    for (auto& frame : frames)
        popBack (frame.get());
}

void WidgetCanvas::sendLookAndFeelChangeToPopOuts()
{
    // These are windows of their own, so each is told separately.
    for (auto& popOut : popOuts)
    {
        popOut->sendLookAndFeelChange();
        popOut->repaint();
    }
}

//==============================================================================
std::vector<WidgetFrame*> WidgetCanvas::framesBehind (const WidgetFrame* frame, juce::Point<int> point) const
{
    std::vector<WidgetFrame*> found;

    // Runs from front to back, so the first entry is the top-most other frame under the point. The
    // test uses the bounds only, and frames stacked above the given one are included too.
    for (auto i = (int) frames.size() - 1; i >= 0; --i)
    {
        auto* other = frames[(size_t) i].get();

        if (other != frame && other->getBounds().contains (point))
            found.push_back (other);
    }

    return found;
}

MenuModel WidgetCanvas::buildFrameMenu (WidgetFrame* frame, juce::Point<int> point) const
{
    MenuModel menu;
    const auto n = indexOfFrame (frame);

    if (frame == nullptr)
        return menu;

    menu.addItem (popOutOrBackItem, frame->isPoppedOut() ? "Bring back to canvas" : "Pop out to window");

    const auto count = (int) frames.size();

    // A lone frame has nothing to be stacked against, so its menu ends with the pop-out item.
    if (count <= 1)
        return menu;

    // With three frames, index 2 disables the two forward items and index 0 the two backward ones;
    // index 1 leaves all four enabled.
    const auto isFront = n == count - 1;
    const auto isBack = n == 0;

    menu.addSeparator()
        .addItem (bringToFrontItem, "Bring to Front", ! isFront)
        .addItem (bringForwardItem, "Bring Forward", ! isFront)
        .addItem (sendBackwardItem, "Send Backward", ! isBack)
        .addItem (sendToBackItem, "Send to Back", ! isBack);

    const auto behind = framesBehind (frame, point);

    if (! behind.empty())
    {
        MenuModel sub;
        // Ids count up from firstBehindItem in the order of framesBehind, and
        // handleFrameMenuResult relies on that: the third entry has the id firstBehindItem + 2 and
        // maps back to index 2.
        auto id = (int) firstBehindItem;

        for (auto* other : behind)
            sub.addItem (id++, other->displayName);

        menu.addSubMenu ("Select behind", sub);
    }

    return menu;
}

std::function<void (int)> WidgetCanvas::makeFrameMenuHandler (WidgetFrame* frame, juce::Point<int> point)
{
    // The menu answers after this call has returned, so the canvas and the frame are checked again
    // before the result is used.
    return [safeCanvas = juce::Component::SafePointer<WidgetCanvas> (this),
            safeFrame = juce::Component::SafePointer<WidgetFrame> (frame), point] (int result)
    {
        if (safeCanvas != nullptr && safeFrame != nullptr)
            safeCanvas->handleFrameMenuResult (safeFrame.getComponent(), point, result);
    };
}

void WidgetCanvas::showFrameMenu (WidgetFrame* frame, juce::Point<int> point)
{
    if (frame == nullptr)
        return;

    // Menu and handler must get the same frame and point, or the ids of the frames behind would be
    // resolved against a different list.
    showMenuAsync (buildFrameMenu (frame, point), *this, makeFrameMenuHandler (frame, point),
                   juce::PopupMenu::Options().withMousePosition());
}

void WidgetCanvas::handleFrameMenuResult (WidgetFrame* frame, juce::Point<int> point, int result)
{
    // A frame that left the canvas while the menu was open is ignored.
    if (result == 0 || indexOfFrame (frame) < 0)
        return;

    switch (result)
    {
        case popOutOrBackItem:
            if (frame->isPoppedOut())
                popBack (frame);
            else
                popOut (frame);
            return;

        case bringToFrontItem:  moveInZOrder (frame, toFront); return;
        case bringForwardItem:  moveInZOrder (frame, forward); return;
        case sendBackwardItem:  moveInZOrder (frame, backward); return;
        case sendToBackItem:    moveInZOrder (frame, toBack); return;
        default: break;
    }

    if (result >= firstBehindItem)
    {
        // The list is worked out again instead of being kept while the menu was open, so an index
        // past its present end is ignored.
        const auto behind = framesBehind (frame, point);
        const auto index = (size_t) (result - firstBehindItem);

        if (index < behind.size())
            handleFrameClick (behind[index], {});
    }
}
