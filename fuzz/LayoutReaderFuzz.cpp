#include "canvas/LayoutLook.h"
#include "canvas/LayoutLookTarget.h"
#include "canvas/WidgetCanvas.h"
#include "processor/TonefoldProcessor.h"
#include "widgets/WidgetFactory.h"

#include <cmath>
#include <memory>

// The input is taken as the text of layout.xml in the standalone program's data folder and opened
// the way the program opens its working layout at start: the real widgets, the look and the
// "Audio" child go into a standalone processor. The widgets are laid out on a small canvas, ticked
// and painted into an image; the layout is then saved, and the saved file opened again must write
// back the same document. Nothing may crash, hang or leave a widget outside the grid.
namespace
{
struct QuietLog final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** The window side of the look, as a window that takes every request and shows nothing. */
class LookTarget final : public LayoutLookTarget
{
public:
    explicit LookTarget (WidgetCanvas& c) : canvas (c) {}

    WidgetCanvas* getLayoutCanvas() override                   { return &canvas; }
    juce::String getNoteFont() const override                  { return noteFont; }
    void setNoteFont (const juce::String& family) override     { noteFont = family; }
    int getUiSize() const override                             { return uiSize; }
    void setUiSize (int size, float) override                  { uiSize = size; }
    int getSourceMode() const override                         { return sourceMode; }
    int getSourceModeToReturnTo() const override               { return sourceMode; }
    void setSourceMode (int mode) override                     { sourceMode = mode; }
    int getPluginMode() const override                         { return pluginMode; }
    void setPluginMode (int mode) override                     { pluginMode = mode; }
    double getAspectRatio() const override                     { return ratio; }
    void applyAspectLock (double r, bool) override             { ratio = r; }
    windowsize::Limits getSizeLimits() const override          { return { 460, 300, 1920, 1080 }; }
    void setWantedSize (int, int) override                     {}
    void scheduleLayoutSave() override                         {}
    void resizeHostWindow (int, int, bool) override            {}
    void updateInstrumentButton() override                     {}
    void refreshLookAndFeelColours() override                  {}
    void refreshLookAndFeel() override                         {}
    void updateSourceStatus() override                         {}
    void repaintWindow() override                              {}
    bool isConstructionFinished() const override               { return true; }

private:
    WidgetCanvas& canvas;
    juce::String noteFont;
    int uiSize = 1, sourceMode = 2, pluginMode = 0;
    double ratio = 0.0;
};

/** The framework, a data folder of this process's own and the standalone processor, made once. */
struct Program
{
    Program()
    {
        folder.createDirectory();
        juce::Logger::setCurrentLogger (&quiet);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<TonefoldProcessor> (folder);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        WidgetCanvas::setLayoutFolder (folder);
    }

    ~Program()
    {
        processor.reset();
        folder.deleteRecursively();
        juce::Logger::setCurrentLogger (nullptr);
    }

    juce::ScopedJuceInitialiser_GUI framework;
    QuietLog quiet;
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("tonefold-layout-fuzz", {}, false);
    std::unique_ptr<TonefoldProcessor> processor;
};

Program& program()
{
    static Program p;
    return p;
}

/** A canvas as the editor builds it: the factory's real widgets, the look attached. */
struct OpenedLayout
{
    explicit OpenedLayout (TonefoldProcessor& processor)
        : canvas ([&processor, this] (const juce::String& typeId)
                  {
                      return makeWidget (processor, [this] { canvas.repaint(); }, typeId);
                  })
    {
        attachLayoutLook (canvas, processor, target);
        canvas.setBounds (0, 0, 320, 240);
        canvas.loadWorkingLayout();
    }

    WidgetCanvas canvas;
    LookTarget target { canvas };
};

bool withinGrid (const WidgetFrame& f, int cols, int rows)
{
    const auto finite = std::isfinite (f.gx) && std::isfinite (f.gy) && std::isfinite (f.gw) && std::isfinite (f.gh);
    return finite
        && f.gw > 0.0f && f.gw <= (float) cols && f.gh > 0.0f && f.gh <= (float) rows
        && f.gx >= (float) -cols && f.gx <= 2.0f * (float) cols
        && f.gy >= (float) -rows && f.gy <= 2.0f * (float) rows;
}
} // namespace

// The program's editor lives above the widgets and is not part of this target.
juce::AudioProcessorEditor* TonefoldProcessor::createEditor()
{
    return nullptr;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    auto& p = program();
    const auto layoutFile = WidgetCanvas::layoutFilePath();

    if (! layoutFile.replaceWithData (data, size))
        __builtin_trap();

    juce::String written;
    {
        OpenedLayout opened (*p.processor);
        auto& canvas = opened.canvas;

        if (canvas.getCols() < 2 || canvas.getCols() > 48 || canvas.getRows() < 2 || canvas.getRows() > 32)
            __builtin_trap();

        for (int i = 0; i < canvas.getNumFrames(); ++i)
            if (! withinGrid (*canvas.getFrame (i), canvas.getCols(), canvas.getRows())
                || ! std::isfinite (canvas.getFrame (i)->getWidget()->getGlowAmount()))
                __builtin_trap();

        canvas.tickWidgets();

        juce::Image image (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true);
        juce::Graphics g (image);
        canvas.paintEntireComponent (g, true);

        if (! canvas.saveWorkingLayout())
            __builtin_trap();

        written = layoutText (*canvas.writeLayout (true));
    }

    // The saved layout opens as itself.
    OpenedLayout again (*p.processor);

    if (layoutText (*again.canvas.writeLayout (true)) != written)
        __builtin_trap();

    return 0;
}
