/*
 * Checks how a layout's look travels between the processor, the window and a "TonefoldLayout" XML
 * element, and how a saved window size or the application settings take effect. The fixture holds
 * a processor, a fake window side that records the calls made to it, and a log capture; written()
 * saves through them and readLayoutLook loads. The processor starts as a plug-in, and tests that
 * need the "Audio" element call useStandalone() before taking a reference to it. Instrument tests
 * also depend on whether prepareToPlay came before the read, which decides between restoring at
 * once and waiting.
 */
#include "canvas/AppSettingsGlobals.h"
#include "canvas/LayoutLook.h"
#include "canvas/WidgetCanvas.h"

#include "theory/HoldSettings.h"
#include "theory/NoteNames.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/WidgetPaintStyle.h"

#include "instruments/HostTestSupport.h"
#include "support/FakeAudioDevices.h"
#include "support/FakeCapture.h"
#include "support/LogCapture.h"
#include "support/MessagePump.h"
#include "support/ProcessorOfWrapper.h"
#include "support/ScopedLayoutFolder.h"
#include "support/TempFolder.h"
#include "support/TestWidgets.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tonefold::test;

namespace
{
using Wrapper = juce::AudioProcessor::WrapperType;

/** The window side of a layout's look, recording what it was asked to do. */
class FakeLookTarget final : public LayoutLookTarget
{
public:
    WidgetCanvas* getLayoutCanvas() override                 { return canvas; }
    juce::String getNoteFont() const override                { return noteFont; }
    void setNoteFont (const juce::String& family) override   { noteFont = family; }
    int getUiSize() const override                           { return uiSize; }
    void setUiSize (int size, float s) override              { uiSize = size; scale = s; }
    int getSourceMode() const override                       { return sourceMode; }
    int getSourceModeToReturnTo() const override             { return returnMode; }
    // Sets the return mode too, so a mode read from a layout becomes the one a later save writes.
    // Tests that need the two to differ assign the fields directly.
    void setSourceMode (int mode) override                   { sourceMode = returnMode = mode; }
    int getPluginMode() const override                       { return pluginMode; }
    void setPluginMode (int mode) override                   { pluginMode = mode; }
    double getAspectRatio() const override                   { return ratio; }

    void applyAspectLock (double r, bool resizeNow) override
    {
        ratio = r;
        // Once a resize has been asked for, the flag stays set, so a later call without one cannot
        // hide it.
        aspectResizedNow = aspectResizedNow || resizeNow;
        ++aspectLocks;
    }

    windowsize::Limits getSizeLimits() const override          { return limits; }
    void setWantedSize (int w, int h) override               { wanted = { w, h }; }
    void scheduleLayoutSave() override                       { ++layoutSaves; }
    void resizeHostWindow (int w, int h, bool centre) override
    {
        // Kept as a list so that a test can tell no resize at all from a resize to the size the
        // window already had.
        resizes.push_back ({ w, h });
        centred = centre;
    }
    void updateInstrumentButton() override                   { ++instrumentButtonUpdates; }
    void refreshLookAndFeelColours() override                { ++colourRefreshes; }
    void refreshLookAndFeel() override                       { ++lookRefreshes; }
    void updateSourceStatus() override                       { ++sourceStatusUpdates; }
    void repaintWindow() override                            { ++repaints; }
    bool isConstructionFinished() const override             { return constructed; }

    // Not owned. It stays null in tests that need no canvas, so the look is also written and read
    // without one; a test that sets it keeps its canvas alive for as long as the calls use it.
    WidgetCanvas* canvas = nullptr;
    juce::String noteFont;
    int uiSize = 1;
    float scale = 1.0f;
    // sourceMode is the mode in use and returnMode the one to go back to; saving takes returnMode.
    int sourceMode = 0, returnMode = 0, pluginMode = 0;
    double ratio = 0.0;
    bool aspectResizedNow = false;
    int aspectLocks = 0;
    // In the order minimum width, minimum height, maximum width, maximum height.
    windowsize::Limits limits { 460, 300, 1920, 1080 };
    juce::Point<int> wanted;
    int layoutSaves = 0;
    std::vector<juce::Point<int>> resizes;
    bool centred = false;
    int instrumentButtonUpdates = 0, colourRefreshes = 0, lookRefreshes = 0, sourceStatusUpdates = 0, repaints = 0;
    // True by default, so tests see a finished window unless they clear it to act as one that is
    // still being built.
    bool constructed = true;
};

// Keeps the order in which the attributes stand in the element, so comparing two lists also checks
// the order of writing.
juce::StringArray attributeNames (const juce::XmlElement& e)
{
    juce::StringArray names;

    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i));

    return names;
}

// Gives null for text that is not well-formed XML. Callers dereference the result straight away,
// so the literals they pass must parse.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return juce::XmlDocument::parse (text);
}

/** An "ExternalInstrument" element naming a plug-in that no scan has listed. */
std::unique_ptr<juce::XmlElement> unlistedInstrument()
{
    juce::PluginDescription description;
    description.name = "Stranger";
    description.pluginFormatName = "VST3";
    description.fileOrIdentifier = "/tmp/nowhere/Stranger.vst3";
    description.uniqueId = 4242;
    description.isInstrument = true;

    auto element = std::make_unique<juce::XmlElement> ("ExternalInstrument");
    // addChildElement takes ownership of the raw pointer, hence the release().
    element->addChildElement (description.createXml().release());
    element->setAttribute ("pluginState", "AAAA");
    return element;
}

class LayoutLookTest : public ::testing::Test
{
protected:
    // Saves the current processor and target into a fresh root. The size is set before the look,
    // as the attribute order test expects width and height to come first.
    std::unique_ptr<juce::XmlElement> written (bool includeInstrument = false)
    {
        auto root = std::make_unique<juce::XmlElement> ("TonefoldLayout");
        root->setAttribute ("width", 1100);
        root->setAttribute ("height", 740);
        writeLayoutLook (*processor, target, *root, includeInstrument);
        return root;
    }

    // The new processor is built on the same folder before the old one is destroyed. References to
    // the old processor dangle afterwards, so a test calls this first and binds its p after it.
    void useStandalone()   { processor = makeProcessor (Wrapper::wrapperType_Standalone, folder.get()); }

    // Must be declared before the processor, whose initialiser uses it. Members are destroyed in
    // reverse order, so the folder also outlives the processor.
    TempFolder folder;
    std::unique_ptr<TonefoldProcessor> processor = makeProcessor (Wrapper::wrapperType_VST3, folder.get());
    FakeLookTarget target;
    LogCapture log;
};
} // namespace

//==============================================================================
TEST_F (LayoutLookTest, TheLookAttributesFollowTheSizeInTheirOrderAndTheStandaloneAddsAudio)
{
    // The size followed by sixteen look attributes. The target has no canvas in this test, yet
    // canvasGutter still has its place in the list.
    const juce::StringArray lookOrder { "width", "height", "themeMode", "accentColour", "accentPaint", "canvasBgColour",
                                        "canvasTransparent", "canvasBgImage", "canvasBgFit", "canvasBgDim", "vizColorMap",
                                        "noteFont", "uiSize", "canvasGutter", "sourceMode", "pluginMode",
                                        "internalInstrument", "aspectRatio" };

    // The plug-in writes the look only, instrument or not.
    auto plugin = written (true);
    EXPECT_EQ (attributeNames (*plugin), lookOrder);
    EXPECT_EQ (plugin->getNumChildElements(), 0);

    useStandalone();
    auto standalone = written (false);
    EXPECT_EQ (attributeNames (*standalone), lookOrder);
    ASSERT_EQ (standalone->getNumChildElements(), 1);

    const auto* audio = standalone->getChildByName ("Audio");
    // The checks that follow dereference the pointer, so a missing element has to end the test
    // here.
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (attributeNames (*audio), (juce::StringArray { "appOn", "desktopOn", "inputOn", "appGain", "desktopGain",
                                                              "inputGain", "appTracks", "desktopTracks", "inputTracks",
                                                              "synthVolume", "inputMono" }));
    EXPECT_EQ (audio->getNumChildElements(), 0) << "the instrument goes in only when asked for";

    auto withInstrument = written (true);
    ASSERT_NE (withInstrument->getChildByName ("Audio"), nullptr);
    const auto* instrument = withInstrument->getChildByName ("Audio")->getChildByName ("ExternalInstrument");
    ASSERT_NE (instrument, nullptr);
    const auto* audioOut = withInstrument->getChildByName ("Audio");
    // The instrument has to be the last child of "Audio". It is written when asked for even though
    // this test has selected no plug-in.
    EXPECT_EQ (audioOut->getChildElement (audioOut->getNumChildElements() - 1), instrument);
}

TEST_F (LayoutLookTest, WrittenValuesReadBackIntoAnotherProgram)
{
    useStandalone();
    auto& p = *processor;
    p.themeMode = 1;
    // The alpha byte sets the top bit, so the value does not fit a signed 32-bit integer. It is
    // written as the unsigned decimal 4279413556, not as a negative number, which the comparison
    // with juce::String further down confirms.
    p.accentColour = 0xFF12AB34;
    p.accentPaint = "0.0000:FF112233,1.0000:FF445566";
    p.canvasBgColour = 0x80FFFFFF;
    p.canvasTransparent = true;
    p.canvasBgImage = "/home/someone/Pictures/stage.png";
    p.canvasBgFit = 2;
    p.canvasBgDim = 0.5f;
    p.vizColorMap = 3;
    p.internalInstrument = "synth";
    p.synth.masterGain = 0.25f;
    p.inputMono = false;
    p.sourceBus.setGain (SourceBus::appSlot, 0.5f);
    p.sourceBus.setGain (SourceBus::inputSlot, 1.5f);
    // Binary 0110, the second and third tracks. It lies within the four bits that a layout keeps,
    // so it survives the round trip unchanged.
    p.sourceBus.setTrackMask (SourceBus::desktopSlot, 6);
    p.sourceBus.setEnabled (SourceBus::appSlot, false);

    target.noteFont = "DejaVu Serif";
    target.uiSize = 2;
    target.sourceMode = 3;      // the temporary MIDI-file mode...
    target.returnMode = 1;      // ...is saved as the mode it returns to
    target.pluginMode = 1;
    target.ratio = 1.7778;

    // A real canvas on both sides, because the gutter and the colour map are checked on the canvas
    // itself and not on the fake target.
    WidgetCanvas canvas (makeTestWidgetFactory());
    canvas.setGutter (12);
    target.canvas = &canvas;

    const auto root = written();
    EXPECT_EQ (root->getStringAttribute ("sourceMode"), "1");
    EXPECT_EQ (root->getStringAttribute ("canvasGutter"), "12");
    EXPECT_EQ (root->getStringAttribute ("accentColour"), juce::String (0xFF12AB34u));

    // A data folder of its own, so what the second processor ends up with can come from the XML
    // and not from files of the first.
    TempFolder otherFolder;
    auto other = makeProcessor (Wrapper::wrapperType_Standalone, otherFolder.get());
    FakeLookTarget otherTarget;
    WidgetCanvas otherCanvas (makeTestWidgetFactory());
    otherTarget.canvas = &otherCanvas;
    readLayoutLook (*other, otherTarget, *root);

    EXPECT_EQ (other->themeMode, 1);
    EXPECT_EQ (other->accentColour, 0xFF12AB34u);
    EXPECT_EQ (other->accentPaint, p.accentPaint);
    EXPECT_EQ (other->canvasBgColour, 0x80FFFFFFu);
    EXPECT_TRUE (other->canvasTransparent);
    EXPECT_EQ (other->canvasBgImage, p.canvasBgImage);
    EXPECT_EQ (other->canvasBgFit, 2);
    EXPECT_FLOAT_EQ (other->canvasBgDim, 0.5f);
    EXPECT_EQ (other->vizColorMap, 3);
    EXPECT_EQ (other->internalInstrument.get(), "synth");
    EXPECT_FLOAT_EQ (other->synth.masterGain, 0.25f);
    EXPECT_FALSE (other->inputMono);
    EXPECT_FLOAT_EQ (other->sourceBus.getGain (SourceBus::appSlot), 0.5f);
    EXPECT_FLOAT_EQ (other->sourceBus.getGain (SourceBus::inputSlot), 1.5f);
    EXPECT_EQ (other->sourceBus.getTrackMask (SourceBus::desktopSlot), 6);
    EXPECT_FALSE (other->sourceBus.isEnabled (SourceBus::appSlot));

    EXPECT_EQ (otherTarget.noteFont, "DejaVu Serif");
    EXPECT_EQ (otherTarget.uiSize, 2);
    // The scale is not stored in the layout. It is worked out from the size on reading: size 2
    // gives 1.1.
    EXPECT_FLOAT_EQ (otherTarget.scale, 1.1f);
    // The writing side was in mode 3 with 1 to return to. The 1 was saved, so both fields hold it
    // here.
    EXPECT_EQ (otherTarget.sourceMode, 1);
    EXPECT_EQ (otherTarget.returnMode, 1);
    EXPECT_EQ (otherTarget.pluginMode, 1);
    EXPECT_DOUBLE_EQ (otherTarget.ratio, 1.7778);
    EXPECT_FALSE (otherTarget.aspectResizedNow) << "the window is not resized while the layout is read";
    EXPECT_EQ (otherCanvas.getGutter(), 12);
    // The colour map is stored on the processor and also handed to the canvas that draws with it.
    EXPECT_EQ (otherCanvas.colourMap, 3);

    // The application look follows the layout, with its widget font.
    EXPECT_EQ (getThemeMode(), 1);
    EXPECT_EQ (getWidgetFontOverride(), "DejaVu Serif");
    EXPECT_EQ (otherTarget.instrumentButtonUpdates, 1);
    EXPECT_EQ (otherTarget.colourRefreshes, 1);
}

TEST_F (LayoutLookTest, AbsentAttributesKeepTheSettingsButTheGutterAndRatioReset)
{
    // None of these values may be what a fresh object would hold by chance: a setting that was
    // reset instead of kept has to show in the checks below.
    auto& p = *processor;
    p.themeMode = 1;
    p.accentColour = 0xFF010203;
    p.accentPaint = "FF010203";
    p.canvasBgColour = 0xFF0A0A0A;
    p.canvasTransparent = true;
    p.canvasBgImage = "/pictures/a.png";
    p.canvasBgFit = 3;
    p.canvasBgDim = 0.7f;
    p.vizColorMap = 4;
    p.internalInstrument = "synth";
    target.noteFont = "Kept Font";
    target.uiSize = 0;
    target.sourceMode = 2;
    target.returnMode = 2;
    target.pluginMode = 1;
    target.ratio = 0.5625;

    WidgetCanvas canvas (makeTestWidgetFactory());
    canvas.setGutter (10);
    target.canvas = &canvas;

    // An element without attributes stands for a layout that says nothing about the look.
    readLayoutLook (p, target, *parse ("<TonefoldLayout/>"));

    EXPECT_EQ (p.themeMode, 1);
    EXPECT_EQ (p.accentColour, 0xFF010203u);
    EXPECT_EQ (p.accentPaint, "FF010203");
    EXPECT_EQ (p.canvasBgColour, 0xFF0A0A0Au);
    EXPECT_TRUE (p.canvasTransparent);
    EXPECT_EQ (p.canvasBgImage, "/pictures/a.png");
    EXPECT_EQ (p.canvasBgFit, 3);
    EXPECT_FLOAT_EQ (p.canvasBgDim, 0.7f);
    EXPECT_EQ (p.vizColorMap, 4);
    EXPECT_EQ (p.internalInstrument.get(), "synth");
    EXPECT_EQ (target.noteFont, "Kept Font");
    EXPECT_EQ (target.uiSize, 0);
    // The target started with a scale of 1.0. Getting 0.9 shows that the kept size 0 is applied
    // again even though the layout has no uiSize.
    EXPECT_FLOAT_EQ (target.scale, 0.9f);
    EXPECT_EQ (target.sourceMode, 2);
    EXPECT_EQ (target.pluginMode, 1);

    // Unlike the settings above, the gutter and the ratio describe the layout itself, so absence
    // means 0 and the previous 10 and 0.5625 do not carry over.
    EXPECT_EQ (canvas.getGutter(), 0);
    EXPECT_EQ (target.ratio, 0.0);
    EXPECT_EQ (target.aspectLocks, 1);
}

TEST_F (LayoutLookTest, ReadValuesAreClampedAndColoursReadAs64Bits)
{
    struct Case
    {
        const char* attribute;
        const char* text;
        // Runs after the layout has been read and fetches the affected setting by reference. A
        // double holds the small integers, the floats and full 32-bit colours alike, so one table
        // serves them.
        std::function<double()> read;
        double expected;
    };

    auto& p = *processor;
    // The limits shown are 0..2 for uiSize and sourceMode, 0..0.8 for canvasBgDim, and upper ends
    // of 3 for canvasBgFit and 1 for pluginMode; themeMode and vizColorMap pass as they are. For
    // colours the low 32 bits count: -42149 + 4294967296 = 4294925147, which is 0xFFFF5B5B, and
    // 8589934591 is 2^33 - 1, whose low half is 0xFFFFFFFF. An aspect ratio that is not finite or
    // is out of range becomes 0, meaning no lock.
    const Case cases[] {
        { "uiSize", "7", [&] { return (double) target.uiSize; }, 2.0 },
        { "uiSize", "-3", [&] { return (double) target.uiSize; }, 0.0 },
        { "canvasBgDim", "0.95", [&] { return (double) p.canvasBgDim; }, 0.8 },
        { "canvasBgDim", "-1", [&] { return (double) p.canvasBgDim; }, 0.0 },
        { "canvasBgFit", "9", [&] { return (double) p.canvasBgFit; }, 3.0 },
        { "sourceMode", "-1", [&] { return (double) target.sourceMode; }, 0.0 },
        { "sourceMode", "3", [&] { return (double) target.sourceMode; }, 2.0 },
        { "pluginMode", "5", [&] { return (double) target.pluginMode; }, 1.0 },
        { "themeMode", "7", [&] { return (double) p.themeMode; }, 7.0 },
        { "vizColorMap", "12", [&] { return (double) p.vizColorMap; }, 12.0 },
        { "accentColour", "4294925147", [&] { return (double) p.accentColour; }, (double) 0xFFFF5B5Bu },
        { "accentColour", "-42149", [&] { return (double) p.accentColour; }, (double) 0xFFFF5B5Bu },
        { "canvasBgColour", "8589934591", [&] { return (double) p.canvasBgColour; }, (double) 0xFFFFFFFFu },
        { "canvasBgDim", "nan", [&] { return (double) p.canvasBgDim; }, 0.35 },   // not a number: absent
        { "aspectRatio", "1.5", [&] { return target.ratio; }, 1.5 },
        { "aspectRatio", "inf", [&] { return target.ratio; }, 0.0 },
        { "aspectRatio", "nan", [&] { return target.ratio; }, 0.0 },
        { "aspectRatio", "0.05", [&] { return target.ratio; }, 0.0 },
        { "aspectRatio", "10.5", [&] { return target.ratio; }, 0.0 },
        { "aspectRatio", "-2", [&] { return target.ratio; }, 0.0 },
    };

    for (const auto& c : cases)
    {
        // Both values are set again for every row. The "nan" row expects exactly this 0.35 to be
        // kept, and the second accent colour row must not pass on the result of the first, as both
        // expect the same colour.
        p.canvasBgDim = 0.35f;
        p.accentColour = 0;
        juce::XmlElement root ("TonefoldLayout");
        // Set as text, the form in which a value arrives from a parsed file.
        root.setAttribute (c.attribute, c.text);
        readLayoutLook (p, target, root);
        EXPECT_NEAR (c.read(), c.expected, 1.0e-6) << c.attribute << "=" << c.text;
    }

    EXPECT_FLOAT_EQ (interfaceScaleForSize (0), 0.9f);
    EXPECT_FLOAT_EQ (interfaceScaleForSize (1), 1.0f);
    // A size above 2 gets the scale of size 2.
    EXPECT_FLOAT_EQ (interfaceScaleForSize (7), 1.1f);
}

TEST_F (LayoutLookTest, AudioDefaultsAndMasksAndNoAudioInThePlugIn)
{
    // The tag is in lower case on purpose, while the writer uses "Audio".
    const auto layout = parse ("<TonefoldLayout><audio appGain=\"0.5\" appTracks=\"17\" desktopTracks=\"6\"/></TonefoldLayout>");

    // The plug-in ignores the element.
    processor->sourceBus.setGain (SourceBus::inputSlot, 0.3f);
    readLayoutLook (*processor, target, *layout);
    // The layout asks for 0.5, so 1.0 shows that the plug-in did not take it; the input gain of
    // 0.3 set just before is untouched as well.
    EXPECT_FLOAT_EQ (processor->sourceBus.getGain (SourceBus::appSlot), 1.0f);
    EXPECT_FLOAT_EQ (processor->sourceBus.getGain (SourceBus::inputSlot), 0.3f);

    // The standalone reads it (the tag compared without regard to case); what is absent takes
    // the defaults, except the synth volume.
    useStandalone();
    auto& p = *processor;
    // Each of these differs from what an absent attribute gives, so the checks below can tell a
    // default from a value left as it was.
    p.synth.masterGain = 0.4f;
    p.inputMono = false;
    p.sourceBus.setGain (SourceBus::inputSlot, 0.3f);
    p.sourceBus.setTrackMask (SourceBus::inputSlot, 8);
    p.sourceBus.setEnabled (SourceBus::appSlot, false);
    readLayoutLook (p, target, *layout);

    EXPECT_FLOAT_EQ (p.sourceBus.getGain (SourceBus::appSlot), 0.5f);
    EXPECT_FLOAT_EQ (p.sourceBus.getGain (SourceBus::desktopSlot), 1.0f);
    // Not in the layout, so the 0.3 set above gives way to the default gain of 1.
    EXPECT_FLOAT_EQ (p.sourceBus.getGain (SourceBus::inputSlot), 1.0f);
    // 17 is binary 10001; masked with 15 it leaves 1.
    EXPECT_EQ (p.sourceBus.getTrackMask (SourceBus::appSlot), 1) << "only the lowest four bits count";
    EXPECT_EQ (p.sourceBus.getTrackMask (SourceBus::desktopSlot), 6);
    EXPECT_EQ (p.sourceBus.getTrackMask (SourceBus::inputSlot), 1);
    EXPECT_FLOAT_EQ (p.synth.masterGain, 0.4f);
    EXPECT_TRUE (p.inputMono);
    // The app source is the one that is on by default. Desktop and input stay off unless the
    // layout says otherwise.
    EXPECT_TRUE (p.sourceBus.isEnabled (SourceBus::appSlot));
    EXPECT_FALSE (p.sourceBus.isEnabled (SourceBus::desktopSlot));
    EXPECT_FALSE (p.sourceBus.isEnabled (SourceBus::inputSlot));

    // A layout without the element changes none of it.
    p.sourceBus.setGain (SourceBus::appSlot, 0.2f);
    readLayoutLook (p, target, *parse ("<TonefoldLayout/>"));
    EXPECT_FLOAT_EQ (p.sourceBus.getGain (SourceBus::appSlot), 0.2f);
}

TEST_F (LayoutLookTest, APresetTurnsTheAudioSourcesOnAndOffAsItSays)
{
    useStandalone();
    auto& p = *processor;
    // Provides one fake input, "Mic A", so that opening the input needs no real hardware.
    auto type = std::make_unique<FakeAudioDeviceType> ("Fake", juce::StringArray { "Mic A" });
    p.inputTap.getDeviceManager().addAudioDeviceType (std::move (type));
    FakeDesktopCapture* desktop = nullptr;
    // Stands in for the real desktop capture. The raw pointer is set when the factory runs, so
    // checking it against null later proves that the processor asked for a capture; ownership goes
    // to the processor with the returned pointer.
    p.captureBackends.createDesktopCapture = [&desktop]
    {
        auto fake = std::make_unique<FakeDesktopCapture>();
        desktop = fake.get();
        return std::unique_ptr<DesktopAudioCapture> (std::move (fake));
    };
    p.prepareToPlay (48000.0, 256);

    // One layout switches on two sources that are off by default. The input has to be open as well
    // as enabled on the bus.
    readLayoutLook (p, target, *parse ("<TonefoldLayout><Audio inputOn=\"1\" desktopOn=\"1\"/></TonefoldLayout>"));
    EXPECT_TRUE (p.inputTap.isOpen());
    EXPECT_TRUE (p.sourceBus.isEnabled (SourceBus::inputSlot));
    ASSERT_NE (desktop, nullptr);
    EXPECT_TRUE (p.isDesktopCaptureEnabled());

    const auto saved = written();
    EXPECT_EQ (saved->getChildByName ("Audio")->getStringAttribute ("inputOn"), "1");

    // "Audio" without attributes is not the same as no "Audio" at all: it switches the sources
    // back to their defaults, which turns input and desktop off, whereas a missing element would
    // leave them running.
    readLayoutLook (p, target, *parse ("<TonefoldLayout><Audio/></TonefoldLayout>"));
    EXPECT_FALSE (p.inputTap.isOpen());
    EXPECT_FALSE (p.sourceBus.isEnabled (SourceBus::inputSlot));
    EXPECT_FALSE (p.isDesktopCaptureEnabled());
    p.releaseResources();
}

TEST_F (LayoutLookTest, APlugInTheScanNeverListedIsRefusedWithALogLineAndANotice)
{
    useStandalone();
    auto& p = *processor;
    juce::StringArray notices;
    // Hooked up before the read, because the refusal is reported during that call: no messages are
    // run between it and the checks.
    p.externalInstrument.onNotice = [&notices] (const juce::String& text) { notices.add (text); };
    // With a sample rate known, the instrument is dealt with during the read instead of being put
    // aside to wait.
    p.prepareToPlay (48000.0, 256);

    juce::XmlElement root ("TonefoldLayout");
    root.createNewChildElement ("Audio")->addChildElement (unlistedInstrument().release());
    readLayoutLook (p, target, root);

    EXPECT_TRUE (log.contains ("Refusing to load a plugin that is not in the scanned plugin list: Stranger (/tmp/nowhere/Stranger.vst3)"));
    ASSERT_EQ (notices.size(), 1);
    EXPECT_TRUE (notices[0].contains ("Stranger"));
    // A refused instrument leaves nothing behind: it is not waiting, not hosted and not being
    // restored, so a later save has no trace of it to pick up.
    EXPECT_EQ (p.pendingExternalInstrument, nullptr);
    EXPECT_FALSE (p.externalInstrument.hasPlugin());
    EXPECT_FALSE (p.externalInstrument.isRestoring());
    p.releaseResources();
}

TEST_F (LayoutLookTest, AnInstrumentWaitingForTheSampleRateIsWrittenAsItWaits)
{
    useStandalone();
    auto& p = *processor;
    juce::XmlElement root ("TonefoldLayout");
    root.createNewChildElement ("Audio")->addChildElement (unlistedInstrument().release());

    // Not prepared yet: the restore waits with the element.
    readLayoutLook (p, target, root);
    // Without a sample rate the processor keeps the element and tries nothing yet, so the refusal
    // of an unlisted plug-in has not happened at this point.
    ASSERT_NE (p.pendingExternalInstrument, nullptr);

    const auto saved = written (true);
    const auto* instrument = saved->getChildByName ("Audio")->getChildByName ("ExternalInstrument");
    ASSERT_NE (instrument, nullptr);
    // Compared with a freshly built element of the same content. The false makes the order of
    // attributes count too.
    EXPECT_TRUE (instrument->isEquivalentTo (unlistedInstrument().get(), false));
    // An XML element deletes its children, so putting the waiting element itself into the saved
    // tree would give it two owners.
    EXPECT_NE (instrument, p.pendingExternalInstrument.get()) << "a copy, never the waiting element itself";
}

TEST_F (LayoutLookTest, AnInstrumentWhosePlugInIsBeingCreatedIsWrittenFromItsRestore)
{
    TempFolder plugins;
    copyTestPlugin ("ToneTestSine", plugins.get());

    {
        // The scan leaves pluginList.xml in the shared data folder. The scanner is gone again
        // before a processor is built on that folder for the rest of the test.
        ExternalInstrument scanner (hostEnvironment (folder.get(), plugins.get(), folder.get().getChildFile ("no-scanner")));
        scanner.initialise();
        ASSERT_TRUE (scanAndWait (scanner, ScanMode::fast));
    }

    // Its element, as a layout saved earlier holds it.
    std::unique_ptr<juce::XmlElement> element;
    {
        TempFolder otherData;
        // With a copy of the list, the earlier program knows the plug-in without a scan of its own
        // and keeps its other files away from the folder under test.
        folder.get().getChildFile ("pluginList.xml").copyFileTo (otherData.get().getChildFile ("pluginList.xml"));
        auto earlier = makeProcessor (Wrapper::wrapperType_Standalone, otherData.get());
        const auto types = earlier->externalInstrument.getInstrumentTypes();
        ASSERT_EQ (types.size(), 1);
        earlier->externalInstrument.selectPlugin (types[0]);
        // Creating a plug-in finishes through the message loop, so messages have to run until it
        // is there. Its state can be taken after that.
        ASSERT_TRUE (runMessagesUntil ([&] { return earlier->externalInstrument.hasPlugin(); }, 10000));
        element = earlier->externalInstrument.createStateXml();
    }

    useStandalone();
    auto& p = *processor;
    // Prepared before the read, so the restore starts at once and the element is not left waiting
    // as in the previous test.
    p.prepareToPlay (48000.0, 256);

    juce::XmlElement root ("TonefoldLayout");
    // A copy goes in, since the root deletes its children and the original is still needed for the
    // comparison below.
    root.createNewChildElement ("Audio")->addChildElement (new juce::XmlElement (*element));
    readLayoutLook (p, target, root);
    ASSERT_EQ (p.pendingExternalInstrument, nullptr);
    // No messages have run since the read, so the plug-in cannot have arrived yet. This is the
    // state in which a save could lose the instrument.
    ASSERT_TRUE (p.externalInstrument.isRestoring());

    // Saved before the plug-in is there (a preset load saves at once): the restore's element.
    const auto during = written (true);
    const auto* instrument = during->getChildByName ("Audio")->getChildByName ("ExternalInstrument");
    ASSERT_NE (instrument, nullptr);
    // Equal to what was read, attribute order included: saving in this gap must neither drop the
    // instrument nor write a half-made one.
    EXPECT_TRUE (instrument->isEquivalentTo (element.get(), false));

    ASSERT_TRUE (runMessagesUntil ([&] { return p.externalInstrument.hasPlugin(); }, 10000));
    EXPECT_FALSE (p.externalInstrument.isRestoring());

    const auto after = written (true);
    const auto* hosted = after->getChildByName ("Audio")->getChildByName ("ExternalInstrument");
    ASSERT_NE (hosted, nullptr);
    // From here on the element is built from the hosted plug-in itself: its description as a
    // "PLUGIN" child together with its current state.
    EXPECT_NE (hosted->getChildByName ("PLUGIN"), nullptr);
    EXPECT_TRUE (hosted->getStringAttribute ("pluginState").isNotEmpty());
    p.releaseResources();
}

TEST_F (LayoutLookTest, APicturePathIsTakenOnlyWhenEmptyOrAbsolute)
{
    struct Case
    {
        const char* text;
        bool taken;
    };

    // A URL does not count as an absolute path, not even one with the file scheme, and neither
    // does a path that climbs up from a relative start.
    const Case cases[] {
        { "", true },
        { "/home/someone/stage.png", true },
        { "relative/stage.png", false },
        { "http://example.com/stage.png", false },
        { "file:///home/someone/stage.png", false },
        { "../../etc/stage.png", false },
    };

    for (const auto& c : cases)
    {
        // An absolute path as the earlier value, so a refused one is seen to leave the setting as
        // it was.
        processor->canvasBgImage = "/previous.png";
        // Otherwise the message of an earlier row would still be found and could satisfy a later
        // one.
        log.clear();
        juce::XmlElement root ("TonefoldLayout");
        root.setAttribute ("canvasBgImage", c.text);
        readLayoutLook (*processor, target, root);

        EXPECT_EQ (processor->canvasBgImage, c.taken ? juce::String (c.text) : juce::String ("/previous.png")) << c.text;
        // Checks both directions at once: a refused path must be logged with its text, and an
        // accepted one must not be.
        EXPECT_EQ (log.contains ("Layouts: the backdrop picture path \"" + juce::String (c.text)
                                 + "\" is not an absolute file path; it was not taken."), ! c.taken) << c.text;
    }
}

TEST_F (LayoutLookTest, TheRefreshesWaitUntilTheWindowIsBuilt)
{
    target.constructed = false;
    readLayoutLook (*processor, target, *parse ("<TonefoldLayout/>"));
    EXPECT_EQ (target.lookRefreshes, 0);
    EXPECT_EQ (target.sourceStatusUpdates, 0);
    // While the window is still being built, a plain repaint takes the place of the two refreshes.
    EXPECT_EQ (target.repaints, 1);

    target.constructed = true;
    readLayoutLook (*processor, target, *parse ("<TonefoldLayout/>"));
    EXPECT_EQ (target.lookRefreshes, 1);
    EXPECT_EQ (target.sourceStatusUpdates, 1);
    // Still 1 from the first read: once construction has finished, the refreshes run instead of
    // the repaint and not in addition to it.
    EXPECT_EQ (target.repaints, 1);
}

TEST_F (LayoutLookTest, ReadingALayoutThroughTheCanvasLeavesTheWorkingLayoutFileAlone)
{
    // Declared outside the inner block, so the canvas is destroyed while the temporary layout
    // folder is still in force.
    const ScopedLayoutFolder layoutFolder (folder / "Layouts");

    {
        WidgetCanvas canvas (makeTestWidgetFactory());
        canvas.setBounds (0, 0, 1200, 800);
        target.canvas = &canvas;
        // Connects the look to the canvas. From here on canvas.readLayout and canvas.writeLayout
        // carry the theme, gutter and size along with the widgets.
        attachLayoutLook (canvas, *processor, target);

        const auto layout = parse ("<TonefoldLayout cols=\"12\" rows=\"8\" width=\"460\" height=\"300\" canvasGutter=\"8\""
                                   " themeMode=\"1\"><Widget type=\"chordName\" gx=\"1\" gy=\"1\" gw=\"4\" gh=\"2\"/></TonefoldLayout>");
        canvas.readLayout (*layout, true);

        EXPECT_EQ (canvas.getGutter(), 8);
        EXPECT_EQ (processor->themeMode, 1);
        // The saved 460x300 equals the minimum size, so it is replaced by the opening size, as the
        // size floor tests below show in detail.
        EXPECT_EQ (target.wanted, juce::Point<int> (1100, 740));
        // The replaced size asks the target for a save, which the fake merely counts. A file found
        // here would therefore have been written by something else during the read.
        EXPECT_FALSE (WidgetCanvas::layoutFilePath().existsAsFile());

        // Undo and redo read without the size.
        target.wanted = {};
        canvas.readLayout (*layout, false);
        EXPECT_EQ (target.wanted, juce::Point<int>());
        EXPECT_FALSE (WidgetCanvas::layoutFilePath().existsAsFile());

        const auto out = canvas.writeLayout (false);
        EXPECT_EQ (out->getStringAttribute ("canvasGutter"), "8");
    }
}

//==============================================================================
TEST (LayoutSizeFloorTest, OpeningSizesOnAndOffTheFloor)
{
    // 460 x 300 is the smallest window and the last two numbers the largest, as in the fake
    // target.
    const windowsize::Limits hd { 460, 300, 1920, 1080 };
    const windowsize::Limits large { 460, 300, 2560, 1440 };
    const windowsize::Limits tall { 460, 800, 1920, 1080 };   // a minimum height above 740

    struct Case
    {
        int w, h;
        windowsize::Limits limits;
        double ratio;
        int expectedW, expectedH;
    };

    // A side that equals its minimum is taken as clamped. Without a ratio just that side is
    // replaced, by 1100 or 740, so 470x300 keeps its width. With a ratio the width follows from
    // the height: 740 * 1.7778 = 1315.6, rounded to 1316. For 0.5625 it would be 416, below 460,
    // so the width becomes 460 and the height 460 / 0.5625 = 817.8, rounded to 818. Reaching a
    // display limit cuts that side alone, so 4.0 ends at 1920x740, off its ratio.
    const Case cases[] {
        { 461, 900, hd, 0.0, 461, 900 },        // off the floor: unchanged
        { 460, 300, hd, 0.0, 1100, 740 },
        { 460, 900, hd, 0.0, 1100, 900 },
        { 470, 300, hd, 0.0, 470, 740 },
        { 1100, 300, hd, 0.0, 1100, 740 },
        { 460, 1300, hd, 0.0, 1100, 1080 },     // limited to the display
        { 460, 300, large, 0.0, 1100, 740 },
        { 460, 800, hd, 0.5625, 460, 818 },      // 416 wide would be below the minimum
        { 460, 300, hd, 1.7778, 1316, 740 },
        { 460, 300, hd, 4.0, 1920, 740 },        // limited to the display width
        { 460, 300, tall, 1.5, 1200, 800 },      // the minimum height wins over 740
        { 460, 300, hd, 0.2, 460, 1080 },        // 2300 high is limited to the display
        { 0, 300, hd, 0.0, 0, 300 },             // no size: unchanged
        { 460, -1, hd, 0.0, 460, -1 },
        { 1200, 800, hd, 1.5, 1200, 800 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (layoutOpeningSize (c.w, c.h, c.limits, c.ratio), juce::Point<int> (c.expectedW, c.expectedH))
            << c.w << "x" << c.h << " ratio " << c.ratio;
}

TEST (LayoutSizeFloorTest, AClampedSizeIsReplacedLoggedAndSavedAgain)
{
    LogCapture log;
    FakeLookTarget target;

    // Both sides are at the minimum, so the size is replaced. One call is expected to log, ask for
    // a save, record the wanted size and resize the window.
    checkLayoutSizeFloor (target, 460, 300);
    EXPECT_TRUE (log.contains ("Layout resolution 460x300 is on the minimum-size floor (ratio 0.0000) -- that is a clamp, "
                               "not a saved choice. Opening at 1100x740 and rewriting the working layout."));
    EXPECT_EQ (target.layoutSaves, 1);
    EXPECT_EQ (target.wanted, juce::Point<int> (1100, 740));
    ASSERT_EQ (target.resizes.size(), 1u);
    EXPECT_EQ (target.resizes[0], juce::Point<int> (1100, 740));
    EXPECT_TRUE (target.centred);

    log.clear();
    // The limits are unchanged, so 460x800 is on the floor by its width alone, and the ratio turns
    // it into 460x818. The save counter goes on from the first call.
    target.ratio = 0.5625;
    checkLayoutSizeFloor (target, 460, 800);
    EXPECT_TRUE (log.contains ("Layout resolution 460x800 is on the minimum-size floor (ratio 0.5625) -- that is a clamp, "
                               "not a saved choice. Opening at 460x818 and rewriting the working layout."));
    EXPECT_EQ (target.layoutSaves, 2);

    // An opening size within 8 px of the saved one is not worth it: kept, no log, no save.
    log.clear();
    target.ratio = 0.0;
    // A display 305 px high limits the opening height of 740 to 305, just 5 px from the saved 300.
    // The saved size is then used as it is.
    target.limits = { 460, 300, 1920, 305 };
    checkLayoutSizeFloor (target, 1100, 300);
    EXPECT_TRUE (log.lines().isEmpty());
    EXPECT_EQ (target.wanted, juce::Point<int> (1100, 300));
    EXPECT_EQ (target.layoutSaves, 2);
}

TEST (LayoutSizeFloorTest, TheWindowIsResizedOnlyOnceConstructionHasFinished)
{
    FakeLookTarget target;
    target.constructed = false;

    checkLayoutSizeFloor (target, 460, 300);
    // The wanted size is recorded even while the window is under construction, so it is known once
    // the window exists. The resize itself is held back.
    EXPECT_EQ (target.wanted, juce::Point<int> (1100, 740));
    EXPECT_TRUE (target.resizes.empty());

    // The same holds for a size off the floor: the waiting does not depend on whether the size was
    // replaced.
    checkLayoutSizeFloor (target, 1280, 800);
    EXPECT_EQ (target.wanted, juce::Point<int> (1280, 800));
    EXPECT_TRUE (target.resizes.empty());

    target.constructed = true;
    checkLayoutSizeFloor (target, 1280, 800);
    // Exactly one resize: the two calls made during construction are not carried out later.
    ASSERT_EQ (target.resizes.size(), 1u);
    EXPECT_EQ (target.resizes[0], juce::Point<int> (1280, 800));
}

//==============================================================================
TEST (AppSettingsGlobalsTest, TheApplicationSettingsBecomeTheProcessWideValues)
{
    TempFolder folder;
    TonefoldProcessor p (folder.get());
    p.themeMode = 1;
    p.accentColour = 0xFF00FF00;
    p.accentPaint = "";
    p.glowEnabled = false;
    p.glowAmount = 0.4f;
    p.globalFont = "DejaVu Sans";
    // Beyond the last naming; the check below expects it to be limited to 2.
    p.noteNames = 9;
    p.prefs.holdLastChord = true;
    // Taken as the opposite of the current process-wide values, so both flags are sure to change
    // whatever earlier tests left behind. The generation count below relies on that.
    p.prefs.holdLabelOnly = ! isHoldLabelOnly();
    p.prefs.holdFadeHeld = ! isHoldFadeHeld();
    p.prefs.keepBassNote = true;

    // Read before the call, because the counter is shared by the process and its absolute value
    // depends on what ran earlier.
    const auto generation = holdSettingsGeneration();
    applyAppSettingsToGlobals (p);

    EXPECT_EQ (getThemeMode(), 1);
    EXPECT_EQ (getAppAccentPaint().colour, 0xFF00FF00u);
    EXPECT_FALSE (appGlowEnabled);
    EXPECT_FLOAT_EQ (appGlowAmount, 0.4f);
    EXPECT_EQ (getUiFontOverride(), "DejaVu Sans");
    EXPECT_EQ (getAppNoteNaming(), 2);
    EXPECT_TRUE (isHoldLastChord());
    EXPECT_TRUE (isKeepBassNote());
    EXPECT_EQ (holdSettingsGeneration(), generation + 2) << "both label flags changed";

    // The same again moves nothing; an empty interface font leaves the override alone.
    p.globalFont = "";
    // The optional second argument sets the widget font. The flags now equal the process-wide
    // values, so the generation must stand still.
    applyAppSettingsToGlobals (p, juce::String ("Widget Face"));
    EXPECT_EQ (holdSettingsGeneration(), generation + 2);
    EXPECT_EQ (getUiFontOverride(), "DejaVu Sans");
    EXPECT_EQ (getWidgetFontOverride(), "Widget Face");
}
