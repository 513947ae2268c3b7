#include "editor/EditorHarness.h"

#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "support/SmallMidiFile.h"

#include <gtest/gtest.h>

using namespace tonefold::test;

namespace
{
/** A standalone editor in the given theme, laid out wide enough for every source control. */
struct TopBarRig : ThemedEditor
{
    explicit TopBarRig (int theme) : ThemedEditor (theme, juce::AudioProcessor::wrapperType_Standalone)
    {
        editor().setSize (1280, 720);
    }

    void snapTopBar (const juce::String& name, int theme, bool pumpMessages = true)
    {
        editor().resized();

        if (pumpMessages)
            runMessagesUntil ([] { return false; }, 50);

        const auto area = juce::Rectangle<int> (0, 0, editor().getWidth(), juce::jmax (48, editor().topBarArea.getBottom()));
        saveGalleryPng (editor().createComponentSnapshot (area, true, 2.0f),
                        "editor-topbar-" + name + "-" + themeName (theme) + ".png");
    }
};
} // namespace

TEST (EditorSourcesGalleryTest, TheTopBarWithAFileDuringAScanAndWhileAnInstrumentLoads)
{
    for (const auto theme : { 0, 1 })
    {
        {
            TopBarRig t (theme);
            const auto file = writeHeldNoteMidiFile (t.harness.folder.get().getChildFile ("Blues 120 bpm.mid"));
            t.editor().loadMidiFile (file);
            ASSERT_EQ (t.editor().midiFileButton.getButtonText(), "Blues 120 bpm.mid");
            t.snapTopBar ("file", theme);
        }

        {
            TopBarRig t (theme);
            t.editor().instrumentKindSwitch.onChange (1);
            t.harness.processor->externalInstrument.onScanProgress (12, 40, "Lead.vst3 (3 s)");
            ASSERT_EQ (t.editor().scanButton.getButtonText(), "12/40");
            t.snapTopBar ("scan", theme);
        }

        {
            // The caption is taken while the load has just started; the picture is rendered before
            // any message can deliver the load's end.
            TopBarRig t (theme);
            const auto sfz = t.harness.folder.get().getChildFile ("Instruments/E-Pianos/CP80/CP80.sfz");
            ASSERT_TRUE (sfz.getParentDirectory().createDirectory());
            ASSERT_TRUE (sfz.replaceWithText ("<region> sample=missing.wav\n"));

            auto& p = *t.harness.processor;
            p.setInternalInstrument ("cp80");
            t.editor().updateInstrumentButton();
            const auto caption = t.editor().instrumentButton.getButtonText();

            // So small a load can end on its own thread at any moment, even before the caption
            // was read: the caption shows the load only if it was still going after the reading.
            if (! p.sampledInstrument.isLoading())
                GTEST_SKIP() << "the load ended before its caption could be read";

            EXPECT_EQ (caption, juce::String (juce::CharPointer_UTF8 ("CP80 El. Grand \xe2\x80\xa6")));
            t.snapTopBar ("instrument-loading", theme, false);

            EXPECT_TRUE (runMessagesUntil ([&] { return ! p.sampledInstrument.isLoading(); }, 5000));
            runMessagesUntil ([] { return false; }, 100);
            EXPECT_EQ (t.editor().instrumentButton.getButtonText(), "CP80 El. Grand");
        }
    }
}
