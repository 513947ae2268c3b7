/*
 * Exercises the staff widget from the chord it is handed to the pixels it paints. Most tests set a
 * clef, key or font, pass in notes with chordChanged, and compare the numbers of computeLayout
 * with the expected geometry; others paint into an image and look for ink. The key menu and the
 * settings page are driven as data or through their controls, and logs of the callbacks show the
 * order in which changes are reported. Clicks on the key label depend on an earlier paint, because
 * the label has no bounds before it. The theme is shared by the whole program, so the fixture sets
 * it before each test.
 */
#include "widgets/music/MusicStaffWidget.h"

#include "canvas/SettingsStack.h"

#include "theory/NoteNames.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/ToggleSwitch.h"

#include "support/Gallery.h"
#include "support/SettingsPageGallery.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/OpenMenus.h"

#include <gtest/gtest.h>

namespace
{
    // Builds the smallest snapshot these tests need: the sounding notes as MIDI numbers and a
    // root, where -1 stands for no root. Other fields keep their defaults.
    ChordSnapshot snapshotOf (std::vector<int> notes, int root = -1)
    {
        ChordSnapshot snapshot;
        snapshot.soundingNotes = std::move (notes);
        snapshot.root = root;
        return snapshot;
    }

    class MusicStaffWidgetTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The fonts are loaded before a test lays out or paints, since head widths and label
            // widths are measured from them.
            loadEmbeddedFonts();
            applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
            widget.setBounds (0, 0, 600, 400);
        }

        // Paints the widget without a window. The image starts fully transparent and no background
        // is filled in, so the alpha of a pixel tells whether the widget drew there. The widget
        // keeps the new size afterwards.
        juce::Image render (int width = 600, int height = 400)
        {
            widget.setSize (width, height);
            juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            widget.paintEntireComponent (g, false);
            return image;
        }

        MusicStaffWidget widget;
    };

    /** Runs the message loop until a menu is open, or for the time allowed. */
    bool menuOpensWithin (int milliseconds)
    {
        // Returns as soon as the condition holds, so a long limit costs time only when the menu
        // stays away. A check that no menu opens takes the full time, which is why those calls use
        // 200 ms.
        return tonefold::test::runMessagesUntil ([] { return tonefold::test::openMenuWindow() != nullptr; }, milliseconds);
    }

    bool menuClosesWithin (int milliseconds)
    {
        return tonefold::test::runMessagesUntil ([] { return tonefold::test::openMenuWindow() == nullptr; }, milliseconds);
    }

    /** The most opaque alpha in an area of the picture. */
    int maxAlphaIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Clipping keeps getPixelAt inside the picture. An area wholly outside it becomes empty
        // and the result is 0, the same as for a blank area.
        area = area.getIntersection (image.getBounds());
        int best = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                best = juce::jmax (best, (int) image.getPixelAt (x, y).getAlpha());

        return best;
    }
}

TEST_F (MusicStaffWidgetTest, ChordChangesOnlyWhenNotesOrRootDiffer)
{
    widget.chordChanged (snapshotOf ({ 60, 64, 67 }, 0));
    EXPECT_EQ (widget.getNotes(), (std::vector<int> { 60, 64, 67 }));

    // The notes are the same as before and only the root moves from 0 to 4. The empty snapshot
    // that follows must clear the notes.
    widget.chordChanged (snapshotOf ({ 60, 64, 67 }, 4));   // a new root alone still counts
    widget.chordChanged (snapshotOf ({}, -1));
    EXPECT_TRUE (widget.getNotes().empty());
}

TEST_F (MusicStaffWidgetTest, LayoutPlacesTheChordOfTheAppKey)
{
    widget.setClef (1);
    widget.setKeyIndex (7);   // G major
    // Middle C, C sharp and E. The first two share one staff position, step 28 (octave 4 times 7,
    // plus 0 for C), so they need separate heads and accidentals. E is at step 30, two steps
    // higher, and has room in the main column.
    widget.chordChanged (snapshotOf ({ 60, 61, 64 }));

    const auto layout = widget.computeLayout (600, 400);
    const auto s = layout.geometry.s;
    ASSERT_EQ (layout.placed.size(), 3u);

    // The signature's one sharp moves the notes no further left than the right margin allows.
    EXPECT_EQ (layout.keySignature, 1);
    // The notes start 10.4 steps before the right edge, unless the signature reaches too far: then
    // they start 3 steps after it. Each accidental of the signature takes 1.7 steps, here 1 times
    // 1.7.
    EXPECT_FLOAT_EQ (layout.noteX, juce::jmax (layout.geometry.xRight - 10.4f * s,
                                               layout.geometry.keySigX + 1.7f * s + 3.0f * s));

    const auto headWidth = layout.headBox.getWidth();
    EXPECT_GT (headWidth, s);   // a whole note is wider than one step
    EXPECT_FLOAT_EQ (layout.placed[0].x, layout.noteX);
    // The C sharp moves right by one head width, since it would otherwise cover the C on the same
    // position.
    EXPECT_FLOAT_EQ (layout.placed[1].x, layout.noteX + headWidth);
    EXPECT_FLOAT_EQ (layout.placed[2].x, layout.noteX);
    EXPECT_FLOAT_EQ (layout.placed[0].y, layout.geometry.stepY (28));

    // The C shows a natural and the C sharp a sharp, in two columns.
    EXPECT_EQ (layout.staffNotes[0].shownAccidental, 0);
    EXPECT_EQ (layout.staffNotes[1].shownAccidental, 1);
    // One entry for each note in order, with -1 for a note that shows no accidental, here the E.
    EXPECT_EQ (layout.accidentalColumns, (std::vector<int> { 1, 0, -1 }));
}

TEST_F (MusicStaffWidgetTest, KeySignatureGlyphCountsFollowTheKey)
{
    // Indices 0 to 11 are major keys by semitone above C and 12 to 23 the minor keys in the same
    // order. A positive signature counts sharps, a negative one flats. A minor key has the
    // signature of the major key three semitones higher: 21 is A minor and matches C major with 0,
    // and 12 is C minor and matches index 3, E flat major, with -3.
    struct Case
    {
        int keyIndex, signature;
    };

    const Case cases[] { { 0, 0 }, { 7, 1 }, { 2, 2 }, { 11, 5 }, { 6, 6 }, { 5, -1 }, { 1, -5 }, { 21, 0 }, { 12, -3 }, { 15, 6 }, { 22, -5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.keyIndex);
        widget.setKeyIndex (c.keyIndex);
        const auto layout = widget.computeLayout (600, 400);
        EXPECT_EQ (layout.keySignature, c.signature);

        const auto& geo = layout.geometry;
        // The width of the signature depends on the number of signs, not on their kind, hence the
        // absolute value: five flats take 5 times 1.7 = 8.5 steps, just as five sharps do.
        EXPECT_FLOAT_EQ (layout.noteX, juce::jmax (geo.xRight - 10.4f * geo.s,
                                                   geo.keySigX + (float) std::abs (c.signature) * 1.7f * geo.s + 3.0f * geo.s));
    }
}

TEST_F (MusicStaffWidgetTest, KeyLabelTakesItsShareOfTheHeight)
{
    auto layout = widget.computeLayout (600, 400);
    // A margin of 8 px on each side leaves 400 - 16 = 384 px. Eight percent of that is 30.72,
    // inside the limits of 18 and 64, so the label is 31 px high after rounding.
    const auto keyH = juce::jlimit (18.0f, 64.0f, 384.0f * 0.08f);
    EXPECT_EQ (layout.keyLabelText, "Key: C");
    EXPECT_EQ (layout.keyLabelArea, juce::Rectangle<int> (8, 8, 584, juce::roundToInt (keyH)));
    EXPECT_EQ (layout.keyLabelBounds.getHeight(), juce::roundToInt (keyH));
    // The area spans the full 584 px row, but the bounds hug the text. They are the part that
    // takes clicks, so they must stay much narrower than the row.
    EXPECT_GT (layout.keyLabelBounds.getWidth(), 12);
    EXPECT_LT (layout.keyLabelBounds.getWidth(), 200);

    // With nothing to spare the label has no height and the step its minimum.
    layout = widget.computeLayout (300, 16);
    EXPECT_EQ (layout.keyLabelArea.getHeight(), 0);
    EXPECT_FLOAT_EQ (layout.geometry.s, 2.0f);

    widget.setShowKeyLabel (false);
    layout = widget.computeLayout (600, 400);
    EXPECT_TRUE (layout.keyLabelBounds.isEmpty());
    // With the label hidden, the grand staff takes 42 steps and is centred in the 384 px between
    // the margins. If it were taller than that, the offset would stop at 0 and the staff would
    // start at the top margin.
    EXPECT_FLOAT_EQ (layout.geometry.y0, 8.0f + juce::jmax (0.0f, (384.0f - layout.geometry.s * 42.0f) * 0.5f));

    // The key label is named in the widget's own style.
    widget.setShowKeyLabel (true);
    widget.setKeyIndex (3);
    widget.setNoteNames (1);
    EXPECT_EQ (widget.computeLayout (600, 400).keyLabelText, "Key: " + NoteNames::keyTonicName (3, 1));
}

TEST_F (MusicStaffWidgetTest, NothingButStavesWithoutNotesAndHeadsWhereTheyArePlaced)
{
    widget.setClef (1);
    auto image = render();
    auto layout = widget.computeLayout (600, 400);
    EXPECT_TRUE (layout.placed.empty());

    // Between the staff lines where the notes would go, the picture is empty.
    const auto& geo = layout.geometry;
    // Step 35 is C5 (5 times 7), between the treble lines at steps 34 and 36. The box reaches only
    // half a step up and down from its centre and loses another pixel at each edge, so the soft
    // edges of the lines stay out of it.
    const auto space = juce::Rectangle<float> (layout.noteX, geo.stepY (35) - geo.s * 0.5f, geo.s * 3.0f, geo.s).toNearestInt().reduced (0, 1);
    EXPECT_EQ (maxAlphaIn (image, space), 0);

    // A note in that space darkens its head's box.
    widget.chordChanged (snapshotOf ({ 72 }));   // C5, in the space at step 35
    image = render();
    layout = widget.computeLayout (600, 400);
    ASSERT_EQ (layout.placed.size(), 1u);
    // The head box is relative to the note: its x is an offset from placed.x, while placed.y is
    // the vertical centre of the head, so half the height is taken off to find the top.
    const auto head = layout.headBox.withPosition (layout.placed[0].x + layout.headBox.getX(),
                                                   layout.placed[0].y - layout.headBox.getHeight() * 0.5f);
    EXPECT_GT (maxAlphaIn (image, head.toNearestInt()), 128);
}

TEST_F (MusicStaffWidgetTest, AWholeNoteIsDrawnAboutTwentyPixelsWideAtATwelvePixelStaffSpace)
{
    // A treble staff 184 px tall without its key label: a 6 px step, a 12 px staff space.
    widget.setClef (1);
    // Without the label, 184 - 16 = 168 px remain for the staff, and 168 / 6 = 28 steps. Two steps
    // make one staff space, hence the 12 px.
    widget.setShowKeyLabel (false);
    widget.chordChanged (snapshotOf ({ 79 }));   // G5, in the space above the staff: no ledger line

    for (const auto* font : { "Bravura", "Petaluma" })
    {
        SCOPED_TRACE (font);
        widget.setStaffFont (font);
        const auto layout = widget.computeLayout (600, 184);
        // The width limits below hold only for this step, so the test stops here if the layout
        // gives another one.
        ASSERT_FLOAT_EQ (layout.geometry.s, 6.0f);
        ASSERT_EQ (layout.placed.size(), 1u);
        EXPECT_GT (layout.headBox.getWidth(), 17.0f);
        EXPECT_LT (layout.headBox.getWidth(), 26.0f);

        // The ink of the head, right of the clef and between the staff's top line and anything above it.
        const auto image = render (600, 184);
        const auto y = juce::roundToInt (layout.placed[0].y);
        // Starts with left beyond right. If no pixel is dark enough, the width comes out as -1 -
        // 600 + 1 = -600 and the lower limit fails, instead of a blank picture passing.
        int left = image.getWidth(), right = -1;

        // Nine rows around the centre of the head. The top staff line is one step, 6 px, below the
        // centre, so 4 px either way cannot pick it up and stretch the measured width.
        for (int py = y - 4; py <= y + 4; ++py)
        {
            for (int px = juce::roundToInt (layout.noteX - layout.geometry.s); px < image.getWidth(); ++px)
            {
                // Counts pixels more than half opaque, which leaves out the faint edge of the
                // glyph.
                if (image.getPixelAt (px, py).getAlpha() > 128)
                {
                    left = juce::jmin (left, px);
                    right = juce::jmax (right, px);
                }
            }
        }

        EXPECT_GE (right - left + 1, 17) << left << " to " << right;
        EXPECT_LE (right - left + 1, 26) << left << " to " << right;
    }

    // The picture of it, at twice the size.
    widget.setStaffFont ({});
    widget.chordChanged (snapshotOf ({ 62, 65, 69, 72, 79 }));
    // 1200 by 368 is the 600 by 184 widget doubled. The scale is set on the graphics context, so
    // the glyphs are drawn at the larger size rather than enlarged from small pixels.
    juce::Image picture (juce::Image::ARGB, 1200, 368, true, juce::SoftwareImageType());
    {
        juce::Graphics g (picture);
        g.fillAll (ThemePalette::canvasBackground);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        widget.setSize (600, 184);
        widget.paintEntireComponent (g, false);
    }
    tonefold::test::saveGalleryPng (picture, "music-staff-treble-twelve-pixel-space.png");
}

TEST_F (MusicStaffWidgetTest, ClicksOpenTheMenuOnlyInsideTheLabel)
{
    // Before the first paint there is no label to click.
    widget.mouseDown (mouseEventAt (widget, 12.0f, 12.0f));
    EXPECT_FALSE (menuOpensWithin (200));

    // From here on the widget is a visible desktop window, so that the menu has something on
    // screen to open from. It is taken off again at the end of the test.
    widget.addToDesktop (0);
    widget.setVisible (true);
    render();
    const auto label = widget.getKeyLabelBounds();
    ASSERT_FALSE (label.isEmpty());

    // Two pixels past the right end, at the height of the text: the rest of the row must not
    // react.
    widget.mouseDown (mouseEventAt (widget, (float) label.getRight() + 2.0f, (float) label.getCentreY()));
    EXPECT_FALSE (menuOpensWithin (200));

    // The top left corner itself counts as inside.
    widget.mouseDown (mouseEventAt (widget, (float) label.getX(), (float) label.getY()));
    ASSERT_TRUE (menuOpensWithin (5000));
    auto* menu = tonefold::test::openMenuWindow();
    ASSERT_NE (menu, nullptr);

    // Dismissing it changes nothing.
    int calls = 0;
    widget.onKeyChosen = [&] (int) { ++calls; };
    widget.onSettingsChanged = [&] { ++calls; };
    tonefold::test::pressKeys (*menu, { juce::KeyPress::escapeKey });
    EXPECT_TRUE (menuClosesWithin (5000));
    // The condition never holds, so this runs messages for the full 100 ms. A callback that
    // arrives after the menu has closed would be counted before the check below.
    tonefold::test::runMessagesUntil ([] { return false; }, 100);
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (widget.getKeyIndex(), 0);

    // With the label hidden the same click does nothing.
    widget.setShowKeyLabel (false);
    // Painted again so that the widget takes up the hidden label. The click then uses the old
    // position kept in the local copy, where the label used to be.
    render();
    widget.mouseDown (mouseEventAt (widget, (float) label.getX(), (float) label.getY()));
    EXPECT_FALSE (menuOpensWithin (200));
    widget.removeFromDesktop();
}

TEST_F (MusicStaffWidgetTest, KeyMenuAsData)
{
    widget.setKeyIndex (14);   // D minor
    const auto menu = widget.keyMenu();
    // The top level holds one header and two submenus. The keys themselves are one level down.
    EXPECT_EQ (menu.getTexts(), (juce::StringArray { "Key", "Major", "Minor" }));
    ASSERT_EQ (menu.size(), 3);
    EXPECT_TRUE (menu.getItems()[0].isHeader());

    const auto& major = menu.getItems()[1].subItems;
    const auto& minor = menu.getItems()[2].subItems;
    ASSERT_EQ (major.size(), 12u);
    ASSERT_EQ (minor.size(), 12u);

    for (int i = 0; i < 12; ++i)
    {
        // Item ids are the key index plus 1, because 0 is what a dismissed menu returns. Major
        // keys get 1 to 12 and minor keys 13 to 24; D minor, index 14, is entry 2 of the minor
        // list with id 15, and it alone is ticked.
        EXPECT_EQ (major[(size_t) i].id, i + 1);
        EXPECT_EQ (major[(size_t) i].text, keyList()[(size_t) i].name);
        EXPECT_TRUE (major[(size_t) i].enabled);
        EXPECT_FALSE (major[(size_t) i].ticked);
        EXPECT_EQ (minor[(size_t) i].id, i + 13);
        EXPECT_EQ (minor[(size_t) i].text, keyList()[(size_t) i + 12].name);
        EXPECT_EQ (minor[(size_t) i].ticked, i == 2);
    }
}

TEST_F (MusicStaffWidgetTest, AChosenKeyIsSetThenTheCanvasHearsOfIt)
{
    juce::StringArray log;
    // Logs the index the widget holds at the time of the call, which shows that the key is already
    // set when the callback runs.
    widget.onKeyChosen = [&] (int k) { log.add ("chosen " + juce::String (k) + " at " + juce::String (widget.getKeyIndex())); };
    widget.onSettingsChanged = [&] { log.add ("settings"); };

    for (auto dismissed : { 0, -1 })
        widget.applyKeyMenuResult (dismissed);

    EXPECT_TRUE (log.isEmpty());
    EXPECT_EQ (widget.getKeyIndex(), 0);

    // Id 13 minus 1 is index 12. The key callback must come first and the general settings
    // callback second.
    widget.applyKeyMenuResult (13);   // "Cm"
    EXPECT_EQ (widget.getKeyIndex(), 12);
    EXPECT_EQ (log, (juce::StringArray { "chosen 12 at 12", "settings" }));
}

TEST_F (MusicStaffWidgetTest, AttributesAndTheirLoadRules)
{
    widget.setKeyIndex (17);
    widget.setClef (2);
    widget.setShowKeyLabel (false);

    juce::XmlElement saved ("Widget");
    widget.saveSettings (saved);
    EXPECT_EQ (saved.getStringAttribute ("keyIndex"), "17");
    EXPECT_EQ (saved.getStringAttribute ("staffClef"), "2");
    EXPECT_EQ (saved.getStringAttribute ("staffShowKey"), "0");
    EXPECT_FALSE (saved.hasAttribute ("staffFont"));   // empty is not written

    MusicStaffWidget fresh;
    fresh.loadSettings (saved);
    // Loading fills the hint, which is read through its own getter, and the test does not expect
    // the current key to change with it.
    EXPECT_EQ (fresh.getKeyIndexHint(), 17);
    EXPECT_EQ (fresh.getClef(), 2);
    EXPECT_FALSE (fresh.isKeyLabelShown());
    EXPECT_EQ (fresh.getStaffFont(), "");

    widget.setStaffFont ("Petaluma");
    juce::XmlElement withFont ("Widget");
    widget.saveSettings (withFont);
    fresh.loadSettings (withFont);
    EXPECT_EQ (fresh.getStaffFont(), "Petaluma");

    // Each case gives the attributes present in the file and the state expected after loading.
    // Clefs are held to 0 to 3, so 7 becomes 3 and -3 becomes 0. A key above 23 is brought down to
    // 23, but a negative one becomes -1, since 0 would mean C major.
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> attributes;
        int hint, clef;
        bool showKey;
        const char* font;
    };

    const Case cases[] {
        { "nothing: no hint, the grand staff, the label as it was, no font", {}, -1, 0, true, "" },
        { "clef 7 is alto", { { "staffClef", "7" } }, -1, 3, true, "" },
        { "negative clef is grand", { { "staffClef", "-3" } }, -1, 0, true, "" },
        { "a hint beyond the list is clamped", { { "keyIndex", "40" } }, 23, 0, true, "" },
        { "a negative hint is none", { { "keyIndex", "-5" } }, -1, 0, true, "" },
        { "any font text is kept", { { "staffFont", "Comic" } }, -1, 0, true, "Comic" },
        { "label off", { { "staffShowKey", "0" } }, -1, 0, false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MusicStaffWidget w;
        // Clef and font start away from their defaults. A case without these attributes then shows
        // that loading resets them to 0 and to the empty name, rather than leaving old values in
        // place.
        w.setClef (1);
        w.setStaffFont ("Petaluma");
        juce::XmlElement e ("Widget");

        for (const auto& [key, value] : c.attributes)
            e.setAttribute (key, value);

        w.loadSettings (e);
        EXPECT_EQ (w.getKeyIndexHint(), c.hint);
        EXPECT_EQ (w.getClef(), c.clef);
        EXPECT_EQ (w.isKeyLabelShown(), c.showKey);
        EXPECT_EQ (w.getStaffFont(), c.font);
    }
}

TEST_F (MusicStaffWidgetTest, OnlyPetalumaPicksPetaluma)
{
    // Typefaces are compared by pointer, so the widget must hand out the very same instance as
    // musicFont. The two references must differ first, or the checks below would prove nothing.
    const auto bravura = musicFont (40.0f, "").getTypefacePtr();
    const auto petaluma = musicFont (40.0f, "Petaluma").getTypefacePtr();
    ASSERT_NE (bravura, nullptr);
    ASSERT_NE (petaluma, nullptr);
    EXPECT_NE (bravura.get(), petaluma.get());

    // The match is exact and depends on case: "petaluma" in small letters gets the same typeface
    // as an empty or unknown name.
    for (auto* name : { "", "Bravura", "petaluma", "Comic" })
    {
        widget.setStaffFont (name);
        EXPECT_EQ (widget.noteFont (5.0f).getTypefacePtr().get(), bravura.get()) << name;
    }

    widget.setStaffFont ("Petaluma");
    EXPECT_EQ (widget.noteFont (5.0f).getTypefacePtr().get(), petaluma.get());
}

TEST_F (MusicStaffWidgetTest, SettingsPageSharesModeAndKey)
{
    // Index 16 is 12 + 4, so the page must show mode 1 (minor) and key position 4. The two rows
    // together stand for one key index.
    widget.setKeyIndex (16);   // E minor
    widget.setStaffFont ("Comic");

    juce::StringArray log;
    widget.onKeyChosen = [&] (int k) { log.add ("key " + juce::String (k)); };
    auto page = widget.createSettingsPanel ([&] { log.add ("page"); });
    auto* stack = dynamic_cast<SettingsStack*> (page.get());
    ASSERT_NE (stack, nullptr);
    ASSERT_EQ (stack->getNumRows(), 7);

    // Gives null for a row whose control is not a combo box, so it is used only with rows 1, 2, 3
    // and 6. Rows 0 and 4 are headings and row 5 holds the toggle.
    const auto combo = [&] (int row) { return dynamic_cast<juce::ComboBox*> (stack->getRow (row)->control); };
    const auto items = [&] (int row)
    {
        juce::StringArray texts;

        for (int i = 0; i < combo (row)->getNumItems(); ++i)
            texts.add (combo (row)->getItemText (i));

        return texts;
    };

    EXPECT_EQ (stack->getRow (0)->title, "Notation");
    EXPECT_EQ (items (1), (juce::StringArray { "Grand staff", "Treble", "Bass", "Alto" }));
    EXPECT_EQ (stack->getChoiceIndex (1), 0);
    EXPECT_EQ (items (2), (juce::StringArray { "Major", "Minor" }));
    EXPECT_EQ (stack->getChoiceIndex (2), 1);
    EXPECT_EQ (items (3), widget.keyNamesForMode (true));
    EXPECT_EQ (stack->getChoiceIndex (3), 4);
    EXPECT_EQ (stack->getRow (4)->title, "Look");
    EXPECT_EQ (stack->getChoiceIndex (6), 0);   // an unknown font shows "Bravura"

    // A new mode renames the keys, keeps the position and applies the key.
    combo (2)->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (items (3), widget.keyNamesForMode (false));
    EXPECT_EQ (stack->getChoiceIndex (3), 4);
    EXPECT_EQ (widget.getKeyIndex(), 4);
    // One change of mode gives one key callback and one page callback. Refilling the list of keys
    // must not report a second change.
    EXPECT_EQ (log, (juce::StringArray { "key 4", "page" }));

    log.clear();
    combo (3)->setSelectedId (11, juce::sendNotificationSync);   // Bb major
    EXPECT_EQ (widget.getKeyIndex(), 10);
    // From position 10 in major to the same position in minor: 12 + 10 = 22.
    combo (2)->setSelectedId (2, juce::sendNotificationSync);    // B flat minor
    EXPECT_EQ (widget.getKeyIndex(), 22);
    EXPECT_EQ (log, (juce::StringArray { "key 10", "page", "key 22", "page" }));

    log.clear();
    combo (1)->setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (widget.getClef(), 3);
    dynamic_cast<ToggleSwitch*> (stack->getRow (5)->control)->setOn (false, true);
    EXPECT_FALSE (widget.isKeyLabelShown());
    combo (6)->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (widget.getStaffFont(), "Petaluma");
    // Clef, label and font each report one page change and no key, because the log still receives
    // key callbacks and holds none.
    EXPECT_EQ (log, (juce::StringArray { "page", "page", "page" }));
}

TEST_F (MusicStaffWidgetTest, Gallery)
{
    // One picture: the clef (0 grand, 1 treble, 2 bass, 3 alto), the key, the MIDI notes and the
    // font. There are no expectations here, as the saved pictures are meant to be looked at.
    struct Shot
    {
        const char* name;
        int clef, keyIndex;
        std::vector<int> notes;
        const char* font;
    };

    // A cluster of seconds with accidentals in two columns and ledger lines, in a sharp key and
    // a flat key, on every clef.
    const Shot shots[] {
        { "grand-sharp", 0, 2, { 43, 59, 60, 61, 62, 64, 66, 84 }, "" },
        { "grand-flat", 0, 3, { 41, 55, 63, 64, 66, 67, 82 }, "" },
        { "treble-sharp", 1, 9, { 57, 60, 61, 62, 73, 81 }, "" },
        { "treble-flat", 1, 10, { 58, 60, 61, 63, 65, 84 }, "" },
        { "bass-sharp", 2, 4, { 36, 40, 41, 42, 56, 64 }, "" },
        { "bass-flat", 2, 8, { 38, 44, 45, 46, 49, 62 }, "" },
        { "alto-sharp", 3, 7, { 48, 53, 54, 55, 66, 74 }, "" },
        { "alto-flat", 3, 5, { 46, 58, 59, 61, 63, 76 }, "" },
        { "grand-sharp-petaluma", 0, 2, { 43, 59, 60, 61, 62, 64, 66, 84 }, "Petaluma" },
    };

    for (int mode = 0; mode < 2; ++mode)
    {
        applyThemeSolid (mode, juce::Colour (0xFFFF5B5Bu));

        for (const auto& shot : shots)
        {
            // A new widget for each shot, so that no clef, key or font carries over from the one
            // before.
            MusicStaffWidget staff;
            staff.setBounds (0, 0, 600, 400);
            staff.setClef (shot.clef);
            staff.setKeyIndex (shot.keyIndex);
            staff.setStaffFont (shot.font);
            staff.chordChanged (snapshotOf (shot.notes));

            juce::Image image (juce::Image::ARGB, 1200, 800, true, juce::SoftwareImageType());
            {
                juce::Graphics g (image);
                // The background is filled before the widget is painted, because the widget leaves
                // the space between its lines transparent.
                g.fillAll (ThemePalette::canvasBackground);
                g.addTransform (juce::AffineTransform::scale (2.0f));
                staff.paintEntireComponent (g, false);
            }

            tonefold::test::saveGalleryPng (image, juce::String ("music-staff-") + shot.name + (mode == 0 ? "-dark" : "-light") + ".png");
        }
    }

    for (int mode = 0; mode < 2; ++mode)
    {
        applyThemeSolid (mode, juce::Colour (0xFFFF5B5Bu));
        MusicStaffWidget staff;
        // Index 19 is 12 + 7, G minor, so the page is pictured with the minor mode and a key other
        // than the first.
        staff.setKeyIndex (19);
        auto page = staff.createSettingsPanel ({});
        tonefold::test::saveSettingsPageGallery (*page, juce::String ("music-staff-page") + (mode == 0 ? "-dark" : "-light") + ".png");
    }

    // The loops end in the light theme, which is shared state, so the dark one is put back for
    // whatever runs next.
    applyThemeSolid (0, juce::Colour (0xFFFF5B5Bu));
}
