/*
 * Exercises the status bar through its public calls: which items it lays out at a given width, its
 * timed messages, the progress strip and scrubbing, its menus, and the callbacks by which it
 * reports to its owner. The fixture holds one bar with a metronome and a MIDI player; most layout
 * tests load a file, size the bar, measure the items with the bar's own helpers and compare
 * positions. Sizes must be set before measuring, because some widths depend on the bar's height
 * and strip. Button clicks, menus and the player's seeks take effect later, so tests pump the
 * message loop or process an audio block before they look. Menu tests that need a real popup use a
 * second bar in its own desktop window.
 */
#include "theory/NoteNames.h"
#include "ui/EmbeddedFonts.h"
#include "ui/StatusBar.h"
#include "ui/ThemePalette.h"

#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/RecordingDesktopFiles.h"
#include "support/RepaintCounter.h"
#include "support/SmallMidiFile.h"
#include "support/TempFolder.h"
#include "support/OpenMenus.h"

#include <gtest/gtest.h>

using tonefold::test::runMessagesUntil;

namespace
{
    /** Records the areas a component asks to repaint (a visible component hands each repaint to
        its cached image first). The component owns it once installed. */
    class RepaintAreas final : public juce::CachedComponentImage
    {
    public:
        // The order matters. An invisible component does not pass repaints on, so it is made
        // visible first; installing the image itself causes a repaint, so the list is emptied last
        // and the caller starts from nothing.
        static RepaintAreas& installOn (juce::Component& component)
        {
            auto* recorder = new RepaintAreas();
            component.setVisible (true);
            component.setCachedComponentImage (recorder);
            recorder->areas.clear();
            return *recorder;
        }

        void paint (juce::Graphics&) override {}
        // A repaint of the whole component arrives without a rectangle. It is stored as a square
        // of 1048576 pixels a side, which cannot equal an area inside the bar, so a test that
        // expects one small area fails on a full repaint. Returning true lets the repaint carry on
        // as usual.
        bool invalidateAll() override                          { areas.push_back ({ 0, 0, 1 << 20, 1 << 20 }); return true; }
        bool invalidate (const juce::Rectangle<int>& r) override { areas.push_back (r); return true; }
        void releaseResources() override {}

        // Hands over what was recorded and leaves the list empty, so each call covers only the
        // repaints since the previous one.
        std::vector<juce::Rectangle<int>> take()  { return std::exchange (areas, {}); }

        std::vector<juce::Rectangle<int>> areas;
    };

    /** Widths the bar's layout adds up, taken with the same helpers the bar uses. */
    struct ItemWidths
    {
        // Bare widths in pixels; the gaps and margins are added by required() or by the test.
        int record, grab, sustain, midi, metronome, transport, key;
    };

    class StatusBarTest : public ::testing::Test
    {
    protected:
        // Fonts are loaded before anything is measured, since the expected widths come from text
        // widths. The bar gets its metronome and player here, which makes the two strips that
        // widths() and shown() dereference.
        void SetUp() override
        {
            loadEmbeddedFonts();
            applyTheme (0, AccentPaint());
            bar.setMetronome (&metronome);
            bar.setMidiFilePlayer (&player);
        }

        // The palette is shared by the whole program, so a test that switches theme would
        // otherwise change the colours seen by the tests after it.
        void TearDown() override
        {
            applyTheme (0, AccentPaint());
        }

        // Loads a file of the given length with optional bar start times in seconds, prepares the
        // player for 48 kHz and turns the transport on. The strip and the transport appear only
        // after this, so a test about an empty bar leaves it out.
        void loadFile (double seconds, std::vector<float> bars = {})
        {
            player.setFile (tonefold::test::makeHeldNoteFile (seconds, std::move (bars)));
            player.prepare (48000.0);
            bar.setTransportVisible (true);
        }

        // Call this after setSize and, where wanted, loadFile: two widths follow from the height.
        // With a bar 48 high and a strip of 6, the metronome is measured at min(40, 34) = 34 and
        // the transport at min(38, 30) = 30.
        ItemWidths widths()
        {
            const auto h = bar.getHeight();
            const auto s = bar.getProgressArea().getHeight();
            return { bar.getRecordControl().getIdealWidth(),
                     bar.getGrabButton().getIdealWidth(),
                     bar.getSustainButton().getIdealWidth(),
                     textWidth (uiFont (14.5f, 500), "MIDI in") + 23,
                     bar.getMetronomeBar()->preferredWidth (juce::jmin (h - 8, 34)),
                     bar.getTransportBar()->naturalWidth (juce::jmin (h - s - 4, 30)),
                     textWidth (uiFont (14.5f, 700), bar.keyText()) + textWidth (uiFont (14.5f, 500), "Key") + 14 };
        }

        /** What the items left of the key need, each with its gap, plus the key and its gaps. */
        static int required (const ItemWidths& w, bool metronome, bool grab, bool midi, bool sustain, bool key, bool transport)
        {
            // The record control is counted in every case, since it stays however narrow the bar
            // gets. The 12 pixel margins at both ends are not included, so a caller adds 24 to get
            // a bar width.
            return w.record + 8 + (grab ? w.grab + 8 : 0) + (sustain ? w.sustain + 8 : 0) + (midi ? w.midi + 8 : 0)
                 + (metronome ? w.metronome + 8 : 0) + (transport ? w.transport + 8 : 0) + (key ? w.key + 24 : 16);
        }

        // The order of these fields is not the order of the flags of required(), which starts with
        // the metronome. Take care when adding rows to a table that uses both.
        struct Shown
        {
            bool grab, sustain, midi, metronome, key, transport;
        };

        // The MIDI light and the key are known here only by their areas, not by child components,
        // so an empty area counts as hidden.
        Shown shown()
        {
            return { bar.getGrabButton().isVisible(), bar.getSustainButton().isVisible(), ! bar.getMidiArea().isEmpty(),
                     bar.getMetronomeBar()->isVisible(), ! bar.getKeyArea().isEmpty(), bar.getTransportBar()->isVisible() };
        }

        // The bar is declared after the two objects it is given pointers to, so it is destroyed
        // before them.
        Metronome metronome;
        MidiFilePlayer player;
        StatusBar bar;
    };
}

TEST_F (StatusBarTest, BuildsItsChildren)
{
    EXPECT_EQ (bar.getGrabButton().getButtonText(), "Grab 15 s");
    EXPECT_TRUE (bar.getGrabButton().dashedBorder);
    EXPECT_EQ (bar.getGrabButton().getStyle(), IconTextButton::field);
    EXPECT_EQ (bar.getGrabButton().getIcon(), IconTextButton::arrowDown);
    // The tooltips hold characters outside ASCII, written as UTF-8 bytes. They must go through
    // fromUTF8, because the plain juce::String constructor takes ASCII only.
    EXPECT_EQ (bar.getGrabButton().getTooltip(),
               juce::String::fromUTF8 ("Audio only \xe2\x80\x94 click to save the last N seconds, or drag it into your DAW"));
    EXPECT_EQ (bar.getRecordControl().getTooltip(),
               juce::String::fromUTF8 ("Start / stop recording \xe2\x80\x94 click the \xe2\x96\xbe to pick a format"));
    EXPECT_EQ (bar.getSustainButton().getButtonText(), "Sustain");
    EXPECT_EQ (bar.getSustainButton().getTooltip(), "Toggle sustain");
    EXPECT_EQ (bar.getSustainButton().getDotColour(), ThemePalette::alert.getARGB());
    EXPECT_EQ (bar.getRevealButton().getButtonText(), "Go");
    EXPECT_EQ (bar.getRevealButton().getTooltip(), "Reveal the saved file in the file manager");
    EXPECT_FALSE (bar.getRevealButton().isVisible());

    // These are fatal checks because the lines below use both pointers.
    ASSERT_NE (bar.getMetronomeBar(), nullptr);
    ASSERT_NE (bar.getTransportBar(), nullptr);
    EXPECT_FLOAT_EQ (bar.getMetronomeBar()->fixedFontHeight, 14.5f);
    EXPECT_FLOAT_EQ (bar.getTransportBar()->getFontHeight(), 14.5f);

    // The strips are made once; null is ignored.
    auto* strip = bar.getMetronomeBar();
    Metronome other;
    bar.setMetronome (&other);
    bar.setMetronome (nullptr);
    bar.setMidiFilePlayer (nullptr);
    EXPECT_EQ (bar.getMetronomeBar(), strip);
}

TEST_F (StatusBarTest, AWideBarShowsEveryItemInOrder)
{
    loadFile (60.0);
    bar.setSize (1800, 48);
    const auto w = widths();

    // The strip takes the top 6 pixels across the full width, without the side margins. The items
    // are centred in the remaining 42.
    ASSERT_EQ (bar.getProgressArea(), juce::Rectangle<int> (0, 0, 1800, 6));
    EXPECT_FALSE (bar.isInMessageMode());

    const auto contentY = 6, contentH = 42;
    // Centring gives y = 6 + (42 - 28) / 2 = 13 here, 10 for the metronome with its height of 34
    // and 12 for the transport with 30.
    EXPECT_EQ (bar.getRecordControl().getBounds(), juce::Rectangle<int> (12, contentY + (contentH - 28) / 2, w.record, 28));
    EXPECT_EQ (bar.getGrabButton().getX(), 12 + w.record + 8);
    const auto afterGrab = 12 + w.record + 8 + w.grab + 8;
    // The divider has a slot of 16 pixels and stands in its middle, hence 8. The sustain button
    // then starts after the whole slot and one more gap of 8.
    EXPECT_EQ (bar.getDividerX(), afterGrab + 8);
    EXPECT_EQ (bar.getSustainButton().getX(), afterGrab + 16 + 8);
    const auto midiX = afterGrab + 24 + w.sustain + 8;
    EXPECT_EQ (bar.getMidiArea(), juce::Rectangle<int> (midiX, contentY, w.midi, contentH));
    const auto metronomeX = midiX + w.midi + 8;
    EXPECT_EQ (bar.getMetronomeBar()->getBounds(), juce::Rectangle<int> (metronomeX, contentY + (contentH - 34) / 2, w.metronome, 34));
    EXPECT_EQ (bar.getTransportBar()->getBounds(),
               juce::Rectangle<int> (metronomeX + w.metronome + 8, contentY + (contentH - 30) / 2, w.transport, 30));
    // The key is placed from the right end, 12 pixels in, while the other items run from the left.
    // Spare width therefore opens up just before the key.
    EXPECT_EQ (bar.getKeyArea(), juce::Rectangle<int> (1800 - 12 - w.key, contentY, w.key, contentH));

    const auto s = shown();
    EXPECT_TRUE (s.grab && s.sustain && s.midi && s.metronome && s.key && s.transport);
}

// Items leave in the order metronome, grab, MIDI, sustain, key, each as soon as the content is one
// pixel too narrow for what is left. The record control and the transport stay even at 50 pixels.
TEST_F (StatusBarTest, NarrowingDropsItemsInAFixedOrder)
{
    loadFile (60.0);
    bar.setSize (1800, 48);
    const auto w = widths();

    struct Case
    {
        int contentWidth;
        Shown expected;
    };

    // Each sum leaves out one item more than the one before, so each is the exact width at which
    // that smaller set still fits.
    const auto all = required (w, true, true, true, true, true, true);
    const auto noMetronome = required (w, false, true, true, true, true, true);
    const auto noGrab = required (w, false, false, true, true, true, true);
    const auto noMidi = required (w, false, false, false, true, true, true);
    const auto noSustain = required (w, false, false, false, false, true, true);

    // The expected flags follow the order of Shown: grab, sustain, MIDI, metronome, key,
    // transport. At exactly `all` the full set fits, at `all - 1` only the metronome goes, and at
    // `noMetronome` the grab button still fits.
    const Case cases[] {
        { all, { true, true, true, true, true, true } },
        { all - 1, { true, true, true, false, true, true } },
        { noMetronome, { true, true, true, false, true, true } },
        { noMetronome - 1, { false, true, true, false, true, true } },
        { noGrab - 1, { false, true, false, false, true, true } },
        { noMidi - 1, { false, false, false, false, true, true } },
        { noSustain - 1, { false, false, false, false, false, true } },
        { 50, { false, false, false, false, false, true } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.contentWidth);
        // The 24 pixels are the margins of 12 on each side, which required() leaves out.
        bar.setSize (c.contentWidth + 24, 48);
        const auto s = shown();
        EXPECT_EQ (s.grab, c.expected.grab);
        EXPECT_EQ (s.sustain, c.expected.sustain);
        EXPECT_EQ (s.midi, c.expected.midi);
        EXPECT_EQ (s.metronome, c.expected.metronome);
        EXPECT_EQ (s.key, c.expected.key);
        EXPECT_EQ (s.transport, c.expected.transport);
        EXPECT_TRUE (bar.getRecordControl().isVisible());
    }
}

TEST_F (StatusBarTest, ItemsSwitchedOffAreNotShownAndNeedNoRoom)
{
    loadFile (60.0);
    bar.setSize (1800, 48);

    bar.setItemVisible (StatusBar::grabItem, false);
    bar.setItemVisible (StatusBar::midiItem, false);
    bar.setItemVisible (StatusBar::keyItem, false);
    // Numbers outside the item range must neither crash nor change another item; the flags below
    // would show it.
    bar.setItemVisible (7, false);   // ignored
    bar.setItemVisible (-1, false);  // ignored

    auto s = shown();
    EXPECT_FALSE (s.grab || s.midi || s.key);
    EXPECT_TRUE (s.sustain && s.metronome && s.transport);

    // Without the grab button the divider follows the record control.
    const auto w = widths();
    // Margin 12, the record control, its gap of 8, then half of the divider's 16 pixel slot.
    EXPECT_EQ (bar.getDividerX(), 12 + w.record + 8 + 8);

    // Only the record control: nothing for the divider to separate.
    for (int item : { 2, 5, 6 })
        bar.setItemVisible (item, false);
    EXPECT_EQ (bar.getDividerX(), -1);
    // The file is still loaded, so this shows that the strip depends on the items too and not only
    // on the player having a file.
    EXPECT_TRUE (bar.getProgressArea().isEmpty());

    bar.setItemVisible (StatusBar::recordItem, false);
    EXPECT_FALSE (bar.getRecordControl().isVisible());
}

TEST_F (StatusBarTest, WithoutALoadedFileThereIsNoStripAndTheContentStartsAtTheTop)
{
    // loadFile is not called, so there is no strip to keep clear of: the content has all 48 pixels
    // and the record control sits at (48 - 28) / 2 = 10.
    bar.setSize (1400, 48);
    EXPECT_TRUE (bar.getProgressArea().isEmpty());
    EXPECT_FALSE (bar.getTransportBar()->isVisible());
    EXPECT_EQ (bar.getRecordControl().getY(), (48 - 28) / 2);
    EXPECT_EQ (bar.getMidiArea().getY(), 0);
    EXPECT_EQ (bar.getMidiArea().getHeight(), 48);
}

TEST_F (StatusBarTest, SavedMessagesNameTheFileAndCountTheStems)
{
    bar.setSize (1400, 48);

    bar.showSavedToast ("/music/take.wav", 0);
    EXPECT_EQ (bar.getSavedMessage(), "Saved to /music/take.wav");
    EXPECT_EQ (bar.getSavedFile(), "/music/take.wav");
    EXPECT_TRUE (bar.isMessageTimerRunning());

    bar.showSavedToast ("/music/take.wav", 3);
    EXPECT_EQ (bar.getSavedMessage(), "Saved to /music/take.wav +3 stems");
    // The wording has no singular form, so one stem also reads "stems".
    bar.showSavedToast ("/music/take.wav", 1);
    EXPECT_EQ (bar.getSavedMessage(), "Saved to /music/take.wav +1 stems");

    // An empty path or an empty text is ignored. The message on display stays, so an empty text
    // cannot be used to clear it.
    bar.showSavedToast ({}, 2);
    bar.showStatusText ({});
    EXPECT_EQ (bar.getSavedMessage(), "Saved to /music/take.wav +1 stems");

    // A plain notice has no file behind it, so it must also drop the path of the earlier save.
    // Otherwise the reveal button would stay and point to a file the message no longer names.
    bar.showStatusText ("MIDI take empty -- nothing saved");
    EXPECT_EQ (bar.getSavedMessage(), "MIDI take empty -- nothing saved");
    EXPECT_TRUE (bar.getSavedFile().isEmpty());
    EXPECT_FALSE (bar.getRevealButton().isVisible());

    // The message goes when its timer fires.
    bar.timerCallback();
    EXPECT_TRUE (bar.getSavedMessage().isEmpty());
    EXPECT_FALSE (bar.isMessageTimerRunning());
}

TEST_F (StatusBarTest, EllipsizeFromStartKeepsTheEnd)
{
    const auto font = uiFont (12.5f, 500);
    const juce::String path = "Saved to /home/someone/Music/Tonefold Recordings/Tonefold Take 2024-05-01 10.11.12.wav";
    const juce::String ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);

    // A width of zero or less means no limit here, and a text that fits comes back unchanged,
    // without an ellipsis.
    EXPECT_EQ (ellipsizeFromStart (path, font, 0), path);
    EXPECT_EQ (ellipsizeFromStart (path, font, -5), path);
    EXPECT_EQ (ellipsizeFromStart (path, font, 2000), path);

    for (int maxWidth : { 300, 150, 60 })
    {
        SCOPED_TRACE (maxWidth);
        // Characters are cut from the front, so the file name at the end of the path stays
        // readable.
        const auto fitted = ellipsizeFromStart (path, font, maxWidth);
        EXPECT_TRUE (fitted.startsWith (ellipsis));
        // substring (1) skips the ellipsis; what follows it must be an unbroken tail of the path.
        EXPECT_TRUE (path.endsWith (fitted.substring (1)));
        EXPECT_LE (textWidth (font, fitted), maxWidth);
        // One more character would not have fitted.
        EXPECT_GT (textWidth (font, ellipsis + path.getLastCharacters (fitted.length())), maxWidth);
    }

    // Too narrow for anything: the last character stays.
    EXPECT_EQ (ellipsizeFromStart (path, font, 3), ellipsis + "v");
}

TEST_F (StatusBarTest, ALongMessageIsShortenedWithTheRevealButtonBesideIt)
{
    // Twelve long folder names make the path far wider than the bar, so it has to be shortened.
    juce::String path ("/home/someone/Music/Tonefold Recordings/");
    for (int i = 0; i < 12; ++i)
        path << "a very long folder name " << i << "/";
    path << "Tonefold Take.wav";

    bar.setSize (1000, 48);
    bar.showSavedToast (path, 0);

    // A message that is too long is cut to the room beside the other items as long as that room
    // passes the minimum. Only below the minimum does the bar switch to message mode.
    EXPECT_FALSE (bar.isInMessageMode());
    EXPECT_TRUE (bar.getFittedMessage().endsWith ("Tonefold Take.wav"));
    EXPECT_NE (bar.getFittedMessage(), bar.getSavedMessage());
    ASSERT_TRUE (bar.getRevealButton().isVisible());
    EXPECT_EQ (bar.getRevealButton().getX(), bar.getMessageArea().getRight() + 8);
    EXPECT_EQ (bar.getRevealButton().getWidth(), bar.getRevealButton().getIdealWidth());
    // The area is as wide as the shortened text, not as the room that was free, so the button sits
    // right behind the last letter.
    EXPECT_EQ (bar.getMessageArea().getWidth(), textWidth (uiFont (12.5f, 500), bar.getFittedMessage()));

    // A direct layout gives the text at least 20 pixels once the area passes the minimum.
    const auto b = bar.getRevealButton().getIdealWidth();
    // The text needs 92 pixels, and with a file to reveal, the button's width b and a gap of 8
    // come on top: b + 100 is the first width accepted. The return value tells whether the message
    // could be laid out.
    EXPECT_FALSE (bar.layoutMessage ({ 0, 0, b + 99, 40 }));
    EXPECT_TRUE (bar.layoutMessage ({ 0, 0, b + 100, 40 }));
    EXPECT_LE (bar.getMessageArea().getWidth(), 92);
    EXPECT_EQ (bar.getRevealButton().getX(), bar.getMessageArea().getRight() + 8);

    bar.showStatusText ("A plain notice that is rather long for the space it gets here");
    // Without a file there is no button and no gap, so the limit is the bare 92.
    EXPECT_FALSE (bar.layoutMessage ({ 0, 0, 91, 40 }));
    EXPECT_TRUE (bar.layoutMessage ({ 0, 0, 92, 40 }));
    EXPECT_FALSE (bar.getRevealButton().isVisible());
    EXPECT_LE (bar.getMessageArea().getWidth(), 92);
}

TEST_F (StatusBarTest, AMessageThatDoesNotFitShowsOnlyRecordTransportAndMessageUntilItExpires)
{
    loadFile (60.0);
    bar.setSize (1800, 48);
    const auto w = widths();
    // Room for every item but hardly any for a message.
    bar.setSize (required (w, true, true, true, true, true, true) + 24 + 60, 48);
    // Confirms that the full set was on show before the message, so the missing items below are
    // due to the message alone.
    ASSERT_TRUE (shown().metronome);

    bar.showSavedToast ("/music/Tonefold Take.wav", 2);
    EXPECT_TRUE (bar.isInMessageMode());
    const auto s = shown();
    EXPECT_FALSE (s.grab || s.sustain || s.midi || s.metronome || s.key);
    EXPECT_TRUE (s.transport);
    EXPECT_EQ (bar.getDividerX(), -1);
    // With the grab button and the divider gone, the transport moves up directly behind the record
    // control.
    EXPECT_EQ (bar.getTransportBar()->getX(), 12 + w.record + 8);
    EXPECT_EQ (bar.getMessageArea().getX(), bar.getTransportBar()->getRight() + 8 + 4);
    EXPECT_TRUE (bar.getRevealButton().isVisible());
    EXPECT_FALSE (bar.getProgressArea().isEmpty());

    // Calls the timer's callback directly instead of waiting for it. The items must come back at
    // the same width, so message mode may not leave their visibility changed.
    bar.timerCallback();
    EXPECT_FALSE (bar.isInMessageMode());
    const auto back = shown();
    EXPECT_TRUE (back.grab && back.sustain && back.midi && back.metronome && back.key && back.transport);
    EXPECT_FALSE (bar.getRevealButton().isVisible());
}

TEST_F (StatusBarTest, TheRevealButtonRevealsOnlyAnExistingFile)
{
    tonefold::test::TempFolder folder;
    const auto take = folder / "take.wav";
    take.replaceWithText ("riff");
    tonefold::test::RecordingDesktopFiles desktop;

    bar.setSize (1400, 48);
    bar.showSavedToast (take.getFullPathName(), 0);
    // triggerClick only posts the click, so its effect has to be waited for with the message loop
    // running.
    bar.getRevealButton().triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return ! desktop.calls.empty(); }, 5000));
    EXPECT_EQ (desktop.calls.front().first, DesktopFileAction::reveal);
    EXPECT_EQ (desktop.calls.front().second, take);

    desktop.calls.clear();
    // A folder exists but is not a file, and gone.wav was never written. The reveal button must do
    // nothing for either.
    bar.showSavedToast (folder.get().getFullPathName(), 0);
    bar.getRevealButton().triggerClick();
    bar.showSavedToast ((folder / "gone.wav").getFullPathName(), 0);
    bar.getRevealButton().triggerClick();
    // There is no event to wait for when nothing should happen, so the loop runs for 50 ms to let
    // both posted clicks arrive.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (desktop.calls.empty());
}

TEST_F (StatusBarTest, AClickGrabShowsTheSavedMessageAndHandsTheFilesOn)
{
    tonefold::test::TempFolder folder;
    juce::Array<juce::File> clips { folder / "clip.wav", folder / "clip-2.wav", folder / "clip-3.wav" };
    for (auto& f : clips)
        f.replaceWithText ("riff");

    juce::Array<juce::File> handed;
    int asked = 0;
    // The callback returns the current contents of `clips`, captured by reference, so the cases
    // below change its answer by assigning to that variable.
    bar.getClipFilesForDrag = [&] { ++asked; return clips; };
    bar.onClipFilesDragged = [&] (const juce::Array<juce::File>& files) { handed = files; };
    bar.setSize (1400, 48);

    bar.getGrabButton().triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return asked > 0; }, 5000));
    // The first file is named and the others are counted: three clips give "+2 stems".
    EXPECT_EQ (bar.getSavedMessage(), "Saved to " + clips[0].getFullPathName() + " +2 stems");
    EXPECT_EQ (handed, clips);

    // Nothing written, or a first file that is not there: nothing changes.
    bar.showStatusText ("before");
    // Emptied so that the files of the successful grab cannot pass for a new handover.
    handed.clear();
    // Three results that must be turned down: no files, a missing first file although the second
    // exists, and a folder in place of a file.
    for (const auto& result : { juce::Array<juce::File>(), juce::Array<juce::File> { folder / "gone.wav", clips[1] },
                                juce::Array<juce::File> { folder.get() } })
    {
        clips = result;
        // The counter is compared with its value before the click, since it is already above zero
        // from the earlier grabs.
        const auto before = asked;
        bar.getGrabButton().triggerClick();
        ASSERT_TRUE (runMessagesUntil ([&] { return asked > before; }, 5000));
        EXPECT_EQ (bar.getSavedMessage(), "before");
        EXPECT_TRUE (handed.isEmpty());
    }

    // The drag asks the bar's callback too.
    EXPECT_EQ (bar.getGrabButton().getFiles().size(), 1);
    bar.getClipFilesForDrag = nullptr;
    EXPECT_TRUE (bar.getGrabButton().getFiles().isEmpty());
}

TEST_F (StatusBarTest, SustainIsChangedByTheOwnerNotTheClick)
{
    std::vector<bool> wanted;
    bar.onSustainToggled = [&] (bool on) { wanted.push_back (on); };
    bar.setSize (1400, 48);

    // A click only asks: it passes the opposite of the current state and leaves the button as it
    // was. The owner answers with setSustain, so the second click below, made while sustain is on,
    // asks for false.
    bar.getSustainButton().triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return ! wanted.empty(); }, 5000));
    EXPECT_EQ (wanted, (std::vector<bool> { true }));
    EXPECT_FALSE (bar.isSustainOn());
    EXPECT_EQ (bar.getSustainButton().getStyle(), IconTextButton::field);

    bar.setSustain (true);
    EXPECT_EQ (bar.getSustainButton().getStyle(), IconTextButton::accentOutline);
    bar.getSustainButton().triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return wanted.size() == 2; }, 5000));
    EXPECT_FALSE (wanted.back());
}

TEST_F (StatusBarTest, SettersCompareFirst)
{
    loadFile (60.0);
    bar.setSize (1400, 48);
    // Installed after the file and the size are set, so the repaints of the first layout are not
    // counted.
    auto& areas = RepaintAreas::installOn (bar);

    // Each value here is the one the bar already has. A setter that repaints or lays out without
    // comparing first would leave an area in the list.
    bar.setRecording (false);
    bar.setRecordFormat (0);
    bar.setSustain (false);
    bar.setMidiActivity (false);
    bar.setClipSeconds (15);
    bar.setKeyIndex (0);
    bar.setNamingStyle (0);
    bar.setItemVisible (3, true);
    bar.setTransportVisible (true);
    EXPECT_TRUE (areas.take().empty());

    // The MIDI light repaints only itself, grown by 4 pixels.
    bar.setMidiActivity (true);
    const auto midi = areas.take();
    ASSERT_EQ (midi.size(), 1u);
    // The light's area runs from y = 6 to 48; grown by 4 it would reach from 2 to 52, and the
    // repaint is clipped to the bar's bottom at 48.
    EXPECT_EQ (midi[0], bar.getMidiArea().expanded (4).getIntersection (bar.getLocalBounds()));

    bar.setItemVisible (StatusBar::midiItem, false);
    // Throws away the repaints caused by the new layout. The light is hidden from here on, so
    // changing its state must ask for none.
    areas.take();
    bar.setMidiActivity (false);
    EXPECT_TRUE (areas.take().empty());

    // A format is stored as given; the control shows it clamped.
    bar.setRecordFormat (5);
    EXPECT_EQ (bar.getRecordFormat(), 5);
    EXPECT_EQ (bar.getRecordControl().getFormat(), 2);

    // The caption carries the length of the clip and has to follow the setter.
    bar.setClipSeconds (30);
    EXPECT_EQ (bar.getGrabButton().getButtonText(), "Grab 30 s");

    bar.setRecording (true);
    EXPECT_TRUE (bar.getRecordControl().isRecording());
    // 75 seconds are 1 minute and 15 seconds, shown with two digits each.
    bar.setElapsedSeconds (75);
    EXPECT_EQ (bar.getRecordControl().badgeText(), "01:15");
}

TEST_F (StatusBarTest, TheProgressStripRepaintsOnlyWhenItsFillMoves)
{
    // 100 seconds over 400 pixels make 4 pixels a second, the scale for the positions below.
    loadFile (100.0);
    bar.setSize (400, 48);
    auto& areas = RepaintAreas::installOn (bar);

    bar.updateProgress();
    // The first update repaints although the fill is 0 pixels wide, because no width has been
    // drawn yet to compare it with.
    EXPECT_EQ (areas.take(), (std::vector<juce::Rectangle<int>> { bar.getProgressArea() }));
    EXPECT_EQ (bar.getLastProgressPixels(), 0);

    // The position is written straight into the player, so no audio block has to run before the
    // bar reads it.
    player.publishedPosition = 0.1; // 0.4 pixels: still 0
    bar.updateProgress();
    EXPECT_TRUE (areas.take().empty());

    // 50 s times 4 pixels gives 200. The whole strip is repainted, not just the part the fill has
    // gained.
    player.publishedPosition = 50.0;
    bar.updateProgress();
    EXPECT_EQ (bar.getLastProgressPixels(), 200);
    EXPECT_EQ (areas.take(), (std::vector<juce::Rectangle<int>> { bar.getProgressArea() }));

    // 500 s would give 2000 pixels; the fill stops at the strip's width of 400. The second update
    // finds the same width, so the two calls together leave one area.
    player.publishedPosition = 500.0; // past the end: full
    bar.updateProgress();
    EXPECT_EQ (bar.getLastProgressPixels(), 400);
    bar.updateProgress();
    EXPECT_EQ (areas.take().size(), 1u);
}

TEST_F (StatusBarTest, BarTicksAreThinnedToFivePixels)
{
    // 100 bars over 200 pixels: every third is drawn.
    std::vector<float> bars;
    for (int i = 0; i < 100; ++i)
        bars.push_back ((float) i * 1.0f);

    loadFile (100.0, bars);
    bar.setSize (224, 48);
    bar.setItemVisible (StatusBar::keyItem, false);
    // The strip spans the bar: make it 200 wide for round positions.
    bar.setSize (200, 48);

    // A row through the middle of the strip is read from a snapshot. The position is 0, so no fill
    // hides the background, and a pixel of another colour is part of a tick.
    const auto image = bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);
    int ticks = 0;
    // Bars lie 2 pixels apart, so every third gives 6, the first spacing of at least 5. Ticks fall
    // at x = 6, 12, ... 198, which makes 33. Starting at x = 2 leaves out the one at bar 0.
    for (int x = 2; x < 200; ++x)
        ticks += image.getPixelAt (x, 3) != ThemePalette::wellBackground ? 1 : 0;

    EXPECT_EQ (ticks, 33); // bars 3, 6, ... 99; bar 0 lies at the start

    // A few bars are all drawn.
    loadFile (100.0, { 0.0f, 25.0f, 50.0f, 75.0f });
    // Bars 50 pixels apart need no thinning: ticks at 50, 100 and 150, with the one at 0 left out
    // again.
    const auto few = bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);
    int fewTicks = 0;
    for (int x = 2; x < 200; ++x)
        fewTicks += few.getPixelAt (x, 3) != ThemePalette::wellBackground ? 1 : 0;
    EXPECT_EQ (fewTicks, 3);
}

TEST_F (StatusBarTest, ScrubbingSeeksSilentlyAndRestrikesOnRelease)
{
    loadFile (100.0);
    bar.setSize (400, 48);
    // Playing is switched on first so that the press can be seen to pause it.
    player.setPlaying (true);
    int keyMenus = 0;
    bar.onKeyPicked = [&] (int) { ++keyMenus; };

    juce::MidiBuffer out, exclusion;
    // A seek reaches the player's position only when a block is processed, so each mouse step is
    // followed by one. 480 samples at 48 kHz are 10 ms.
    const auto block = [&]
    {
        out.clear();
        exclusion.clear();
        player.process (out, exclusion, 480);
    };

    // Below the strip plus four pixels nothing starts.
    bar.mouseDown (mouseEventAt (bar, 100.0f, 11.0f));
    EXPECT_FALSE (bar.isScrubbing());

    // The strip is 6 high and the press is accepted down to y = 10. x = 200 of 400 is half of 100
    // s, hence 50 s. The press pauses the player and makes it chase notes silently.
    bar.mouseDown (mouseEventAt (bar, 200.0f, 10.0f));
    EXPECT_TRUE (bar.isScrubbing());
    EXPECT_FALSE (player.playing.load());
    EXPECT_TRUE (player.silentChase.load());
    block();
    EXPECT_NEAR (player.getPosition(), 50.0, 1e-6);
    // The chased note is shown, not played.
    EXPECT_FALSE (exclusion.isEmpty());

    // Once begun, the scrub follows x only. The pointer may leave the strip downwards, and x = 500
    // is held at the end, 100 s.
    bar.mouseDrag (mouseDragEventAt (bar, 200.0f, 10.0f, 500.0f, 30.0f));
    block();
    EXPECT_NEAR (player.getPosition(), 100.0, 1e-6);
    bar.mouseDrag (mouseDragEventAt (bar, 200.0f, 10.0f, 100.0f, 30.0f));
    block();
    EXPECT_NEAR (player.getPosition(), 25.0, 1e-6);

    // The release sounds the chord at the new place; the player stays paused.
    bar.mouseUp (mouseDragEventAt (bar, 200.0f, 10.0f, bar.getKeyArea().getCentreX(), bar.getKeyArea().getCentreY()));
    EXPECT_FALSE (bar.isScrubbing());
    EXPECT_FALSE (player.silentChase.load());
    // The held note is stopped once and struck once, so it sounds at the new place without
    // doubling, and nothing is left excluded.
    block();
    int offs = 0, ons = 0;
    for (const auto meta : out)
    {
        const auto m = meta.getMessage();
        offs += m.isNoteOff() && m.getNoteNumber() == 60 ? 1 : 0;
        ons += m.isNoteOn() && m.getNoteNumber() == 60 ? 1 : 0;
    }
    EXPECT_EQ (offs, 1);
    EXPECT_EQ (ons, 1);
    EXPECT_TRUE (exclusion.isEmpty());
    // The player was running before the press, but the scrub does not start it again.
    EXPECT_FALSE (player.playing.load());

    // That release opened no key menu.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ (keyMenus, 0);
}

TEST_F (StatusBarTest, ScrubbingAFileWithoutLengthSeeksNothing)
{
    // With a length of 0 a place on the strip stands for no time. The press still begins a scrub,
    // but the position must stay at 0.
    loadFile (0.0);
    bar.setSize (400, 48);
    bar.mouseDown (mouseEventAt (bar, 200.0f, 3.0f));
    EXPECT_TRUE (bar.isScrubbing());
    juce::MidiBuffer out, exclusion;
    player.process (out, exclusion, 480);
    EXPECT_DOUBLE_EQ (player.getPosition(), 0.0);
    bar.mouseUp (mouseEventAt (bar, 200.0f, 3.0f));
}

TEST_F (StatusBarTest, TheKeyMenuListsMajorAndMinorKeys)
{
    bar.setKeyIndex (14);
    auto menu = bar.buildKeyMenu();

    ASSERT_EQ (menu.size(), 3);
    EXPECT_TRUE (menu.getItems()[0].isHeader());
    EXPECT_EQ (menu.getItems()[0].text, "Key");
    const auto& major = menu.getItems()[1];
    const auto& minor = menu.getItems()[2];
    EXPECT_EQ (major.text, "Major");
    EXPECT_EQ (minor.text, "Minor");
    ASSERT_EQ (major.subItems.size(), 12u);
    ASSERT_EQ (minor.subItems.size(), 12u);

    const auto& keys = keyList();
    int ticked = 0;
    for (const auto* group : { &major, &minor })
    {
        for (const auto& item : group->subItems)
        {
            // Menu ids are the key's index plus one, because a popup menu reports 0 when nothing
            // was picked.
            const auto index = item.id - 1;
            EXPECT_EQ (keys[(size_t) index].minor != 0, group == &minor);
            EXPECT_EQ (item.text, keys[(size_t) index].name);
            EXPECT_TRUE (item.enabled);
            EXPECT_EQ (item.ticked, index == 14);
            ticked += item.ticked ? 1 : 0;
        }
    }
    // Counted over both submenus, so the current key is ticked in one place only.
    EXPECT_EQ (ticked, 1);

    // Names follow the naming style, without " major" or " minor".
    bar.setNamingStyle (1);
    // The menu is built afresh for the new style. `major` and `minor` refer to the entries of the
    // old one, so they are not used from here on.
    menu = bar.buildKeyMenu();
    EXPECT_EQ (menu.getItems()[1].subItems[0].text, NoteNames::restyle (keys[0].name, 1));
    EXPECT_EQ (menu.getItems()[2].subItems[0].text, NoteNames::restyle (keys[12].name, 1));
    EXPECT_EQ (bar.keyText(), NoteNames::keyDisplayName (14, 1));
}

TEST_F (StatusBarTest, TheRecordFormatMenu)
{
    // Ids are the format plus one, so format 2 is item 3 and carries the tick.
    bar.setRecordFormat (2);
    auto menu = bar.buildRecordFormatMenu();

    EXPECT_EQ (menu.getTexts(), (juce::StringArray { "RECORD AS", "Audio (wav)", "Video + audio (mp4)",
                                                     "MIDI performance (mid)", "---",
                                                     "Video captures the visualization plus audio." }));
    EXPECT_TRUE (menu.getItems()[0].isHeader());
    const auto* audio = menu.findItem (1);
    const auto* video = menu.findItem (2);
    const auto* midi = menu.findItem (3);
    ASSERT_TRUE (audio != nullptr && video != nullptr && midi != nullptr);
    EXPECT_TRUE (audio->enabled);
    EXPECT_FALSE (video->enabled); // the plug-in has no window video
    EXPECT_TRUE (midi->enabled && midi->ticked);
    EXPECT_FALSE (audio->ticked || video->ticked);
    // The last line is a hint, kept disabled so that it cannot be picked, also when video is
    // available.
    EXPECT_FALSE (menu.getItems().back().enabled);

    bar.setVideoAvailable (true);
    bar.setRecordFormat (1);
    // A menu keeps the state it was built with, so it is built again, and the items are looked up
    // again because the earlier pointers belong to the old one.
    menu = bar.buildRecordFormatMenu();
    EXPECT_TRUE (menu.findItem (2)->enabled);
    EXPECT_TRUE (menu.findItem (2)->ticked);
    EXPECT_FALSE (menu.getItems().back().enabled);
}

TEST_F (StatusBarTest, LookAndFeelChangesRecolourTheSustainDot)
{
    // The sustain button keeps its own copy of the dot colour, so a new palette shows there only
    // once the bar handles the look-and-feel change.
    applyThemeSolid (1, juce::Colour (0xFF3080FFu));
    bar.sendLookAndFeelChange();
    EXPECT_EQ (bar.getSustainButton().getDotColour(), ThemePalette::alert.getARGB());
}

//==============================================================================
namespace
{
    using tonefold::test::openMenuWindow;
    using tonefold::test::pressKeys;

    /** A bar in a window of its own, so its menus open as they do in the program. */
    struct WindowedBar
    {
        WindowedBar()
        {
            bar->setBounds (40, 400, 1400, 48);
            bar->addToDesktop (0);
            bar->setVisible (true);
            // Menus close when the program loses the foreground; the window takes the focus.
            bar->toFront (true);
            // Focus arrives through messages from the window system, so the loop runs until the
            // program is in the foreground, for at most 5 seconds.
            runMessagesUntil ([] { return juce::Process::isForegroundProcess(); }, 5000);
        }

        // Open menus are dismissed while the bar still exists, and the loop runs briefly so that
        // their pending answers are delivered before the next test.
        ~WindowedBar()
        {
            juce::PopupMenu::dismissAllActiveMenus();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        // Held by pointer so that a test can destroy the bar while its menu is open. This bar is
        // separate from the fixture's and has no metronome or player.
        std::unique_ptr<StatusBar> bar = std::make_unique<StatusBar>();
    };
}

TEST_F (StatusBarTest, AChosenFormatReachesTheBarThenItsOwner)
{
    WindowedBar windowed;
    auto& shownBar = *windowed.bar;
    std::vector<int> changes;
    shownBar.onRecordFormatChanged = [&] (int f) { changes.push_back (f); };

    shownBar.showRecordFormatMenu();
    ASSERT_TRUE (runMessagesUntil ([] { return openMenuWindow() != nullptr; }, 5000));
    // Down reaches Audio, down again skips the disabled video entry.
    pressKeys (*openMenuWindow(), { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey });
    ASSERT_TRUE (runMessagesUntil ([&] { return ! changes.empty(); }, 5000));
    // The owner is told the format, 2, not the menu id, 3. By then the bar and its badge must
    // already show it.
    EXPECT_EQ (changes, (std::vector<int> { 2 }));
    EXPECT_EQ (shownBar.getRecordFormat(), 2);
    EXPECT_EQ (shownBar.getRecordControl().badgeText(), "MIDI");

    // A dismissed menu changes nothing.
    shownBar.showRecordFormatMenu();
    ASSERT_TRUE (runMessagesUntil ([] { return openMenuWindow() != nullptr; }, 5000));
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (runMessagesUntil ([] { return openMenuWindow() == nullptr; }, 5000));
    // Gives a late answer from the dismissed menu time to arrive before the count is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (changes.size(), 1u);
}

TEST_F (StatusBarTest, APickedKeyReachesTheBarThenItsOwner)
{
    WindowedBar windowed;
    auto& shownBar = *windowed.bar;
    std::vector<int> picks;
    shownBar.onKeyPicked = [&] (int k) { picks.push_back (k); };

    const auto key = shownBar.getKeyArea().getCentre();
    // A release over the key is enough to open its menu; no press has to come first.
    shownBar.mouseUp (mouseEventAt (shownBar, (float) key.x, (float) key.y));
    ASSERT_TRUE (runMessagesUntil ([] { return openMenuWindow() != nullptr; }, 5000));
    // Into "Major", then its second key.
    pressKeys (*openMenuWindow(), { juce::KeyPress::downKey, juce::KeyPress::rightKey });
    ASSERT_TRUE (runMessagesUntil ([] { return openMenuWindow() != nullptr; }, 5000));
    // The parent menu already meets the wait above, so this pause is what gives the submenu time
    // to open.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // The submenu is the newest menu window.
    juce::Component* subMenu = nullptr;
    auto& desktop = juce::Desktop::getInstance();
    // The menu window class is internal to JUCE, so it is recognised by its type name. The parent
    // matches too; the loop keeps the last match.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && juce::String (typeid (*c).name()).contains ("MenuWindow"))
            subMenu = c;
    ASSERT_NE (subMenu, nullptr);
    // Entering the submenu has highlighted its first key, so one step down reaches the second: id
    // 2, index 1.
    pressKeys (*subMenu, { juce::KeyPress::downKey, juce::KeyPress::returnKey });

    ASSERT_TRUE (runMessagesUntil ([&] { return ! picks.empty(); }, 5000));
    EXPECT_EQ (picks, (std::vector<int> { 1 }));
    EXPECT_EQ (shownBar.getKeyIndex(), 1);
}

TEST_F (StatusBarTest, AMenuAnswerAfterTheBarIsGoneDoesNothing)
{
    WindowedBar windowed;
    int changes = 0;
    windowed.bar->onRecordFormatChanged = [&] (int) { ++changes; };

    windowed.bar->showRecordFormatMenu();
    ASSERT_TRUE (runMessagesUntil ([] { return openMenuWindow() != nullptr; }, 5000));
    auto* menu = openMenuWindow();
    // Highlights an entry without picking it, so the menu is still waiting when its bar goes.
    pressKeys (*menu, { juce::KeyPress::downKey });
    // The bar is destroyed before its menu closes. The menu's answer then comes with no bar to
    // receive it and must neither touch the old one nor reach the owner's callback.
    windowed.bar.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (changes, 0);
}
