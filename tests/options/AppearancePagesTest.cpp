/*
 * Checks what the interface, meter gradient and support pages lay out and what they report to the
 * editor. The tests push state in through the panel's setters, as the editor would, or act as the
 * user through clicks and control callbacks. They then compare the panel's bounds and fields with
 * the calls the stub has recorded. Setters are expected to stay silent, apart from setTheme saving
 * a new solid accent, while user actions are reported. Many tests clear the stub between steps, so
 * that the next comparison sees only the calls of the step at hand.
 */
#include "OptionsPanelHarness.h"
#include "StubEditor.h"

#include "options/ThirdPartyNotices.h"
#include "platform/DesktopFiles.h"
#include "support/MouseEvents.h"
#include "support/RecordingDesktopFiles.h"
#include "support/TempFolder.h"

using namespace tonefold::test;

namespace
{
    // A panel on one page together with the stub that records its calls. The order of the members
    // matters: panel refers into setUp, and stub is built on panel, so it is made last and
    // destroyed first.
    struct Page
    {
        explicit Page (int pageId, int width = 820, int height = 640) : setUp (width, height)
        {
            panel.selectPage (pageId);
        }

        PanelSetUp<> setUp;
        OptionsPanel& panel = setUp.panel;
        StubEditor stub { panel };

        // Presses in the middle of bounds given in the content's coordinates. Only mouseDown is
        // sent, so what the tests see has happened on the press, not on the release.
        void click (juce::Rectangle<int> bounds, bool right = false)
        {
            const auto c = bounds.getCentre();
            const auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
            panel.content.mouseDown (mouseEventAt (panel.content, (float) c.x, (float) c.y, mods));
        }

        // The width that the rows inside a card have to share, 32 less than the card itself. It
        // needs a page that has at least one card.
        int rowWidth() const { return panel.cards.front().bounds.getWidth() - 32; }

        juce::StringArray cardTitles() const
        {
            juce::StringArray titles;
            for (const auto& card : panel.cards)
                titles.add (card.title);
            return titles;
        }
    };

    // Counts distinct top edges, so a last row that is only partly filled counts as well: seven
    // cells in three columns give 3.
    int gridRows (const std::vector<juce::Rectangle<int>>& cells)
    {
        std::set<int> ys;
        for (const auto& cell : cells)
            ys.insert (cell.getY());
        return (int) ys.size();
    }

    // The first stop's colour, 0xFF102030, is what the tile test looks for to know that this
    // gradient was applied.
    SavedGradient userGradient (const juce::String& id, const juce::String& name)
    {
        return { id, name, { { 0.0f, 0xFF102030u }, { 1.0f, 0xFF405060u } } };
    }

    AccentPaint solidPaint (juce::uint32 colour)
    {
        AccentPaint paint;
        paint.colour = colour;
        return paint;
    }
}

TEST (InterfacePageTest, SolidRowsFollowColumnsAndListSizes)
{
    for (const auto width : { 820, 660, 420 })
    {
        SCOPED_TRACE (width);
        Page page (OptionsPageId::interface, width);
        auto& panel = page.panel;
        // Swatches repeat every 34 pixels, and the 8 is added because the last one needs no gap
        // after it. A row width of 500 gives 412 / 34, so 12 columns. The lower limit of 1 also
        // keeps the divisions below from dividing by zero.
        const auto columns = juce::jmax (1, (page.rowWidth() - 96 + 8) / 34);

        EXPECT_EQ (panel.accentSwatchBounds.size(), 9u);
        // The add swatch follows the nine presets as cell 9 of the same grid. With 12 columns it
        // sits 306 pixels right of the first swatch; with 5 it wraps to column 4, 136 pixels to
        // the right.
        EXPECT_EQ (panel.addSwatchBounds.getX(), panel.accentSwatchBounds[0].getX() + 34 * (9 % columns));
        EXPECT_TRUE (panel.savedSwatchBounds.empty());
        EXPECT_FALSE (panel.savedLabel.isVisible());
        EXPECT_EQ (panel.backdropSwatchBounds.size(), 8u);
        // Division rounded up: eight swatches in five columns need (8 + 4) / 5 = 2 rows.
        EXPECT_EQ (gridRows (panel.backdropSwatchBounds), (8 + columns - 1) / columns);
        EXPECT_TRUE (panel.gradientTileBounds.empty());
        EXPECT_EQ (panel.appearanceHintLabel.getText(),
                   juce::String (juce::CharPointer_UTF8 ("+ picks a custom colour and saves it \xc2\xb7 right-click a saved colour to remove it")));

        panel.setSavedColours ({ 0xFF010101u, 0xFF020202u, 0xFF030303u });
        EXPECT_EQ (panel.savedSwatchBounds.size(), 3u);
        EXPECT_TRUE (panel.savedLabel.isVisible());
        // Neither laying out the page nor setting the saved colours may call the editor, or state
        // it pushes in would come straight back to it.
        EXPECT_TRUE (page.stub.calls.empty());
    }
}

TEST (InterfacePageTest, GradientTilesByWidth)
{
    struct Case { int width; int columns; };

    for (const auto width : { 820, 560, 380 })
    {
        SCOPED_TRACE (width);
        Page page (OptionsPageId::interface, width);
        auto& panel = page.panel;
        panel.styleControl.setSelectedIndex (1, true);

        const auto r = page.rowWidth();
        // The number of columns changes at row widths of 374 and 246. A width of 300 gives two
        // columns, so the six tiles take three rows.
        const auto columns = r >= 374 ? 3 : (r >= 246 ? 2 : 1);
        // Five built-in gradients and, as the last tile, the one that starts a new gradient.
        ASSERT_EQ (panel.gradientTileBounds.size(), 6u);
        EXPECT_EQ (gridRows (panel.gradientTileBounds), (6 + columns - 1) / columns);
        // Rows repeat every 88 pixels, 10 of them the gap, which the last row does not have: two
        // rows measure 2 * 88 - 10 = 166.
        EXPECT_EQ (panel.gradientTileBounds.back().getBottom() - panel.gradientTileBounds.front().getY(),
                   (6 + columns - 1) / columns * 88 - 10);
        // The accent swatches and the add swatch belong to the solid style and leave empty bounds
        // behind, while the backdrop swatches stay in both styles.
        EXPECT_TRUE (panel.accentSwatchBounds.empty());
        EXPECT_TRUE (panel.addSwatchBounds.isEmpty());
        EXPECT_EQ (panel.backdropSwatchBounds.size(), 8u);
    }
}

TEST (InterfacePageTest, StyleTransitionsApplyAndKeepColours)
{
    Page page (OptionsPageId::interface);
    auto& panel = page.panel;
    panel.setTheme (0, 0xFF5B8CFFu, solidPaint (0xFF5B8CFFu));
    // Drops whatever setTheme has reported, so the counts below start from the style change.
    page.stub.clear();

    panel.styleControl.setSelectedIndex (1, true);
    ASSERT_EQ (page.stub.callsTo ("onAccentPaintChanged").size(), 1u);
    EXPECT_TRUE (panel.accentPaint.isGradient());
    // With no gradient chosen before, the switch takes the first built-in one.
    EXPECT_EQ (panel.accentPaint.stops.size(), builtinGradients().front().stops.size());
    // Kept for the way back: the solid style is to take over the gradient's representative colour,
    // not the blue from before.
    const auto representative = panel.accentPaint.representativeColour();

    panel.gradientEditor.open (nullptr);
    // The flag makes the page give the editor its place at the next refresh; opening the editor
    // alone does not set it here.
    panel.gradientEditorOpen = true;
    panel.refresh();
    EXPECT_TRUE (panel.gradientEditor.isVisible());
    EXPECT_EQ (panel.gradientEditor.getHeight(), 206);

    page.stub.clear();
    panel.styleControl.setSelectedIndex (0, true);
    EXPECT_FALSE (panel.gradientEditorOpen);
    EXPECT_FALSE (panel.gradientEditor.isVisible());
    EXPECT_FALSE (panel.accentPaint.isGradient());
    EXPECT_EQ (panel.accentColour, representative);
    // Going back to solid is reported once, as a plain colour, and not as a change of paint as
    // well.
    EXPECT_EQ (page.stub.texts(), juce::StringArray { "onAccentColourChanged (\"" + toHexString (representative) + "\")" });
}

TEST (InterfacePageTest, SwatchClicksInBothStyles)
{
    Page page (OptionsPageId::interface);
    auto& panel = page.panel;
    panel.setSavedColours ({ 0xFF111111u });

    // The last of the nine presets, index 8, is white.
    page.click (panel.accentSwatchBounds[8]);
    EXPECT_EQ (panel.accentColour, 0xFFFFFFFFu);
    page.click (panel.savedSwatchBounds[0]);
    EXPECT_EQ (panel.accentColour, 0xFF111111u);
    page.click (panel.backdropSwatchBounds[6]);
    EXPECT_EQ (panel.backdropColourIndex, 6);

    // The calls are compared as one list, so their order and the absence of further ones count
    // too.
    EXPECT_EQ (page.stub.texts(), (juce::StringArray { "onAccentColourChanged (\"FFFFFFFF\")",
                                                       "onAccentColourChanged (\"FF111111\")",
                                                       "onBackdropColourChanged (\"FF00B140\")" }));

    // The add swatch opens the colour call-out at itself.
    page.click (panel.addSwatchBounds);
    EXPECT_NE (panel.colourSelector.getComponent(), nullptr);
    if (auto* callOut = panel.colourSelector->findParentComponentOfClass<juce::CallOutBox>())
        callOut->dismiss();
    // The call-out closes asynchronously, so messages have to run until the selector is really
    // gone. Otherwise it would still be open during the steps that follow.
    runMessagesUntil ([&panel] { return panel.colourSelector.getComponent() == nullptr; }, 2000);

    panel.styleControl.setSelectedIndex (1, true);
    page.stub.clear();
    // The first backdrop swatch stands for no colour at all: it reports fully transparent black.
    page.click (panel.backdropSwatchBounds[0]);
    EXPECT_EQ (panel.backdropColourIndex, 0);
    EXPECT_EQ (page.stub.texts(), juce::StringArray { "onBackdropColourChanged (\"00000000\")" });

    // Swatches of the other style are gone and take no clicks.
    page.stub.clear();
    panel.content.mouseDown (mouseEventAt (panel.content, 1.0f, 1.0f));
    EXPECT_TRUE (page.stub.calls.empty());
}

TEST (InterfacePageTest, GradientTileClicks)
{
    Page page (OptionsPageId::interface);
    auto& panel = page.panel;
    panel.setSavedGradients ({ userGradient ("u1", "Mine") });
    panel.styleControl.setSelectedIndex (1, true);
    // Tiles 0 to 4 are the built-in gradients, 5 is the saved one and 6 starts a new one.
    ASSERT_EQ (panel.gradientTileBounds.size(), 7u);
    page.stub.clear();

    // Right click on a builtin: nothing.
    page.click (panel.gradientTileBounds[1], true);
    EXPECT_TRUE (page.stub.calls.empty());

    page.click (panel.gradientTileBounds[5]);
    ASSERT_EQ (page.stub.callsTo ("onAccentPaintChanged").size(), 1u);
    EXPECT_EQ (panel.accentPaint.stops[0].colour, 0xFF102030u);
    // The second argument tells a final choice, true, from a preview while editing, false.
    EXPECT_EQ (page.stub.calls[0].arguments[1], juce::var (true));

    // The last tile opens the editor for a new gradient.
    page.click (panel.gradientTileBounds.back());
    EXPECT_TRUE (panel.gradientEditorOpen);
    EXPECT_TRUE (panel.gradientEditor.isVisible());
    EXPECT_EQ (panel.gradientEditor.getGradient().name, "My gradient");
}

TEST (InterfacePageTest, GradientMenuGuardsDuplicatesAndDeletes)
{
    // The results used below follow this order: 1 edits, 2 duplicates and 3 deletes. The empty
    // text is the separator, which has no result of its own.
    const auto menu = OptionsPanel::gradientMenuModel();
    juce::StringArray texts;
    for (const auto& item : menu.getItems())
        texts.add (item.text);
    EXPECT_EQ (texts, (juce::StringArray { "Edit", "Duplicate", "", "Delete" }));

    auto page = std::make_unique<Page> (OptionsPageId::interface);
    auto& panel = page->panel;
    panel.setSavedGradients ({ userGradient ("u1", "Mine") });
    // The menu's answer comes after the menu has closed, when the panel may no longer exist. The
    // handler therefore gets a pointer that turns null with it.
    juce::Component::SafePointer<OptionsPanel> safe (&panel);

    // Result 0 is a menu closed without a choice, and index 3 lies beyond the single saved
    // gradient. Neither may change the list.
    OptionsPanel::onGradientMenuResult (safe, 0, 0);
    OptionsPanel::onGradientMenuResult (safe, 3, 2);
    EXPECT_EQ (panel.savedGradients.size(), 1u);

    // The index counts saved gradients, not tiles, so 0 is "u1" although its tile is number 5.
    // Both copies get the same name, which makes the new id the only thing that tells them apart.
    OptionsPanel::onGradientMenuResult (safe, 0, 2);
    OptionsPanel::onGradientMenuResult (safe, 0, 2);
    ASSERT_EQ (panel.savedGradients.size(), 3u);
    EXPECT_EQ (panel.savedGradients[1].name, "Mine copy");
    EXPECT_EQ (panel.savedGradients[2].name, "Mine copy");
    EXPECT_NE (panel.savedGradients[1].id, panel.savedGradients[2].id);
    EXPECT_NE (panel.savedGradients[1].id, "u1");
    EXPECT_EQ (page->stub.callsTo ("onSavedGradientsChanged").size(), 2u);

    // Removes the first copy; "u1" stays at index 0 for the edit below.
    OptionsPanel::onGradientMenuResult (safe, 1, 3);
    EXPECT_EQ (panel.savedGradients.size(), 2u);

    OptionsPanel::onGradientMenuResult (safe, 0, 1);
    EXPECT_TRUE (panel.gradientEditorOpen);
    EXPECT_EQ (panel.gradientEditor.getGradient().id, "u1");

    // Destroys the panel and so clears safe. The reference panel must not be used from here on.
    page.reset();
    OptionsPanel::onGradientMenuResult (safe, 0, 3); // the panel is gone: nothing happens
}

TEST (InterfacePageTest, SavingReplacesByIdOrAppends)
{
    Page page (OptionsPageId::interface);
    auto& panel = page.panel;
    panel.setSavedGradients ({ userGradient ("u1", "Mine") });
    panel.styleControl.setSelectedIndex (1, true);

    auto edited = userGradient ("u1", "Renamed");
    // Set by hand, so that the check below can see that saving closes the editor.
    panel.gradientEditorOpen = true;
    // The id "u1" is already in the list, so the entry is replaced where it stands and the list
    // keeps its size.
    panel.gradientEditor.onSave (edited);
    ASSERT_EQ (panel.savedGradients.size(), 1u);
    EXPECT_EQ (panel.savedGradients[0].name, "Renamed");
    EXPECT_FALSE (panel.gradientEditorOpen);

    // No saved gradient has the id "u2", so this one is added at the end.
    panel.gradientEditor.onSave (userGradient ("u2", "Other"));
    EXPECT_EQ (panel.savedGradients.size(), 2u);
    EXPECT_EQ (page.stub.callsTo ("onSavedGradientsChanged").size(), 2u);
    EXPECT_EQ (page.stub.callsTo ("onAccentPaintChanged").back().arguments[1], juce::var (true));

    // A live preview does not commit.
    page.stub.clear();
    panel.gradientEditor.onChange (userGradient ("u2", "Other"));
    // Exactly one call: a preview changes the accent but leaves the saved gradients unreported.
    ASSERT_EQ (page.stub.calls.size(), 1u);
    EXPECT_EQ (page.stub.calls[0].arguments[1], juce::var (false));
}

TEST (InterfacePageTest, SetThemeRemembersANewSolidAccentOnce)
{
    Page page (OptionsPageId::interface);
    auto& panel = page.panel;

    // The colour is no preset and not saved yet, so it joins the saved colours. The second call
    // finds it there, and the third brings a preset; neither adds anything, which leaves one
    // report for three calls.
    panel.setTheme (1, 0xFF123456u, solidPaint (0xFF123456u));
    panel.setTheme (1, 0xFF123456u, solidPaint (0xFF123456u));
    panel.setTheme (0, 0xFFFF5B5Bu, solidPaint (0xFFFF5B5Bu)); // a preset
    EXPECT_EQ (page.stub.texts(), juce::StringArray { "onSavedColoursChanged ([\"FF123456\"])" });
    EXPECT_EQ (panel.savedSwatchBounds.size(), 1u);

    AccentPaint gradient;
    gradient.stops = builtinGradients()[1].stops;
    // This colour would be new as well, but the paint has stops, so it counts as a gradient and is
    // not saved.
    gradient.colour = 0xFFABCDEFu;
    page.stub.clear();
    panel.setTheme (0, 0xFFABCDEFu, gradient);
    EXPECT_TRUE (page.stub.calls.empty());
    // The controls follow the pushed theme without reporting it as a choice of the user.
    EXPECT_EQ (panel.styleControl.getSelectedIndex(), 1);
    EXPECT_EQ (panel.modeControl.getSelectedIndex(), 0);
    EXPECT_EQ (panel.gradientTileBounds.size(), 6u);
}

TEST (InterfacePageTest, ConditionalRowsAndCards)
{
    Page page (OptionsPageId::interface);
    auto& panel = page.panel;
    EXPECT_EQ (page.cardTitles(), (juce::StringArray { "Colour", "Glow" }));
    EXPECT_FALSE (panel.removePictureButton.isVisible());
    EXPECT_FALSE (panel.fitControl.isVisible());
    EXPECT_FALSE (panel.glowAmountSlider.isVisible());

    // Both numbers are out of range on purpose: fit 7 ends up as 3, the last choice, and dim 2.0
    // as 0.8.
    panel.setBackdrop ("/tmp/picture.png", 7, 2.0f);
    EXPECT_TRUE (panel.removePictureButton.isVisible());
    EXPECT_TRUE (panel.dimSlider.isVisible());
    EXPECT_EQ (panel.fitControl.getSelectedIndex(), 3);
    EXPECT_FLOAT_EQ ((float) panel.dimSlider.getValue(), 0.8f);

    panel.setGlow (true, 0.5f);
    EXPECT_TRUE (panel.glowAmountSlider.isVisible());

    // The first argument is the state of the switch, the second whether the window can be
    // transparent. The card needs only the second; the focus mode button also needs the switch to
    // be on.
    panel.setTransparentBackground (false, true);
    EXPECT_EQ (page.cardTitles(), (juce::StringArray { "Colour", "Glow", "Capture" }));
    EXPECT_FALSE (panel.focusModeButton.isVisible());
    panel.transparentBackgroundSwitch.setOn (true, true);
    EXPECT_TRUE (panel.focusModeButton.isVisible());
    EXPECT_TRUE (page.stub.calls.empty() == false);
    // The only call so far. The backdrop, glow and transparency setters above have reported
    // nothing; turning the switch has.
    EXPECT_EQ (page.stub.texts(), juce::StringArray { "onTransparentBackgroundChanged (true)" });

    page.stub.clear();
    panel.removePictureButton.onClick();
    EXPECT_FALSE (panel.fitControl.isVisible());
    EXPECT_EQ (page.stub.texts(), juce::StringArray { "onBackdropPictureChanged (\"\")" });

    // 0xFF0047BB is the last of the eight backdrop swatches, index 7. A colour that is not among
    // them selects none, which is -1.
    panel.setBackdropColour (0xFF0047BBu);
    EXPECT_EQ (panel.backdropColourIndex, 7);
    panel.setBackdropColour (0xFF121212u);
    EXPECT_EQ (panel.backdropColourIndex, -1);
}

TEST (InterfacePageTest, WhereTheWindowCannotBeSeeThroughTheCaptureCardSaysSoInsteadOfOfferingTheSwitch)
{
    Page page (OptionsPageId::interface);
    auto& panel = page.panel;
    // Searches the text laid out on the page. Only the beginning is compared, so the rest of the
    // sentence may change without breaking the test.
    const auto saysWhy = [&panel]
    {
        for (const auto& item : panel.textItems)
            if (item.kind == TextItem::rowText && item.text.startsWith ("This window can't render a transparent background here"))
                return true;

        return false;
    };

    // The third argument says whether the window is the program's own. If it is, the card stays
    // even when transparency is impossible, and gives the reason in place of the switch and the
    // button.
    panel.setTransparentBackground (false, false, true);
    EXPECT_EQ (page.cardTitles(), (juce::StringArray { "Colour", "Glow", "Capture" }));
    EXPECT_TRUE (saysWhy());
    EXPECT_FALSE (panel.transparentBackgroundSwitch.isVisible());
    EXPECT_FALSE (panel.focusModeButton.isVisible());

    // Now it is possible, so the switch takes the place of the sentence.
    panel.setTransparentBackground (false, true, true);
    EXPECT_FALSE (saysWhy());
    EXPECT_TRUE (panel.transparentBackgroundSwitch.isVisible());

    // The plug-in's host window is not the program's to make see-through: nothing is said there.
    panel.setTransparentBackground (false, false, false);
    EXPECT_EQ (page.cardTitles(), (juce::StringArray { "Colour", "Glow" }));
    EXPECT_FALSE (saysWhy());
}

TEST (InterfacePageTest, PictureChooserStartAndCheck)
{
    Page page (OptionsPageId::interface);
    auto& panel = page.panel;
    // Used only for a name that is still free; the folder of that name is made by the test itself.
    juce::TemporaryFile tempFolder;
    const auto folder = tempFolder.getFile();
    ASSERT_TRUE (folder.createDirectory());

    EXPECT_EQ (panel.pictureChooserStart(), juce::File::getSpecialLocation (juce::File::userPicturesDirectory));
    // The chooser starts in the folder of the last picture. That folder has to exist, the picture
    // need not: old.png is never made.
    panel.setImageBrowsePath (folder.getChildFile ("old.png").getFullPathName());
    EXPECT_EQ (panel.pictureChooserStart(), folder);
    // The folder "gone" does not exist, so the start falls back to the user's pictures.
    panel.setImageBrowsePath (folder.getChildFile ("gone/old.png").getFullPathName());
    EXPECT_EQ (panel.pictureChooserStart(), juce::File::getSpecialLocation (juce::File::userPicturesDirectory));

    // A file that is no picture is refused; a real PNG becomes the picture.
    const auto fake = folder.getChildFile ("fake.png");
    fake.replaceWithText ("not a picture");
    // A name ending in .png is not enough; the content has to be a picture. A folder and an empty
    // File are refused in the same way, without a call to the editor.
    panel.backdropPictureChosen (fake);
    panel.backdropPictureChosen (folder);
    panel.backdropPictureChosen (juce::File());
    EXPECT_TRUE (panel.backdropPicturePath.isEmpty());
    EXPECT_TRUE (page.stub.calls.empty());

    // The block closes the stream, so the picture is complete on disk before the panel reads it.
    const auto png = folder.getChildFile ("real.png");
    {
        juce::Image image (juce::Image::ARGB, 4, 4, true);
        juce::FileOutputStream out (png);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    panel.backdropPictureChosen (png);
    EXPECT_EQ (panel.backdropPicturePath, png.getFullPathName());
    EXPECT_EQ (page.stub.callsTo ("onBackdropPictureChanged").size(), 1u);
    EXPECT_TRUE (panel.removePictureButton.isVisible());
    // Done by hand, because deleting a folder as if it were a file fails while it still holds
    // something.
    folder.deleteRecursively();
}

TEST (MeterGradientPageTest, TilesByWidthValuesAndTheNote)
{
    for (const auto width : { 820, 560, 380 })
    {
        SCOPED_TRACE (width);
        Page page (OptionsPageId::meterGradient, width);
        auto& panel = page.panel;
        const auto r = page.rowWidth();
        const auto columns = r >= 374 ? 3 : (r >= 246 ? 2 : 1);
        ASSERT_EQ (panel.meterTileBounds.size(), 7u);
        EXPECT_EQ (gridRows (panel.meterTileBounds), (7 + columns - 1) / columns);

        // Counts the explanatory texts on the page. There is one while the first tile is selected
        // and none otherwise.
        const auto notes = [&panel]
        {
            int n = 0;
            for (const auto& item : panel.textItems)
                n += item.kind == TextItem::rowText ? 1 : 0;
            return n;
        };

        EXPECT_EQ (notes(), 1);
        // Tile and value differ by one: tile 3 reports 2, tile 1 reports 0, and the first tile
        // stands for -1.
        page.click (panel.meterTileBounds[3]);
        EXPECT_EQ (notes(), 0);
        page.click (panel.meterTileBounds[1]);
        page.click (panel.meterTileBounds[0]);
        // A right click selects nothing, so the four clicks leave three calls and row 0 stays
        // selected.
        page.click (panel.meterTileBounds[3], true);
        EXPECT_EQ (panel.meterGradientRow, 0);
        EXPECT_EQ (notes(), 1);
        EXPECT_EQ (page.stub.texts(), (juce::StringArray { "onMeterGradientChanged (2)", "onMeterGradientChanged (0)",
                                                           "onMeterGradientChanged (-1)" }));
        // The same shift in the other direction: value 4 selects row 5. Anything below -1 is
        // treated like -1, so -3 selects row 0.
        panel.setMeterGradient (4);
        EXPECT_EQ (panel.meterGradientRow, 5);
        panel.setMeterGradient (-3);
        EXPECT_EQ (panel.meterGradientRow, 0);
    }
}

// The places are filled from the lowest rank to the highest, so each new file has to win over
// those already there: share/doc/tonefold, then the program's own folder, then Resources. The
// first and last lie beside bin, not in it.
TEST (SupportPageTest, NoticesLookupOrder)
{
    juce::TemporaryFile temp;
    const auto root = temp.getFile();
    const auto bin = root.getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory());
    constexpr auto name = "THIRD-PARTY-NOTICES.txt";

    EXPECT_EQ (findThirdPartyNotices (bin), juce::File());

    // A folder of that name does not count.
    ASSERT_TRUE (bin.getChildFile (name).createDirectory());
    EXPECT_EQ (findThirdPartyNotices (bin), juce::File());

    const auto shared = root.getChildFile ("share/doc/tonefold").getChildFile (name);
    ASSERT_TRUE (shared.create().wasOk());
    EXPECT_EQ (findThirdPartyNotices (bin), shared);

    // The folder has to go before a file can take the same name.
    bin.getChildFile (name).deleteRecursively();
    ASSERT_TRUE (bin.getChildFile (name).create().wasOk());
    EXPECT_EQ (findThirdPartyNotices (bin), bin.getChildFile (name));

    const auto resources = root.getChildFile ("Resources").getChildFile (name);
    ASSERT_TRUE (resources.create().wasOk());
    EXPECT_EQ (findThirdPartyNotices (bin), resources);
    root.deleteRecursively();
}

TEST (SupportPageTest, CardsCreditsAndClicks)
{
    Page page (OptionsPageId::support);
    auto& panel = page.panel;
    EXPECT_EQ (page.cardTitles(), (juce::StringArray { "Support", "Acknowledgments" }));
    EXPECT_EQ (panel.creditsLabel.getText(),
               "Fonts: IBM Plex + Bravura & Petaluma (SIL Open Font License 1.1)\nAlso includes JUCE and others");
    EXPECT_EQ (panel.reportBugButton.getWidth(), 160);

    panel.reportBugButton.onClick();
    EXPECT_EQ (page.stub.texts(), juce::StringArray { "onReportBug ()" });

    // Never handed to the panel: while it exists, requests to open files end up in its calls and
    // not on the desktop.
    RecordingDesktopFiles desktop;
    using Opened = std::vector<std::pair<DesktopFileAction, juce::File>>;

    // No notices beside the program: no row, and the click finds nothing to open.
    TempFolder program;
    panel.noticesModuleFolder = program.get();
    panel.refresh();
    EXPECT_FALSE (panel.thirdPartyNoticesButton.isVisible());
    // Called directly, since the button that normally leads here is hidden.
    panel.openThirdPartyNotices();
    EXPECT_TRUE (desktop.calls.empty());

    const auto notices = program / "THIRD-PARTY-NOTICES.txt";
    ASSERT_TRUE (notices.replaceWithText ("notices"));
    // Without this refresh the row would stay hidden although the file is there now.
    panel.refresh();
    EXPECT_TRUE (panel.thirdPartyNoticesButton.isVisible());
    EXPECT_EQ (panel.thirdPartyNoticesButton.getWidth(), 190);
    panel.thirdPartyNoticesButton.onClick();
    EXPECT_EQ (desktop.calls, (Opened { { DesktopFileAction::open, notices } }));

    // The file went after the page was laid out: the row stays until the next layout, the click
    // opens nothing.
    ASSERT_TRUE (notices.deleteFile());
    panel.thirdPartyNoticesButton.onClick();
    // Still the one call from before. The click looks for the file again and does not rely on what
    // the last layout found.
    EXPECT_EQ (desktop.calls.size(), 1u);
}
