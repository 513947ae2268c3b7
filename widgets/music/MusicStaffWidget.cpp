/*
 * Draws the sounding notes on one or two staves and lets the user change the key. Chord changes
 * and setters only store state and ask for a repaint; paint then has computeLayout turn that state
 * into a Layout and draws from it. Paint also stores the label's clickable area, which mouseDown
 * tests, so a click can open the menu only after a paint with the label shown. A key can be chosen
 * from that menu or from the settings page, and both ways set the widget's key before they call
 * onKeyChosen.
 */
#include "widgets/music/MusicStaffWidget.h"

#include "canvas/SettingsStack.h"
#include "processor/SettingValueForms.h"
#include "theory/KeyInfo.h"
#include "theory/NoteNames.h"
#include "ui/EmbeddedFonts.h"
#include "ui/ThemePalette.h"

#include <cmath>

namespace
{
    /** Draws one glyph with its left edge at x and its baseline at y (sub-pixel exact). */
    void drawGlyph (juce::Graphics& g, const juce::Font& font, juce::juce_wchar glyph, float x, float baseline)
    {
        juce::GlyphArrangement arrangement;
        arrangement.addLineOfText (font, juce::String::charToString (glyph), x, baseline);
        arrangement.draw (g);
    }

    /** The key signature of a key index: sharps positive, flats negative, at most 7 either way. */
    int keySignatureOf (int keyIndex)
    {
        // The limit matters to paint, which uses the size of this number as the count of entries
        // to read from a staff's sharpSteps or flatSteps.
        return juce::jlimit (-7, 7, NoteNames::keyAt (keyIndex).fifths);
    }
}

MusicStaffWidget::MusicStaffWidget() = default;

MusicStaffWidget::~MusicStaffWidget() = default;

//==============================================================================
void MusicStaffWidget::chordChanged (const ChordSnapshot& snapshot)
{
    // Only the notes and the root are compared, so a snapshot that differs in anything else causes
    // no repaint.
    if (snapshot.soundingNotes == notes && snapshot.root == lastRoot)
        return;

    notes = snapshot.soundingNotes;
    lastRoot = snapshot.root;
    repaint();
}

int MusicStaffWidget::getKeyIndexHint() const
{
    return keyIndexHint;
}

void MusicStaffWidget::saveSettings (juce::XmlElement& element) const
{
    // The current key is written, not the hint that was loaded, so a key changed in the meantime
    // is what the next load gets as its hint.
    element.setAttribute ("keyIndex", getKeyIndex());
    element.setAttribute ("staffClef", clef);
    element.setAttribute ("staffShowKey", showKeyLabel ? "1" : "0");

    // An empty name is left out. On loading, the missing attribute reads as an empty string, which
    // selects the default font again.
    if (staffFont.isNotEmpty())
        element.setAttribute ("staffFont", staffFont);
}

void MusicStaffWidget::loadSettings (const juce::XmlElement& element)
{
    // The hint becomes the application key at start-up, so it is kept inside the key list;
    // a negative value says there is none.
    const auto hint = settingforms::readInt (element, "keyIndex", -1);
    // The upper limit is the last key of the list: with 24 keys a stored 30 becomes 23.
    keyIndexHint = hint < 0 ? -1 : juce::jmin (hint, (int) keyList().size() - 1);

    // The values go through the setters so that the clef is clamped and a real change repaints. A
    // missing clef falls back to the grand staff, while the label flag falls back to its present
    // state.
    setClef (settingforms::readInt (element, "staffClef", 0));
    setShowKeyLabel (settingforms::readFlag (element, "staffShowKey", showKeyLabel));
    setStaffFont (element.getStringAttribute ("staffFont"));
}

//==============================================================================
void MusicStaffWidget::setClef (int newClef)
{
    // The clamp comes before the comparison, so an out-of-range value that ends up at the present
    // clef does not repaint.
    newClef = juce::jlimit (0, 3, newClef);

    if (newClef == clef)
        return;

    clef = newClef;
    repaint();
}

void MusicStaffWidget::setShowKeyLabel (bool shouldShow)
{
    if (shouldShow == showKeyLabel)
        return;

    showKeyLabel = shouldShow;
    repaint();
}

void MusicStaffWidget::setStaffFont (const juce::String& name)
{
    if (name == staffFont)
        return;

    staffFont = name;
    // The next noteheadBox call then measures again, even if the new font were to compare equal to
    // the cached one.
    headCacheValid = false;
    repaint();
}

//==============================================================================
juce::String MusicStaffWidget::keyName (int index) const
{
    // Key names use naming styles up to 2; a higher style is shown as style 2.
    return NoteNames::keyTonicName (index, juce::jmin (2, getEffectiveNoteNames()));
}

juce::StringArray MusicStaffWidget::keyNamesForMode (bool minor) const
{
    juce::StringArray names;
    const auto first = minor ? 12 : 0;

    for (int i = 0; i < 12; ++i)
        names.add (keyName (first + i));

    return names;
}

MenuModel MusicStaffWidget::keyMenu() const
{
    MenuModel major, minor;
    const auto& keys = keyList();

    // Ids start at 1 because a JUCE popup menu returns 0 when it is dismissed. The ids run through
    // both submenus, so key 13 is item 14 wherever it is listed.
    for (int i = 0; i < (int) keys.size(); ++i)
        (keys[(size_t) i].minor != 0 ? minor : major).addItem (i + 1, keyName (i), true, i == getKeyIndex());

    MenuModel menu;
    menu.addHeader ("Key");
    menu.addSubMenu ("Major", major);
    menu.addSubMenu ("Minor", minor);
    return menu;
}

void MusicStaffWidget::showKeyMenu()
{
    // The label bounds are in widget coordinates, while the menu's target area has to be in screen
    // coordinates.
    const auto options = juce::PopupMenu::Options().withTargetComponent (this)
                                                   .withTargetScreenArea (localAreaToGlobal (keyLabelBounds));

    // showMenuAsync holds the widget weakly: a widget deleted while its menu is open gets no call.
    showMenuAsync (keyMenu(), *this, [this] (int result) { applyKeyMenuResult (result); }, options);
}

void MusicStaffWidget::applyKeyMenuResult (int result)
{
    // The upper check keeps an id that is not in the key list from becoming a key index.
    if (result <= 0 || result > (int) keyList().size())
        return;

    const auto key = result - 1;
    setKeyIndex (key);

    if (onKeyChosen != nullptr)
        onKeyChosen (key);

    // The menu path reports the settings change itself. On the settings page, applyKeyFromPage
    // leaves this to the page's own changed callback.
    if (onSettingsChanged != nullptr)
        onSettingsChanged();
}

void MusicStaffWidget::applyKeyFromPage (int selection, bool minor)
{
    if (selection < 0)
        return;

    // The minor keys follow the twelve major ones in the key list: selection 3 is key 3 in major
    // and key 15 in minor.
    const auto key = selection + (minor ? 12 : 0);
    setKeyIndex (key);

    if (onKeyChosen != nullptr)
        onKeyChosen (getKeyIndex());
}

//==============================================================================
juce::Font MusicStaffWidget::noteFont (float step) const
{
    // A staff space (two steps) is a quarter of the em in SMuFL fonts.
    return musicFont (step * 8.0f, staffFont);
}

juce::Rectangle<float> MusicStaffWidget::measureNotehead (const juce::Font& font)
{
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, juce::String::charToString (StaffLayout::Glyph::wholeNotehead), 0.0f, 0.0f);
    // The -1 takes in all glyphs from index 0. The baseline lies at 0, so whatever is above it has
    // a negative y; paint relies on this when it centres a head on its step.
    return arrangement.getBoundingBox (0, -1, true);
}

juce::Rectangle<float> MusicStaffWidget::noteheadBox (const juce::Font& font) const
{
    // One measurement is kept, for one font. The font size follows the staff size, so a resize
    // that changes it measures again, while repaints at the same size reuse the box. The cache is
    // mutable because computeLayout is const.
    if (! headCacheValid || cachedHeadFont != font)
    {
        cachedHeadFont = font;
        cachedHeadBox = measureNotehead (font);
        headCacheValid = true;
    }

    return cachedHeadBox;
}

MusicStaffWidget::Layout MusicStaffWidget::computeLayout (int width, int height) const
{
    using namespace StaffLayout;

    Layout layout;
    // Eight pixels are kept free above and below. A height of 200 leaves 184.
    auto availH = juce::jmax (0, height - 16);
    auto top = 8;

    if (showKeyLabel)
    {
        // The label takes 8 % of the free height within 18 to 64 pixels. For 184 that is 14.72,
        // raised to 18, so the staves start at 26 and have 166 left. The second limit keeps the
        // label from taking more than there is in a very low widget.
        const auto keyH = juce::jlimit (18.0f, 64.0f, (float) availH * 0.08f);
        const auto labelH = juce::jmin (availH, juce::roundToInt (keyH));
        top = labelH + 8;
        availH -= labelH;

        layout.keyLabelText = "Key: " + keyName (getKeyIndex());
        layout.keyLabelFontHeight = keyH * 0.72f;
        layout.keyLabelArea = { 8, 8, juce::jmax (0, width - 16), labelH };

        // The clickable part is only as wide as the text plus 12 pixels, and never wider than the
        // label area, so clicks on the empty space beside the text do not open the menu.
        const auto textW = exactTextWidth (getFont (layout.keyLabelFontHeight, 500), layout.keyLabelText);
        layout.keyLabelBounds = { 8, 8, juce::jmax (0, juce::jmin (width - 16, juce::roundToInt (textW) + 12)), labelH };
    }

    const auto& clefs = clefLayout (clef);
    // The reference is to the member inside layout, not to a temporary, so it stays valid for the
    // rest of the method.
    const auto& geometry = layout.geometry = computeGeometry (clefs, width, availH, top);

    const auto& key = NoteNames::keyAt (getKeyIndex());
    layout.keySignature = keySignatureOf (getKeyIndex());
    const auto n = std::abs (layout.keySignature);

    layout.staffNotes = layoutNotes (notes, key);
    // The columns run parallel to staffNotes: entry i belongs to note i. Paint depends on both
    // keeping the same order and length.
    layout.accidentalColumns = assignAccidentalColumns (layout.staffNotes);

    const auto s = geometry.s;
    layout.headBox = noteheadBox (noteFont (s));
    // The heads stand 10.4 steps from the right end unless the key signature needs the room. With
    // s = 5, keySigX = 60 and seven accidentals the signature asks for 134.5: a staff ending at
    // 300 uses 248, one ending at 150 would give 98 and so uses 134.5.
    layout.noteX = juce::jmax (geometry.xRight - 10.4f * s, geometry.keySigX + (float) n * 1.7f * s + 3.0f * s);
    layout.placed = placeNotes (layout.staffNotes, geometry, layout.noteX, layout.headBox.getWidth());
    return layout;
}

//==============================================================================
void MusicStaffWidget::paint (juce::Graphics& g)
{
    using namespace StaffLayout;

    const auto layout = computeLayout (getWidth(), getHeight());
    // With the label hidden the layout's rectangle is empty, so the old click area goes away as
    // well.
    keyLabelBounds = layout.keyLabelBounds;

    if (showKeyLabel)
    {
        g.setColour (ThemePalette::textSecondary);
        // Height and weight must be the same as in computeLayout, which measured the text with
        // this font for the clickable width.
        g.setFont (getFont (layout.keyLabelFontHeight, 500));
        g.drawText (layout.keyLabelText, layout.keyLabelArea, juce::Justification::centredLeft, false);
    }

    const auto& clefs = clefLayout (clef);
    const auto& geo = layout.geometry;
    const auto s = geo.s;
    // Lines are 0.18 of a step thick but at least one pixel: a step of 5 gives 1, a step of 10
    // gives 1.8.
    const auto t = juce::jmax (1.0f, s * 0.18f);

    g.setColour (ThemePalette::textPrimary);

    // Staff lines.
    for (int i = 0; i < clefs.numStaves; ++i)
    {
        const auto& staff = *clefs.staves[(size_t) i];

        // Neighbouring lines are two steps apart, since the space between them is a step of its
        // own.
        for (auto k = staff.bottomLine; k <= staff.topLine; k += 2)
            g.drawLine (geo.staffLeft, geo.stepY (k), geo.xRight, geo.stepY (k), t);
    }

    // Barlines at both ends; the grand staff's brace side is heavier.
    const auto yTop = geo.stepY (clefs.staves[0]->topLine);
    // The last staff gives the lower end, so on a grand staff the barlines also cross the gap
    // between the staves.
    const auto yBottom = geo.stepY (clefs.staves[(size_t) clefs.numStaves - 1]->bottomLine);
    g.drawLine (geo.staffLeft, yTop, geo.staffLeft, yBottom, clefs.numStaves > 1 ? 1.6f * t : t);
    g.drawLine (geo.xRight, yTop, geo.xRight, yBottom, t);

    // Clefs are drawn a little smaller than the rest so that they sit inside the margin.
    const auto clefFont = musicFont (s * 8.0f * 0.82f, staffFont);

    for (int i = 0; i < clefs.numStaves; ++i)
    {
        const auto& staff = *clefs.staves[(size_t) i];
        drawGlyph (g, clefFont, staff.clefGlyph, geo.clefX, geo.stepY (staff.clefAnchor));
    }

    const auto font = noteFont (s);

    // Key signature.
    const auto n = std::abs (layout.keySignature);
    const auto sharps = layout.keySignature > 0;

    for (int j = 0; j < n; ++j)
    {
        // The spacing of 1.7 steps is also used in computeLayout to place the notes after the
        // signature, so the two must change together.
        const auto x = geo.keySigX + (float) j * 1.7f * s;

        for (int i = 0; i < clefs.numStaves; ++i)
        {
            const auto& staff = *clefs.staves[(size_t) i];
            // The tables are read from the start: a signature of -3 draws the first three entries
            // of flatSteps on each staff.
            const auto step = sharps ? staff.sharpSteps[(size_t) j] : staff.flatSteps[(size_t) j];
            drawGlyph (g, font, sharps ? Glyph::sharp : Glyph::flat, x, geo.stepY (step));
        }
    }

    const auto& box = layout.headBox;

    // Ledger lines, under the heads.
    for (const auto& note : layout.placed)
    {
        // The lines reach 1.2 steps past the head on both sides. They start from the placed x, so
        // a head moved aside in a cluster has its ledger lines under it.
        const auto x1 = note.x + box.getX() - 1.2f * s;
        const auto x2 = note.x + box.getRight() + 1.2f * s;

        for (auto step : ledgerSteps (note.step, clefs))
            g.drawLine (x1, geo.stepY (step), x2, geo.stepY (step), t);
    }

    // Noteheads, their box centred on the step.
    for (const auto& note : layout.placed)
        drawGlyph (g, font, Glyph::wholeNotehead, note.x, note.y - (box.getY() + box.getHeight() * 0.5f));

    // Accidentals stay in their columns whichever way the head beside them moved.
    for (size_t i = 0; i < layout.staffNotes.size(); ++i)
    {
        // The loop goes over staffNotes rather than placed, because the columns are matched to
        // staffNotes by index.
        const auto& note = layout.staffNotes[i];
        const auto column = layout.accidentalColumns[i];

        // A shownAccidental of -2 means that none is drawn. It must be caught here, as the choice
        // below would take it for a flat.
        if (note.shownAccidental == -2 || column < 0)
            continue;

        const auto glyph = note.shownAccidental < 0 ? Glyph::flat : note.shownAccidental == 0 ? Glyph::natural : Glyph::sharp;
        // Columns go leftwards from the heads: with s = 5, column 0 is 14 pixels left of noteX and
        // column 1 is 28.
        drawGlyph (g, font, glyph, layout.noteX - 2.8f * s - (float) column * 2.8f * s, geo.stepY (note.step));
    }
}

void MusicStaffWidget::mouseDown (const juce::MouseEvent& event)
{
    if (keyLabelBounds.contains (event.getPosition()))
        showKeyMenu();
}

//==============================================================================
std::unique_ptr<juce::Component> MusicStaffWidget::createSettingsPanel (std::function<void()> onChanged)
{
    auto page = SettingsStack::create();
    auto* stack = page.get();

    // The Mode and Key rows share the chosen mode and the Key row's index, which exists only
    // after the Mode row has been added.
    auto minorMode = std::make_shared<bool> (NoteNames::keyAt (getKeyIndex()).minor != 0);
    // The index is shared through a pointer because the Mode handler is made before the Key row
    // exists and has to see the value filled in later.
    auto keyRow = std::make_shared<int> (-1);

    const auto changed = [onChanged]
    {
        if (onChanged != nullptr)
            onChanged();
    };

    // Both rows use this. It reads the chosen mode and the Key row's selection when it runs, so
    // the two must be up to date before the call.
    const auto applyKey = [this, stack, minorMode, keyRow, changed]
    {
        applyKeyFromPage (stack->getChoiceIndex (*keyRow), *minorMode);
        changed();
    };

    stack->addSection ("Notation");
    stack->addChoice ("Clef", { "Grand staff", "Treble", "Bass", "Alto" }, clef, [this, changed] (int index)
    {
        setClef (index);
        changed();
    });

    stack->addChoice ("Mode", { "Major", "Minor" }, *minorMode ? 1 : 0, [this, stack, minorMode, keyRow, applyKey] (int index)
    {
        *minorMode = index == 1;
        // The position is kept across the modes: entry 4 goes from key 4 to key 16. The mode is
        // set and the list refilled first, because applyKey reads both.
        stack->setChoiceItems (*keyRow, keyNamesForMode (*minorMode), juce::jmax (0, stack->getChoiceIndex (*keyRow)));
        applyKey();
    });

    *keyRow = stack->addChoice ("Key", keyNamesForMode (*minorMode), NoteNames::keyAt (getKeyIndex()).tonic,
                                [applyKey] (int) { applyKey(); });

    stack->addSection ("Look");
    stack->addToggle ("Show key label", showKeyLabel, [this, changed] (bool on)
    {
        setShowKeyLabel (on);
        changed();
    });

    const juce::StringArray fonts { "Bravura", "Petaluma" };
    // An empty or unknown font name is not in the list, so the first entry is shown. The handler
    // keeps its own copy of the list, as the local one is gone by then.
    stack->addChoice ("Staff font", fonts, juce::jmax (0, fonts.indexOf (staffFont)), [this, fonts, changed] (int index)
    {
        if (juce::isPositiveAndBelow (index, fonts.size()))
            setStaffFont (fonts[index]);

        changed();
    });

    return page;
}
