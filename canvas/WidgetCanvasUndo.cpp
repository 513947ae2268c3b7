#include "canvas/WidgetCanvas.h"

#include "platform/XmlText.h"

namespace
{
std::unique_ptr<juce::XmlElement> parseLayoutText (const juce::String& text)
{
    return platform::parseXmlText (text);
}
} // namespace

void WidgetCanvas::setMillisecondCounter (std::function<juce::uint32()> counter)
{
    millisecondCounter = std::move (counter);
}

void WidgetCanvas::recordUndoStep (const juce::String& text)
{
    undoStack.push_back (text);

    if (undoStack.size() > maxUndoSteps)
        undoStack.erase (undoStack.begin());

    redoStack.clear();
}

void WidgetCanvas::pushUndoSnapshot()
{
    recordUndoStep (layoutText (*writeLayout (false)));
    gesturePending = false; // a discrete edit supersedes a drag that is still under way
    editBurstOpen = false;
}

void WidgetCanvas::markEdit()
{
    const auto now = millisecondCounter != nullptr ? millisecondCounter() : juce::Time::getMillisecondCounter();
    const juce::uint32 elapsed = now - lastEditTime; // wraps with the counter
    lastEditTime = now;

    const auto continuesBurst = editBurstOpen && elapsed <= editBurstMs;
    editBurstOpen = true;

    if (continuesBurst || savedSnapshot.isEmpty())
        return;

    recordUndoStep (savedSnapshot);
}

void WidgetCanvas::beginGesture()
{
    gestureStart = layoutText (*writeLayout (false));
    gesturePending = true;
}

void WidgetCanvas::endGesture()
{
    if (! gesturePending)
        return;

    gesturePending = false;

    if (layoutText (*writeLayout (false)) == gestureStart)
        return;

    recordUndoStep (gestureStart);

    // The drag is a step of its own: a small change after it starts a new burst instead of
    // joining the one before the drag.
    editBurstOpen = false;
}

void WidgetCanvas::restoreStep (std::vector<juce::String>& from, std::vector<juce::String>& to)
{
    if (from.empty())
        return;

    const auto current = writeLayout (false);
    to.push_back (layoutText (*current));

    const auto text = from.back();
    from.pop_back();
    editBurstOpen = false;

    // Only the grid and the widgets come back; the look, the sound source, the instrument and the
    // audio settings stay as they are (reading them back would undo more than the edit).
    if (const auto parsed = parseLayoutText (text))
    {
        readGridAndWidgets (*mergeCanvasPart (*parsed, *current));
        syncSelection();
    }

    saveWorkingLayout();

    if (onLayoutChanged != nullptr)
        onLayoutChanged();
}

void WidgetCanvas::undo()
{
    restoreStep (undoStack, redoStack);
}

void WidgetCanvas::redo()
{
    restoreStep (redoStack, undoStack);
}

void WidgetCanvas::clearUndoHistory()
{
    undoStack.clear();
    redoStack.clear();
    gestureStart = {};
    gesturePending = false;
    editBurstOpen = false;
}
