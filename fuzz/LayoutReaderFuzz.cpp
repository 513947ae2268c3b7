#include "canvas/LayoutLook.h"
#include "canvas/WidgetCanvas.h"
#include "platform/XmlText.h"
#include "processor/AudioPluginAudioProcessor.h"
#include "widgets/WidgetFactory.h"

#include <cmath>
#include <unistd.h>

// The input is taken as a layout or preset file. Reading it into a canvas of the real widgets, with
// its look and Audio child applied to a processor, must neither crash nor hang; every widget stays
// within the grid, the canvas paints, and the layout writes back to text that reads again.
namespace
{
struct QuietLog final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** The window's side of the look, doing nothing. */
struct StillWindow final : LayoutLookTarget
{
    WidgetCanvas* getLayoutCanvas() override                 { return canvas; }
    juce::String getNoteFont() const override                { return noteFont; }
    void setNoteFont (const juce::String& family) override   { noteFont = family; }
    int getUiSize() const override                           { return uiSize; }
    void setUiSize (int size, float) override                { uiSize = size; }
    int getSourceMode() const override                       { return sourceMode; }
    int getSourceModeToReturnTo() const override             { return sourceMode; }
    void setSourceMode (int mode) override                   { sourceMode = mode; }
    int getPluginMode() const override                       { return pluginMode; }
    void setPluginMode (int mode) override                   { pluginMode = mode; }
    double getAspectRatio() const override                   { return ratio; }
    void applyAspectLock (double r, bool) override           { ratio = r; }
    windowsize::Limits getSizeLimits() const override        { return { 460, 300, 1920, 1080 }; }
    void setWantedSize (int, int) override                   {}
    void scheduleLayoutSave() override                       {}
    void resizeHostWindow (int, int, bool) override          {}
    void updateInstrumentButton() override                   {}
    void refreshLookAndFeelColours() override                {}
    void refreshLookAndFeel() override                       {}
    void updateSourceStatus() override                       {}
    void repaintWindow() override                            {}
    bool isConstructionFinished() const override             { return true; }

    WidgetCanvas* canvas = nullptr;
    juce::String noteFont;
    int uiSize = 1, sourceMode = 0, pluginMode = 0;
    double ratio = 0.0;
};

struct Scene
{
    Scene()
    {
        juce::Logger::setCurrentLogger (&quiet);
        folder.createDirectory();
        WidgetCanvas::setLayoutFolder (folder);
        processor = std::make_unique<AudioPluginAudioProcessor> (folder);
        canvas = std::make_unique<WidgetCanvas> ([this] (const juce::String& typeId)
        {
            return makeWidget (*processor, [] {}, typeId);
        });
        canvas->setBounds (0, 0, 1200, 800);
        window.canvas = canvas.get();
        attachLayoutLook (*canvas, *processor, window);
    }

    QuietLog quiet;
    juce::ScopedJuceInitialiser_GUI gui;
    juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("tonefold-layout-fuzz-" + juce::String ((int) ::getpid())) };
    std::unique_ptr<AudioPluginAudioProcessor> processor;
    std::unique_ptr<WidgetCanvas> canvas;
    StillWindow window;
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

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    static Scene scene;
    auto& canvas = *scene.canvas;

    const auto element = platform::parseXmlText (data, size);

    if (element == nullptr)
        return 0;

    canvas.readLayout (*element, true);

    for (int i = 0; i < canvas.getNumFrames(); ++i)
        if (! withinGrid (*canvas.getFrame (i), canvas.getCols(), canvas.getRows()))
            __builtin_trap();

    juce::Image picture (juce::Image::ARGB, 300, 200, true);
    juce::Graphics g (picture);
    g.addTransform (juce::AffineTransform::scale (0.25f));
    canvas.paintEntireComponent (g, false);

    const auto text = layoutText (*canvas.writeLayout (true));

    if (platform::parseXmlText (text) == nullptr)
        __builtin_trap();

    return 0;
}
