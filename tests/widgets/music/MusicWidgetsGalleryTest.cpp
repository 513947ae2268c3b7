/*
 * Renders the music widgets to pictures in the dark and light themes, for people to look at. The
 * tests apply a theme, build a board in its background colour, add widgets, popovers or settings
 * pages, and save a snapshot at twice the size. The place helper does the common work of framing a
 * widget and giving it the same held chord. Theme, note naming, glow and chord definitions are
 * shared by the whole program, so the fixture sets them up before each test, and theme and
 * definitions are reset after it.
 */
#include "canvas/SettingsStack.h"
#include "canvas/WidgetFrame.h"
#include "theory/ActiveChordDefinitions.h"
#include "theory/ChordNamer.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"
#include "ui/TonefoldLookAndFeel.h"
#include "ui/WidgetPaintStyle.h"
#include "widgets/music/AlternatesPopover.h"
#include "widgets/music/ChordNameWidget.h"
#include "widgets/music/ChromaticStripWidget.h"
#include "widgets/music/CircleOfFifthsWidget.h"
#include "widgets/music/KeyBadgeWidget.h"
#include "widgets/music/NotePillsWidget.h"

#include "support/Gallery.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

using tonefold::test::saveGalleryPng;

namespace
{
    // A held C7 over its third: E3, C4, G4, Bb4.
    const std::vector<int> heldSeventh { 52, 60, 67, 70 };
    // Key index 5 is F major, in which the held C7 is the dominant seventh.
    constexpr int fMajor = 5;

    ChordSnapshot heldSnapshot()
    {
        auto snapshot = buildChordSnapshot (heldSeventh, {}, 0);
        // The flag is set by hand, because the snapshot is built from a plain list of notes.
        snapshot.showingHeld = true;
        return snapshot;
    }

    /** The canvas area behind the frames. */
    class Board final : public juce::Component
    {
    public:
        // The colour is copied when the board is made. A board therefore has to be created after
        // applyTheme, or it would keep the background of the theme before.
        explicit Board (juce::Colour colour) : fill (colour) {}
        void paint (juce::Graphics& g) override   { g.fillAll (fill); }
        juce::Colour fill;
    };

    /** Puts the widget in a frame on the board, as the canvas does, and hands it the chord. */
    template <typename Widget>
    Widget& place (Board& board, juce::OwnedArray<WidgetFrame>& frames, juce::Rectangle<int> bounds,
                   const juce::String& typeId, std::unique_ptr<Widget> widget = std::make_unique<Widget>())
    {
        // The reference is taken before the widget is moved into its frame. The frame is owned by
        // the frames array, so the returned reference is good only as long as that array lives.
        auto& ref = *widget;
        // Key and naming are set before the chord arrives, so that the chord is named in F major
        // from the start. A caller that wants another key changes it on the returned widget.
        ref.setKeyIndex (fMajor);
        ref.refreshNaming();
        auto* frame = frames.add (std::make_unique<WidgetFrame> (std::move (widget), typeId, typeId, 1, 1));
        frame->setBounds (bounds);
        board.addAndMakeVisible (frame);
        ref.chordChanged (heldSnapshot());
        return ref;
    }

    const AccentPaint gradient = parseAccentPaint ("0:FF5B8CFF,0.5:FFB45BFF,1:FFFF5BA8", {});

    struct Theme
    {
        int mode;
        const char* name;
    };

    const Theme themes[] { { 0, "dark" }, { 1, "light" } };

    class MusicWidgetsGalleryTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Each test starts from the same naming, glow and empty list of chord definitions,
            // whatever ran before it.
            loadEmbeddedFonts();
            setAppNoteNaming (0);
            appGlowEnabled = true;
            setActiveChordDefinitions ({});
        }

        void TearDown() override
        {
            // The tests end in the light theme with the gradient, and one of them leaves its own
            // chord definitions active. Neither may reach the tests that follow.
            applyTheme (0, AccentPaint());
            setActiveChordDefinitions ({});
        }
    };
}

TEST_F (MusicWidgetsGalleryTest, EachWidgetWithAHeldSeventhOverItsThird)
{
    for (const auto& theme : themes)
    {
        applyTheme (theme.mode, gradient);
        // Declared before the board, so it is destroyed after it.
        TonefoldLookAndFeel laf;
        Board board (ThemePalette::canvasBackground);
        board.setLookAndFeel (&laf);
        board.setSize (1040, 640);
        juce::OwnedArray<WidgetFrame> frames;

        place<ChordNameWidget> (board, frames, { 20, 20, 400, 200 }, "chordName");
        place<CircleOfFifthsWidget> (board, frames, { 620, 20, 400, 400 }, "circleOfFifths");
        place<NotePillsWidget> (board, frames, { 20, 240, 580, 100 }, "notePills");
        place<ChromaticStripWidget> (board, frames, { 20, 360, 400, 100 }, "chromaticStrip");
        place<KeyBadgeWidget> (board, frames, { 440, 360, 160, 100 }, "keyBadge");

        // The second group shows the same types in small sizes and with other settings, each
        // applied through the reference that place returns.
        auto& circle = place<CircleOfFifthsWidget> (board, frames, { 620, 440, 180, 180 }, "circleOfFifths");
        circle.setHighlightRoot (true);
        auto& pills = place<NotePillsWidget> (board, frames, { 20, 480, 400, 60 }, "notePills");
        pills.setLabelMode (1);
        pills.setAlignment (0);
        auto& numbers = place<NotePillsWidget> (board, frames, { 20, 560, 400, 60 }, "notePills");
        numbers.setLabelMode (2);
        numbers.setAlignment (2);
        auto& tiny = place<KeyBadgeWidget> (board, frames, { 440, 480, 24, 60 }, "keyBadge");
        // Replaces the F major set by place with C major, in a badge only 24 px wide.
        tiny.setKeyIndex (0);
        auto& narrowStrip = place<ChromaticStripWidget> (board, frames, { 820, 440, 200, 60 }, "chromaticStrip");
        narrowStrip.setGlow (0, 1.0f);

        saveGalleryPng (board.createComponentSnapshot (board.getLocalBounds(), true, 2.0f),
                        juce::String ("music-widgets-") + theme.name + ".png");
        // The board lets go of the look and feel while both still exist.
        board.setLookAndFeel (nullptr);
    }
}

TEST_F (MusicWidgetsGalleryTest, TheChordNameInItsFourModes)
{
    for (const auto& theme : themes)
    {
        applyTheme (theme.mode, gradient);
        Board board (ThemePalette::canvasBackground);
        board.setSize (840, 660);
        juce::OwnedArray<WidgetFrame> frames;

        for (int mode = 0; mode < 4; ++mode)
        {
            // The mode is set before the widget is placed, so this one is passed in instead of
            // letting place create a default one.
            auto widget = std::make_unique<ChordNameWidget>();
            widget->setLabelMode (mode);
            // Two columns and two rows: mode 3 has column 1 and row 1, so it lands at x = 20 + 410
            // = 430 and y = 20 + 210 = 230.
            auto& placed = place<ChordNameWidget> (board, frames, { 20 + (mode % 2) * 410, 20 + (mode / 2) * 210, 400, 200 },
                                                   "chordName", std::move (widget));

            // Hovered, the name is underlined.
            if (mode == 0)
            {
                // The snapshot itself is thrown away. Painting once gives the name its bounds, and
                // the hover position below is taken from their centre.
                placed.createComponentSnapshot (placed.getLocalBounds(), true, 1.0f);
                const auto c = placed.getLabelBounds().getCentre();
                placed.mouseMove (mouseEventAt (placed, (float) c.x, (float) c.y));
            }
        }

        // Nothing sounding, and a name squeezed into a narrow widget.
        auto& silent = place<ChordNameWidget> (board, frames, { 20, 440, 400, 200 }, "chordName");
        // Place has already handed over the held chord, so an empty snapshot replaces it.
        silent.chordChanged (buildChordSnapshot ({}, {}, 0));
        place<ChordNameWidget> (board, frames, { 430, 440, 80, 200 }, "chordName");

        saveGalleryPng (board.createComponentSnapshot (board.getLocalBounds(), true, 2.0f),
                        juce::String ("chord-name-modes-") + theme.name + ".png");
    }
}

TEST_F (MusicWidgetsGalleryTest, TheAlternatesCardWithRowsAndWithNothingSounding)
{
    // The user's own label for the shape (switched on), and an older one switched off.
    const auto readings = ChordNamer::alternateReadings (heldSeventh);
    // Both entry 0 and entry 1 are used below, so fewer than two readings must end the test here.
    ASSERT_GE (readings.size(), 2u);
    auto yours = ChordDefinition::fromReading (readings[1], heldSeventh);
    auto older = ChordDefinition::fromReading (readings[0], heldSeventh);
    // Only this definition is changed: it loses its slash and is switched off, so the card has one
    // active and one inactive label to show.
    older.slash = false;
    older.on = false;

    for (const auto& theme : themes)
    {
        applyTheme (theme.mode, gradient);
        Board board (ThemePalette::canvasBackground);
        board.setSize (620, 260);

        ChordNameWidget widget;
        widget.onChordLabelRequest = [] (const VizWidget::ChordLabelRequest&) {};
        widget.setKeyIndex (fMajor);
        widget.setSize (400, 200);

        // The definitions are in place before the chord is handed over and the card is made, so
        // both can take them into account.
        setActiveChordDefinitions ({ yours, older });
        widget.chordChanged (heldSnapshot());
        auto withRows = widget.makeAlternatesPopover();
        ASSERT_NE (withRows, nullptr);
        ASSERT_TRUE (withRows->getHasChord());
        withRows->setTopLeftPosition (20, 20);
        board.addAndMakeVisible (*withRows);
        // The pointer is put 28 + 30 + 15 = 73 px down, so that the picture includes the hover
        // look.
        withRows->mouseMove (mouseEventAt (*withRows, 40.0f, 28.0f + 30.0f + 15.0f));

        // The same widget now gets an empty chord and makes a second card. The first one stays on
        // the board, so both appear in one picture.
        widget.chordChanged (buildChordSnapshot ({}, {}, 0));
        auto empty = widget.makeAlternatesPopover();
        ASSERT_FALSE (empty->getHasChord());
        empty->setTopLeftPosition (withRows->getRight() + 30, 20);
        board.addAndMakeVisible (*empty);
        empty->mouseMove (mouseEventAt (*empty, 40.0f, 85.0f));

        saveGalleryPng (board.createComponentSnapshot (board.getLocalBounds(), true, 2.0f),
                        juce::String ("alternates-popover-") + theme.name + ".png");
    }
}

TEST_F (MusicWidgetsGalleryTest, TheThreeSettingsPages)
{
    for (const auto& theme : themes)
    {
        applyTheme (theme.mode, gradient);
        TonefoldLookAndFeel laf;
        Board board (ThemePalette::panelBackground);
        board.setLookAndFeel (&laf);
        // Three pages of 300 px with 16 px before, between and after them: 900 + 64 = 964 px.
        board.setSize (3 * 300 + 4 * 16, 160);

        ChordNameWidget chordName;
        NotePillsWidget pills;
        CircleOfFifthsWidget circle;
        // Switched on before the page is built, so the picture includes a toggle in its on state.
        circle.setHighlightRoot (true);
        std::vector<std::unique_ptr<juce::Component>> pages;
        int x = 16;

        for (VizWidget* widget : std::initializer_list<VizWidget*> { &chordName, &pills, &circle })
        {
            auto page = widget->createSettingsPanel ({});
            ASSERT_NE (dynamic_cast<SettingsStack*> (page.get()), nullptr);
            // The width is fixed, but each page keeps the height it chose for its own rows.
            page->setBounds (x, 16, 300, page->getHeight());
            board.addAndMakeVisible (*page);
            pages.push_back (std::move (page));
            // 300 px of page and 16 px of gap: the pages start at 16, 332 and 648, and the last
            // ends at 948, 16 px short of the edge.
            x += 316;
        }

        saveGalleryPng (board.createComponentSnapshot (board.getLocalBounds(), true, 2.0f),
                        juce::String ("music-widget-pages-") + theme.name + ".png");
        board.setLookAndFeel (nullptr);
        // The pages are deleted while the widgets they were made from still exist.
        pages.clear();
    }
}
