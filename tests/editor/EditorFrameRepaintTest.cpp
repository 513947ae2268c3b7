#include "editor/EditorHarness.h"

#include "support/RepaintCounter.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** Keeps every area repainted anywhere in the component and its children, as its window would
    receive them; the window still gets each. */
class RepaintedAreas final : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override                               { whole = true; return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { region.add (area); return true; }
    void releaseResources() override {}

    juce::RectangleList<int> region;
    bool whole = false;
};

/** The default widget set in an editor on the desktop, ticked by hand with the processor playing
    a block before each tick. */
class EditorFrameRepaintTest : public ::testing::Test
{
protected:
    EditorFrameRepaintTest()
    {
        harness.skipFactoryLayouts();
        harness.processor->prepareToPlay (48000.0, blockSize);

        EditorClocks clocks;
        clocks.wallClockMs = [this] { return (juce::int64) 1'700'000'000'000 + (juce::int64) nowMs; };
        clocks.millisecondCounter = [this] { return (juce::uint32) (5000 + nowMs); };
        clocks.highResolutionMs = [this] { return 5000.0 + nowMs; };

        auto& editor = harness.openEditor (clocks);
        editor.setSize (1100, 740);
        editor.addToDesktop (0);
        editor.setVisible (true);

        areas = new RepaintedAreas();
        editor.setCachedComponentImage (areas);

        // The first frames lay out, name the key and settle the status bar.
        for (int i = 0; i < 3; ++i)
            frame ({});

        for (int i = 0; i < editor.canvas->getNumFrames(); ++i)
            counters.push_back (&RepaintCounter::installOn (*editor.canvas->getFrame (i)->getWidget()));

        forget();
    }

    ~EditorFrameRepaintTest() override
    {
        harness.editor->setCachedComponentImage (nullptr);
        harness.editor->removeFromDesktop();
        harness.processor->releaseResources();
    }

    /** One block of audio carrying the MIDI, then a frame tick 16 ms on. */
    void frame (const juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        auto events = midi;
        harness.processor->processBlock (buffer, events);
        nowMs += 16.0;
        harness.editor->timerCallback();
    }

    static juce::MidiBuffer chord (int root, bool on)
    {
        juce::MidiBuffer midi;

        for (auto interval : { 0, 4, 7 })
            midi.addEvent (on ? juce::MidiMessage::noteOn (1, root + interval, (juce::uint8) 90)
                              : juce::MidiMessage::noteOff (1, root + interval), 0);

        return midi;
    }

    void forget()
    {
        for (auto* counter : counters)
            counter->take();

        areas->region.clear();
        areas->whole = false;
    }

    /** Repaint counts of the widgets by type id. */
    std::map<juce::String, int> widgetRepaints()
    {
        std::map<juce::String, int> counts;

        for (size_t i = 0; i < counters.size(); ++i)
            counts[harness.editor->canvas->getFrame ((int) i)->typeId] += counters[i]->take();

        return counts;
    }

    static constexpr int blockSize = 800;
    EditorHarness harness;
    double nowMs = 0.0;
    RepaintedAreas* areas = nullptr;   // owned by the editor
    std::vector<RepaintCounter*> counters;   // owned by the widgets
};
} // namespace

TEST_F (EditorFrameRepaintTest, FramesInWhichNothingChangedRepaintNothing)
{
    for (int i = 0; i < 5; ++i)
        frame ({});

    for (const auto& [type, count] : widgetRepaints())
        EXPECT_EQ (count, 0) << type;

    EXPECT_FALSE (areas->whole);
    EXPECT_TRUE (areas->region.isEmpty()) << areas->region.getBounds().toString();
}

TEST_F (EditorFrameRepaintTest, AChordRepaintsTheWidgetsShowingItAndOnlyTheirAreas)
{
    frame (chord (60, true));

    const auto counts = widgetRepaints();
    EXPECT_GT (counts.at ("chordName"), 0);
    EXPECT_GT (counts.at ("notePills"), 0);
    EXPECT_GT (counts.at ("keyboard"), 0);

    // What was repainted lies inside the widgets that changed and the status bar's MIDI light:
    // never the whole editor, the top bar or the canvas as a whole.
    auto& editor = *harness.editor;
    juce::RectangleList<int> allowed;

    for (int i = 0; i < editor.canvas->getNumFrames(); ++i)
    {
        auto* widget = editor.canvas->getFrame (i)->getWidget();
        allowed.add (editor.getLocalArea (widget, widget->getLocalBounds()));
    }

    allowed.add (editor.statusBarArea);

    EXPECT_FALSE (areas->whole);
    EXPECT_FALSE (areas->region.intersectsRectangle (editor.topBarArea));

    auto outside = areas->region;
    outside.subtract (allowed);
    EXPECT_TRUE (outside.isEmpty()) << outside.getBounds().toString();

    // The chord held: the next frames change nothing.
    forget();
    frame ({});
    frame ({});

    for (const auto& [type, count] : widgetRepaints())
        EXPECT_EQ (count, 0) << type;

    EXPECT_TRUE (areas->region.isEmpty()) << areas->region.getBounds().toString();
}
