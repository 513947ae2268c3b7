#include "editor/TonefoldEditor.h"

#include "widgets/WidgetFactory.h"

WidgetCanvas::WidgetFactory TonefoldEditor::makeWidgetFactory()
{
    // Widgets live inside this editor's canvas, which goes before the editor and long before the
    // processor, so the editor pointer and every processor object handed out outlive them.
    return [this] (const juce::String& typeId) -> std::unique_ptr<VizWidget>
    {
        // A keyboard's sustain strip repaints the whole canvas: every keyboard draws the state.
        auto repaintCanvas = [this]
        {
            if (canvas != nullptr)
                canvas->repaint();
        };

        return makeWidget (processor, repaintCanvas, typeId);
    };
}
